#pragma once

#include <juce_core/juce_core.h>

#include "core/PluginFormat.h"

// Whether a format's bundle is installed, which version it carries and whether that is older than the
// carried product version. Worked out afresh from the disk at every call; nothing is cached.
struct FormatStatus
{
    bool installed = false;
    juce::String installedVersion; // "a.b.c.d", or empty when there is none to read
    bool needsUpdate = false;

    static FormatStatus detect(const juce::File& installFolder, const PluginFormat& format,
                               const juce::String& productName, const juce::String& productVersion);

    // "NOT INSTALLED", "INSTALLED", "v2.3.0.0 INSTALLED" or "v2.2.0.0 NEEDS UPDATE".
    juce::String text() const;

    // Natural order of version strings: runs of digits compare by value (10 after 3) unless either
    // begins with "0", when they compare digit by digit; a string that goes on with "." or another
    // character that is neither letter nor digit sorts after the one that ends. Negative, zero or
    // positive as a sorts before, with or after b; letters compare case-insensitively.
    static int compareVersions(const juce::String& a, const juce::String& b);
};
