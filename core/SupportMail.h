#pragma once

#include <juce_core/juce_core.h>

#include "platform/WindowsVersion.h"

// The support e-mail that the support panel hands to the user's mail program. Composed from plain values
// so that every byte of the message can be checked without a window or a particular machine.
namespace SupportMail
{
// What the message tells about the machine it was written on.
struct SystemFacts
{
    juce::String operatingSystem;
    juce::String device;
    juce::String cpu;
};

// The machine this program runs on: on Windows the name of the version the system reports, elsewhere the
// framework's name of the system; the device and the processor as the framework gives them.
SystemFacts currentSystem();

// "Windows 11", "Windows 10", "Windows 8.1", "Windows 8.0", "Windows 7", "Windows Vista", "Windows XP"
// or "Windows 2000" by major and minor version (10.0 from build 22000 on is Windows 11); "Unknown OS"
// for any other.
juce::String windowsName(const WindowsVersion& version);

// productName + " help".
juce::String subject(const juce::String& productName);

// Six lines, each ended by a line feed: product and version, operating system, device, CPU, an empty
// line, and the question the user answers below it.
juce::String body(const juce::String& productName, const juce::String& productVersion,
                  const SystemFacts& system);

// URL escaping of a parameter: the UTF-8 bytes, with letters, digits and "_-.~()" kept and every other
// byte written as %XX in upper-case hex.
juce::String escape(const juce::String& text);

// "mailto:" + address + "?subject=" + escaped subject + "&body=" + escaped body.
juce::String mailtoUrl(const juce::String& address, const juce::String& productName,
                       const juce::String& productVersion, const SystemFacts& system);
} // namespace SupportMail
