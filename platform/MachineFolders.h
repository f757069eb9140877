#pragma once

#include <juce_core/juce_core.h>

// Folders that belong to the machine rather than to a user.
class MachineFolders
{
public:
    // The machine-wide application-data folder (C:\ProgramData on a standard Windows system), or the
    // empty path when the system does not report it. Off Windows the Wine prefix stands for the machine.
    static juce::File commonApplicationData();
};
