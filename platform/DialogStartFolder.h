#pragma once

#include <juce_core/juce_core.h>

// Where the folder dialog opens, for the folder that the settings name.
class DialogStartFolder
{
public:
    static juce::File of(const juce::File& namedFolder);
};
