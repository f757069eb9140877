/*
 * End-to-end tests of installing and uninstalling bundles through MainComponent and
 * BundleInstaller in a temporary prefix. Folders are compared with the embedded archives through
 * FolderSnapshot. Helpers select formats, hold Shift for uninstall mode and click buttons by name,
 * and installEverything sets up an earlier install. Fault tests force failures in several ways:
 * missing or unusable folders, the immutable flag, a tiny private tmpfs, an address-space limit in
 * a forked child, a file size limit, damaged payloads and the leftovers of an interrupted attempt.
 * Each checks that only the affected format fails while the old bundle stays byte-identical. Tests
 * that need root fail in CI and are skipped elsewhere.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "core/BundleInstaller.h"
#include "core/FormatStatus.h"
#include "core/SettingsFile.h"
#include "platform/MachineFolders.h"
#include "resources/EmbeddedFormat.h"
#include "tests/FileSizeLimit.h"
#include "tests/FolderSnapshot.h"
#include "tests/TempWinePrefix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace juce;

namespace
{
// Index 0 is VST3, 1 is CLAP and 2 is AAX, as the failed-format names in the tests show.
const auto& formats = PluginFormat::all();

// A zip archive of the given entries (path, content), in order.
MemoryBlock zipOf(std::initializer_list<std::pair<const char*, String>> entries)
{
    ZipFile::Builder builder;
    // Entries are added in list order at compression level 9. Each stream keeps its own copy of
    // the text (true), so it outlives the loop's String. Duplicate paths stay as separate entries.
    for (const auto& [path, content] : entries)
        builder.addEntry(new MemoryInputStream(content.toRawUTF8(), content.getNumBytesAsUTF8(), true), 9,
                         path, Time());

    MemoryOutputStream archive;
    builder.writeToStream(archive, nullptr);
    return archive.getMemoryBlock();
}

File bundleOf(const MainComponent& main, size_t format)
{
    // The bundle path built from that format's current install folder and the product name. A
    // default File folder gives a default File, as a later test shows.
    return formats[format].bundleIn(main.installFolders[format], main.productName);
}

void clickButton(MainComponent& main, const String& name)
{
    // Calls buttonClicked directly on the first child button with that name, without any mouse
    // events, and returns after the first match.
    for (auto* child : main.getChildren())
        if (auto* button = dynamic_cast<Button*>(child); button != nullptr && button->getName() == name)
            return main.buttonClicked(button);

    // Reached only when no child has that name, so a misspelled name fails the test instead of
    // silently doing nothing.
    FAIL() << "no button " << name;
}

void select(MainComponent& main, std::array<bool, 3> formatsToSelect)
{
    // Writes the selection straight into the component instead of clicking the boxes.
    main.selected = formatsToSelect;
}

void holdShift(MainComponent& main, bool held)
{
    // Goes through modifierKeysChanged, the path that sets uninstallMode. false sends no modifiers
    // at all.
    main.modifierKeysChanged(ModifierKeys(held ? ModifierKeys::shiftModifier : 0));
}

// Installs all three formats through a first run of the installer.
void installEverything()
{
    // This component is discarded at the end, so each test builds a fresh one that finds the
    // installed bundles.
    MainComponent main;
    select(main, {true, true, true});
    clickButton(main, "INSTALL");
    // An ASSERT here ends only this helper. Callers wrap it in ASSERT_NO_FATAL_FAILURE so that
    // their test stops too.
    ASSERT_TRUE(main.failedFormats().isEmpty());
}
} // namespace

TEST(Install, PutsExactlyTheArchivesEntriesInPlaceAndLeavesNothingElse)
{
    TempWinePrefix prefix;
    MainComponent main;
    select(main, {true, true, true});
    clickButton(main, "INSTALL");

    EXPECT_TRUE(main.failedFormats().isEmpty());
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(formats[i].name.toStdString());
        EXPECT_EQ(main.outcomes[i], MainComponent::Outcome::succeeded);
        // Equal snapshots mean the folder holds nothing beside what the archive holds, not even an
        // empty folder.
        EXPECT_EQ(snapshotOf(main.installFolders[i]),
                  snapshotOfArchive(EmbeddedFormat::all()[i].payload,
                                    (size_t) EmbeddedFormat::all()[i].payloadSize))
            << "the install folder holds the bundle and nothing else";

        const auto status =
            FormatStatus::detect(main.installFolders[i], formats[i], main.productName, main.productVersion);
        EXPECT_TRUE(status.installed);
        // Four parts, although the product version has three.
        EXPECT_EQ(status.installedVersion, "2.3.0.0");
        EXPECT_FALSE(status.needsUpdate);
    }
}

TEST(Install, ReplacesTheWholeBundleAndCreatesMissingFolders)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    // A file the archive does not contain, inside the old VST3 bundle. Installing must replace the
    // bundle rather than merge into it.
    const auto stray = bundleOf(main, 0).getChildFile("Contents/added by the user.txt");
    ASSERT_TRUE(stray.replaceWithText("mine"));
    // A CLAP folder on drive C whose parents do not exist yet. The install must create the whole
    // chain.
    main.installFolders[1] = prefix.driveC().getChildFile("Audio/Plug-Ins/CLAP");
    ASSERT_FALSE(main.installFolders[1].exists());

    select(main, {true, true, false});
    clickButton(main, "INSTALL");

    EXPECT_TRUE(main.failedFormats().isEmpty());
    EXPECT_FALSE(stray.exists());
    EXPECT_EQ(
        snapshotOf(main.installFolders[0]),
        snapshotOfArchive(EmbeddedFormat::all()[0].payload, (size_t) EmbeddedFormat::all()[0].payloadSize));
    EXPECT_EQ(
        snapshotOf(main.installFolders[1]),
        snapshotOfArchive(EmbeddedFormat::all()[1].payload, (size_t) EmbeddedFormat::all()[1].payloadSize));
}

TEST(Install, ShiftTurnsInstallIntoRemovingOnlyTheSelectedBundles)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    // CLAP is left unselected, so its folder must come out unchanged.
    const auto clapBefore = snapshotOf(main.installFolders[1]);
    select(main, {true, false, true});
    holdShift(main, true);
    // Shift alone switches the mode before the click.
    EXPECT_TRUE(main.uninstallMode);
    clickButton(main, "INSTALL");

    EXPECT_TRUE(main.failedFormats().isEmpty());
    EXPECT_FALSE(bundleOf(main, 0).exists());
    EXPECT_FALSE(bundleOf(main, 2).exists());
    EXPECT_TRUE(main.installFolders[0].isDirectory()) << "only the bundle goes, not its folder";
    EXPECT_EQ(snapshotOf(main.installFolders[1]), clapBefore);
    // An unselected format stays notHandled in uninstall mode too.
    EXPECT_EQ(main.outcomes[1], MainComponent::Outcome::notHandled);
}

TEST(Install, NothingSelectedTouchesNoFileButEndsTheRunAllTheSame)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    // The whole prefix, so a write anywhere in it would show.
    const auto before = snapshotOf(prefix.folder());
    select(main, {false, false, false});
    clickButton(main, "INSTALL");

    EXPECT_EQ(snapshotOf(prefix.folder()), before);
    EXPECT_TRUE(main.installDone);
    EXPECT_TRUE(main.failedFormats().isEmpty());
    // After the run the format boxes, SELECT ALL and INSTALL are hidden and the side buttons stay
    // visible, even though nothing was done.
    for (auto* button : {main.formatButtons[0].get(), main.formatButtons[1].get(),
                         main.formatButtons[2].get(), main.selectAllButton.get(), main.installButton.get()})
        EXPECT_FALSE(button->isVisible()) << button->getName();
    for (auto& button : main.sideButtons)
        EXPECT_TRUE(button->isVisible());
}

namespace
{
int modeOf(const File& item)
{
    struct stat info = {};
    // Keeps the permission, setuid, setgid and sticky bits, or returns -1 when stat fails.
    return stat(item.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}
} // namespace

TEST(Install, LinksInsideABundleGoWithItWhileWhatTheyPointToStaysAsItWas)
{
    TempWinePrefix prefix;
    const auto outside = prefix.folder().getChildFile("outside");
    const auto outsideFile = outside.getChildFile("folder/file.txt");
    ASSERT_TRUE(outsideFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(outsideFile.replaceWithText("not the installer's"));
    // Known modes before the runs, so any change made to the linked-to file or its folder would
    // show below.
    ASSERT_EQ(chmod(outsideFile.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ(chmod(outsideFile.getParentDirectory().getFullPathName().toRawUTF8(), 0755), 0);
    const auto outsideBefore = snapshotOf(outside);

    // The first pass uninstalls and the second installs over the old bundle. Both must remove the
    // links without following them.
    for (const bool reinstall : {false, true})
    {
        SCOPED_TRACE(reinstall ? "installed over" : "uninstalled");
        ASSERT_NO_FATAL_FAILURE(installEverything());
        MainComponent main;
        const auto bundle = bundleOf(main, 0);
        // Creates a link at Contents/outside inside the bundle that points to the outside folder.
        ASSERT_TRUE(outside.createSymbolicLink(bundle.getChildFile("Contents/outside"), false));
        // Two links back to the bundle make a walk that follows links endless.
        ASSERT_TRUE(bundle.createSymbolicLink(bundle.getChildFile("Contents/back"), false));
        // A second loop link, one level deeper.
        ASSERT_TRUE(bundle.createSymbolicLink(bundle.getChildFile("Contents/x86_64-win/back"), false));

        select(main, {true, false, false});
        // Shift is held on the first pass only, which makes that pass an uninstall.
        holdShift(main, !reinstall);
        clickButton(main, "INSTALL");

        EXPECT_TRUE(main.failedFormats().isEmpty());
        // After uninstalling, the VST3 folder is empty; after reinstalling, it matches the
        // archive. Either way the links are gone.
        EXPECT_EQ(snapshotOf(main.installFolders[0]),
                  reinstall ? snapshotOfArchive(EmbeddedFormat::all()[0].payload,
                                                (size_t) EmbeddedFormat::all()[0].payloadSize)
                            : FolderSnapshot());
        EXPECT_EQ(snapshotOf(outside), outsideBefore);
        // Unchanged modes show that nothing was chmod-ed through a link.
        EXPECT_EQ(modeOf(outsideFile), 0644);
        EXPECT_EQ(modeOf(outsideFile.getParentDirectory()), 0755);
    }
}

TEST(InstallFaults, AFormatWithoutAnInstallFolderFailsAndTouchesNothing)
{
    TempWinePrefix prefix;
    // Joined to an empty folder, the bundle's name would be a path at the root of the drive.
    const auto atTheRoot = File("/").getChildFile("Nimbral2.clap");
    // Nothing of that name is there to begin with, so the later check proves that nothing was
    // created.
    ASSERT_FALSE(atTheRoot.exists() || atTheRoot.isSymbolicLink());

    for (const bool uninstall : {false, true})
    {
        SCOPED_TRACE(uninstall ? "uninstall" : "install");
        MainComponent main;
        // A default File stands for a format with no install folder.
        main.installFolders[1] = File();
        EXPECT_EQ(bundleOf(main, 1), File());
        EXPECT_FALSE(
            FormatStatus::detect(main.installFolders[1], formats[1], main.productName, main.productVersion)
                .installed);

        select(main, {true, true, false});
        holdShift(main, uninstall);
        clickButton(main, "INSTALL");

        // CLAP fails in both modes while VST3 still goes through.
        EXPECT_EQ(main.failedFormats(), StringArray({"CLAP"}));
        EXPECT_EQ(main.outcomes[0], MainComponent::Outcome::succeeded);
        EXPECT_FALSE(atTheRoot.exists() || atTheRoot.isSymbolicLink());
    }
}

// A settings path that names no folder (a name Windows cannot hold) leaves its format without an install
// folder: NOT INSTALLED, and an install fails it by name while the others go through.
TEST(InstallFaults, ASettingsPathThatNamesNoFolderFailsItsFormatAndCreatesNothing)
{
    TempWinePrefix prefix;
    const auto settings =
        SettingsFile::locate(MachineFolders::commonApplicationData().getChildFile("Velmora"));
    settings.getParentDirectory().createDirectory();
    // VST3 ends in the reserved name CON and CLAP ends in a dot and a space. The AAX path climbs
    // with "..", which resolves to b2 on drive C, as expected below.
    ASSERT_TRUE(settings.replaceWithText("<Plugin_Manager_Settings VST3_Path=\"C:\\x\\CON\" "
                                         "CLAP_Path=\"C:\\foo. \" AAX_Path=\"C:\\a\\..\\..\\b2\"/>"));

    MainComponent main;

    EXPECT_EQ(main.installFolders[0], File());
    EXPECT_EQ(main.installFolders[1], File());
    EXPECT_EQ(main.installFolders[2], prefix.driveC().getChildFile("b2"));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(
            FormatStatus::detect(main.installFolders[i], formats[i], main.productName, main.productVersion)
                .text(),
            "NOT INSTALLED");

    select(main, {true, true, true});
    clickButton(main, "INSTALL");

    EXPECT_EQ(main.failedFormats(), StringArray({"VST3", "CLAP"}));
    EXPECT_EQ(
        snapshotOf(main.installFolders[2]),
        snapshotOfArchive(EmbeddedFormat::all()[2].payload, (size_t) EmbeddedFormat::all()[2].payloadSize));
    // Only ProgramData, which holds the settings, and b2 from AAX exist on C, so no folder was
    // made for either failed format.
    EXPECT_EQ(prefix.driveC().getNumberOfChildFiles(File::findFilesAndDirectories), 2)
        << "ProgramData and b2";
}

// An install folder that cannot be made whole (deeper than a path can reach) fails its format and leaves
// none of its folders made, while the other formats go through.
TEST(InstallFaults, AnInstallFolderThatCannotBeMadeWholeFailsItsFormatAndLeavesNothingMade)
{
    TempWinePrefix prefix;
    MainComponent main;
    const auto deep = prefix.driveC().getChildFile("Deep");
    // Deep plus 99 levels of 49-character names, about 5000 characters in all.
    main.installFolders[0] =
        File(deep.getFullPathName() + "/" + String::repeatedString(String::repeatedString("n", 49) + "/", 99)
             + String::repeatedString("n", 49));

    select(main, {true, true, false});
    clickButton(main, "INSTALL");

    EXPECT_EQ(main.failedFormats(), StringArray({"VST3"}));
    // Even Deep, the first level, must be gone, so any folders made before the failure are removed
    // again.
    EXPECT_FALSE(deep.exists());
    EXPECT_EQ(main.outcomes[1], MainComponent::Outcome::succeeded);
}

TEST(Selection, BoxesToggleSelectAllSelectsAndInstallDeselectsWhatItHandled)
{
    TempWinePrefix prefix;
    MainComponent main;
    ASSERT_EQ(main.selected, (std::array<bool, 3>{false, false, false}));

    clickButton(main, "CLAP");
    EXPECT_EQ(main.selected, (std::array<bool, 3>{false, true, false}));
    clickButton(main, "CLAP");
    EXPECT_EQ(main.selected, (std::array<bool, 3>{false, false, false}));
    // With only AAX selected, SELECT ALL selects all three rather than toggling.
    clickButton(main, "AAX");
    clickButton(main, "SELECT_ALL");
    EXPECT_EQ(main.selected, (std::array<bool, 3>{true, true, true}));
    clickButton(main, "SELECT_ALL");
    EXPECT_EQ(main.selected, (std::array<bool, 3>{true, true, true})) << "SELECT ALL is no toggle";

    // Installing with everything selected clears the selection.
    clickButton(main, "INSTALL");
    EXPECT_EQ(main.selected, (std::array<bool, 3>{false, false, false}));
}

TEST(Selection, OnlyShiftSwitchesTheModeAndTheLatestNotificationCounts)
{
    TempWinePrefix prefix;
    MainComponent main;

    // lastModifiers keeps only the low four flag bits, which drops the mouse button flag. For
    // example, shift with the left button held is stored as shift alone, while uninstall mode
    // follows shift.
    const struct
    {
        int keys;
        bool uninstall;
    } steps[] = {
        {ModifierKeys::shiftModifier, true},
        {ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier, true},
        {ModifierKeys::ctrlModifier, false},
        {ModifierKeys::altModifier | ModifierKeys::ctrlModifier, false},
        {ModifierKeys::shiftModifier | ModifierKeys::leftButtonModifier, true},
        {ModifierKeys::leftButtonModifier, false},
        {0, false},
    };

    for (const auto& step : steps)
    {
        main.modifierKeysChanged(ModifierKeys(step.keys));
        EXPECT_EQ(main.uninstallMode, step.uninstall) << "keys " << step.keys;
        EXPECT_EQ(main.lastModifiers, step.keys & 0xF);
    }
}

namespace
{
// Sets or clears the immutable flag, which stops even root from changing or removing a file.
bool setImmutable(const File& file, bool immutable)
{
    // Opened only to get a descriptor for the two flag ioctls.
    const int fd = open(file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd < 0)
        return false;

    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        // Reads the current flags first so that only the immutable bit changes.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // Closed on every path after opening; the ioctl result is returned.
    close(fd);
    return ok;
}

// Clears the flag on everything below a folder again, wherever the code under test moved the file.
struct ImmutableFiles
{
    File root;
    // Runs when the test ends, however it ends, so that the temporary prefix can be removed. It
    // walks only files, since the flag is set on a file.
    ~ImmutableFiles()
    {
        for (const auto& entry : RangedDirectoryIterator(root, true, "*", File::findFiles))
            setImmutable(entry.getFile(), false);
    }
};

// Tests that only root can run are skipped elsewhere, but must run where CI runs them.
void skipUnlessPossible(bool possible, const char* why)
{
    // FAIL and GTEST_SKIP return only from this helper, so callers test the condition again and
    // return themselves.
    if (!possible && std::getenv("CI") != nullptr)
        FAIL() << why;
    else if (!possible)
        GTEST_SKIP() << why;
}

// The bytes a bundle takes on a file system of 4 KB blocks.
int64 blocksFor(const void* archive, size_t size)
{
    int64 total = 0;
    for (const auto& [path, content] : snapshotOfArchive(archive, size))
        total += ((int64) content.getSize() + 4095) / 4096 * 4096;
    return total;
}

// A small file system of its own at `folder`, seen only by this process.
bool mountSmallDisk(const File& folder, const char* size)
{
    // A new mount namespace for this process, with / made private recursively so that the tmpfs
    // mount does not reach other namespaces.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;

    const auto options = String("size=") + size;
    // size= caps the tmpfs at that many bytes.
    return folder.createDirectory().wasOk()
           && mount("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
}

struct SmallDisk
{
    File folder;
    // MNT_DETACH unmounts even while something still uses the mount.
    ~SmallDisk() { umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH); }
};
} // namespace

TEST(InstallFaults, AnImmutableFileInTheOldBundleLeavesItByteIdenticalAndFailsTheFormat)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    // Declared before the flag is set, so its destructor clears the flag on every way out of the
    // test, including the skip.
    ImmutableFiles cleanup{prefix.folder()};
    // The plug-in file inside the installed VST3 bundle. While it is immutable, it cannot be
    // removed or replaced.
    const bool locked =
        setImmutable(bundleOf(main, 0).getChildFile("Contents/x86_64-win/Nimbral2.vst3"), true);
    skipUnlessPossible(locked, "this file system or user cannot set the immutable flag");
    // The skip returns only from the helper, so the test returns here as well.
    if (!locked)
        return;

    const auto before = snapshotOf(main.installFolders[0]);

    // Both modes run against the same locked bundle, each with a fresh component.
    for (const bool uninstall : {false, true})
    {
        SCOPED_TRACE(uninstall ? "uninstall" : "install");
        MainComponent run;
        select(run, {true, true, false});
        holdShift(run, uninstall);
        clickButton(run, "INSTALL");

        EXPECT_EQ(run.failedFormats(), StringArray({"VST3"}));
        EXPECT_EQ(run.outcomes[1], MainComponent::Outcome::succeeded) << "the other formats go on";
        EXPECT_EQ(snapshotOf(run.installFolders[0]), before);
    }
}

TEST(InstallFaults, AFullDiskLeavesTheOldBundleByteIdenticalAndFailsTheFormat)
{
    TempWinePrefix prefix;
    MainComponent main;
    // The tmpfs is mounted over the VST3 install folder itself.
    SmallDisk disk{main.installFolders[0]};

    // Room for the old bundle and a marker file, and for half a second copy.
    const auto bundleBytes =
        blocksFor(EmbeddedFormat::all()[0].payload, (size_t) EmbeddedFormat::all()[0].payloadSize);
    // Old bundle, plus one block for the marker, plus half a bundle. A 300-block bundle of 1228800
    // bytes gives 1228800 + 4096 + 614400 = 1847296 bytes.
    const auto size = String(bundleBytes + 4096 + bundleBytes / 2);
    // Checks getuid() first, so unshare and mount are attempted only as root.
    const bool mounted = getuid() == 0 && mountSmallDisk(disk.folder, size.toRawUTF8());
    skipUnlessPossible(mounted, "needs root to mount a small file system in a private namespace");
    if (!mounted)
        return;

    // The old bundle fits, a second copy beside it does not.
    select(main, {true, false, false});
    clickButton(main, "INSTALL");
    ASSERT_TRUE(main.failedFormats().isEmpty()) << "the first copy should fit on the small disk";
    // A file the archive does not contain, so replacing the bundle would lose it.
    ASSERT_TRUE(
        bundleOf(main, 0).getChildFile("kept only if the bundle is left alone.txt").replaceWithText("old"));
    const auto before = snapshotOf(disk.folder);

    MainComponent run;
    select(run, {true, true, false});
    clickButton(run, "INSTALL");

    EXPECT_EQ(run.failedFormats(), StringArray({"VST3"}));
    EXPECT_EQ(run.outcomes[1], MainComponent::Outcome::succeeded);
    EXPECT_EQ(snapshotOf(disk.folder), before) << "no staging leftovers, the old bundle as it was";
}

TEST(InstallFaults, AnInstallFolderThatIsAPlainFileFailsThatFormatOnly)
{
    TempWinePrefix prefix;
    MainComponent main;
    ASSERT_TRUE(main.installFolders[2].getParentDirectory().createDirectory().wasOk());
    // The AAX install folder is itself a plain file.
    ASSERT_TRUE(main.installFolders[2].replaceWithText("not a folder"));

    select(main, {true, false, true});
    clickButton(main, "INSTALL");

    EXPECT_EQ(main.failedFormats(), StringArray({"AAX"}));
    EXPECT_EQ(main.outcomes[0], MainComponent::Outcome::succeeded);
    // The file standing in the folder's place keeps its content.
    EXPECT_EQ(main.installFolders[2].loadFileAsString(), "not a folder");
    EXPECT_TRUE(main.installDone);
    EXPECT_EQ(main.selected, (std::array<bool, 3>{false, false, false}))
        << "a format is deselected whatever its outcome";
}

namespace
{
// Runs the install in a child process whose address space has only a little room left, so that a
// large allocation really fails there. The child's exit code: 0 installed, 1 failure reported, else a
// crash.
int installWithLittleMemory(const File& folder, const String& bundleName, const MemoryBlock& archive,
                            bool limited)
{
    // The child runs the install and leaves through _exit. The parent waits for it and decodes how
    // it ended.
    const pid_t pid = fork();

    if (pid == 0)
    {
        if (limited)
        {
            std::vector<void*> taken;
            // Reserved before the limit is set, so filling the vector later needs no new memory.
            taken.reserve(1u << 16); // room for the bookkeeping before the limit is set
            // The first field of statm is the program's total size in pages. The limit allows that
            // much plus 16 MB.
            const long pages = File("/proc/self/statm").loadFileAsString().getLargeIntValue();
            rlimit room{};
            room.rlim_cur = room.rlim_max = (rlim_t) pages * (rlim_t) sysconf(_SC_PAGESIZE) + (16u << 20);
            setrlimit(RLIMIT_AS, &room);

            // Memory that earlier tests freed could still serve the copy without new address space: take
            // all there is, then give a little back for the install's small allocations.
            while (taken.size() < taken.capacity())
            {
                // Takes 1 MB blocks until malloc fails or the 65536 reserved slots are full.
                auto* block = std::malloc(1u << 20);
                if (block == nullptr)
                    break;
                taken.push_back(block);
            }
            // Gives back up to eight blocks, 8 MB in all, so the install's small allocations can
            // succeed while a large copy cannot.
            for (int i = 0; i < 8 && !taken.empty(); ++i)
            {
                std::free(taken.back());
                taken.pop_back();
            }
        }

        // Returns the install result as exit code 0 or 1. A crash ends the child with a signal
        // instead.
        _exit(BundleInstaller::install(folder, bundleName, archive.getData(), archive.getSize()) ? 0 : 1);
    }

    int status = 0;
    waitpid(pid, &status, 0);
    // A signal is reported as 128 plus its number, so SIGSEGV (11) gives 139, which is neither 0
    // nor 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

TEST(InstallFaults, APayloadCopyThatCannotBeAllocatedFailsTheFormatBeforeTouchingIt)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    const auto folder = main.installFolders[1];
    const auto before = snapshotOf(folder);

    // A sound archive larger than the room the child has left.
    ZipFile::Builder builder;
    // 40 MB of zeros stored at level 0, so the archive keeps its full size.
    builder.addEntry(new MemoryInputStream(MemoryBlock((size_t) 40 << 20, true), true), 0, "Nimbral2.clap",
                     Time());
    MemoryOutputStream stream;
    builder.writeToStream(stream, nullptr);
    const auto large = stream.getMemoryBlock();
    ASSERT_GT(large.getSize(), (size_t) 32 << 20);

    // With the limit, the install must report failure with exit code 1 and leave the CLAP folder
    // as it was.
    EXPECT_EQ(installWithLittleMemory(folder, "Nimbral2.clap", large, true), 1)
        << "the failed allocation ends as a failed format, not a crash";
    EXPECT_EQ(snapshotOf(folder), before);

    // Without the limit the same archive installs, so the failure above came from memory.
    EXPECT_EQ(installWithLittleMemory(folder, "Nimbral2.clap", large, false), 0)
        << "with room enough the same archive installs";
}

TEST(InstallFaults, APayloadThatCannotBeUnpackedChangesNothing)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    const auto folder = main.installFolders[1];
    const auto before = snapshotOf(folder);

    MemoryBlock damaged(EmbeddedFormat::all()[1].payload, (size_t) EmbeddedFormat::all()[1].payloadSize);
    // XORs every seventh byte with 0x5A, leaving the first 100 bytes and the last 200 untouched.
    for (size_t i = 100; i < damaged.getSize() - 200; i += 7)
        damaged[i] = (char) (damaged[i] ^ 0x5A);

    const char garbage[] = "this is no zip archive";

    const struct
    {
        const char* label;
        const void* data;
        size_t size;
    } payloads[] = {
        {"a damaged archive", damaged.getData(), damaged.getSize()},
        {"no archive at all", garbage, sizeof(garbage)},
    };

    for (const auto& payload : payloads)
    {
        EXPECT_FALSE(BundleInstaller::install(folder, "Nimbral2.clap", payload.data, payload.size))
            << payload.label;
        // Each payload must fail without changing anything in the CLAP folder.
        EXPECT_EQ(snapshotOf(folder), before) << payload.label;
    }
}

TEST(InstallFaults, AWriteCutShortLeavesTheOldBundleByteIdentical)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    const auto folder = main.installFolders[2];
    ASSERT_TRUE(
        bundleOf(main, 2).getChildFile("kept only if the bundle is left alone.txt").replaceWithText("old"));
    const auto before = snapshotOf(folder);

    // A small file goes out in the stream's final flush, the large plug-in file in direct writes.
    for (const auto* cutFile : {"Plugin.ico", "Contents/x64/Nimbral2.aaxplugin"})
    {
        const auto size = bundleOf(main, 2).getChildFile(cutFile).getSize();
        bool installed = true;
        {
            // For this scope only, the limit is 100 bytes below the size of the file being cut. It
            // is lifted before the snapshot is taken.
            FileSizeLimit limit((rlim_t) size - 100);
            installed =
                BundleInstaller::install(folder, "Nimbral2.aaxplugin", EmbeddedFormat::all()[2].payload,
                                         (size_t) EmbeddedFormat::all()[2].payloadSize);
        }

        EXPECT_FALSE(installed) << cutFile;
        EXPECT_EQ(snapshotOf(folder), before) << cutFile;
    }

    // A lone small file whose whole content waits in the stream's buffer until the final flush.
    const auto clapFolder = main.installFolders[1];
    const auto clapBefore = snapshotOf(clapFolder);
    // 5000 bytes of content against a limit of 4900.
    const auto smallPlugin = zipOf({{"Nimbral2.clap", String::repeatedString("x", 5000)}});
    bool installed = true;
    {
        FileSizeLimit limit(4900);
        installed = BundleInstaller::install(clapFolder, "Nimbral2.clap", smallPlugin.getData(),
                                             smallPlugin.getSize());
    }
    EXPECT_FALSE(installed);
    EXPECT_EQ(snapshotOf(clapFolder), clapBefore);
}

TEST(InstallFaults, AnAttemptCutShortIsSettledWithoutLosingTheOldBundle)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    MainComponent main;
    const auto bundle = bundleOf(main, 0);
    const auto folder = main.installFolders[0];
    ASSERT_TRUE(bundle.getChildFile("kept only if the bundle is left alone.txt").replaceWithText("old"));
    const auto before = snapshotOf(folder);

    // Stopped after the old bundle was set aside and before the new one went in, with a half staging.
    const auto setAside = bundle.getSiblingFile("Nimbral2.vst3.vel-old");
    ASSERT_TRUE(bundle.moveFileTo(setAside));
    const auto halfStaged = bundle.getSiblingFile("Nimbral2.vst3.vel-staging/Nimbral2.vst3/half");
    ASSERT_TRUE(halfStaged.getParentDirectory().createDirectory().wasOk() && halfStaged.replaceWithText("x"));

    const char garbage[] = "this is no zip archive";
    // The payload cannot be unpacked, but the old bundle must still be moved back and the half
    // staging removed.
    EXPECT_FALSE(BundleInstaller::install(folder, "Nimbral2.vst3", garbage, sizeof(garbage)));
    EXPECT_EQ(snapshotOf(folder), before) << "the old bundle is back, the half staging gone";

    // Sets the bundle aside again, so the uninstall finds no bundle and only a .vel-old beside it.
    ASSERT_TRUE(bundle.moveFileTo(setAside));
    EXPECT_TRUE(BundleInstaller::uninstall(bundle));
    EXPECT_EQ(snapshotOf(folder), FolderSnapshot()) << "uninstalling removes what was set aside too";
}

TEST(InstallFaults, TheNextStartSettlesAnAttemptCutShortBeforeTheFormatsAreShown)
{
    TempWinePrefix prefix;
    ASSERT_NO_FATAL_FAILURE(installEverything());

    File folder;
    {
        // Killed after the old bundle was set aside, with a half staging and a removal under way.
        MainComponent main;
        folder = main.installFolders[0];
        const auto bundle = bundleOf(main, 0);
        ASSERT_TRUE(bundle.moveFileTo(bundle.getSiblingFile("Nimbral2.vst3.vel-old")));
        ASSERT_TRUE(folder.getChildFile("Nimbral2.vst3.vel-staging/Nimbral2.vst3/half").create().wasOk());
        // A third leftover: a .vel-left folder standing for an old bundle whose removal was under
        // way. It must be gone as well.
        ASSERT_TRUE(folder.getChildFile("Nimbral2.vst3.vel-left-1f/Contents/old").create().wasOk());
    }

    MainComponent next;
    EXPECT_TRUE(next.selected[0]) << "the bundle is back before its format is looked at";
    // The exact match shows the set-aside bundle came back and both other leftovers were removed.
    EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(EmbeddedFormat::all()[0].payload,
                                                    (size_t) EmbeddedFormat::all()[0].payloadSize));
}

TEST(Install, ALaterEntryOfTheSameNameReplacesTheEarlierOne)
{
    TempWinePrefix prefix;
    // Two entries with the same path, in this order.
    const auto archive = zipOf({{"Nimbral2.clap", "AAAA"}, {"Nimbral2.clap", "BB"}});
    const auto folder = prefix.commonFiles().getChildFile("CLAP");
    EXPECT_TRUE(BundleInstaller::install(folder, "Nimbral2.clap", archive.getData(), archive.getSize()));
    // The second entry's content is what remains.
    EXPECT_EQ(folder.getChildFile("Nimbral2.clap").loadFileAsString(), "BB");
}
