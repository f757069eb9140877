// Nothing outside the bundle, ever: whatever names the bundle holds, whatever another local user swaps
// or mounts inside it while the installer works, however the install folder is spelled, and whatever
// lies in the machine's shared temporary folders. Each case runs the real steps in the bundle tool.
#include "core/BundleInstaller.h"
#include "tests/BundleProcesses.h"

#include <fcntl.h>

using namespace juce;

namespace
{
const std::string leftoverName = "Nimbral2.vst3.vel-left-0";

struct Hostile
{
    const char* label;
    std::string name;
};

// Names the framework's path helpers would take for a home folder, and names that are not UTF-8.
const Hostile hostileNames[] = {
    {"~", "~"},
    {"~root", "~root"},
    {"~nobody", "~nobody"},
    {"~ of a user that does not exist", "~" + std::string(200, 'r')},
    {"not UTF-8", "caf\xe9"},
    {"~ and not UTF-8", "~\xe9\xff"},
};

bool writeText(const File& file, const String& text)
{
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText(text);
}

std::string pathOf(const File& folder, const std::string& name)
{
    return folder.getFullPathName().toStdString() + "/" + name;
}

// An item of that name, byte for byte: a file, or a folder holding one.
void plant(const File& folder, const std::string& name, bool asFolder)
{
    const auto path = pathOf(folder, name);
    if (asFolder)
    {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        ASSERT_EQ(close(open((path + "/inside").c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    }
    else
    {
        ASSERT_EQ(close(open(path.c_str(), O_CREAT | O_WRONLY, 0644)), 0) << path;
    }
}

// Hands the items below a folder to the unprivileged user, so that it may remove them.
void giveToNobody(const File& folder)
{
    if (isRoot())
    {
        ASSERT_EQ(std::system(("chown -R nobody:nogroup '" + folder.getFullPathName() + "'").toRawUTF8()), 0);
    }
}

// As root, the command runs in a mount namespace of its own where root's home is a scratch file
// system holding a canary, so that a fault cannot reach the real one; it fails with 99 when the canary
// is touched. Anyone else runs it as it is: another user's home is out of its reach anyway.
StringArray withRootsHomeGuarded(const StringArray& command)
{
    if (!isRoot())
        return command;

    StringArray guarded{"unshare",
                        "-m",
                        "--propagation",
                        "private",
                        "sh",
                        "-c",
                        "mount -t tmpfs -o mode=0755 none /root && mkdir /root/canary && echo keep > "
                        "/root/canary/file && chmod -R a+rX /root && \"$@\"; status=$?; "
                        "[ \"$(cat /root/canary/file)\" = keep ] || exit 99; exit $status",
                        "sh"};
    guarded.addArray(command);
    return guarded;
}

StringArray withHome(const File& home, const StringArray& command)
{
    StringArray withIt{"env", "HOME=" + home.getFullPathName()};
    withIt.addArray(command);
    return withIt;
}
} // namespace

// A name inside a bundle is the item of that name, never a home folder or a path: uninstall, an update
// over the bundle, and the settling of a leftover remove exactly the bundle's items, as this user and
// as the unprivileged one.
TEST(BundleLiteralNames, NamesLikeHomeFoldersOrNotUtf8AreRemovedAsTheItemsTheyAre)
{
    const auto archive = bundleArchive("2");

    for (const bool unprivileged : {false, true})
    {
        if (unprivileged && !isRoot())
            continue; // the unprivileged run of the whole suite covers it

        for (const auto& hostile : hostileNames)
        {
            for (const auto* step : {"uninstall", "update", "settle"})
            {
                for (const bool asFolder : {false, true})
                {
                    SCOPED_TRACE(String(hostile.label) + ", " + step + (asFolder ? ", a folder" : ", a file")
                                 + (unprivileged ? ", as the unprivileged user" : ""));
                    Scratch scratch;
                    const auto zip = scratch.write("new.zip", archive);
                    const auto home = scratch.folder.getChildFile("home");
                    const auto canary = scratch.folder.getChildFile("canary");
                    ASSERT_TRUE(writeText(home.getChildFile("plugins/keep.txt"), "mine"));
                    ASSERT_TRUE(writeText(canary.getChildFile("keep.txt"), "canary"));
                    const auto folder = scratch.folder.getChildFile("VST3");
                    const auto bundle = folder.getChildFile(vst3);
                    ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));

                    const bool settle = String(step) == "settle";
                    if (settle)
                    {
                        ASSERT_EQ(mkdir(pathOf(folder, leftoverName).c_str(), 0755), 0);
                    }
                    const auto holder = settle ? folder.getFullPathName() + "/" + String(leftoverName)
                                               : bundle.getFullPathName() + "/Contents";
                    plant(File(holder), hostile.name, asFolder);
                    giveToNobody(scratch.folder);
                    const auto homeBefore = snapshotOf(home);
                    const auto canaryBefore = snapshotOf(canary);

                    const auto command =
                        String(step) == "uninstall" ? tool({"uninstall", bundle.getFullPathName()})
                        : settle                    ? tool({"settle", bundle.getFullPathName()})
                                 : tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()});
                    const auto as = unprivileged ? asNobody(command) : command;
                    EXPECT_EQ(run(withRootsHomeGuarded(withHome(home, as))), 0);

                    EXPECT_EQ(snapshotOf(home), homeBefore);
                    EXPECT_EQ(snapshotOf(canary), canaryBefore);
                    EXPECT_EQ(snapshotOf(folder),
                              String(step) == "uninstall" ? FolderSnapshot() : snapshotOfArchive(archive));
                }
            }
        }
    }
}

