// Drives the installer's bundle steps from the command line, so that tests can run them in a process of
// their own: killed at a chosen step, two at once, or as another user.
//   bundle_tool install <install folder> <bundle name> <zip file>   (prints "installing" as it begins)
//   bundle_tool uninstall <bundle>
//   bundle_tool settle <bundle>
//   bundle_tool hold <bundle> <milliseconds>
//       holds the lock of the bundle's folder, and prints "held" once it has it
//   bundle_tool rename <from> <to>
//       one rename on disk, as the bundle steps make it
// Exit code 0 on success, 1 on a failed step, 2 on wrong use.
#include <juce_core/juce_core.h>

#include "core/BundleInstaller.h"
#include "platform/BundleLock.h"
#include "platform/OpenFolder.h"

#include <cstdio>

using namespace juce;

int main(int argc, char** argv)
{
    const String mode = argc > 1 ? argv[1] : "";
    const auto fileAt = [&](int index)
    { return File::getCurrentWorkingDirectory().getChildFile(argv[index]); };

    if (mode == "install" && argc == 5)
    {
        MemoryBlock archive;

        if (!fileAt(4).loadFileAsData(archive))
            return 2;

        // For tests that kill it while it works, not while the system starts it.
        std::printf("installing\n");
        std::fflush(stdout);
        return BundleInstaller::install(fileAt(2), argv[3], archive.getData(), archive.getSize()) ? 0 : 1;
    }

    if (mode == "uninstall" && argc == 3)
        return BundleInstaller::uninstall(fileAt(2)) ? 0 : 1;

    if (mode == "settle" && argc == 3)
    {
        BundleInstaller::settle(fileAt(2));
        return 0;
    }

    if (mode == "rename" && argc == 4)
    {
        const auto from = fileAt(2), to = fileAt(3);
        const auto fromFolder = OpenFolder::open(from.getParentDirectory());
        const auto toFolder = OpenFolder::open(to.getParentDirectory());
        return fromFolder.rename(OpenFolder::nameOf(from.getFileName()), toFolder,
                                 OpenFolder::nameOf(to.getFileName()))
                   ? 0
                   : 1;
    }

    if (mode == "hold" && argc == 4)
    {
        const BundleLock lock(OpenFolder::open(fileAt(2).getParentDirectory()), 0);

        if (!lock.isHeld())
            return 1;

        std::printf("held\n");
        std::fflush(stdout);
        Thread::sleep(String(argv[3]).getIntValue());
        return 0;
    }

    std::fprintf(stderr, "usage: see the top of bundle_tool.cpp\n");
    return 2;
}
