/*
 * Holds the fixed table of carried formats. It also derives a bundle path from an install folder
 * and the file that carries the version.
 */
#include "core/PluginFormat.h"

const std::array<PluginFormat, PluginFormat::count>& PluginFormat::all()
{
    const juce::String commonFiles = "C:/Program Files/Common Files/";
    // Built on the first call only. commonFiles is made again at every call but is read only that
    // first time.
    static const std::array<PluginFormat, count> formats{{
        {"VST3", ".vst3", "VST3_Path", commonFiles + "VST3", "Contents/x86_64-win"},
        {"CLAP", ".clap", "CLAP_Path", commonFiles + "CLAP", ""},
        {"AAX", ".aaxplugin", "AAX_Path", commonFiles + "Avid/Audio/Plug-Ins", "Contents/x64"},
    }};
    return formats;
}

juce::File PluginFormat::bundleIn(const juce::File& installFolder, const juce::String& productName) const
{
    // An unset folder gives the empty file, not a bundle at the drive's root.
    if (installFolder == juce::File())
        return {};

    return installFolder.getChildFile(productName + extension);
}

juce::File PluginFormat::versionedFileOf(const juce::File& bundle) const
{
    // Example: "X.vst3" gives "X.vst3/Contents/x86_64-win/X.vst3". A CLAP bundle is itself the
    // versioned file.
    return binaryPath.isEmpty() ? bundle : bundle.getChildFile(binaryPath).getChildFile(bundle.getFileName());
}
