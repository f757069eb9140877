/*
 * Puts a shell script of the given name in a temporary folder ahead of the old PATH, so it runs
 * instead of the system command and appends to a record file. The destructor restores PATH and
 * deletes the folder; waitForLines polls the record.
 */
#include "tests/FakeCommand.h"

#include <cstdlib>

using namespace juce;

FakeCommand::FakeCommand(const String& name, const String& body)
    : folder("fake_command"), record(folder.getFile().getChildFile("record.txt")),
      previousPath(SystemStats::getEnvironmentVariable("PATH", {}))
{
    const auto script = folder.getFile().getChildFile(name);

    if (!folder.getFile().createDirectory().wasOk()
        || !script.replaceWithText("#!/bin/sh\nrecord=" + record.getFullPathName().quoted('\'') + "\n" + body
                                       + "\n",
                                   false, false, "\n")
        || !script.setExecutePermission(true))
        std::abort();

    // Prepending makes this folder win over any same-named program later on PATH.
    setenv("PATH", (folder.getFile().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
}

FakeCommand::~FakeCommand()
{
    setenv("PATH", previousPath.toRawUTF8(), 1);
    folder.getFile().deleteRecursively();
}

StringArray FakeCommand::waitForLines(int count) const
{
    StringArray lines;

    // Polls every 20 ms for at most 500 reads, skipping blank lines.
    for (int waited = 0; waited < 10000; waited += 20)
    {
        lines = StringArray::fromLines(record.loadFileAsString().trimEnd());
        lines.removeEmptyStrings(false);

        if (lines.size() >= count)
            break;

        Thread::sleep(20);
    }

    return lines;
}