namespace
{
// The tool, held at the n-th openat until the test has swapped a folder for a link; the swap is made
// while the tool waits, whatever it is about to open.
struct HeldAtOpen
{
    pid_t tracer = 0;

    HeldAtOpen(int n, const StringArray& command)
    {
        StringArray held{"strace",       "-f",        "-qq",
                         "-o",           "/dev/null", "-e",
                         "trace=openat", "-e",        "inject=openat:delay_enter=300000:when=" + String(n)};
        held.addArray(command);
        tracer = spawn(held);
    }

    // True once the tool sits in the held call (a call that is not held passes in microseconds).
    bool waitUntilHeld() const
    {
        for (int i = 0; i < 2000; ++i, Thread::sleep(2))
        {
            const auto child = onlyChildOf(tracer);
            if (child == 0 || currentCallOf(child) != SYS_openat)
                continue;

            Thread::sleep(100);
            if (currentCallOf(child) == SYS_openat)
                return true;
        }
        return false;
    }

    int finish() const { return waitFor(tracer); }
};

// The item at this path below the bundle, or below whatever the bundle has been renamed to by now (a
// set-aside or leftover name); none when no such folder is left to hold it.
File itemBelowBundle(const File& installFolder, const String& below)
{
    for (const auto& entry : RangedDirectoryIterator(installFolder, false, "*", File::findDirectories))
        if (entry.getFile().getFileName().startsWith(vst3) && !entry.getFile().isSymbolicLink()
            && entry.getFile().getChildFile(below).getParentDirectory().isDirectory())
            return entry.getFile().getChildFile(below);
    return {};
}
} // namespace

