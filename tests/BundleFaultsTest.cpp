// The bundle steps under a hostile world: links, permissions, kills at any step on disk, two copies at
// once, another user, damaged or hostile archives. Most run the real steps in a child process
// (bundle_tool), so that it can be killed, run twice at once or run as an unprivileged user.
#include <gtest/gtest.h>

#include "core/BundleInstaller.h"
#include "platform/BundleLock.h"
#include "platform/OpenFolder.h"
#include "tests/BundleProcesses.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace juce;

// Runs once as this user and once as the unprivileged user. In each round a hard link ties a
// bundle file to a private 0600 file outside the bundle, and a 0555 folder inside the bundle needs
// write permission before it can be emptied. A second install must replace the bundle whole while
// the outside file keeps its mode and text. Any chmod on the linked file would change the shared
// inode and so reach outside the bundle.
TEST(BundleRemovalAsRoot, NeverChangesAFilesModeAndGivesOnlyItsOwnFoldersWhatRemovalNeeds)
{
    SKIP_UNLESS_ROOT();

    for (const bool unprivileged : {false, true})
    {
        SCOPED_TRACE(unprivileged ? "as an unprivileged user" : "as this user");
        // Wraps a command for the unprivileged user only in the second round; in the first round
        // the command stays as it is.
        const auto as = [&](const StringArray& command)
        { return unprivileged ? asNobody(command) : command; };

        Scratch scratch;
        const auto archive = scratch.write("new.zip", bundleArchive("2"));
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        // The first install creates VST3 and the bundle as this round's user, so the links and
        // chmods that follow act on that user's own bundle.
        ASSERT_EQ(run(as(tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()}))), 0);

        // A hard link inside the bundle shares its mode with a private file elsewhere.
        const auto secret = scratch.folder.getChildFile("secret.txt");
        // umask 077 makes the shell create the file with mode 0600, which is the mode checked
        // after every step.
        ASSERT_EQ(run(as({"sh", "-c", "umask 077 && echo private > '" + secret.getFullPathName() + "'"})), 0);
        ASSERT_EQ(run(as({"ln", secret.getFullPathName(),
                          bundle.getChildFile("Contents/secret link").getFullPathName()})),
                  0);
        // A folder of the bundle without write permission, as an archive might have left it.
        ASSERT_EQ(run(as({"chmod", "0555", bundle.getChildFile("Contents/Resources").getFullPathName()})), 0);

        // The update over the linked file and the read-only folder must succeed and leave exactly
        // the archive's files in VST3.
        EXPECT_EQ(run(as(tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()}))), 0);
        EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(bundleArchive("2")));
        EXPECT_EQ(modeOf(secret), 0600);
        EXPECT_EQ(secret.loadFileAsString(), "private\n");

        // The failing case below needs content of an owner other than the one running the tool, so
        // it runs in the unprivileged round only.
        if (!unprivileged)
            continue;

        // A removal that cannot finish (a folder of another owner inside) changes no mode at all.
        ASSERT_EQ(run(as({"ln", secret.getFullPathName(),
                          bundle.getChildFile("Contents/secret link").getFullPathName()})),
                  0);
        // The update above replaced the bundle and took the link and the 0555 folder with it, so
        // both are made again for the failing case.
        ASSERT_EQ(run(as({"chmod", "0555", bundle.getChildFile("Contents/Resources").getFullPathName()})), 0);
        const auto theirs = bundle.getChildFile("Contents/theirs");
        // The test process runs as root and makes this folder and its file, so they belong to an
        // owner the unprivileged user can neither empty nor remove.
        ASSERT_TRUE(theirs.createDirectory().wasOk());
        ASSERT_TRUE(theirs.getChildFile("file").replaceWithText("root's"));
        // Modes and contents are recorded after the setup, so any permission a failing removal
        // granted on its way would show up as a difference.
        const auto modesBefore = modesBelow(folder);
        const auto before = snapshotOf(folder);

        // Uninstall and update must both exit nonzero and leave every mode and file as it was,
        // including the mode of the outside file.
        EXPECT_NE(run(as(tool({"uninstall", bundle.getFullPathName()}))), 0);
        EXPECT_NE(run(as(tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()}))), 0);
        EXPECT_EQ(modesBelow(folder), modesBefore);
        EXPECT_EQ(snapshotOf(folder), before);
        EXPECT_EQ(modeOf(secret), 0600);
    }
}

namespace
{
// Sets or clears an attribute of the file system (append-only, immutable) on a file or a folder.
bool setAttribute(const File& item, int attribute, bool on)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, so no link's target ever receives an
    // attribute. A failed open leaves ok false and skips both ioctls.
    const int fd = open(item.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int flags = 0;
    // The current flags are read first so that only the given bits change: with on they are or-ed
    // in, otherwise they are masked out, and every other flag is written back as it was.
    bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        flags = on ? (flags | attribute) : (flags & ~attribute);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // The descriptor is closed whenever the open succeeded, whether or not the ioctls did.
    if (fd >= 0)
        close(fd);
    // Returns false when the file system or the caller's privilege rejects the flag; the test that
    // calls it skips in that case outside CI.
    return ok;
}

// Clears those attributes below a folder again, so that the scratch folder can go.
struct AttributesCleared
{
    File root;
    // It is declared after the Scratch it names, so it is destroyed first and lifts the
    // append-only and immutable flags before the scratch folder is deleted. Those flags would
    // otherwise stop the deletion.
    ~AttributesCleared()
    {
        // The iterator does not yield the root itself, so the root is cleared separately. Both
        // flags are cleared in one call, whichever of them was set.
        setAttribute(root, FS_APPEND_FL | FS_IMMUTABLE_FL, false);
        // Walks recursively without following links and skips the links themselves, since opening
        // them with O_NOFOLLOW would only fail.
        for (const auto& entry : RangedDirectoryIterator(root, true, "*", File::findFilesAndDirectories,
                                                         File::FollowSymlinks::no))
            if (!entry.getFile().isSymbolicLink())
                setAttribute(entry.getFile(), FS_APPEND_FL | FS_IMMUTABLE_FL, false);
    }
};

// The mode createDirectory gives is subject to the umask and carries no sticky bit, so chmod
// afterwards sets the exact mode, such as 01777 for a sticky folder that anyone may write.
bool makeFolder(const File& folder, mode_t mode)
{
    return folder.createDirectory().wasOk() && chmod(folder.getFullPathName().toRawUTF8(), mode) == 0;
}
} // namespace

