#include <gtest/gtest.h>

#include "platform/WholeFolder.h"
#include "tests/BundleProcesses.h"
#include "tests/TempWinePrefix.h"

#include <climits>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace juce;

namespace
{
// Every item below `root`, links not followed, as paths relative to it.
std::set<String> itemsBelow(const File& root)
{
    std::set<String> items;

    for (const auto& entry :
         RangedDirectoryIterator(root, true, "*", File::findFilesAndDirectories, File::FollowSymlinks::no))
        items.insert(entry.getFile().getRelativePathFrom(root));

    return items;
}

// The items below `root` that were not there before, in one line ("" for none): the items of a long
// path would fill pages.
String newItemsBelow(const File& root, const std::set<String>& before)
{
    StringArray added;

    for (const auto& item : itemsBelow(root))
        if (before.count(item) == 0)
            added.add(item.length() > 60 ? item.substring(0, 60) + "..." : item);

    return added.joinIntoString(", ");
}

bool isLink(const File& item)
{
    struct stat info = {};
    return lstat(item.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Whether the process has this folder open: past making it and opening it, on its way to the next.
bool holdsOpen(pid_t pid, const File& folder)
{
    for (const auto& entry : RangedDirectoryIterator(File("/proc/" + String(pid) + "/fd"), false, "*",
                                                     File::findFilesAndDirectories, File::FollowSymlinks::no))
    {
        char target[PATH_MAX] = {};
        const auto length =
            readlink(entry.getFile().getFullPathName().toRawUTF8(), target, sizeof(target) - 1);

        if (length > 0 && String::fromUTF8(target, (int) length) == folder.getFullPathName())
            return true;
    }

    return false;
}

String nameOfBytes(int bytes)
{
    // Two bytes a character: Windows holds 130 of them in a name, Linux no more than 255 bytes.
    return String::repeatedString(String::fromUTF8("\xc3\xbc"), bytes / 2);
}
} // namespace

// The folders that are missing below the deepest one that exists are made; what exists stays as it is,
// and a link on the way is followed as a path would follow it.
TEST(WholeFolder, MakesTheMissingFoldersBelowTheDeepestThatExists)
{
    const struct
    {
        const char* what;
        std::function<void(const File& root)> lay;
        String folder;
        String reachedAs; // where the folder then stands, when not at `folder`
    } cases[] = {
        {"all missing", [](const File&) {}, "a/b/c", {}},
        {"the first exists and holds a file",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("a/file").create().wasOk()); },
         "a/b/c",
         {}},
        {"all there",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("a/b/c").createDirectory().wasOk()); },
         "a/b/c",
         {}},
        {"through a link to a folder",
         [](const File& root)
         {
             ASSERT_TRUE(root.getChildFile("real").createDirectory().wasOk());
             ASSERT_TRUE(root.getChildFile("real").createSymbolicLink(root.getChildFile("link"), false));
         },
         "link/b/c", "real/b/c"},
        {"names of 254 bytes", [](const File&) {}, nameOfBytes(254) + "/" + nameOfBytes(254), {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWinePrefix scratch;
        const auto root = scratch.folder();
        c.lay(root);
        const auto before = itemsBelow(root);
        const auto folder = File(root.getFullPathName() + "/" + c.folder);

        EXPECT_TRUE(WholeFolder::create(folder));

        EXPECT_TRUE(folder.isDirectory());
        const auto after = itemsBelow(root);
        for (const auto& item : before)
            EXPECT_EQ(after.count(item), 1u) << item;

        if (c.reachedAs.isNotEmpty())
        {
            EXPECT_TRUE(root.getChildFile(c.reachedAs).isDirectory());
            EXPECT_TRUE(isLink(root.getChildFile("link")));
        }
    }
}