// Another user who may write in the install folder swaps a folder inside the bundle for a link to a
// folder of root's, at every moment of the removal: what the link leads to stays as it was.
TEST(BundleLinkSwap, AFolderSwappedForALinkWhileTheBundleIsRemovedNeverLeadsOutside)
{
    const auto archive = bundleArchive("2");

    const struct
    {
        const char* label;
        const char* swapped; // the folder that becomes a link, below the bundle or what it was renamed to
    } cases[] = {
        {"uninstall", "Contents"},
        {"update", "Contents"},
        {"settle", "d"},
    };

    for (const auto& c : cases)
    {
        Scratch scratch;
        const auto zip = scratch.write("new.zip", archive);
        const auto log = scratch.folder.getChildFile("calls.log");
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        const auto canary = scratch.folder.getChildFile("canary");
        const String label(c.label);
        const auto command = label == "uninstall" ? tool({"uninstall", bundle.getFullPathName()})
                             : label == "settle"
                                 ? tool({"settle", bundle.getFullPathName()})
                                 : tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()});

        const auto prepare = [&]
        {
            folder.deleteRecursively(false);
            canary.deleteRecursively(false);
            ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
            const auto leftover = folder.getChildFile(String(leftoverName));
            ASSERT_TRUE(writeText(leftover.getChildFile("d/e/file"), "left"));
            // Root's private files, which the link will point to.
            ASSERT_TRUE(writeText(canary.getChildFile("secret"), "root's"));
            ASSERT_TRUE(writeText(canary.getChildFile("inner/secret"), "root's too"));
            chmod(canary.getChildFile("secret").getFullPathName().toRawUTF8(), 0600);
        };

        prepare();
        const int calls = countCalls("openat", command, log);
        ASSERT_GT(calls, 0) << c.label;

        for (int n = 1; n <= calls; ++n)
        {
            SCOPED_TRACE(String(c.label) + ", swapped at openat #" + String(n));
            prepare();
            const auto canaryBefore = snapshotOf(canary);
            const HeldAtOpen held(n, command);
            ASSERT_TRUE(held.waitUntilHeld());
            const auto swapped = itemBelowBundle(folder, c.swapped);
            if (swapped != File())
            {
                if (isPresent(swapped))
                {
                    ASSERT_EQ(
                        std::rename(swapped.getFullPathName().toRawUTF8(),
                                    scratch.folder.getChildFile("moved away").getFullPathName().toRawUTF8()),
                        0);
                }
                ASSERT_EQ(
                    symlink(canary.getFullPathName().toRawUTF8(), swapped.getFullPathName().toRawUTF8()), 0);
            }
            held.finish();

            EXPECT_EQ(snapshotOf(canary), canaryBefore);
            scratch.folder.getChildFile("moved away").deleteRecursively(false);
        }
    }
}

// A folder of the new bundle swapped for a link while the archive is unpacked into it, at each moment the
// unpacking opens it by its name: no file of the archive is written where the link leads.
TEST(BundleLinkSwap, AFolderOfTheNewBundleSwappedForALinkWhileUnpackingNeverLeadsOutside)
{
    const auto archive = bundleArchive("2");
    const String staged = vst3 + ".vel-staging/" + vst3;

    for (const auto& swapped : {staged, staged + "/Contents"})
    {
        SCOPED_TRACE(swapped);
        Scratch scratch;
        const auto zip = scratch.write("new.zip", archive);
        const auto log = scratch.folder.getChildFile("calls.log");
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto canary = scratch.folder.getChildFile("canary");
        const auto movedAway = scratch.folder.getChildFile("moved away");
        const auto target = folder.getChildFile(swapped);
        const auto command = tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()});

        const auto prepare = [&]
        {
            folder.deleteRecursively(false);
            canary.deleteRecursively(false);
            movedAway.deleteRecursively(false);
            const auto old = bundleArchive("1");
            ASSERT_TRUE(BundleInstaller::install(folder, vst3, old.getData(), old.getSize()));
            ASSERT_TRUE(writeText(canary.getChildFile("secret"), "root's"));
        };

        prepare();
        ASSERT_GT(countCalls("openat", command, log), 0);
        StringArray calls;
        calls.addLines(log.loadFileAsString());
        calls.removeEmptyStrings();
        int swaps = 0;

        for (int n = 1; n <= calls.size(); ++n)
        {
            // Only an open by the folder's name can be led elsewhere: what lies inside it is opened
            // through the folder's descriptor.
            if (!calls[n - 1].contains("\"" + target.getFileName() + "\""))
                continue;

            SCOPED_TRACE("swapped at openat #" + String(n));
            prepare();
            const auto canaryBefore = snapshotOf(canary);
            const HeldAtOpen held(n, command);
            ASSERT_TRUE(held.waitUntilHeld());
            if (target.isDirectory() && !target.isSymbolicLink())
            {
                ASSERT_EQ(std::rename(target.getFullPathName().toRawUTF8(),
                                      movedAway.getFullPathName().toRawUTF8()),
                          0);
                ASSERT_EQ(symlink(canary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()),
                          0);
                ++swaps;
            }
            held.finish();

            EXPECT_EQ(snapshotOf(canary), canaryBefore);
        }

        EXPECT_GT(swaps, 0) << "the folder was never there to be swapped";
    }
}