// What the file system or the sticky rule will not let go is found before anything changes: the format
// fails, and the bundle stays whole under its name, every mode as it was.
TEST(BundleRemovalAsRoot, WhatAnAttributeOrTheStickyRuleKeepsIsRefusedBeforeAnythingIsTouched)
{
    SKIP_UNLESS_ROOT();

    // Each case says who runs the tool, whether the tool must refuse, and how the obstacle is
    // built as root after the first install.
    const struct
    {
        const char* label;
        bool unprivileged; // run by the unprivileged user, to whom the sticky rule applies
        // True when the tool must exit with 1 and leave everything as it was; false when it must
        // exit with 0 and finish the step.
        bool refused;
        // Builds the obstacle; a false result means the file system or the system would not allow
        // it.
        std::function<bool(const File& folder, const File& bundle)> make;
    } cases[] = {
        {"an append-only file", false, true,
         [](const File&, const File& bundle) {
             return setAttribute(bundle.getChildFile("Contents/Resources/moduleinfo.json"), FS_APPEND_FL,
                                 true);
         }},
        {"an append-only folder", false, true,
         [](const File&, const File& bundle)
         { return setAttribute(bundle.getChildFile("Contents/Resources"), FS_APPEND_FL, true); }},
        {"an immutable folder", false, true,
         [](const File&, const File& bundle)
         { return setAttribute(bundle.getChildFile("Contents/x86_64-win"), FS_IMMUTABLE_FL, true); }},
        {"another user's sticky folder holding that user's file", true, true,
         [](const File&, const File& bundle)
         {
             const auto shared = bundle.getChildFile("Contents/shared");
             // The sticky bit lets the unprivileged user remove only its own entries from this
             // root-owned folder, so root's file here cannot go.
             return makeFolder(shared, 01777) && shared.getChildFile("theirs").replaceWithText("root's");
         }},
        {"another user's sticky folder holding only files of one's own", true, false,
         [](const File&, const File& bundle)
         {
             const auto shared = bundle.getChildFile("Contents/shared");
             // Every entry here belongs to the unprivileged user, whose entries the sticky rule
             // lets go, so the step must succeed.
             return makeFolder(shared, 01777)
                    && run(asNobody({"touch", shared.getChildFile("mine").getFullPathName()})) == 0;
         }},
        {"another user's empty folder", true, false,
         [](const File&, const File& bundle)
         { return makeFolder(bundle.getChildFile("Contents/theirs"), 0755); }},
        {"another user's bundle in a sticky install folder", true, true,
         [](const File& folder, const File&)
         {
             // With the whole install folder root's and sticky, the unprivileged user may not
             // remove the bundle's name from it.
             return run({"chown", "-R", "root:root", folder.getFullPathName()}) == 0
                    && chmod(folder.getFullPathName().toRawUTF8(), 01777) == 0;
         }},
    };

    // Every case runs for both update and uninstall, each time on a fresh scratch folder.
    for (const auto& c : cases)
    {
        for (const bool uninstall : {false, true})
        {
            SCOPED_TRACE(String(c.label) + (uninstall ? ", uninstall" : ", update"));
            const auto as = [&](const StringArray& command)
            { return c.unprivileged ? asNobody(command) : command; };
            Scratch scratch;
            const AttributesCleared cleared{scratch.folder};
            const auto archive = scratch.write("new.zip", bundleArchive("2"));
            const auto folder = scratch.folder.getChildFile("VST3");
            const auto bundle = folder.getChildFile(vst3);
            const auto install = tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()});
            // The unprivileged user always makes the first install, so anything root adds
            // afterwards counts as another user's.
            ASSERT_EQ(run(asNobody(install)), 0);
            const bool made = c.make(folder, bundle);
            // Outside CI, an obstacle the system cannot build skips the test; on CI the assertion
            // below turns the same failure into an error.
            if (!made && std::getenv("CI") == nullptr)
                GTEST_SKIP() << "this file system cannot hold the attribute";
            ASSERT_TRUE(made);
            // Both records are taken after the obstacle is built, so a refused run must leave even
            // the obstacle untouched.
            const auto before = snapshotOf(folder);
            const auto modesBefore = modesBelow(folder);

            // When uninstall is false, the same install command used for setup serves as the
            // update.
            EXPECT_EQ(run(as(uninstall ? tool({"uninstall", bundle.getFullPathName()}) : install)),
                      c.refused ? 1 : 0);

            if (c.refused)
            {
                EXPECT_EQ(snapshotOf(folder), before);
                EXPECT_EQ(modesBelow(folder), modesBefore);
            }
            else
            {
                // An allowed removal leaves an empty VST3 after uninstall, or exactly the
                // archive's files after update.
                EXPECT_EQ(snapshotOf(folder),
                          uninstall ? FolderSnapshot() : snapshotOfArchive(bundleArchive("2")));
            }
        }
    }
}

