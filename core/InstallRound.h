#pragma once

#include <array>
#include <functional>
#include <juce_core/juce_core.h>

#include "core/PluginFormat.h"

// One click of INSTALL: every selected format is handled once, in the table's order, and loses its
// selection; the others are left alone. What became of each is kept for the result view.
namespace InstallRound
{
enum class Outcome
{
    notHandled,
    succeeded,
    failed
};

using Selection = std::array<bool, PluginFormat::count>;
using Outcomes = std::array<Outcome, PluginFormat::count>;

// Installs or removes format `index` (its row in PluginFormat::all()); true when that is done.
using HandleFormat = std::function<bool(int index)>;

// Handles each selected format with `handle` and clears its selection.
Outcomes run(Selection& selected, const HandleFormat& handle);

// The names of the formats that failed, in the table's order: the result caption names them.
juce::StringArray failedFormats(const Outcomes& outcomes);
} // namespace InstallRound