namespace
{
bool mayMount()
{
    return isRoot() && run({"unshare", "-m", "--propagation", "private", "true"}) == 0;
}

// Mounting takes root and a mount namespace; under CI, where root runs the tests, this never skips.
#define SKIP_UNLESS_MOUNTS()                                                                                 \
    FAIL_UNLESS_NAMED_AS_NEEDING_ROOT()                                                                      \
    if (!mayMount())                                                                                         \
    {                                                                                                        \
        if (std::getenv("CI") != nullptr)                                                                    \
            FAIL() << "needs root and a mount namespace";                                                    \
        GTEST_SKIP() << "needs root and a mount namespace";                                                  \
    }
} // namespace

// A file system mounted inside a bundle (a tmpfs, or another folder bound there) is another device:
// neither an uninstall nor an update enters it, nor the settling of a leftover that holds one, and its
// files survive.
TEST(BundleMountsAsRoot, AFileSystemMountedInsideTheBundleKeepsItsFiles)
{
    SKIP_UNLESS_MOUNTS();
    const auto archive = bundleArchive("2");

    const struct
    {
        const char* step;
        String mountedAt; // below the install folder
        const char* status;
    } steps[] = {
        // Something of the bundle stays, so the step fails.
        {"uninstall", vst3 + "/Contents/mounted", "1"},
        {"update", vst3 + "/Contents/mounted", "1"},
        // What cannot go waits under its leftover name for a later run; settling has no answer.
        {"settle", String(leftoverName) + "/d/mounted", "0"},
    };

    for (const auto& step : steps)
    {
        for (const auto* kind : {"tmpfs", "bind"})
        {
            SCOPED_TRACE(String(step.step) + ", " + kind);
            Scratch scratch;
            const auto zip = scratch.write("new.zip", archive);
            const auto folder = scratch.folder.getChildFile("VST3");
            const auto bundle = folder.getChildFile(vst3);
            const auto mountPoint = folder.getChildFile(step.mountedAt);
            const auto canary = scratch.folder.getChildFile("canary");
            const auto said = scratch.folder.getChildFile("said");
            ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
            ASSERT_TRUE(mountPoint.createDirectory().wasOk());
            ASSERT_TRUE(writeText(canary.getChildFile("inner/file"), "canary"));

            const auto mount = String(kind) == "tmpfs"
                                   ? "mount -t tmpfs none \"$1\" && mkdir \"$1/inner\" && echo canary > "
                                     "\"$1/inner/file\""
                                   : "mount --bind \"$2\" \"$1\"";
            StringArray command{
                "unshare",
                "-m",
                "--propagation",
                "private",
                "sh",
                "-c",
                String(mount)
                    + " && shift 2 && \"$@\"; echo $? > \"$SAID\"; cat \"$MOUNTED/inner/file\" >> \"$SAID\"",
                "sh",
                mountPoint.getFullPathName(),
                canary.getFullPathName()};
            const String stepName(step.step);
            command.addArray(stepName == "uninstall" ? tool({"uninstall", bundle.getFullPathName()})
                             : stepName == "settle"
                                 ? tool({"settle", bundle.getFullPathName()})
                                 : tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()}));
            StringArray withEnvironment{"env", "SAID=" + said.getFullPathName(),
                                        "MOUNTED=" + mountPoint.getFullPathName()};
            withEnvironment.addArray(command);
            ASSERT_EQ(run(withEnvironment), 0);

            StringArray lines;
            lines.addLines(said.loadFileAsString());
            lines.removeEmptyStrings();
            ASSERT_EQ(lines.size(), 2) << said.loadFileAsString();
            EXPECT_EQ(lines[0], step.status);
            EXPECT_EQ(lines[1], "canary") << "the mounted files survive";
            EXPECT_EQ(canary.getChildFile("inner/file").loadFileAsString(), "canary");
        }
    }
}

