// The bundle steps on Windows, run under Wine: read-only attributes, damaged archives, a missing install
// folder, attempts cut short, two copies at once (the named mutex) and files that another program holds
// open. Steps that need a process of their own run in bundle_tool.exe beside this program.
#include <gtest/gtest.h>

#include "core/BundleInstaller.h"
#include "core/PluginFormat.h"
#include "platform/BundleLock.h"
#include "platform/OpenFolder.h"
#include "resources/EmbeddedFormat.h"
#include "tests/FolderSnapshot.h"
#include "tests/TestArchives.h"
#include "tests/windows/WindowsScratch.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <windows.h>

using namespace juce;
using namespace windows_tests;

namespace
{
const String vst3 = "Nimbral2.vst3";

FolderSnapshot snapshotOfArchive(const MemoryBlock& archive)
{
    return ::snapshotOfArchive(archive.getData(), archive.getSize());
}

// Whether anything (a file, a folder, a link) has the item's name, asked as the installer asks; no
// folder, no item.
bool isPresent(const File& item)
{
    const auto folder = OpenFolder::open(item.getParentDirectory());
    return folder.isOpen() && folder.isPresent(OpenFolder::nameOf(item.getFileName()));
}

// One rename on disk, as the bundle steps make it.
bool renameItem(const File& from, const File& to)
{
    return OpenFolder::open(from.getParentDirectory())
        .rename(OpenFolder::nameOf(from.getFileName()), OpenFolder::open(to.getParentDirectory()),
                OpenFolder::nameOf(to.getFileName()));
}

bool install(const File& folder, const MemoryBlock& archive)
{
    return BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize());
}

// Names in the folder that only an install or uninstall at work would leave.
StringArray workingNamesIn(const File& folder)
{
    StringArray names;
    for (const auto& entry : RangedDirectoryIterator(folder, false, "*", File::findFilesAndDirectories))
        if (entry.getFile().getFileName().contains(".vel-"))
            names.add(entry.getFile().getFileName());
    return names;
}

bool isInBundle(const String& path)
{
    return path.startsWith(vst3);
}

// The install folder's items that belong to the bundle or the steps on it.
FolderSnapshot bundlePartOf(const FolderSnapshot& snapshot)
{
    FolderSnapshot part;
    for (const auto& [path, content] : snapshot)
        if (isInBundle(path))
            part[path] = content;
    return part;
}
} // namespace

