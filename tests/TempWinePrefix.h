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

    // The file a Windows path on drive C: ("C:\\..." in canonical form) stands for, its elements joined
    // as plain text so that none is taken for a home folder; "" gives the empty file.
    juce::File onDriveC(const juce::String& windowsPath) const;

private:
    juce::File prefix;
    juce::String previous;
    bool hadPrevious;
};