// A bundle that cannot go after all once the check has let it (its file became another user's in the
// sticky install folder meanwhile): the removal that fails fails the uninstall, and the file stays.
TEST(BundleRemovalAsRoot, AFileThatCannotGoAfterTheCheckFailsTheUninstallAndStays)
{
    SKIP_UNLESS_ROOT();

    Scratch scratch;
    const auto folder = scratch.folder.getChildFile("CLAP");
    const auto bundle = folder.getChildFile("Nimbral2.clap");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    // The install folder is root's and sticky, so the unprivileged user can remove a file from it
    // only while that user owns the file.
    ASSERT_EQ(chmod(folder.getFullPathName().toRawUTF8(), 01777), 0);
    // The bundle is a plain file written by the unprivileged user, who therefore owns it at first.
    ASSERT_EQ(run(asNobody({"sh", "-c", "echo plug-in > '" + bundle.getFullPathName() + "'"})), 0);

    // The unprivileged user's uninstall, held as it is about to remove the file.
    StringArray held{"strace",
                     "-f",
                     "-qq",
                     "-o",
                     "/dev/null",
                     "-e",
                     "trace=unlinkat",
                     "-e",
                     "inject=unlinkat:delay_enter=1000000:when=1"};
    // strace follows forks with -f and delays only the first unlinkat (when=1) by 1000000
    // microseconds, one second. During that window the test changes the file's owner.
    held.addArray(asNobody(tool({"uninstall", bundle.getFullPathName()})));
    const pid_t tracer = spawn(held);

    bool waiting = false;
    // Polls every 5 ms, at most 1000 times (about five seconds), until the traced tool is found
    // inside unlinkat.
    for (int i = 0; i < 1000 && !waiting; ++i, Thread::sleep(5))
        waiting = currentCallOf(onlyChildOf(tracer)) == SYS_unlinkat;
    ASSERT_TRUE(waiting);

    // Whatever name the file has by now, it becomes root's.
    StringArray names = workingNamesIn(folder);
    // The uninstall may already have moved the file to a working name, so the one name left,
    // whichever it is, is the file about to be removed.
    if (isPresent(bundle))
        names.add(bundle.getFileName());
    ASSERT_EQ(names.size(), 1) << names.joinIntoString(", ");
    const auto file = folder.getChildFile(names[0]);
    // Giving the file to root turns the delayed unlinkat into one the sticky rule forbids.
    ASSERT_EQ(chown(file.getFullPathName().toRawUTF8(), 0, 0), 0);

    // strace exits with the traced tool's status, which must be 1, and the file keeps its content
    // under the name it had.
    EXPECT_EQ(waitFor(tracer), 1);
    EXPECT_EQ(file.loadFileAsString(), "plug-in\n");
}

// A folder that the user may not list and cannot be given the permission (another user's) is refused
// before anything changes; what the check gave the user's own folders meanwhile is given back.
TEST(BundleRemovalAsRoot, AnotherUsersFolderThatCannotBeListedIsRefusedBeforeAnythingIsTouched)
{
    SKIP_UNLESS_ROOT();

    for (const bool uninstall : {false, true})
    {
        SCOPED_TRACE(uninstall ? "uninstall" : "update");
        Scratch scratch;
        const auto archive = scratch.write("new.zip", bundleArchive("2"));
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        const auto install = tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()});
        ASSERT_EQ(run(asNobody(install)), 0);

        // Inside a folder of the user's own that the user may not read either.
        const auto own = bundle.getChildFile("Contents/Resources");
        // The test process runs as root and creates theirs, so the unprivileged user cannot change
        // its mode.
        const auto theirs = own.getChildFile("theirs");
        ASSERT_TRUE(theirs.getChildFile("file").create().wasOk());
        // 0300 gives root write and search only and gives others nothing, so the unprivileged user
        // can neither list theirs nor be given the right to.
        ASSERT_EQ(chmod(theirs.getFullPathName().toRawUTF8(), 0300), 0);
        // own is the user's folder and is unreadable too, so the tool must grant itself read on
        // own to reach theirs. The mode comparison below checks that this grant is taken back when
        // theirs is refused.
        ASSERT_EQ(chmod(own.getFullPathName().toRawUTF8(), 0300), 0);
        const auto before = snapshotOf(folder);
        const auto modesBefore = modesBelow(folder);

        EXPECT_EQ(run(asNobody(uninstall ? tool({"uninstall", bundle.getFullPathName()}) : install)), 1);

        EXPECT_EQ(snapshotOf(folder), before);
        EXPECT_EQ(modesBelow(folder), modesBefore);
    }
}

