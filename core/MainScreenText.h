#pragma once

#include <array>
#include <juce_core/juce_core.h>
#include <optional>

#include "core/PluginFormat.h"

// The texts that the main screen shows, worked out without a window so that they can be checked
// directly; the paint code and the help line only place them.
namespace MainScreenText
{
// "NIMBRAL2 DEMO": the title always says that this is the demo build.
juce::String title(const juce::String& productName);

// "Version 2.3.0 for Windows".
juce::String versionLine(const juce::String& productVersion, const juce::String& platformSuffix);

// The caption under the INSTALL face, which follows Shift.
juce::String installCaption(bool uninstallMode);

// The caption of the result view after an INSTALL click: "SUCCESS!" when nothing failed, otherwise the
// failed formats in their order, e.g. "VST3 AND AAX FAILED" or "VST3, CLAP AND AAX FAILED". A click
// that only half worked must never read as a success.
juce::String resultCaption(const juce::StringArray& failedFormats);

// The help line's text for the button of that component name while the mouse is over it, or nothing
// for a button that leaves the line as it is (SELECT_ALL). The texts of the format boxes look at the
// disk at each call: "Select to update VST3 to 2.3.0" when any item of the bundle's name is there,
// "Select to install CLAP" otherwise.
std::optional<juce::String> hoverHelp(const juce::String& buttonName,
                                      const std::array<juce::File, PluginFormat::count>& installFolders,
                                      const juce::String& productName, const juce::String& productVersion);
} // namespace MainScreenText
