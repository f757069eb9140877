#pragma once

#include <juce_core/juce_core.h>

// A fresh folder that is the process's working folder while the object lives; the previous working
// folder comes back and the fresh one is removed afterwards.
class WorkingFolder
{
public:
    WorkingFolder()
    {
        scratch.getFile().createDirectory();
        scratch.getFile().setAsCurrentWorkingDirectory();
    }

    ~WorkingFolder()
    {
        previous.setAsCurrentWorkingDirectory();
        scratch.getFile().deleteRecursively();
    }

    juce::File folder() const { return scratch.getFile(); }

private:
    juce::File previous = juce::File::getCurrentWorkingDirectory();
    juce::TemporaryFile scratch{"working_folder"};
};