// Removal gives a folder of the user's own what it needs to be emptied: to be listed, searched and
// written to, whatever its mode.
TEST(BundleRemoval, AFolderOfOnesOwnGoesWithTheBundleWhateverItsPermissions)
{
    // Each mode lacks at least one of read, write and search, all of which emptying a folder
    // needs. For example, 0100 allows search alone, so both listing and deleting need more.
    const struct
    {
        const char* label;
        mode_t mode;
    } modes[] = {
        {"without read permission", 0300},  {"without search permission", 0600},
        {"without write permission", 0500}, {"with search permission only", 0100},
        {"without any permission", 0000},
    };

    for (const auto& m : modes)
    {
        for (const bool uninstall : {false, true})
        {
            SCOPED_TRACE(String(m.label) + (uninstall ? ", uninstall" : ", update"));
            Scratch scratch;
            const auto archive = scratch.write("new.zip", bundleArchive("2"));
            const auto folder = scratch.folder.getChildFile("VST3");
            const auto bundle = folder.getChildFile(vst3);
            const auto install = tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()});
            ASSERT_EQ(run(asNobody(install)), 0);
            // Only the bundle's Resources folder changes mode, and it belongs to the unprivileged
            // user who installed it, so the tool may change it back.
            ASSERT_EQ(chmod(bundle.getChildFile("Contents/Resources").getFullPathName().toRawUTF8(), m.mode),
                      0);

            EXPECT_EQ(run(asNobody(uninstall ? tool({"uninstall", bundle.getFullPathName()}) : install)), 0);
            EXPECT_EQ(snapshotOf(folder),
                      uninstall ? FolderSnapshot() : snapshotOfArchive(bundleArchive("2")));
        }
    }
}

// Runs once on the install folder and once through a link to it. In both rounds the read-only
// folder must stop the step and keep its mode.
TEST(BundleRemoval, AnInstallFolderWithoutWritePermissionFailsTheFormatAndStaysAsItIs)
{
    for (const bool linked : {false, true})
    {
        SCOPED_TRACE(linked ? "the install folder is a link" : "the install folder itself");
        Scratch scratch;
        const auto archive = scratch.write("new.zip", bundleArchive("2"));
        const auto real = scratch.folder.getChildFile("VST3");
        const auto folder = linked ? scratch.folder.getChildFile("VST3 link") : real;
        const auto bundle = folder.getChildFile(vst3);
        // The bundle goes into the real folder before any link exists, so both rounds start from
        // the same content.
        ASSERT_EQ(run(asNobody(tool({"install", real.getFullPathName(), vst3, archive.getFullPathName()}))),
                  0);
        if (linked)
        {
            ASSERT_EQ(run(asNobody({"ln", "-s", real.getFullPathName(), folder.getFullPathName()})), 0);
        }

        // The user's own folder, made read-only on purpose.
        ASSERT_EQ(chmod(real.getFullPathName().toRawUTF8(), 0555), 0);
        const auto before = snapshotOf(real);
        const auto modesBefore = modesBelow(real);

        // Removing an entry from a 0555 folder needs write on that folder, so both steps must
        // fail. The tool must not grant that permission even though the folder is the user's own.
        EXPECT_NE(run(asNobody(tool({"uninstall", bundle.getFullPathName()}))), 0);
        EXPECT_NE(run(asNobody(tool({"install", folder.getFullPathName(), vst3, archive.getFullPathName()}))),
                  0);

        // The install folder's own mode is checked as well as the modes below it.
        EXPECT_EQ(modeOf(real), 0555);
        EXPECT_EQ(snapshotOf(real), before);
        EXPECT_EQ(modesBelow(real), modesBefore);
    }
}

// Only an install folder that is not there holds nothing to remove. One that cannot be reached may hold
// a bundle all the same: its uninstall fails, and the bundle stays.
TEST(BundleRemoval, AnInstallFolderThatCannotBeReachedFailsTheUninstall)
{
    // status is the expected exit code of the unprivileged uninstall: 1 where reaching the install
    // folder fails, and 0 where the path simply ends in nothing.
    const struct
    {
        const char* label;
        const char* folder; // the install folder, below the scratch folder
        std::function<bool(const File& scratch)> make;
        int status;
    } cases[] = {
        {"a folder above it without search permission", "locked/VST3",
         [](const File& s)
         { return chmod(s.getChildFile("locked").getFullPathName().toRawUTF8(), 0600) == 0; },
         1},
        {"a loop of links in its path", "loop/VST3",
         [](const File& s)
         { return s.getChildFile("loop").createSymbolicLink(s.getChildFile("loop"), false); },
         1},
        {"a file in its path", "file/VST3",
         [](const File& s) { return s.getChildFile("file").replaceWithText("a file"); }, 1},
        {"a missing folder", "missing/VST3", [](const File&) { return true; }, 0},
        {"a link in its path that leads nowhere", "gone/VST3",
         [](const File& s)
         { return s.getChildFile("nowhere").createSymbolicLink(s.getChildFile("gone"), false); },
         0},
    };

    const auto archive = bundleArchive("2");

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile(c.folder);
        const auto bundle = folder.getChildFile(vst3);
        const auto locked = scratch.folder.getChildFile("locked");
        // Every case first installs a bundle into locked/VST3 in process. The first case
        // uninstalls exactly that bundle through the locked folder; the others check that a
        // failure elsewhere leaves it alone too.
        ASSERT_TRUE(BundleInstaller::install(locked.getChildFile("VST3"), vst3, archive.getData(),
                                             archive.getSize()));
        const auto before = snapshotOf(locked);
        // Applied after the install: locked loses search permission (0600), loop becomes a link to
        // itself, file is a regular file where a folder is expected, and gone becomes a link to
        // the absent nowhere.
        ASSERT_TRUE(c.make(scratch.folder));

        EXPECT_EQ(run(asNobody(tool({"uninstall", bundle.getFullPathName()}))), c.status);

        // Search permission is restored so that the snapshot can read locked and the scratch
        // folder can be removed.
        ASSERT_EQ(chmod(locked.getFullPathName().toRawUTF8(), 0755), 0);
        EXPECT_EQ(snapshotOf(locked), before);
    }
}