// A file bound over a file of the bundle cannot be removed while it is mounted: the bundle is refused
// whole before anything is touched, and the bound file keeps its content.
TEST(BundleMountsAsRoot, AFileBoundOverAFileOfTheBundleIsRefusedBeforeAnythingIsTouched)
{
    SKIP_UNLESS_MOUNTS();
    const auto archive = bundleArchive("2");

    for (const auto* step : {"uninstall", "update"})
    {
        SCOPED_TRACE(step);
        Scratch scratch;
        const auto zip = scratch.write("new.zip", archive);
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        const auto canary = scratch.folder.getChildFile("canary");
        ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
        ASSERT_TRUE(writeText(canary, "canary"));
        const auto before = snapshotOf(folder);

        StringArray command{"unshare",
                            "-m",
                            "--propagation",
                            "private",
                            "sh",
                            "-c",
                            "mount --bind \"$1\" \"$2\" && shift 2 && \"$@\"",
                            "sh",
                            canary.getFullPathName(),
                            bundle.getChildFile("desktop.ini").getFullPathName()};
        command.addArray(String(step) == "uninstall"
                             ? tool({"uninstall", bundle.getFullPathName()})
                             : tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()}));
        EXPECT_EQ(run(command), 1);

        EXPECT_EQ(snapshotOf(folder), before);
        EXPECT_EQ(canary.loadFileAsString(), "canary");
    }
}

namespace
{
// A copy that holds the lock of the bundle's folder for three bounded waits, once `said` tells it has it.
pid_t startHolding(const File& bundle, const File& said)
{
    const pid_t holder =
        spawn({"sh", "-c",
               "exec '" + toolPath() + "' hold '" + bundle.getFullPathName() + "' "
                   + String(BundleInstaller::lockWaitMillis * 3) + " > '" + said.getFullPathName() + "'"});

    for (int i = 0; i < 1000 && said.loadFileAsString() != "held\n"; ++i)
        Thread::sleep(5);

    return holder;
}
} // namespace

// Two spellings of one install folder, the folder and a link to it, meet the same lock: while one copy
// holds it, the other gives up after its bounded wait and changes nothing.
TEST(BundleLockedFolder, ALinkToTheFolderAndTheFolderMeetTheSameLock)
{
    Scratch scratch;
    const auto archive = bundleArchive("2");
    const auto zip = scratch.write("new.zip", archive);
    const auto real = scratch.folder.getChildFile("VST3");
    const auto link = scratch.folder.getChildFile("VST3 link");
    ASSERT_TRUE(BundleInstaller::install(real, vst3, archive.getData(), archive.getSize()));
    ASSERT_TRUE(real.createSymbolicLink(link, false));
    const auto before = snapshotOf(real);

    for (const bool holdThroughLink : {false, true})
    {
        SCOPED_TRACE(holdThroughLink ? "held through the link" : "held through the folder");
        const auto held = holdThroughLink ? link : real;
        const auto other = holdThroughLink ? real : link;
        const auto said = scratch.folder.getChildFile("said");
        const pid_t holder = startHolding(held.getChildFile(vst3), said);
        ASSERT_EQ(said.loadFileAsString(), "held\n");

        EXPECT_EQ(run(tool({"install", other.getFullPathName(), vst3, zip.getFullPathName()})), 1);
        EXPECT_EQ(run(tool({"uninstall", other.getChildFile(vst3).getFullPathName()})), 1);
        EXPECT_EQ(snapshotOf(real), before);
        EXPECT_EQ(waitpid(holder, nullptr, WNOHANG), 0) << "each gave up while the holder was still at work";

        kill(holder, SIGKILL);
        waitFor(holder);
        said.deleteFile();
    }
}

