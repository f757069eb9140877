#pragma once

// The bundle steps run in processes of their own for the tests: a scratch folder every user can work in,
// the bundle tool started as this user or as the unprivileged one, traced, slowed down or killed at a
// chosen system call.
#include <gtest/gtest.h>

#include "tests/FolderSnapshot.h"
#include "tests/TestArchives.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bundle_processes
{
using namespace juce;

inline const String vst3 = "Nimbral2.vst3";

inline bool isRoot()
{
    return geteuid() == 0;
}

// The bundle tests run once more as the unprivileged user (tests/e2e/unprivileged_test.sh), chosen by
// their suites' names: every suite whose name begins with "Bundle", but none whose name ends in "AsRoot",
// which hold the tests that need root. The steps below hold each test that uses them to those names, so
// that a new suite is never left out of that run and a test that needs root never falls into it.
inline String currentSuiteName()
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    return test != nullptr ? String(test->test_suite_name()) : String();
}

#define FAIL_UNLESS_NAMED_AS_NEEDING_ROOT()                                                                  \
    if (!currentSuiteName().endsWith("AsRoot"))                                                              \
        FAIL() << "a test that needs root belongs to a suite named ...AsRoot, which the unprivileged run "   \
                  "leaves out";

// Making an item of another owner takes root; under CI, where root runs the tests, this never skips.
#define SKIP_UNLESS_ROOT()                                                                                   \
    FAIL_UNLESS_NAMED_AS_NEEDING_ROOT()                                                                      \
    if (!isRoot())                                                                                           \
    {                                                                                                        \
        if (std::getenv("CI") != nullptr)                                                                    \
            FAIL() << "needs root to make items of another owner";                                           \
        GTEST_SKIP() << "needs root to make items of another owner";                                         \
    }

// A folder that the unprivileged user can work in as well, removed afterwards whatever it holds.
struct Scratch
{
    File folder;

    Scratch()
    {
        if (!currentSuiteName().startsWith("Bundle"))
            ADD_FAILURE()
                << "a test of the bundle steps belongs to a suite named Bundle..., which runs as the "
                   "unprivileged user too";

        std::string path = "/tmp/vel_bundle_faults.XXXXXX";
        folder = mkdtemp(path.data()) != nullptr ? File(path) : File();
        if (folder == File())
            std::abort();

        chmod(path.c_str(), 0755);
        if (isRoot())
            if (const auto* nobody = getpwnam("nobody"))
                chown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
    }

    ~Scratch()
    {
        // Folders without permissions get them back, so that everything can go.
        for (const auto& entry : RangedDirectoryIterator(folder, true, "*", File::findDirectories))
            chmod(entry.getFile().getFullPathName().toRawUTF8(), 0755);
        chmod(folder.getFullPathName().toRawUTF8(), 0755);
        std::system(("chmod -R u+rwx '" + folder.getFullPathName() + "' 2>/dev/null").toRawUTF8());
        folder.deleteRecursively(false);
    }

    File write(const String& name, const MemoryBlock& data) const
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithData(data.getData(), data.getSize());
        chmod(file.getFullPathName().toRawUTF8(), 0644);
        return file;
    }
};

inline pid_t spawn(const StringArray& args)
{
    std::vector<std::string> storage;
    for (const auto& arg : args)
        storage.push_back(arg.toStdString());

    std::vector<char*> argv;
    for (auto& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0)
    {
        std::freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit code, or 128 + the signal that ended the process.
inline int waitFor(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int run(const StringArray& args)
{
    return waitFor(spawn(args));
}

// The tool where every user may run it: the build tree may lie in a folder that only its owner can
// enter. A run as the unprivileged user names its own copy in VEL_BUNDLE_TOOL.
struct ToolForEveryone
{
    File folder, tool;

    ToolForEveryone()
    {
        if (const auto* given = std::getenv("VEL_BUNDLE_TOOL"))
        {
            tool = File(given);
            return;
        }

        std::string path = "/tmp/vel_bundle_tool.XXXXXX";
        folder = mkdtemp(path.data()) != nullptr ? File(path) : File();
        tool = folder.getChildFile("bundle_tool");
        if (folder == File() || !File(VEL_BUNDLE_TOOL).copyFileTo(tool))
            std::abort();
        chmod(path.c_str(), 0755);
        chmod(tool.getFullPathName().toRawUTF8(), 0755);
    }

    ~ToolForEveryone()
    {
        if (folder != File())
            folder.deleteRecursively(false);
    }
};

inline String toolPath()
{
    static const ToolForEveryone copy;
    return copy.tool.getFullPathName();
}

inline StringArray tool(const StringArray& args)
{
    StringArray command{toolPath()};
    command.addArray(args);
    return command;
}

// The same command as the unprivileged user, to whom root's permissions do not apply.
inline StringArray asNobody(const StringArray& command)
{
    if (!isRoot())
        return command;

    StringArray wrapped{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    wrapped.addArray(command);
    return wrapped;
}

inline bool isPresent(const File& item)
{
    struct stat info = {};
    return lstat(item.getFullPathName().toRawUTF8(), &info) == 0;
}

inline int modeOf(const File& item)
{
    struct stat info = {};
    return lstat(item.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

// Each item's mode below a folder, links not followed.
inline std::map<String, int> modesBelow(const File& root)
{
    std::map<String, int> modes;
    for (const auto& entry :
         RangedDirectoryIterator(root, true, "*", File::findFilesAndDirectories, File::FollowSymlinks::no))
        modes[entry.getFile().getRelativePathFrom(root)] = modeOf(entry.getFile());
    return modes;
}

inline FolderSnapshot snapshotOfArchive(const MemoryBlock& archive)
{
    return ::snapshotOfArchive(archive.getData(), archive.getSize());
}

// Names in the folder that only an install or uninstall at work would leave.
inline StringArray workingNamesIn(const File& folder)
{
    StringArray names;
    for (const auto& entry : RangedDirectoryIterator(folder, false, "*", File::findFilesAndDirectories))
        if (entry.getFile().getFileName().contains(".vel-"))
            names.add(entry.getFile().getFileName());
    return names;
}
// How often the command makes this system call when nothing stops it.
inline int countCalls(const String& call, const StringArray& command, const File& log)
{
    StringArray traced{"strace", "-f", "-qq", "-o", log.getFullPathName(), "-e", "trace=" + call};
    traced.addArray(command);
    if (run(traced) != 0)
        return -1;

    StringArray lines;
    lines.addLines(log.loadFileAsString());
    lines.removeEmptyStrings();
    return lines.size();
}

// The command killed at the n-th call of this system call.
inline StringArray killedAtCall(const String& call, int n, const StringArray& command)
{
    StringArray killed{"strace",
                       "-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-e",
                       "trace=" + call,
                       "-e",
                       "inject=" + call + ":signal=SIGKILL:when=" + String(n)};
    killed.addArray(command);
    return killed;
}
// The process that this one started (the process that strace traces).
inline pid_t onlyChildOf(pid_t parent)
{
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent)
                           + "/children");
    pid_t child = 0;
    return children >> child ? child : 0;
}

// The system call that the process is in, or -1.
inline long currentCallOf(pid_t pid)
{
    std::ifstream current("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    return current >> call ? call : -1;
}

// Whether the process waits at the start of a rename, before the kernel has done anything.
inline bool waitsAtRename(pid_t pid)
{
    const long call = currentCallOf(pid);
#ifdef SYS_rename
    if (call == SYS_rename)
        return true;
#endif
    return call == SYS_renameat || call == SYS_renameat2;
}
} // namespace bundle_processes

using namespace bundle_processes;
