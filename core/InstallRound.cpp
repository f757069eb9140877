/*
 * Handles the selected formats in index order and records each result. A format's selection is
 * cleared whether it succeeded or failed. failedFormats maps failures to names through
 * PluginFormat::all().
 */
#include "core/InstallRound.h"

namespace InstallRound
{
Outcomes run(Selection& selected, const HandleFormat& handle)
{
    Outcomes outcomes{};
    // Unselected formats stay notHandled, so they are never named as failed.
    outcomes.fill(Outcome::notHandled);

    for (size_t i = 0; i < selected.size(); ++i)
    {
        if (!selected[i])
            continue;

        outcomes[i] = handle((int) i) ? Outcome::succeeded : Outcome::failed;
        selected[i] = false;
    }

    return outcomes;
}

juce::StringArray failedFormats(const Outcomes& outcomes)
{
    juce::StringArray names;

    for (size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i] == Outcome::failed)
            names.add(PluginFormat::all()[i].name);

    return names;
}
} // namespace InstallRound