// Copies at work in two install folders of one parent (Common Files/VST3 and Common Files/CLAP) never
// wait for each other: the lock belongs to each folder, not to the folder that holds them. The kind of
// bundle plays no part, so both folders get the same one.
TEST(BundleLockedFolder, CopiesInTwoFoldersOfOneParentBothGoThrough)
{
    Scratch scratch;
    const auto first = bundleArchive("1"), second = bundleArchive("2");
    const auto firstZip = scratch.write("first.zip", first), secondZip = scratch.write("second.zip", second);
    const auto parent = scratch.folder.getChildFile("Common Files");
    const File folders[] = {parent.getChildFile("VST3"), parent.getChildFile("CLAP")};
    for (const auto& folder : folders)
        ASSERT_TRUE(folder.createDirectory().wasOk());

    for (const auto& [held, other] : {std::pair{folders[0], folders[1]}, std::pair{folders[1], folders[0]}})
    {
        SCOPED_TRACE("a copy at work in " + held.getFileName());
        const auto said = scratch.folder.getChildFile("said");
        const pid_t holder = startHolding(held.getChildFile(vst3), said);
        ASSERT_EQ(said.loadFileAsString(), "held\n");

        EXPECT_EQ(run(tool({"install", other.getFullPathName(), vst3, firstZip.getFullPathName()})), 0);
        EXPECT_EQ(run(tool({"uninstall", other.getChildFile(vst3).getFullPathName()})), 0);
        EXPECT_EQ(run(tool({"install", other.getFullPathName(), vst3, secondZip.getFullPathName()})), 0);
        EXPECT_EQ(snapshotOf(other), snapshotOfArchive(second));
        EXPECT_EQ(waitpid(holder, nullptr, WNOHANG), 0) << "the other copy was at work all along";

        kill(holder, SIGKILL);
        waitFor(holder);
        said.deleteFile();
    }

    // Two installs at once, one in each folder.
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE("round " + String(round));
        const pid_t one =
            spawn(tool({"install", folders[0].getFullPathName(), vst3, firstZip.getFullPathName()}));
        const pid_t two =
            spawn(tool({"install", folders[1].getFullPathName(), vst3, secondZip.getFullPathName()}));

        EXPECT_EQ(waitFor(one), 0);
        EXPECT_EQ(waitFor(two), 0);
        EXPECT_EQ(snapshotOf(folders[0]), snapshotOfArchive(first));
        EXPECT_EQ(snapshotOf(folders[1]), snapshotOfArchive(second));
    }
}

namespace
{
// An archive large enough that two installs at once overlap for certain.
MemoryBlock largeBundleArchive(const String& version)
{
    MemoryOutputStream out;
    ZipFile::Builder builder;
    builder.addEntry(new MemoryInputStream(nullptr, 0, false), 0, vst3 + "\\Contents\\", Time());
    for (int i = 0; i < 24; ++i)
    {
        const auto content = String::repeatedString(version + " " + String(i) + " ", 40000);
        builder.addEntry(new MemoryInputStream(content.toRawUTF8(), content.getNumBytesAsUTF8(), true), 0,
                         vst3 + "\\Contents\\part " + String(i), Time());
    }
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}
} // namespace

// Two copies at once, one through a link to the install folder and one through the folder: never a
// bundle mixed from two archives or missing a file, and each copy's answer is true to the disk.
TEST(BundleLockedFolder, TwoCopiesThroughTwoSpellingsNeverMixTheirBundles)
{
    Scratch scratch;
    const auto first = largeBundleArchive("first");
    const auto second = largeBundleArchive("second");
    const auto firstZip = scratch.write("first.zip", first);
    const auto secondZip = scratch.write("second.zip", second);
    const auto real = scratch.folder.getChildFile("VST3");
    const auto link = scratch.folder.getChildFile("VST3 link");
    const auto old = bundleArchive("1");
    ASSERT_TRUE(real.createDirectory().wasOk());
    ASSERT_TRUE(real.createSymbolicLink(link, false));
    const auto oldBundle = snapshotOfArchive(old), firstBundle = snapshotOfArchive(first),
               secondBundle = snapshotOfArchive(second);

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE("round " + String(round));
        ASSERT_TRUE(BundleInstaller::install(real, vst3, old.getData(), old.getSize()));

        const pid_t one = spawn(tool({"install", link.getFullPathName(), vst3, firstZip.getFullPathName()}));
        const pid_t two = spawn(tool({"install", real.getFullPathName(), vst3, secondZip.getFullPathName()}));
        const bool oneDone = waitFor(one) == 0, twoDone = waitFor(two) == 0;
        const auto now = snapshotOf(real);

        EXPECT_TRUE(now == oldBundle || now == firstBundle || now == secondBundle) << "a mixed bundle";
        EXPECT_TRUE(oneDone && twoDone) << "each waits for the other";
        EXPECT_TRUE(now != firstBundle || oneDone);
        EXPECT_TRUE(now != secondBundle || twoDone);
        EXPECT_TRUE(now != oldBundle || (!oneDone && !twoDone));
    }
}