TEST(WindowsReadOnly, AnInstallOverReadOnlyFilesSucceedsAndChangesNoAttributeOutsideTheBundle)
{
    for (const bool uninstall : {false, true})
    {
        SCOPED_TRACE(uninstall ? "uninstall" : "install");
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        ASSERT_TRUE(install(folder, bundleArchive("1", true)));

        // Everything of the old bundle read-only, folders included; beside it, read-only, hidden and
        // system items of others that must keep their attributes, the install folder among them.
        makeReadOnlyBelow(bundle);
        ASSERT_TRUE(addAttributes(bundle, FILE_ATTRIBUTE_READONLY));
        const auto others = scratch.write("VST3/Other.vst3/Contents/other.dll", MemoryBlock("other", 5));
        const auto hidden = scratch.write("VST3/desktop.ini", MemoryBlock("[.ShellClassInfo]", 17));
        ASSERT_TRUE(addAttributes(others, FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(addAttributes(others.getParentDirectory(), FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(
            addAttributes(hidden, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(addAttributes(folder, FILE_ATTRIBUTE_READONLY));
        ASSERT_NE(attributesOf(bundle.getChildFile("desktop.ini")) & FILE_ATTRIBUTE_READONLY, 0u);

        const auto outsideBefore =
            attributesBelow(scratch.folder, [](const String& p) { return p.startsWith("VST3/" + vst3); });
        const auto othersBefore = snapshotOf(folder.getChildFile("Other.vst3"));

        if (uninstall)
        {
            EXPECT_TRUE(BundleInstaller::uninstall(bundle));
            EXPECT_FALSE(isPresent(bundle));
        }
        else
        {
            EXPECT_TRUE(install(folder, bundleArchive("2")));
            EXPECT_EQ(bundlePartOf(snapshotOf(folder)), snapshotOfArchive(bundleArchive("2")));
            // The new bundle is the archive's, with none of the old attributes.
            for (const auto& [path, attributes] : attributesBelow(bundle))
                EXPECT_EQ(attributes, 0u) << path;
        }

        EXPECT_EQ(workingNamesIn(folder), StringArray());
        EXPECT_EQ(
            attributesBelow(scratch.folder, [](const String& p) { return p.startsWith("VST3/" + vst3); }),
            outsideBefore);
        EXPECT_EQ(snapshotOf(folder.getChildFile("Other.vst3")), othersBefore);
        EXPECT_TRUE(hidden.existsAsFile());
    }
}

// A hard link inside the bundle shares its attributes with a file elsewhere: clearing the read-only
// attribute to remove the link would change that file too.
TEST(WindowsReadOnly, AHardLinkInsideTheBundleLeavesTheReadOnlyFileItSharesAlone)
{
    for (const bool uninstall : {false, true})
    {
        SCOPED_TRACE(uninstall ? "uninstall" : "install");
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        ASSERT_TRUE(install(folder, bundleArchive("1")));

        const auto secret = scratch.write("Users/secret.txt", MemoryBlock("private", 7));
        ASSERT_TRUE(addAttributes(secret, FILE_ATTRIBUTE_READONLY));
        const auto link = bundle.getChildFile("Contents/secret link.txt");
        ASSERT_TRUE(CreateHardLinkW(link.getFullPathName().toWideCharPointer(),
                                    secret.getFullPathName().toWideCharPointer(), nullptr));

        if (uninstall)
            EXPECT_TRUE(BundleInstaller::uninstall(bundle));
        else
            EXPECT_TRUE(install(folder, bundleArchive("2")));

        EXPECT_FALSE(isPresent(link));
        EXPECT_NE(attributesOf(secret) & FILE_ATTRIBUTE_READONLY, 0u)
            << "the file elsewhere lost its attribute";
        EXPECT_EQ(secret.loadFileAsString(), "private");
    }
}

TEST(WindowsPayloadIntegrity, ADamagedArchiveKeepsTheOldReadOnlyBundleByteForByte)
{
    const auto content = String::repeatedString("plug-in code ", 40);
    // Stored without compression, so that a damaged byte still inflates without complaint.
    const auto good = zipOf({{vst3 + "\\Contents\\", ""}, {vst3 + "\\Contents\\plugin.bin", content}}, 0);

    auto cases = declaredMismatches(content);
    cases.insert(cases.end(),
                 {
                     {"an entry that would leave the bundle",
                      [&](MemoryBlock& a) {
                          a = zipOf({{vst3 + "\\Contents\\", ""}, {vst3 + "\\..\\evil.txt", "evil"}});
                      }},
                     {"an entry naming a stream",
                      [&](MemoryBlock& a) {
                          a = zipOf({{vst3 + "\\Contents\\", ""}, {vst3 + "\\Contents:evil", "evil"}});
                      }},
                 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile("VST3");
        ASSERT_TRUE(install(folder, bundleArchive("1")));
        makeReadOnlyBelow(folder);
        const auto before = snapshotOf(scratch.folder);
        const auto attributesBefore = attributesBelow(scratch.folder);

        auto damaged = good;
        c.damage(damaged);
        ASSERT_NE(damaged, good);
        EXPECT_FALSE(install(folder, damaged));
        EXPECT_EQ(snapshotOf(scratch.folder), before);
        EXPECT_EQ(attributesBelow(scratch.folder), attributesBefore);

        EXPECT_TRUE(install(folder, good)) << "the same archive undamaged installs";
    }
}

TEST(WindowsNoInstallFolder, AFormatWithoutAnInstallFolderFailsWithoutTouchingTheDisk)
{
    // A drive letter that this machine does not have.
    const auto drives = GetLogicalDrives();
    char missing = 0;
    for (char letter = 'Q'; letter <= 'Y' && missing == 0; ++letter)
        if ((drives & (1u << (letter - 'A'))) == 0)
            missing = letter;
    ASSERT_NE(missing, 0);

    Scratch scratch;
    const auto here = File::getCurrentWorkingDirectory();
    ASSERT_TRUE(scratch.folder.setAsCurrentWorkingDirectory());
    const auto namesIn = [](const File& folder)
    {
        StringArray names;
        for (const auto& entry : RangedDirectoryIterator(folder, false, "*", File::findFilesAndDirectories))
            names.add(entry.getFile().getFileName());
        names.sort(true);
        return names;
    };
    const File driveC("C:\\");
    const auto driveCBefore = namesIn(driveC);
    const auto archive = bundleArchive("2");

    // The empty folder, as a format whose settings give no usable folder has it, and how the main
    // screen hands it on (the parent and name of its empty bundle); then a folder on a missing drive.
    const auto noBundle = File().getChildFile(vst3);
    EXPECT_FALSE(BundleInstaller::install(File(), vst3, archive.getData(), archive.getSize()));
    EXPECT_FALSE(BundleInstaller::install(File().getParentDirectory(), File().getFileName(),
                                          archive.getData(), archive.getSize()));
    EXPECT_FALSE(BundleInstaller::uninstall(File()));
    BundleInstaller::settle(File());
    const File onMissingDrive(String::charToString((juce_wchar) missing) + ":\\Common Files\\VST3");
    EXPECT_FALSE(BundleInstaller::install(onMissingDrive, vst3, archive.getData(), archive.getSize()));
    BundleInstaller::uninstall(onMissingDrive.getChildFile(vst3)); // nothing there: nothing to remove

    EXPECT_EQ(namesIn(driveC), driveCBefore);
    EXPECT_EQ(namesIn(scratch.folder), StringArray());
    EXPECT_FALSE(isPresent(File(String::charToString((juce_wchar) missing) + ":\\Common Files")));
    here.setAsCurrentWorkingDirectory();
}

namespace
{
// Puts a tree of a snapshot (paths beginning with the bundle's name) into the folder under another
// name for the bundle; `share` (0..1) of its files, the first ones, for a copy cut short.
void placeTree(const File& folder, const FolderSnapshot& tree, const String& asName, double share = 1.0)
{
    int files = 0;
    for (const auto& [path, content] : tree)
        files += content.toString() != "<folder>" ? 1 : 0;
    int left = (int) (files * share);

    for (const auto& [path, content] : tree)
    {
        const auto target = folder.getChildFile(asName + path.fromFirstOccurrenceOf(vst3, false, false));

        if (content.toString() == "<folder>")
            target.createDirectory();
        else if (left-- > 0)
            target.getParentDirectory().createDirectory(),
                target.replaceWithData(content.getData(), content.getSize());
    }
}
} // namespace

// What a kill or a power loss at any step leaves beside the bundle, each settled at the next start into
// the wholly old or the wholly new bundle even when the leftovers are read-only.
TEST(WindowsSettle, WhatACutShortAttemptLeavesIsSettledToTheWholeOldOrTheWholeNewBundle)
{
    const auto oldTree = snapshotOfArchive(bundleArchive("1", true));
    const auto newTree = snapshotOfArchive(bundleArchive("2"));

    const struct
    {
        const char* label;
        std::function<void(const File&)> leave;
        const FolderSnapshot* after;
    } cases[] = {
        {"an unfinished copy in staging beside the old bundle",
         [&](const File& f)
         {
             placeTree(f, oldTree, vst3);
             placeTree(f, newTree, vst3 + ".vel-staging/" + vst3, 0.5);
         },
         &oldTree},
        {"the old bundle set aside, the new one complete in staging",
         [&](const File& f)
         {
             placeTree(f, oldTree, vst3 + ".vel-old");
             placeTree(f, newTree, vst3 + ".vel-staging/" + vst3);
         },
         &oldTree},
        {"the old bundle set aside alone", [&](const File& f) { placeTree(f, oldTree, vst3 + ".vel-old"); },
         &oldTree},
        {"the new bundle in place, the old one still set aside",
         [&](const File& f)
         {
             placeTree(f, newTree, vst3);
             placeTree(f, oldTree, vst3 + ".vel-old");
         },
         &newTree},
        {"the new bundle in place, the old one half removed under a leftover name",
         [&](const File& f)
         {
             placeTree(f, newTree, vst3);
             placeTree(f, oldTree, vst3 + ".vel-left-5ca1ab1e", 0.5);
         },
         nullptr},
        {"an uninstall cut short: half the bundle under a leftover name",
         [&](const File& f) { placeTree(f, oldTree, vst3 + ".vel-left-0dd", 0.5); }, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        c.leave(folder);
        makeReadOnlyBelow(folder);
        const auto expected = c.after != nullptr ? *c.after : isPresent(bundle) ? newTree : FolderSnapshot();

        BundleInstaller::settle(bundle);

        EXPECT_EQ(snapshotOf(folder), expected);
        EXPECT_EQ(workingNamesIn(folder), StringArray());
        EXPECT_TRUE(install(folder, bundleArchive("2")));
        EXPECT_EQ(snapshotOf(folder), newTree);
    }
}

namespace
{
// The program's own VST3 payload, whose plug-in file is a loadable DLL.
MemoryBlock realVst3Archive()
{
    const auto& format = PluginFormat::all()[0];
    return MemoryBlock(EmbeddedFormat::of(format).payload, (size_t) EmbeddedFormat::of(format).payloadSize);
}

} // namespace

// Installs in a process of their own, killed at moments spread over a whole run of one, each settled
// at the next start into the wholly old or the wholly new bundle. The moments are counted from when the
// tool begins to install: a process that Wine is still starting may keep Wine's server running after it
// is killed, and has touched nothing yet.
TEST(WindowsSettle, AnInstallKilledAtAnyMomentIsSettledToTheWholeOldOrTheWholeNewBundle)
{
    Scratch scratch;
    const auto oldArchive = bundleArchive("1", true);
    const auto newZip = scratch.write("new.zip", realVst3Archive());
    const auto oldTree = snapshotOfArchive(oldArchive);
    const auto newTree = snapshotOfArchive(realVst3Archive());

    const auto startInstall = [&](const File& folder, ChildProcess& process)
    {
        char said[12] = {};
        return install(folder, oldArchive) && (makeReadOnlyBelow(folder), true)
               && process.start(StringArray{bundleTool().getFullPathName(), "install",
                                            folder.getFullPathName(), vst3, newZip.getFullPathName()})
               && process.readProcessOutput(said, 10) == 10 && String(said, 10) == "installing";
    };

    // How long the work of one whole run takes here.
    ChildProcess whole;
    ASSERT_TRUE(startInstall(scratch.folder.getChildFile("VST3 whole"), whole));
    const auto started = Time::getMillisecondCounter();
    ASSERT_TRUE(whole.waitForProcessToFinish(20000));
    const auto runMillis = (int) (Time::getMillisecondCounter() - started);
    ASSERT_EQ(snapshotOf(scratch.folder.getChildFile("VST3 whole")), newTree);

    constexpr int kills = 12;
    int leftWork = 0;

    for (int i = 0; i < kills; ++i)
    {
        const auto delay = runMillis * i / kills;
        SCOPED_TRACE("killed after " + String(delay) + " of " + String(runMillis) + " ms");
        const auto folder = scratch.folder.getChildFile("VST3 " + String(i));
        const auto bundle = folder.getChildFile(vst3);
        ChildProcess copy;
        ASSERT_TRUE(startInstall(folder, copy));
        Thread::sleep(delay);
        copy.kill();
        ASSERT_TRUE(copy.waitForProcessToFinish(5000));
        leftWork += workingNamesIn(folder).isEmpty() ? 0 : 1;

        BundleInstaller::settle(bundle);
        const auto settled = snapshotOf(folder);
        EXPECT_TRUE(settled == oldTree || settled == newTree);
        EXPECT_EQ(workingNamesIn(folder), StringArray());
    }

    std::cout << "    " << leftWork << " of " << kills << " kills within " << runMillis
              << " ms left work to settle" << std::endl;
}

TEST(WindowsTwoCopies, AnotherCopyAtWorkMakesThisOneGiveUpAfterABoundedWaitWithoutTouchingAnything)
{
    Scratch scratch;
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    const auto archive = bundleArchive("2");
    ASSERT_TRUE(install(folder, archive));
    // What the other copy is working on at the moment.
    ASSERT_TRUE(folder.getChildFile(vst3 + ".vel-staging/" + vst3 + "/half").create().wasOk());
    const auto before = snapshotOf(folder);

    OtherCopy other(bundle, BundleInstaller::lockWaitMillis * 4);
    ASSERT_TRUE(other.holds());
    EXPECT_FALSE(BundleLock(OpenFolder::open(folder), 0).isHeld());
    EXPECT_FALSE(BundleLock(OpenFolder::open(File(folder.getFullPathName().toUpperCase())), 0).isHeld())
        << "the same install folder spelled in other case is the same lock";
    EXPECT_TRUE(BundleLock(OpenFolder::openOrCreate(scratch.folder.getChildFile("VST3 other")), 0).isHeld())
        << "another install folder is free";

    BundleInstaller::settle(bundle);
    const auto started = Time::getMillisecondCounter();
    EXPECT_FALSE(install(folder, archive));
    const auto waited = (int) (Time::getMillisecondCounter() - started);
    EXPECT_FALSE(BundleInstaller::uninstall(bundle));
    EXPECT_EQ(snapshotOf(folder), before);
    EXPECT_GE(waited, BundleInstaller::lockWaitMillis - 100);
    EXPECT_LT(waited, BundleInstaller::lockWaitMillis * 2);
    EXPECT_TRUE(other.process.isRunning()) << "each gave up while the other copy was still at work";

    // A copy that was killed leaves its mutex abandoned, which counts as free.
    other.process.kill();
    other.process.waitForProcessToFinish(5000);
    EXPECT_TRUE(install(folder, archive));
    EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(archive));
}

TEST(WindowsTwoCopies, ASecondCopyWaitsForTheFirstAndTheBundleEndsWhole)
{
    Scratch scratch;
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    ASSERT_TRUE(install(folder, bundleArchive("1", true)));

    OtherCopy other(bundle, BundleInstaller::lockWaitMillis / 3);
    ASSERT_TRUE(other.holds());
    EXPECT_TRUE(install(folder, bundleArchive("2")));
    EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(bundleArchive("2")));

    // Two installs in processes of their own at the same moment: each waits its turn.
    const auto first = scratch.write("first.zip", bundleArchive("1", true));
    const auto second = scratch.write("second.zip", bundleArchive("3"));
    ChildProcess copies[2];
    const auto tool = bundleTool();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(copies[i].start(StringArray{tool.getFullPathName(), "install", folder.getFullPathName(),
                                                vst3, (i == 0 ? first : second).getFullPathName()},
                                    0));
    for (auto& copy : copies)
    {
        EXPECT_TRUE(copy.waitForProcessToFinish(20000));
        EXPECT_EQ(copy.getExitCode(), 0u);
    }
    const auto settled = snapshotOf(folder);
    EXPECT_TRUE(settled == snapshotOfArchive(bundleArchive("1", true))
                || settled == snapshotOfArchive(bundleArchive("3")));
}

// Copies at work in two install folders of one parent (Common Files\VST3 and Common Files\CLAP) never
// wait for each other: the lock belongs to each folder, not to the folder that holds them.
TEST(WindowsTwoCopies, CopiesInTwoFoldersOfOneParentBothGoThrough)
{
    Scratch scratch;
    const auto parent = scratch.folder.getChildFile("Common Files");
    const File folders[] = {parent.getChildFile("VST3"), parent.getChildFile("CLAP")};
    const auto first = scratch.write("first.zip", bundleArchive("1"));
    const auto second = scratch.write("second.zip", bundleArchive("2"));
    const auto tool = bundleTool();
    const auto installInOwnProcess = [&](ChildProcess& copy, const File& folder, const File& zip)
    {
        return copy.start(StringArray{tool.getFullPathName(), "install", folder.getFullPathName(), vst3,
                                      zip.getFullPathName()},
                          0);
    };

    for (const auto& [held, other] : {std::pair{folders[0], folders[1]}, std::pair{folders[1], folders[0]}})
    {
        SCOPED_TRACE("a copy at work in " + held.getFileName());
        ASSERT_TRUE(held.createDirectory().wasOk());
        OtherCopy holder(held.getChildFile(vst3), BundleInstaller::lockWaitMillis * 3);
        ASSERT_TRUE(holder.holds());
        ChildProcess copy;

        ASSERT_TRUE(installInOwnProcess(copy, other, second));
        EXPECT_TRUE(copy.waitForProcessToFinish(20000));
        EXPECT_EQ(copy.getExitCode(), 0u);
        EXPECT_EQ(snapshotOf(other), snapshotOfArchive(bundleArchive("2")));
        EXPECT_TRUE(holder.process.isRunning()) << "the other copy was at work all along";

        holder.process.kill();
        holder.process.waitForProcessToFinish(5000);
    }

    // Two installs at once, one in each folder.
    ChildProcess copies[2];
    ASSERT_TRUE(installInOwnProcess(copies[0], folders[0], first));
    ASSERT_TRUE(installInOwnProcess(copies[1], folders[1], second));
    for (auto& copy : copies)
    {
        EXPECT_TRUE(copy.waitForProcessToFinish(20000));
        EXPECT_EQ(copy.getExitCode(), 0u);
    }
    EXPECT_EQ(snapshotOf(folders[0]), snapshotOfArchive(bundleArchive("1")));
    EXPECT_EQ(snapshotOf(folders[1]), snapshotOfArchive(bundleArchive("2")));
}

namespace
{
// A file opened by this process the way another program would hold it: read without sharing deletion
// or writes (a host reading the plug-in, a virus scanner), or loaded as a module (a host that has the
// plug-in loaded). Sharing is decided per open handle, whichever process holds it.
struct HeldOpen
{
    HANDLE file = INVALID_HANDLE_VALUE;
    HMODULE module = nullptr;

    HeldOpen(const File& item, bool asModule)
    {
        const auto path = item.getFullPathName().toWideCharPointer();
        if (asModule)
            module = LoadLibraryExW(path, nullptr, DONT_RESOLVE_DLL_REFERENCES);
        else
            file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    ~HeldOpen() { release(); }

    bool isHeld() const { return file != INVALID_HANDLE_VALUE || module != nullptr; }

    void release()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (module != nullptr)
            FreeLibrary(module);
        file = INVALID_HANDLE_VALUE;
        module = nullptr;
    }
};

} // namespace

// A host that has the plug-in loaded, or a program reading it without sharing deletion, keeps the old
// bundle whole: the format fails, and nothing of the bundle or its attributes changes.
TEST(WindowsHeldOpen, AFileOfTheOldBundleHeldOpenFailsTheFormatAndKeepsTheOldBundleWhole)
{
    for (const bool asModule : {false, true})
    {
        for (const bool uninstall : {false, true})
        {
            SCOPED_TRACE(String(asModule ? "loaded as a module" : "opened without sharing deletion")
                         + (uninstall ? ", uninstall" : ", install"));
            Scratch scratch;
            const auto folder = scratch.folder.getChildFile("VST3");
            const auto bundle = folder.getChildFile(vst3);
            const auto oldArchive = realVst3Archive();
            ASSERT_TRUE(install(folder, oldArchive));
            const auto plugin = bundle.getChildFile("Contents/x86_64-win/Nimbral2.vst3");
            const auto newZip = scratch.write("new.zip", bundleArchive("2"));

            // The old bundle read-only, as some hosts' installers leave it.
            makeReadOnlyBelow(bundle);
            const auto before = snapshotOf(folder);
            const auto attributesBefore = attributesBelow(folder);

            HeldOpen held(plugin, asModule);
            ASSERT_TRUE(held.isHeld());
            // The installer is another process than the one holding the file, as on a real machine.
            EXPECT_EQ(uninstall ? runBeside("bundle_tool.exe", {"uninstall", bundle.getFullPathName()})
                                : runBeside("bundle_tool.exe", {"install", folder.getFullPathName(), vst3,
                                                                newZip.getFullPathName()}),
                      1);
            EXPECT_EQ(snapshotOf(folder), before);
            EXPECT_EQ(attributesBelow(folder), attributesBefore);

            held.release();
            EXPECT_TRUE(install(folder, bundleArchive("2")));
            EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(bundleArchive("2")));
        }
    }
}

// A plug-in loaded by a host after the check, while an old bundle waits to be removed: the rest goes,
// the plug-in file stays under the leftover name with its attributes, and goes once it is released.
TEST(WindowsHeldOpen, APlugInLoadedInALeftoverWaitsWithItsAttributesUntilItIsReleased)
{
    Scratch scratch;
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    ASSERT_TRUE(install(folder, realVst3Archive()));
    const auto leftover = folder.getChildFile(vst3 + ".vel-left-1oad");
    ASSERT_TRUE(renameItem(bundle, leftover));
    ASSERT_TRUE(install(scratch.folder.getChildFile("elsewhere"), realVst3Archive()));
    ASSERT_TRUE(renameItem(scratch.folder.getChildFile("elsewhere/" + vst3), bundle));
    makeReadOnlyBelow(leftover);
    const auto plugin = leftover.getChildFile("Contents/x86_64-win/Nimbral2.vst3");
    const auto pluginAttributes = attributesOf(plugin);
    ASSERT_NE(pluginAttributes & FILE_ATTRIBUTE_READONLY, 0u);
    const auto bundleBefore = snapshotOf(bundle);

    HeldOpen held(plugin, true);
    ASSERT_TRUE(held.isHeld());
    BundleInstaller::settle(bundle);

    EXPECT_EQ(workingNamesIn(folder), StringArray{leftover.getFileName()});
    EXPECT_TRUE(plugin.existsAsFile());
    EXPECT_FALSE(leftover.getChildFile("desktop.ini").exists()) << "the rest of the leftover went";
    EXPECT_EQ(attributesOf(plugin), pluginAttributes);
    EXPECT_EQ(snapshotOf(bundle), bundleBefore);

    held.release();
    BundleInstaller::settle(bundle);
    EXPECT_EQ(workingNamesIn(folder), StringArray());
    EXPECT_EQ(snapshotOf(bundle), bundleBefore);
}

// A rename never replaces what has the new name: whatever appeared there meanwhile (another program's
// file, a bundle put in place) stays, and so does the item that was to be renamed.
TEST(WindowsRename, ARenameOntoATakenNameIsRefusedAndBothItemsStayAsTheyWere)
{
    const struct
    {
        const char* label;
        bool fromFolder, toFolder, intoOtherFolder;
    } cases[] = {
        {"a file onto a file", false, false, false},
        {"a file onto a folder", false, true, false},
        {"a folder onto a file", true, false, false},
        {"a folder onto a folder", true, true, false},
        {"a file onto a file in another folder", false, false, true},
        {"a folder onto a folder in another folder", true, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        // A file, or a folder holding one, at the path.
        const auto itemAt = [&](const String& path, bool asFolder)
        {
            const MemoryBlock text(path.toRawUTF8(), path.getNumBytesAsUTF8());
            return asFolder ? scratch.write(path + "/inside.txt", text).getParentDirectory()
                            : scratch.write(path, text);
        };
        const auto into = scratch.folder.getChildFile(c.intoOtherFolder ? "there" : "here");
        const auto from = itemAt("here/from", c.fromFolder);
        const auto taken = itemAt(into.getFileName() + "/to", c.toFolder);
        const auto before = snapshotOf(scratch.folder);

        EXPECT_FALSE(renameItem(from, taken));
        EXPECT_EQ(snapshotOf(scratch.folder), before);

        // The same rename onto a free name goes through.
        EXPECT_TRUE(renameItem(from, into.getChildFile("free")));
        EXPECT_TRUE(isPresent(into.getChildFile("free")));
        EXPECT_FALSE(isPresent(from));
    }
}

namespace
{
// How a copy of the installer that holds the lock of an install folder goes away without letting go
// of it: killed, or with the thread that took it ended.
enum class HolderEnd
{
    processKilled,
    threadEnded
};

// Holds the lock of the bundle's folder until it ends as `how` says.
struct LockHolder
{
    HolderEnd how;
    std::unique_ptr<OtherCopy> process;
    std::unique_ptr<BundleLock> lock; // taken on the holding thread, given up by nobody
    std::thread thread;
    WaitableEvent took, end;

    LockHolder(HolderEnd h, const File& bundle) : how(h)
    {
        if (how == HolderEnd::processKilled)
        {
            process = std::make_unique<OtherCopy>(bundle, BundleInstaller::lockWaitMillis * 10);
            return;
        }

        thread = std::thread(
            [this, folder = bundle.getParentDirectory()]
            {
                lock = std::make_unique<BundleLock>(OpenFolder::open(folder), 0);
                took.signal();
                end.wait(); // and the thread ends with the lock taken
            });
    }

    bool holds()
    {
        return how == HolderEnd::processKilled ? process->holds() : (took.wait(), lock->isHeld());
    }

    void endIt()
    {
        if (how == HolderEnd::processKilled)
        {
            process->process.kill();
            process->process.waitForProcessToFinish(5000);
        }
        else
        {
            end.signal();
            thread.join();
        }
    }

    ~LockHolder()
    {
        if (thread.joinable() || (process != nullptr && process->process.isRunning()))
            endIt();
    }
};
} // namespace

// A copy killed while this one waits for the lock leaves it abandoned: this copy takes it then and
// goes on, instead of failing as if the dead copy still worked.
TEST(WindowsTwoCopies, ALockAbandonedWhileThisCopyWaitsIsTakenAndTheInstallGoesOn)
{
    for (const auto how : {HolderEnd::processKilled, HolderEnd::threadEnded})
    {
        SCOPED_TRACE(how == HolderEnd::processKilled ? "a copy killed" : "a thread ended holding it");
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        ASSERT_TRUE(install(folder, bundleArchive("1", true)));

        LockHolder holder(how, bundle);
        ASSERT_TRUE(holder.holds());
        EXPECT_FALSE(BundleLock(OpenFolder::open(folder), 0).isHeld()) << "it holds the lock";

        // The holder goes away a while after this copy began to wait, well before this copy gives up.
        std::thread ender(
            [&]
            {
                Thread::sleep(BundleInstaller::lockWaitMillis / 4);
                holder.endIt();
            });
        EXPECT_TRUE(install(folder, bundleArchive("2")));
        ender.join();
        EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(bundleArchive("2")));
    }
}
