/*
 * Composes the support e-mail as a mailto link from plain values. Only currentSystem consults the
 * machine, and it takes the framework's system name, device and CPU on every platform.
 */
#include "panels/SupportMail.h"

using namespace juce;

namespace SupportMail
{
SystemFacts currentSystem()
{
    return {SystemStats::getOperatingSystemName(), SystemStats::getDeviceDescription(),
            SystemStats::getCpuModel()};
}

String subject(const String& productName)
{
    return productName + " help";
}

String body(const String& productName, const String& productVersion, const SystemFacts& system)
{
    return "Product: " + productName + " " + productVersion + "\n" + "Operating System: "
           + system.operatingSystem + "\n" + "Device: " + system.device + "\n" + "CPU: " + system.cpu + "\n"
           + "\n" + "Your problem, and the steps to recreate it, if possible:\n";
}

String escape(const String& text)
{
    return URL::addEscapeChars(text, true, true);
}

String mailtoUrl(const String& address, const String& productName, const String& productVersion,
                 const SystemFacts& system)
{
    // The address goes in as given; only the subject and body pass through escape, which also
    // turns each line feed into %0A.
    return "mailto:" + address + "?subject=" + escape(subject(productName))
           + "&body=" + escape(body(productName, productVersion, system));
}
} // namespace SupportMail