// A set-aside copy holding a root-owned folder must end up under a working name of its own, while
// every later install and uninstall still exits with 0.
TEST(BundleRemovalAsRoot, ALeftoverThatCannotBeRemovedNeverBlocksTheFormat)
{
    SKIP_UNLESS_ROOT();

    Scratch scratch;
    const auto oldArchive = scratch.write("old.zip", bundleArchive("1"));
    const auto newArchive = scratch.write("new.zip", bundleArchive("2"));
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    ASSERT_EQ(run(asNobody(tool({"install", folder.getFullPathName(), vst3, oldArchive.getFullPathName()}))),
              0);

    // An old copy that a failed removal left beside the bundle, with a part that this user cannot
    // remove (another owner's folder; a file a host holds open on Windows).
    const auto leftover = folder.getChildFile(vst3 + ".vel-old");
    // The unprivileged user copies the installed bundle to the set-aside name, so the copy belongs
    // to that user.
    ASSERT_EQ(run(asNobody({"cp", "-r", bundle.getFullPathName(), leftover.getFullPathName()})), 0);
    const auto stuck = leftover.getChildFile("Contents/theirs/file");
    // The test process, as root, then adds a folder and a file inside the copy that the
    // unprivileged user cannot remove.
    ASSERT_TRUE(stuck.getParentDirectory().createDirectory().wasOk() && stuck.replaceWithText("stuck"));

    // Three runs in turn on the same folder, each expected to exit with 0 and leave the given
    // bundle; the uninstall step expects no bundle at all.
    const struct
    {
        const char* label;
        StringArray command;
        FolderSnapshot bundleAfter;
    } steps[] = {
        {"install", tool({"install", folder.getFullPathName(), vst3, newArchive.getFullPathName()}),
         snapshotOfArchive(bundleArchive("2"))},
        {"uninstall", tool({"uninstall", bundle.getFullPathName()}), {}},
        {"install again", tool({"install", folder.getFullPathName(), vst3, oldArchive.getFullPathName()}),
         snapshotOfArchive(bundleArchive("1"))},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.label);
        EXPECT_EQ(run(asNobody(step.command)), 0);

        FolderSnapshot bundleNow;
        // Keeps only the bundle's own entries (its name, or paths below it), so the leftover under
        // its working name is left out of this comparison.
        for (const auto& [path, content] : snapshotOf(folder))
            if (path == vst3 || path.startsWith(vst3 + "/"))
                bundleNow[path] = content;
        EXPECT_EQ(bundleNow, step.bundleAfter);

        // What cannot go waits under a name of its own that no later run takes for the bundle.
        const auto working = workingNamesIn(folder);
        // After every step exactly one working name must remain: the leftover, now under a
        // vel-left- name and still holding the stuck file.
        ASSERT_EQ(working.size(), 1) << working.joinIntoString(", ").toStdString();
        EXPECT_TRUE(working[0].startsWith(vst3 + ".vel-left-")) << working[0];
        EXPECT_TRUE(folder.getChildFile(working[0]).getChildFile("Contents/theirs/file").existsAsFile());
    }
}

// Each case puts a symbolic link at the bundle's name or at the set-aside .vel-old name, then
// installs or uninstalls in process. The link itself must be replaced or removed while its target
// stays untouched.
TEST(BundleLinks, ABundleThatIsALinkIsReplacedAndRemovedAsALinkWithoutFollowingIt)
{
    const struct
    {
        const char* label;
        const char* linkName;                      // what is a link: the bundle or its set-aside copy
        std::function<String(const File&)> target; // where it points, from the scratch folder
        bool bundleAsWell;                         // a real bundle beside a set-aside link
    } cases[] = {
        {"a dangling bundle (an unmounted drive)", "Nimbral2.vst3",
         [](const File& s) { return s.getChildFile("unmounted/Nimbral2.vst3").getFullPathName(); }, false},
        {"a bundle linked to itself", "Nimbral2.vst3",
         [](const File& s) { return s.getChildFile("VST3/Nimbral2.vst3").getFullPathName(); }, false},
        {"a bundle linked to a folder elsewhere", "Nimbral2.vst3",
         [](const File& s) { return s.getChildFile("elsewhere").getFullPathName(); }, false},
        {"a dangling set-aside copy and no bundle", "Nimbral2.vst3.vel-old",
         [](const File& s) { return s.getChildFile("unmounted/x").getFullPathName(); }, false},
        {"a dangling set-aside copy beside a bundle", "Nimbral2.vst3.vel-old",
         [](const File& s) { return s.getChildFile("unmounted/x").getFullPathName(); }, true},
    };

    const auto archive = bundleArchive("2");

    for (const auto& c : cases)
    {
        for (const bool uninstall : {false, true})
        {
            SCOPED_TRACE(String(c.label) + (uninstall ? ", uninstall" : ", install"));
            Scratch scratch;
            const auto folder = scratch.folder.getChildFile("VST3");
            const auto bundle = folder.getChildFile(vst3);
            const auto elsewhere = scratch.folder.getChildFile("elsewhere");
            // elsewhere holds a file, so its snapshot shows any change made through a link that
            // points at it.
            ASSERT_TRUE(elsewhere.getChildFile("Contents/file.txt").create().wasOk());
            ASSERT_TRUE(folder.createDirectory().wasOk());
            if (c.bundleAsWell)
            {
                ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
            }

            // symlink takes the target first and the link's path second. The dangling targets lie
            // below unmounted, which never exists.
            ASSERT_EQ(symlink(c.target(scratch.folder).toRawUTF8(),
                              folder.getChildFile(c.linkName).getFullPathName().toRawUTF8()),
                      0);
            const auto elsewhereBefore = snapshotOf(elsewhere);

            if (uninstall)
            {
                EXPECT_TRUE(BundleInstaller::uninstall(bundle));
                // An empty folder shows that the link was removed rather than its target emptied.
                EXPECT_EQ(snapshotOf(folder), FolderSnapshot());
            }
            else
            {
                EXPECT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
                EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(archive));
                // The link at the bundle's name has been replaced by a real folder instead of
                // being written through.
                EXPECT_FALSE(bundle.isSymbolicLink());
            }

            EXPECT_EQ(workingNamesIn(folder), StringArray());
            EXPECT_EQ(snapshotOf(elsewhere), elsewhereBefore);
            // unmounted must still be absent, so no step created the target of a dangling link.
            EXPECT_FALSE(scratch.folder.getChildFile("unmounted").exists());
        }
    }
}

