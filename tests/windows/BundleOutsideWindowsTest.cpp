// Nothing outside the bundle, under Wine: names that a path would rewrite, unix links inside a bundle,
// and one install folder reached by several spellings. What only the unix side can make (links, a
// second drive letter) tests/windows/under_wine.sh makes in C:\vel_unix_side and at drive V: before each
// test.
#include <gtest/gtest.h>

#include "core/BundleInstaller.h"
#include "tests/FolderSnapshot.h"
#include "tests/TestArchives.h"
#include "tests/windows/WindowsScratch.h"

#include <windows.h>

using namespace juce;
using namespace windows_tests;

namespace
{
const String vst3 = "Nimbral2.vst3";

bool install(const File& folder, const MemoryBlock& archive)
{
    return BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize());
}

FolderSnapshot snapshotOfArchive(const MemoryBlock& archive)
{
    return ::snapshotOfArchive(archive.getData(), archive.getSize());
}

// A path that Win32 takes as it is: no trailing dot or space dropped, no device name, no "..".
String literalPath(const File& folder, const String& name)
{
    return "\\\\?\\" + folder.getFullPathName() + "\\" + name;
}

bool isPresentLiterally(const File& folder, const String& name)
{
    return GetFileAttributesW(literalPath(folder, name).toWideCharPointer()) != INVALID_FILE_ATTRIBUTES;
}

