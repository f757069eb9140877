#include "platform/WatchedProgram.h"

#if !JUCE_WINDOWS
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace juce;

WatchedProgram::WatchedProgram(const StringArray& arguments, size_t outputLimit) : limit(outputLimit)
{
    start(arguments);
}

WatchedProgram::~WatchedProgram()
{
    if (process > 0)
    {
        kill(process, SIGKILL);

        while (waitpid(process, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }

    closeOutput();
}

// Its output goes into a pipe whose reading end never blocks; its errors are dropped, and of the
// installer's descriptors it gets only standard input.
void WatchedProgram::start(const StringArray& arguments)
{
    int ends[2];

    if (arguments.isEmpty() || pipe2(ends, O_CLOEXEC) != 0)
    {
        ended = true;
        return;
    }

    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);

    std::vector<std::string> strings;
    for (const auto& argument : arguments)
        strings.push_back(argument.toStdString());

    std::vector<char*> argv;
    for (auto& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_adddup2(&streams, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&streams, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&streams, STDERR_FILENO + 1);

    if (posix_spawn(&process, argv[0], &streams, nullptr, argv.data(), environ) != 0)
    {
        process = 0;
        ended = true;
    }

    posix_spawn_file_actions_destroy(&streams);
    close(ends[1]);
    outputPipe = ends[0];

    if (ended)
        closeOutput();
}

bool WatchedProgram::poll()
{
    if (ended)
        return true;

    int status = 0;
    const auto waited = waitpid(process, &status, WNOHANG);

    if (waited == process)
        noteEnd(status);
    else if (waited < 0 && errno != EINTR)
        noteEnd(-1);

    // Read after the check: whatever the program printed before it ended is in the pipe by now.
    readWaitingOutput();

    if (ended)
        closeOutput();

    return ended;
}

void WatchedProgram::noteEnd(int status)
{
    process = 0;
    ended = true;
    exitedWithZero = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// At most a little past the limit at a time, so that a program printing without end takes no more of
// the watcher's time than that; having read that much means the output is over the limit anyway.
void WatchedProgram::readWaitingOutput()
{
    char buffer[4096];

    for (size_t readNow = 0; readNow <= limit;)
    {
        const auto count = read(outputPipe, buffer, sizeof(buffer));

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
            return;

        keep(buffer, (size_t) count);
        readNow += (size_t) count;
    }
}

void WatchedProgram::keep(const char* bytes, size_t size)
{
    if (overLimit || gathered.getSize() + size > limit)
    {
        overLimit = true;
        gathered.reset();
        return;
    }

    gathered.append(bytes, size);
}

void WatchedProgram::closeOutput()
{
    if (outputPipe >= 0)
        close(outputPipe);

    outputPipe = -1;
}

std::optional<MemoryBlock> WatchedProgram::output() const
{
    if (ended && exitedWithZero && !overLimit)
        return gathered;

    return std::nullopt;
}

#endif