// A folder that cannot be made whole leaves nothing made, whether the system refuses it at the first
// folder or the last; the folders that existed before, empty or not, stay.
TEST(WholeFolder, WhatCannotBeMadeWholeLeavesNothingMade)
{
    const auto below = [](const File& root, const String& relative)
    { return File(root.getFullPathName() + "/" + relative); };
    const struct
    {
        const char* what;
        std::function<void(const File& root)> lay;
        std::function<File(const File& root)> folder;
    } cases[] = {
        {"a last name longer than a name may be", [](const File&) {},
         [&](const File& root) { return below(root, "a/b/c/" + nameOfBytes(256)); }},
        {"below an empty folder that exists, a name longer than a name may be",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("empty").createDirectory().wasOk()); },
         [&](const File& root) { return below(root, "empty/b/" + nameOfBytes(300) + "/c"); }},
        {"a path longer than a path may be", [](const File&) {},
         [&](const File& root)
         {
             const auto name = String::repeatedString("n", 49);
             return below(root, String::repeatedString(name + "/", PATH_MAX / 50 + 1) + name);
         }},
        {"a file on the way",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("a/file").create().wasOk()); },
         [&](const File& root) { return below(root, "a/file/b/c"); }},
        {"a link that leads nowhere on the way",
         [](const File& root)
         {
             ASSERT_TRUE(root.getChildFile("a").createDirectory().wasOk());
             ASSERT_TRUE(root.getChildFile("gone").createSymbolicLink(root.getChildFile("a/b"), false));
         },
         [&](const File& root) { return below(root, "a/b/c/d"); }},
        {"a file where the folder would be",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("a/b").create().wasOk()); },
         [&](const File& root) { return below(root, "a/b"); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWinePrefix scratch;
        const auto root = scratch.folder();
        c.lay(root);
        const auto before = itemsBelow(root);

        EXPECT_FALSE(WholeFolder::create(c.folder(root)));

        EXPECT_EQ(newItemsBelow(root, before), String());
        EXPECT_EQ(itemsBelow(root), before);
    }
}

// Between making the folders and finding that the last cannot be made, someone works in them (the
// process is held for two seconds at its third mkdirat, which then fails): only the folders it made that are
// still empty, and still the very folders it made, go again; whatever was put in their place or in them
// stays.
TEST(WholeFolder, OnlyTheEmptyFoldersItMadeItselfGoAgain)
{
    const struct
    {
        const char* what;
        std::function<void(const File& made1, const File& made2)> meddle;
        std::set<String> left; // below drive_c, besides what the start makes for the settings file
    } cases[] = {
        {"nobody", [](const File&, const File&) {}, {}},
        {"a file put in the first",
         [](const File& made1, const File&) { ASSERT_TRUE(made1.getChildFile("mine").create().wasOk()); },
         {"Audio", "Audio/mine"}},
        {"the second swapped for another folder",
         [](const File&, const File& made2)
         {
             ASSERT_TRUE(made2.moveFileTo(made2.getSiblingFile("moved")));
             ASSERT_TRUE(made2.createDirectory().wasOk());
         },
         {"Audio", "Audio/moved", "Audio/Plug-Ins"}},
        {"the second swapped for a link to an empty folder elsewhere",
         [](const File&, const File& made2)
         {
             const auto elsewhere = made2.getParentDirectory().getParentDirectory().getChildFile("elsewhere");
             ASSERT_TRUE(elsewhere.createDirectory().wasOk());
             ASSERT_EQ(rmdir(made2.getFullPathName().toRawUTF8()), 0);
             ASSERT_TRUE(elsewhere.createSymbolicLink(made2, false));
         },
         {"Audio", "Audio/Plug-Ins", "elsewhere"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWinePrefix prefix;
        const auto driveC = prefix.driveC();
        const auto settings = driveC.getChildFile("ProgramData/Velmora/PluginManagerSettings.txt");
        ASSERT_TRUE(settings.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(settings.replaceWithText(
            "<Plugin_Manager_Settings VST3_Path=\"C:\\Audio\\Plug-Ins\\Velmora\\VST3\"/>"));
        const auto made1 = driveC.getChildFile("Audio"), made2 = made1.getChildFile("Plug-Ins");
        const pid_t tracer = spawn({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=mkdirat", "-e",
                                    "inject=mkdirat:error=ENOSPC:delay_enter=2000000:when=3+",
                                    VEL_SETTINGS_TOOL, "start", settings.getFullPathName()});
        const auto heldAtTheThirdFolder = [&]
        {
            const auto start = onlyChildOf(tracer);
            return start != 0 && holdsOpen(start, made2);
        };
        for (int i = 0; i < 1000 && !heldAtTheThirdFolder(); ++i)
            Thread::sleep(2);
        ASSERT_TRUE(heldAtTheThirdFolder());
        c.meddle(made1, made2);
        EXPECT_EQ(waitFor(tracer), 0);

        auto expected = c.left;
        for (const auto* item :
             {"ProgramData", "ProgramData/Velmora", "ProgramData/Velmora/PluginManagerSettings.txt"})
            expected.insert(item);
        EXPECT_EQ(itemsBelow(driveC), expected);
    }
}