bool writeLiterally(const String& path, const char* text)
{
    const auto file = CreateFileW(path.toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = file != INVALID_HANDLE_VALUE
                    && WriteFile(file, text, (DWORD) strlen(text), &written, nullptr)
                    && written == strlen(text);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok;
}

// A file, or a folder with a file inside, under exactly this name.
bool makeLiterally(const File& folder, const String& name, bool asFolder)
{
    const auto path = literalPath(folder, name);

    if (!asFolder)
        return writeLiterally(path, "literal");

    return CreateDirectoryW(path.toWideCharPointer(), nullptr)
           && writeLiterally(path + "\\inside.txt", "inside");
}

StringArray namesIn(const File& folder)
{
    StringArray names;
    for (const auto& entry : RangedDirectoryIterator(folder, false, "*", File::findFilesAndDirectories))
        names.add(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

// The archive's items relative to the bundle, as snapshotOf(bundle) gives them.
FolderSnapshot treeInBundle(const MemoryBlock& archive)
{
    FolderSnapshot tree;
    for (const auto& [path, content] : snapshotOfArchive(archive))
        if (path != vst3)
            tree[path.fromFirstOccurrenceOf(vst3 + "/", false, false)] = content;
    return tree;
}

enum class Step
{
    uninstall,
    update,
    settle
};

const char* labelOf(Step step)
{
    return step == Step::uninstall ? "uninstall" : step == Step::update ? "update" : "settle";
}
} // namespace

// Win32 drops trailing dots and spaces, turns CON or NUL into a device, reads "..." as a step up, and a
// path parser may read "~" as a home folder: inside a bundle each is the item it names, and goes as it.
// Wine gives an item inside a folder named "trailing " or "..." a path that leads elsewhere, so the
// walk cannot tell such an item from a link's target: the folder stays, and fails the step.
TEST(WindowsLiteralNames, ANameThatAPathWouldRewriteIsRemovedAsTheItemItIsAndNothingOutsideChanges)
{
    const struct
    {
        const char* name;
        bool walkableUnderWine;
    } cases[] = {{"~", true},    {"~root", true},    {"~Administrator", true}, {"NIMBRA~1", true},
                 {"a b", true},  {" leading", true}, {"trailing.", true},      {"trailing ", false},
                 {"...", false}, {"CON", true},      {"nul.txt", true},        {"Contents.", true}};

    for (const auto& c : cases)
        for (const auto step : {Step::uninstall, Step::update, Step::settle})
            for (const bool asFolder : {false, true})
            {
                const auto* name = c.name;
                const bool refused = asFolder && !c.walkableUnderWine;
                SCOPED_TRACE(String("\"") + name + "\" as a " + (asFolder ? "folder" : "file") + ", "
                             + labelOf(step));
                Scratch scratch;
                const auto folder = scratch.folder.getChildFile("VST3");
                const auto bundle = folder.getChildFile(vst3);
                ASSERT_TRUE(install(folder, bundleArchive("1")));

                // What a rewritten name would reach: an item of that name beside the bundle and beside
                // the item, another bundle, and a folder of the user's.
                scratch.write("VST3/Other.vst3/Contents/other.dll", MemoryBlock("other", 5));
                scratch.write("user/canary.txt", MemoryBlock("canary", 6));
                scratch.write("VST3/trailing", MemoryBlock("beside", 6));
                const auto leftover = folder.getChildFile(vst3 + ".vel-left-0dd");
                const auto holder = step == Step::settle ? leftover : bundle;

                if (step == Step::settle)
                {
                    ASSERT_TRUE(MoveFileW(bundle.getFullPathName().toWideCharPointer(),
                                          leftover.getFullPathName().toWideCharPointer()));
                }

                ASSERT_TRUE(makeLiterally(holder, name, asFolder));
                ASSERT_TRUE(makeLiterally(holder.getChildFile("Contents"), name, asFolder));
                const auto userBefore = snapshotOf(scratch.folder.getChildFile("user"));
                const auto otherBefore = snapshotOf(folder.getChildFile("Other.vst3"));
                const auto besideBefore = folder.getChildFile("trailing").loadFileAsString();

                if (step == Step::uninstall)
                    EXPECT_EQ(BundleInstaller::uninstall(bundle), !refused);
                else if (step == Step::update)
                    EXPECT_EQ(install(folder, bundleArchive("2")), !refused);
                else
                    BundleInstaller::settle(bundle);

                StringArray expectedNames{"Other.vst3", "trailing"};

                if (step == Step::update && !refused)
                {
                    EXPECT_EQ(snapshotOf(bundle), treeInBundle(bundleArchive("2")));
                }

                if (step == Step::update || (step == Step::uninstall && refused))
                    expectedNames.add(vst3);

                if (step == Step::settle && refused)
                    expectedNames.add(leftover.getFileName());

                expectedNames.sort(false);
                EXPECT_EQ(namesIn(folder), expectedNames);
                EXPECT_EQ(folder.getChildFile("trailing").loadFileAsString(), besideBefore);
                EXPECT_EQ(snapshotOf(scratch.folder.getChildFile("user")), userBefore);
                EXPECT_EQ(snapshotOf(folder.getChildFile("Other.vst3")), otherBefore);
            }
}

namespace
{
// What under_wine.sh made on the unix side.
const File unixSide("C:\\vel_unix_side");
} // namespace

// Wine 8 can make no link of its own (CreateSymbolicLinkW does nothing, FSCTL_SET_REPARSE_POINT is not
// supported) and opens a unix link as its target, so a deletion through it would delete the target. A
// bundle holding such links keeps them and everything they point to: removing it fails as for a file
// that cannot go, and the update fails before anything changes.
TEST(WindowsBundleLinks, AUnixLinkInsideABundleNeverReachesWhatItPointsTo)
{
    const auto outside = unixSide.getChildFile("outside");
    const FolderSnapshot outsideMade{{"canary", MemoryBlock("<folder>", 8)},
                                     {"canary/c.txt", MemoryBlock("canary", 6)},
                                     {"secret.txt", MemoryBlock("secret", 6)}};
    ASSERT_EQ(snapshotOf(outside), outsideMade) << "under_wine.sh makes the links before each test";

    for (const auto step : {Step::uninstall, Step::update, Step::settle})
    {
        SCOPED_TRACE(labelOf(step));
        const auto folder = unixSide.getChildFile(labelOf(step));
        const auto bundle = folder.getChildFile(vst3);
        const auto holder = step == Step::settle ? folder.getChildFile(vst3 + ".vel-left-0dd") : bundle;
        ASSERT_TRUE(isPresentLiterally(holder.getChildFile("Contents"), "file link"));
        ASSERT_TRUE(isPresentLiterally(holder.getChildFile("Contents"), "folder link"));
        const auto before = snapshotOf(folder);

        if (step == Step::uninstall)
            EXPECT_FALSE(BundleInstaller::uninstall(bundle));
        else if (step == Step::update)
            EXPECT_FALSE(install(folder, bundleArchive("2")));
        else
            BundleInstaller::settle(bundle);

        EXPECT_EQ(snapshotOf(outside), outsideMade);

        if (step != Step::settle)
        {
            EXPECT_EQ(snapshotOf(folder), before) << "the bundle stays whole";
            continue;
        }

        // The leftover loses all but the links and the folder that holds them.
        const auto contents = holder.getChildFile("Contents");
        EXPECT_TRUE(isPresentLiterally(contents, "file link"));
        EXPECT_TRUE(isPresentLiterally(contents, "folder link"));
        EXPECT_FALSE(isPresentLiterally(contents, "plain.txt"));
        EXPECT_FALSE(isPresentLiterally(contents, "folder"));
        EXPECT_EQ(snapshotOf(bundle), (FolderSnapshot{{"kept.txt", MemoryBlock("in place", 8)}}));
    }
}

// The lock belongs to the install folder, however its path is spelled: while another copy works
// through one spelling, an install through another waits and gives up, touching nothing.
TEST(WindowsTwoCopies, EverySpellingOfTheInstallFolderMeetsTheSameLock)
{
    Scratch scratch;
    const auto longNamed = scratch.folder.getChildFile("VST3 install folder");
    ASSERT_TRUE(longNamed.createDirectory());
    WCHAR shortPath[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(longNamed.getFullPathName().toWideCharPointer(), shortPath, MAX_PATH), 0u);
    ASSERT_NE(String(shortPath), longNamed.getFullPathName());

    const struct
    {
        const char* label;
        File workedOn, spelledOtherwise;
    } cases[] = {
        {"in other case", longNamed, File(longNamed.getFullPathName().toUpperCase())},
        {"by its short name", longNamed, File(String(shortPath))},
        {"through a unix link", unixSide.getChildFile("real/VST3"), unixSide.getChildFile("VST3 link")},
        {"on a second drive letter", unixSide.getChildFile("aliased/VST3"), File("V:\\VST3")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.spelledOtherwise.isDirectory());
        ASSERT_TRUE(install(c.workedOn, bundleArchive("1")));
        const auto before = snapshotOf(c.workedOn);

        OtherCopy other(c.workedOn.getChildFile(vst3), BundleInstaller::lockWaitMillis * 4);
        ASSERT_TRUE(other.holds());
        EXPECT_FALSE(install(c.spelledOtherwise, bundleArchive("2")));
        EXPECT_EQ(snapshotOf(c.workedOn), before);
        EXPECT_TRUE(other.process.isRunning()) << "it gave up while the other copy was still at work";

        other.process.kill();
        other.process.waitForProcessToFinish(5000);
        EXPECT_TRUE(install(c.spelledOtherwise, bundleArchive("2")));
        EXPECT_EQ(snapshotOf(c.workedOn), snapshotOfArchive(bundleArchive("2")));
    }
}
