#pragma once

#include <array>

#include "core/PluginFormat.h"

// The bytes the program carries for one plug-in format: its zip archive and its icon. The rows follow
// PluginFormat::all(); the format table itself knows nothing of embedded data, so that the logic
// without a window builds and is tested without the program's payloads.
struct EmbeddedFormat
{
    const char* payload; // the zip archive
    int payloadSize;
    const char* icon; // SVG, drawn in black
    int iconSize;

    static const std::array<EmbeddedFormat, PluginFormat::count>& all();

    // The row of `format`, found by its name.
    static const EmbeddedFormat& of(const PluginFormat& format);
};
