#pragma once

#include <juce_core/juce_core.h>

// A stand-in for a system command, first on PATH while it lives: a shell script that appends what it is
// given to a record file. Lets a test see what the program hands to xdg-open or zenity without running
// them.
class FakeCommand
{
public:
    // `body` is shell code; $record names the record file.
    FakeCommand(const juce::String& name, const juce::String& body);
    ~FakeCommand();

    // The record's lines once it holds at least `count` of them, or whatever it holds after 10 s.
    juce::StringArray waitForLines(int count) const;

private:
    juce::TemporaryFile folder;
    juce::File record;
    juce::String previousPath;
};
