#pragma once

#include <juce_core/juce_core.h>

// Where the folder dialog opens, for the folder that the settings name.
class DialogStartFolder
{
public:
    // That folder when it is there. Otherwise, on Windows, the empty file: the system's dialog then
    // opens where it chooses itself (where the user chose last). Elsewhere the desktop's dialog programs
    // may open wherever the installer was started from, so they are given the home folder.
    static juce::File of(const juce::File& namedFolder);
};
