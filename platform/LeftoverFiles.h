#pragma once

#include <functional>
#include <juce_core/juce_core.h>

// Files a writer of ours left behind when it was stopped before it could remove them, in a folder that
// other users and programs may also write to.
class LeftoverFiles
{
public:
    // Removes the plain files directly in `folder` whose names `isLeftover` accepts and that were last
    // written at least `minimumAge` ago, so a writer still at work (another installer of the maker) keeps
    // its file. Never a folder, a link (not even what it leads to), a pipe or a device, nothing below the
    // folder, and nothing when `folder` itself is a link. Failures are silent: what cannot be removed
    // stays.
    static void remove(const juce::File& folder,
                       const std::function<bool(const juce::String& name)>& isLeftover,
                       juce::RelativeTime minimumAge);
};