TEST(BundleLinks, AnInstallFolderThatIsALinkServesAsTheFolderItPointsTo)
{
    Scratch scratch;
    const auto real = scratch.folder.getChildFile("other drive/VST3");
    const auto folder = scratch.folder.getChildFile("VST3");
    ASSERT_TRUE(real.createDirectory().wasOk());
    // createSymbolicLink is called on the target, so VST3 becomes a link to other drive/VST3.
    ASSERT_TRUE(real.createSymbolicLink(folder, false));
    // A leftover under a working name sits in the real folder; the install must clear it, so that
    // the snapshot holds only the archive.
    ASSERT_TRUE(real.getChildFile(vst3 + ".vel-left-1f/Contents/old").create().wasOk());
    const auto archive = bundleArchive("2");

    EXPECT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
    EXPECT_EQ(snapshotOf(real), snapshotOfArchive(archive)) << "the leftover went as well";
    EXPECT_TRUE(BundleInstaller::uninstall(folder.getChildFile(vst3)));
    EXPECT_EQ(snapshotOf(real), FolderSnapshot());
    EXPECT_TRUE(folder.isSymbolicLink());
}

// A kill at any step on disk (the n-th call of each kind, for every n) is settled by the next start
// into the wholly old or the wholly new bundle, with nothing of the attempt left, and the next install
// goes through.
TEST(BundleKill, EveryStepCutShortIsSettledToTheWholeOldOrTheWholeNewBundle)
{
    Scratch scratch;
    const auto oldArchive = bundleArchive("1", true);
    const auto newArchive = bundleArchive("2");
    const auto newZip = scratch.write("new.zip", newArchive);
    const auto log = scratch.folder.getChildFile("calls.log");
    const auto oldBundle = snapshotOfArchive(oldArchive);
    const auto newBundle = snapshotOfArchive(newArchive);

    const struct
    {
        const char* label;
        bool oldInstalled;
        bool uninstall;
    } scenarios[] = {
        {"install over an old bundle", true, false},
        {"first install", false, false},
        {"uninstall", true, true},
    };

    // Each scenario has its own folder under the scratch folder, and prepare resets it before
    // every run.
    for (const auto& scenario : scenarios)
    {
        const auto folder = scratch.folder.getChildFile(String("VST3 ") + scenario.label);
        const auto bundle = folder.getChildFile(vst3);
        const auto command =
            scenario.uninstall ? tool({"uninstall", bundle.getFullPathName()})
                               : tool({"install", folder.getFullPathName(), vst3, newZip.getFullPathName()});
        // before and after are the only two states settle may leave. A first install may end with
        // no bundle or the new one; an uninstall may end with the old one or none.
        const auto before = scenario.oldInstalled ? oldBundle : FolderSnapshot();
        const auto after = scenario.uninstall ? FolderSnapshot() : newBundle;

        // Wipes and rebuilds the folder so that every run, counted or killed, starts from the same
        // state. The old bundle is installed in process, not through the tool.
        const auto prepare = [&]
        {
            folder.deleteRecursively(false);
            folder.createDirectory();
            if (scenario.oldInstalled)
                BundleInstaller::install(folder, vst3, oldArchive.getData(), oldArchive.getSize());
        };

        int steps = 0;

        // For each kind of call that changes the disk, one uncut run counts how often the tool
        // makes that call. Each of those calls then becomes the kill point of a run of its own.
        for (const auto* call : {"mkdir", "mkdirat", "renameat2", "unlinkat", "openat", "write"})
        {
            prepare();
            const int calls = countCalls(call, command, log);
            ASSERT_GE(calls, 0) << scenario.label << ": " << call;
            steps += calls;

            for (int n = 1; n <= calls; ++n)
            {
                SCOPED_TRACE(String(scenario.label) + ", killed at " + call + " #" + String(n));
                prepare();
                // The run must end by SIGKILL, reported as 128 plus the signal number, so a run
                // that finished before reaching the n-th call fails here.
                EXPECT_EQ(run(killedAtCall(call, n, command)), 128 + SIGKILL);

                // An in-process settle stands for the next start. The folder is compared whole, so
                // any staging or set-aside name left over counts as a failure.
                BundleInstaller::settle(bundle);
                const auto settled = snapshotOf(folder);
                EXPECT_TRUE(settled == before || settled == after)
                    << "neither the whole old nor the whole new bundle: "
                    << StringArray(
                           [&]
                           {
                               StringArray paths;
                               for (const auto& item : settled)
                                   paths.add(item.first);
                               return paths;
                           }())
                           .joinIntoString(", ")
                           .toStdString();

                // Whatever settle chose, a new install must then go through and leave exactly the
                // new bundle.
                EXPECT_TRUE(
                    BundleInstaller::install(folder, vst3, newArchive.getData(), newArchive.getSize()));
                EXPECT_EQ(snapshotOf(folder), newBundle);
            }
        }

        // The scenario must have counted at least one call, so that its loop actually killed
        // something.
        EXPECT_GT(steps, 0) << scenario.label;
    }

    // The settling itself may be cut short too: killed between the two renames of a swap (the old
    // bundle aside, the new one complete in staging), then killed again while the next start settles.
    const auto folder = scratch.folder.getChildFile("VST3 settled twice");
    const auto bundle = folder.getChildFile(vst3);
    // Rebuilds the old bundle and kills an install at its second renameat2. The assertions below
    // confirm the state this leaves: the set-aside copy present and no bundle.
    const auto cutShort = [&]
    {
        folder.deleteRecursively(false);
        folder.createDirectory();
        BundleInstaller::install(folder, vst3, oldArchive.getData(), oldArchive.getSize());
        run(killedAtCall("renameat2", 2,
                         tool({"install", folder.getFullPathName(), vst3, newZip.getFullPathName()})));
    };
    const auto settleCommand = tool({"settle", bundle.getFullPathName()});

    cutShort();
    ASSERT_TRUE(isPresent(folder.getChildFile(vst3 + ".vel-old")));
    ASSERT_FALSE(isPresent(bundle));

    // Each renameat2 and unlinkat of the settle tool in that state becomes a kill point in turn,
    // and a final settle must then bring back exactly the old bundle.
    for (const auto* call : {"renameat2", "unlinkat"})
    {
        cutShort();
        const int calls = countCalls(call, settleCommand, log);
        ASSERT_GT(calls, 0) << call;

        for (int n = 1; n <= calls; ++n)
        {
            SCOPED_TRACE(String("settling killed at ") + call + " #" + String(n));
            cutShort();
            EXPECT_EQ(run(killedAtCall(call, n, settleCommand)), 128 + SIGKILL);

            BundleInstaller::settle(bundle);
            EXPECT_EQ(snapshotOf(folder), oldBundle);
        }
    }
}

