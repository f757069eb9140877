#pragma once

#include <array>
#include <juce_core/juce_core.h>

// The constants of one plug-in format. The index of a row in PluginFormat::all() is the index of the
// format in every per-format array of MainComponent.
struct PluginFormat
{
    juce::String name;          // "VST3"
    juce::String extension;     // ".vst3": the bundle is productName + extension
    juce::String settingsKey;   // the attribute of the settings file that holds the install folder
    juce::String defaultFolder; // a Windows path, converted to a native folder by the platform layer
    juce::String binaryPath;    // the folder inside the bundle that holds the file whose version resource
                                // gives the installed version, named like the bundle; empty when the
                                // bundle itself is that file

    // The bundle in an install folder: productName + extension, a folder or a single file. A format
    // without an install folder has no bundle (the empty file), rather than one at the drive's root.
    juce::File bundleIn(const juce::File& installFolder, const juce::String& productName) const;

    // The file whose version resource gives the installed version.
    juce::File versionedFileOf(const juce::File& bundle) const;

    static constexpr int count = 3;
    static const std::array<PluginFormat, count>& all();
};
