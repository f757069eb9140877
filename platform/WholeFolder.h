#pragma once

#include <juce_core/juce_core.h>

// A folder that the program names itself (an install folder from the settings), created with its
// missing parents as a whole or not at all. Creating them one by one and stopping where the system
// refuses (a path too long for it, a name it cannot hold, a full disk) would leave a chain of empty
// folders behind, made again at every start.
class WholeFolder
{
public:
    // True when the folder exists afterwards and its path leads to it. When it cannot be made whole, or
    // only deeper than a path can reach, the folders this call made are removed again: only those, only
    // while they are empty and still the very folders it made, reached through the folder that holds
    // each, never through a link. What existed before is never touched.
    static bool create(const juce::File& folder);
};
