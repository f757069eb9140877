#include "platform/LinkOpener.h"

#if JUCE_WINDOWS
#include <windows.h>

#include <shellapi.h>
#else
#include "platform/ProgramOnPath.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
#endif

using namespace juce;

#if JUCE_WINDOWS

// The system finds the handler for the address's scheme; the address is never part of a command line.
bool LinkOpener::open(const String& address)
{
    const auto result =
        ShellExecuteW(nullptr, L"open", address.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

#else

namespace
{
// Waited for on a thread of its own: the click never waits for the handler, and no ended handler stays
// behind as a zombie process.
void reapWhenItEnds(pid_t handler)
{
    std::thread(
        [handler]
        {
            while (waitpid(handler, nullptr, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
}
} // namespace

bool LinkOpener::open(const String& address)
{
    const auto xdgOpen = ProgramOnPath::find("xdg-open");

    if (xdgOpen == File())
        return false;

    std::string program = xdgOpen.getFullPathName().toStdString();
    std::string argument = address.toStdString();
    char* const arguments[] = {program.data(), argument.data(), nullptr};

    // In a session of its own and with no signal blocked, as if the user had started it: a browser that
    // the handler starts is not ended by what ends the installer's terminal session.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

    // Only the standard streams go over: the framework's message sockets and any file of the installer's
    // are made without close-on-exec, and a browser that the handler starts would keep them for its life.
    posix_spawn_file_actions_t standardStreamsOnly;
    posix_spawn_file_actions_init(&standardStreamsOnly);
    posix_spawn_file_actions_addclosefrom_np(&standardStreamsOnly, STDERR_FILENO + 1);

    pid_t handler = 0;
    const bool started =
        posix_spawn(&handler, program.c_str(), &standardStreamsOnly, &attributes, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&standardStreamsOnly);
    posix_spawnattr_destroy(&attributes);

    if (started)
        reapWhenItEnds(handler);

    return started;
}

#endif