namespace
{
// Waits until another process holds the bundle's lock.
bool waitUntilHeldElsewhere(const File& bundle)
{
    // Tries 500 times, 10 ms apart, about five seconds in all. A lock this process cannot take is
    // taken to be held by the other process.
    for (int i = 0; i < 500; ++i)
    {
        if (!BundleLock(OpenFolder::open(bundle.getParentDirectory()), 0).isHeld())
            return true;
        Thread::sleep(10);
    }
    return false;
}
} // namespace

TEST(BundleTwoCopies, ASecondCopyWaitsForTheFirstAndTheBundleEndsWhole)
{
    Scratch scratch;
    const auto first = scratch.write("first.zip", bundleArchive("1", true));
    const auto second = scratch.write("second.zip", bundleArchive("2"));
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    ASSERT_TRUE(folder.createDirectory().wasOk());

    // Both copies install over an existing bundle; the first one's renames are slowed down.
    const auto old = bundleArchive("1", true);
    ASSERT_TRUE(BundleInstaller::install(folder, vst3, old.getData(), old.getSize()));

    // strace delays each renameat2 and mkdirat of the first copy by 150000 microseconds, so the
    // first copy is still at work when the second starts.
    StringArray slowed{"strace",
                       "-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-e",
                       "trace=renameat2,mkdirat",
                       "-e",
                       "inject=renameat2,mkdirat:delay_enter=150000"};
    slowed.addArray(tool({"install", folder.getFullPathName(), vst3, first.getFullPathName()}));
    const pid_t firstCopy = spawn(slowed);
    // The second copy starts only once the first holds the lock, so the second has to wait for it.
    ASSERT_TRUE(waitUntilHeldElsewhere(bundle));
    const pid_t secondCopy =
        spawn(tool({"install", folder.getFullPathName(), vst3, second.getFullPathName()}));

    EXPECT_EQ(waitFor(firstCopy), 0);
    EXPECT_EQ(waitFor(secondCopy), 0);
    // Ending with the second archive's bundle shows that the second copy ran its install after the
    // first had finished.
    EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(bundleArchive("2")));
}

TEST(BundleTwoCopies, AnotherCopyAtWorkMakesThisOneGiveUpAfterABoundedWaitWithoutTouchingAnything)
{
    Scratch scratch;
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    const auto archive = bundleArchive("2");
    ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
    // What the other copy is working on at the moment.
    const auto itsStaging = folder.getChildFile(vst3 + ".vel-staging/" + vst3 + "/half");
    ASSERT_TRUE(itsStaging.create().wasOk());
    const auto before = snapshotOf(folder);

    // The holder keeps the lock for three times the wait the installer allows, so each call below
    // must give up before the lock comes free.
    const pid_t other =
        spawn(tool({"hold", bundle.getFullPathName(), String(BundleInstaller::lockWaitMillis * 3)}));
    ASSERT_TRUE(waitUntilHeldElsewhere(bundle));

    BundleInstaller::settle(bundle);
    EXPECT_FALSE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
    EXPECT_FALSE(BundleInstaller::uninstall(bundle));
    EXPECT_EQ(snapshotOf(folder), before);
    // waitpid with WNOHANG returns 0 while the holder still runs, which shows each call gave up at
    // its own bound instead of outlasting the holder.
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "each gave up while the other copy was still at work";

    // Killing the holder frees the lock. The next install must then succeed and clear the staging
    // entry, leaving exactly the archive.
    kill(other, SIGKILL);
    waitFor(other);
    EXPECT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()))
        << "a copy that was killed holds nothing";
    EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(archive));
}