namespace
{
// The name under which a lock in the shared temporary folder would be looked for, spelled every way a
// lock keyed on names might.
StringArray sharedLockNamesFor(const File& bundle)
{
    StringArray names;
    for (const auto& path : {bundle.getFullPathName(), bundle.getFullPathName().toLowerCase()})
        names.add("/var/tmp/vel_installer-bundle-" + String::toHexString(path.hashCode64()) + ".lock");
    return names;
}
} // namespace

// Whatever anyone leaves in the machine's shared temporary folders, and whether those can be written at
// all, blocks no install: the lock needs nothing there.
TEST(BundleLockedFolder, NothingInTheSharedTemporaryFoldersBlocksAnInstall)
{
    Scratch scratch;
    const auto archive = bundleArchive("2");
    const auto zip = scratch.write("new.zip", archive);
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    const auto install = tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()});

    // Another user's folder at the names a lock file might have (it sits in a sticky folder: the
    // installer could never remove it).
    for (const auto& name : sharedLockNamesFor(bundle))
        File(name).createDirectory();

    EXPECT_EQ(run(asNobody(install)), 0);
    EXPECT_EQ(run(install), 0);
    EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(archive));

    for (const auto& name : sharedLockNamesFor(bundle))
        File(name).deleteRecursively(false);

    // The tool touches no path in the shared temporary folders at all.
    const auto log = scratch.folder.getChildFile("calls.log");
    StringArray traced{"strace", "-f", "-qq", "-o", log.getFullPathName(), "-e", "trace=%file,%desc"};
    traced.addArray(install);
    ASSERT_EQ(run(traced), 0);
    StringArray calls;
    calls.addLines(log.loadFileAsString());
    for (const auto& call : calls)
        EXPECT_FALSE(call.contains("\"/var/tmp/") || call.contains("\"/tmp/vel_installer")) << call;

    // A read-only /var/tmp (root only: a mount namespace of its own).
    if (mayMount())
    {
        StringArray readOnly{"unshare",
                             "-m",
                             "--propagation",
                             "private",
                             "sh",
                             "-c",
                             "mount -t tmpfs -o ro none /var/tmp && \"$@\"",
                             "sh"};
        readOnly.addArray(install);
        EXPECT_EQ(run(readOnly), 0);
    }
}

// A copy killed while it held the lock, this user's or another's, leaves nothing that locks anybody out.
TEST(BundleLockedFolderAsRoot, ACopyKilledWhileItHeldTheLockLocksNobodyOut)
{
    SKIP_UNLESS_ROOT();

    const auto asRoot = [](const StringArray& command) { return command; };
    const struct
    {
        const char* label;
        std::function<StringArray(const StringArray&)> leftBy, thenBy;
    } cases[] = {
        {"held by the unprivileged user, then root", asNobody, asRoot},
        {"held by root, then the unprivileged user", asRoot, asNobody},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const auto archive = scratch.write("new.zip", bundleArchive("2"));
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        const auto said = scratch.folder.getChildFile("said");
        ASSERT_TRUE(folder.createDirectory().wasOk());
        giveToNobody(scratch.folder);

        const pid_t holder =
            spawn(c.leftBy({"sh", "-c",
                            "umask 077 && exec '" + toolPath() + "' hold '" + bundle.getFullPathName()
                                + "' 60000 > '" + said.getFullPathName() + "'"}));
        for (int i = 0; i < 1000 && said.loadFileAsString() != "held\n"; ++i)
            Thread::sleep(5);
        ASSERT_EQ(said.loadFileAsString(), "held\n");
        kill(holder, SIGKILL);
        waitFor(holder);

        EXPECT_EQ(run(c.thenBy(tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()}))),
                  0);
        EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(bundleArchive("2")));
    }
}
