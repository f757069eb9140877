#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#if !JUCE_WINDOWS
#include <sys/types.h>

// A program started without a shell, with the standard streams only, whose output is gathered as it
// comes and which is never waited for: one that ends while a child of its own still holds its output,
// or that prints more than anyone reads, cannot hold up the thread that watches it.
class WatchedProgram
{
public:
    // The program itself first, by its full path. More output than `outputLimit` bytes spoils the
    // output; the rest is read and dropped, so that the program is never stopped by a full pipe.
    WatchedProgram(const juce::StringArray& arguments, size_t outputLimit);

    // A program still running is killed.
    ~WatchedProgram();

    // Takes in the output that is waiting and whether the program has ended, without waiting for
    // either. True once it has ended, or when it could not be started.
    bool poll();

    // Once it has ended: all it printed, when it exited with status 0 and printed no more than the limit.
    std::optional<juce::MemoryBlock> output() const;

private:
    void start(const juce::StringArray& arguments);
    void noteEnd(int status);
    void readWaitingOutput();
    void keep(const char* bytes, size_t size);
    void closeOutput();

    const size_t limit;
    pid_t process = 0;
    int outputPipe = -1;
    juce::MemoryBlock gathered;
    bool overLimit = false;
    bool ended = false;
    bool exitedWithZero = false;

    JUCE_DECLARE_NON_COPYABLE(WatchedProgram)
};
#endif
