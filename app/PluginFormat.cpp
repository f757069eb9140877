/*
 * Keeps the table of the three carried formats, built once on the first call, and works out from
 * an install folder where a format's bundle lies and which file inside it holds the binary.
 */
#include "app/PluginFormat.h"

#include "BinaryData.h"

const std::array<PluginFormat, PluginFormat::count>& PluginFormat::all()
{
    const juce::String commonFiles = "C:/Program Files/Common Files/";
    static const std::array<PluginFormat, count> formats{{
        {"VST3", ".vst3", "VST3_Path", commonFiles + "VST3", BinaryData::vst3_zip, BinaryData::vst3_zipSize,
         BinaryData::icon_vst3_svg, BinaryData::icon_vst3_svgSize, "Contents/x86_64-win"},
        {"CLAP", ".clap", "CLAP_Path", commonFiles + "CLAP", BinaryData::clap_zip, BinaryData::clap_zipSize,
         BinaryData::icon_clap_svg, BinaryData::icon_clap_svgSize, ""},
        {"AAX", ".aaxplugin", "AAX_Path", commonFiles + "Avid/Audio/Plug-Ins", BinaryData::aax_zip,
         BinaryData::aax_zipSize, BinaryData::icon_aax_svg, BinaryData::icon_aax_svgSize, "Contents/x64"},
    }};
    return formats;
}

juce::File PluginFormat::bundleIn(const juce::File& installFolder, const juce::String& productName) const
{
    // An unset folder gives no bundle instead of a path built from nothing.
    if (installFolder == juce::File())
        return {};

    return installFolder.getChildFile(productName + extension);
}

juce::File PluginFormat::versionedFileOf(const juce::File& bundle) const
{
    // VST3 bundle X.vst3 gives X.vst3/Contents/x86_64-win/X.vst3; a CLAP bundle, with no inner
    // path, is its own file.
    return binaryPath.isEmpty() ? bundle : bundle.getChildFile(binaryPath).getChildFile(bundle.getFileName());
}
