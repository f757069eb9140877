#pragma once

#include <juce_core/juce_core.h>

// A fresh, empty Wine prefix that stands for the machine while the object lives: WINEPREFIX points at
// it, and the folder is removed and the old value restored afterwards.
class TempWinePrefix
{
public:
    TempWinePrefix();
    ~TempWinePrefix();

    juce::File folder() const { return prefix; }
    juce::File driveC() const { return prefix.getChildFile("drive_c"); }
    juce::File commonFiles() const { return driveC().getChildFile("Program Files/Common Files"); }

private:
    juce::File prefix;
    juce::String previous;
    bool hadPrevious;
};