// What appears at the new name after the rename checked it and before it happened is refused, never
// replaced.
TEST(BundleRenames, ANameTakenWhileTheRenameIsUnderWayIsNeverReplaced)
{
    // An empty folder is included because a plain rename replaces an empty destination folder,
    // just as it replaces a file.
    const struct
    {
        const char* label;
        bool folders;
    } cases[] = {{"a file", false}, {"an empty folder", true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const auto from = scratch.folder.getChildFile("from");
        const auto to = scratch.folder.getChildFile("to");
        ASSERT_TRUE(c.folders ? from.createDirectory().wasOk() : from.replaceWithText("ours"));

        // Without -f, strace delays every rename call of the tool itself by one second, and the
        // test creates the destination during that delay.
        StringArray slowed{"strace", "-qq",
                           "-o",     "/dev/null",
                           "-e",     "trace=rename,renameat,renameat2",
                           "-e",     "inject=rename,renameat,renameat2:delay_enter=1000000"};
        slowed.addArray(tool({"rename", from.getFullPathName(), to.getFullPathName()}));
        const pid_t tracer = spawn(slowed);

        bool waiting = false;
        for (int i = 0; i < 1000 && !waiting; ++i, Thread::sleep(5))
            waiting = waitsAtRename(onlyChildOf(tracer));
        ASSERT_TRUE(waiting);

        // to appears after the tool has looked at the name, while its rename is still waiting.
        ASSERT_TRUE(c.folders ? to.createDirectory().wasOk() : to.replaceWithText("theirs"));
        // The tool must exit with 1, leaving the newcomer at to as it was and from still in place.
        EXPECT_EQ(waitFor(tracer), 1);
        EXPECT_TRUE(c.folders ? to.isDirectory() : to.loadFileAsString() == "theirs");
        EXPECT_TRUE(from.exists());
    }
}

TEST(BundlePayloadIntegrity, AnEntryThatDiffersFromWhatTheArchiveDeclaresFailsTheFormatAndKeepsTheOldBundle)
{
    const auto content = String::repeatedString("plug-in code ", 40);
    // Stored without compression, so that a damaged byte still inflates without complaint.
    const auto good = zipOf({{vst3 + "\\Contents\\", ""}, {vst3 + "\\Contents\\plugin.bin", content}}, 0);

    // declaredMismatches supplies labelled damages built from the content, and one more case, a
    // link entry, is added here.
    auto cases = declaredMismatches(content);
    cases.insert(cases.end(),
                 {
                     {"a link entry",
                      [](MemoryBlock& a)
                      {
                          // Overwrites one byte of the entry that directoryEntry returns for index
                          // 1, which the label calls making it a link entry.
                          auto* attributes = directoryEntry(a, 1) + 38;
                          attributes[3] = 0xA1;
                      }},
                 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto old = bundleArchive("1");
        ASSERT_TRUE(BundleInstaller::install(folder, vst3, old.getData(), old.getSize()));
        // The whole scratch folder is recorded, so a write anywhere is caught, not only one inside
        // VST3.
        const auto before = snapshotOf(scratch.folder);

        auto damaged = good;
        c.damage(damaged);
        // A damage that changed no byte would make the case prove nothing.
        ASSERT_NE(damaged, good);
        EXPECT_FALSE(BundleInstaller::install(folder, vst3, damaged.getData(), damaged.getSize()));
        EXPECT_EQ(snapshotOf(scratch.folder), before);

        // Installing the undamaged archive afterwards shows that the refusal came from the damage
        // alone.
        EXPECT_TRUE(BundleInstaller::install(folder, vst3, good.getData(), good.getSize()))
            << "the same archive undamaged installs";
    }
}

TEST(BundlePayloadIntegrity, AnEntryThatWouldLeaveTheBundleOrMeansSomethingElseOnWindowsIsRefused)
{
    // Names use backslashes as separators. They cover climbing out, absolute and drive paths, a
    // network share, another bundle, an empty component, a stream suffix, control characters and a
    // character Windows reserves.
    const String names[] = {
        "..\\evil.txt",
        vst3 + "\\..\\..\\evil.txt",
        vst3 + "\\.\\evil.txt",
        "/tmp/evil.txt",
        "C:\\evil.txt",
        "C:evil.txt",
        "\\\\server\\share\\evil.txt",
        "Other.vst3\\evil.txt",
        vst3 + "\\\\evil.txt",
        vst3 + "\\Contents\\evil.txt:stream",
        vst3 + "\\bad\nname.txt",
        vst3 + "\\bad" + String::charToString(1) + "name.txt",
        vst3 + "\\bad" + String::charToString(0x7f) + "name.txt",
        vst3 + "\\what?.txt",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        Scratch scratch;
        // The install folder sits two levels down, so a name climbing two levels still lands
        // inside the scratch folder, where the snapshot sees it.
        const auto folder = scratch.folder.getChildFile("deep/VST3");
        const auto old = bundleArchive("1");
        ASSERT_TRUE(BundleInstaller::install(folder, vst3, old.getData(), old.getSize()));
        const auto before = snapshotOf(scratch.folder);

        // Beside each hostile name the archive holds a valid folder and file, so the refusal must
        // come from that one name.
        const auto hostile = zipOf({{vst3 + "\\Contents\\", ""}, {vst3 + "\\ok.txt", "ok"}, {name, "evil"}});
        EXPECT_FALSE(BundleInstaller::install(folder, vst3, hostile.getData(), hostile.getSize()));
        EXPECT_EQ(snapshotOf(scratch.folder), before);
        // The absolute name must not have been written to /tmp, which lies outside the scratch
        // folder's snapshot.
        EXPECT_FALSE(File("/tmp/evil.txt").exists());
    }
}
