#pragma once

#include <juce_core/juce_core.h>

// The program that a command name starts, looked up the way a shell would, but only in the absolute
// folders of PATH: an empty or relative entry ("", ".") would look in the working folder, where anyone
// may have left a file of that name.
class ProgramOnPath
{
public:
    // The first executable file of that name in PATH's absolute folders, or the empty file. Only for
    // names that the program itself gives (no separator in them). Off Windows only: elsewhere empty.
    static juce::File find(const juce::String& name);
};
