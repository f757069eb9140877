#pragma once

// What a child process holds, seen from outside through /proc: for tests of what the program's children
// inherit from it.
#include <juce_core/juce_core.h>

#include <dirent.h>
#include <set>
#include <sys/types.h>
#include <unistd.h>

// The descriptors that a running process holds, by number; every entry is counted, whatever it leads to.
inline std::set<int> openDescriptors(pid_t process)
{
    std::set<int> numbers;
    const auto folder = "/proc/" + juce::String((int) process) + "/fd";

    if (auto* listing = opendir(folder.toRawUTF8()))
    {
        while (const auto* entry = readdir(listing))
            if (entry->d_name[0] != '.')
                numbers.insert(juce::String(entry->d_name).getIntValue());

        closedir(listing);
    }

    return numbers;
}

// Whether the process has replaced its shell with the program `name` within 10 s.
inline bool becomes(pid_t process, const juce::String& name)
{
    const auto comm = juce::File("/proc/" + juce::String((int) process) + "/comm");

    for (int waited = 0; waited < 10000; waited += 20)
    {
        if (comm.loadFileAsString().trim() == name)
            return true;

        juce::Thread::sleep(20);
    }

    return false;
}

// Descriptors of the test process, open without close-on-exec as the framework's message sockets are,
// one of them far above the others.
struct InheritableDescriptors
{
    InheritableDescriptors()
    {
        if (pipe(ends) != 0 || dup2(ends[0], high) != high)
            std::abort();
    }

    ~InheritableDescriptors()
    {
        close(ends[0]);
        close(ends[1]);
        close(high);
    }

    int ends[2] = {-1, -1};
    const int high = 200;
};
