/*
 * Holds each plug-in format's embedded zip archive and icon in one table, built once on first use.
 * of() matches a format's name against PluginFormat::all() and returns the row at the same index,
 * so the rows must keep that order.
 */
#include "resources/EmbeddedFormat.h"

#include "BinaryData.h"

const std::array<EmbeddedFormat, PluginFormat::count>& EmbeddedFormat::all()
{
    static const std::array<EmbeddedFormat, PluginFormat::count> rows{{
        {BinaryData::vst3_zip, BinaryData::vst3_zipSize, BinaryData::icon_vst3_svg,
         BinaryData::icon_vst3_svgSize},
        {BinaryData::clap_zip, BinaryData::clap_zipSize, BinaryData::icon_clap_svg,
         BinaryData::icon_clap_svgSize},
        {BinaryData::aax_zip, BinaryData::aax_zipSize, BinaryData::icon_aax_svg,
         BinaryData::icon_aax_svgSize},
    }};
    return rows;
}

const EmbeddedFormat& EmbeddedFormat::of(const PluginFormat& format)
{
    const auto& formats = PluginFormat::all();

    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].name == format.name)
            return all()[i];

    // A name found in no row stops a debug build here; otherwise the first row's bytes stand in.
    jassertfalse;
    return all()[0];
}
