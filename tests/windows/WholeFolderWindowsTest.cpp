// A folder and its missing parents made as a whole or not at all, on Windows under Wine: the folders a
// failed call made go again through the handles it made them with.
#include <gtest/gtest.h>

#include "core/PluginFormat.h"
#include "core/SettingsFile.h"
#include "platform/WholeFolder.h"
#include "platform/WindowsPath.h"
#include "tests/windows/WindowsScratch.h"

#include <functional>
#include <set>
#include <windows.h>

using namespace juce;
using namespace windows_tests;

namespace
{
// Every item below a folder, as paths relative to it.
std::set<String> itemsBelow(const File& folder)
{
    std::set<String> items;

    for (const auto& entry :
         RangedDirectoryIterator(folder, true, "*", File::findFilesAndDirectories, File::FollowSymlinks::no))
        items.insert(entry.getFile().getRelativePathFrom(folder).replaceCharacter('\\', '/'));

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

File below(const File& root, const String& relative)
{
    return File(root.getFullPathName() + "\\" + relative);
}

// Names of 49 characters, this many of them, joined by separators: deeper than Wine can take the path
// to its unix side, though well within what Windows holds.
String namesOf49(int names)
{
    return String::repeatedString(String::repeatedString("n", 49) + "\\", names - 1)
           + String::repeatedString("n", 49);
}

String nameOfBytes(int bytes)
{
    // Two bytes a character in UTF-8: Windows holds 130 of them in a name, a unix file system 127.
    return String::repeatedString(String::fromUTF8("\xc3\xbc"), bytes / 2);
}
} // namespace

TEST(WindowsWholeFolder, MakesTheMissingFoldersBelowTheDeepestThatExists)
{
    const struct
    {
        const char* what;
        std::function<void(const File& root)> lay;
        String folder;
    } cases[] = {
        {"all missing", [](const File&) {}, "a\\b\\c"},
        {"the first exists and holds a file",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("a\\file").create().wasOk()); }, "a\\b\\c"},
        {"all there",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("a\\b\\c").createDirectory().wasOk()); },
         "a\\b\\c"},
        {"names of 127 characters", [](const File&) {}, nameOfBytes(254) + "\\" + nameOfBytes(254)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        c.lay(scratch.folder);
        const auto before = itemsBelow(scratch.folder);
        const auto folder = below(scratch.folder, c.folder);

        EXPECT_TRUE(WholeFolder::create(folder));

        EXPECT_TRUE(folder.isDirectory());
        const auto after = itemsBelow(scratch.folder);
        for (const auto& item : before)
            EXPECT_EQ(after.count(item), 1u) << item;
    }
}

TEST(WindowsWholeFolder, WhatCannotBeMadeWholeLeavesNothingMade)
{
    const struct
    {
        const char* what;
        std::function<void(const File& root)> lay;
        String folder;
    } cases[] = {
        {"100 names of 49 characters", [](const File&) {}, namesOf49(100)},
        {"a last name of 130 characters, 260 bytes on the unix side", [](const File&) {},
         "a\\b\\c\\" + nameOfBytes(260)},
        {"below an empty folder that exists, a name too long",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("empty").createDirectory().wasOk()); },
         "empty\\b\\" + nameOfBytes(300) + "\\c"},
        {"a file on the way",
         [](const File& root) { ASSERT_TRUE(root.getChildFile("a\\file").create().wasOk()); },
         "a\\file\\b\\c"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        c.lay(scratch.folder);
        const auto before = itemsBelow(scratch.folder);

        EXPECT_FALSE(WholeFolder::create(below(scratch.folder, c.folder)));

        EXPECT_EQ(newItemsBelow(scratch.folder, before), String());
        EXPECT_EQ(itemsBelow(scratch.folder), before);
    }
}

// At start-up, a folder of the settings file that cannot be made whole leaves nothing made, at this start
// or the next; the format keeps the folder the path names.
TEST(WindowsSettingsFile, AFolderThatCannotBeMadeWholeLeavesNothingMade)
{
    Scratch scratch;
    const auto settings = SettingsFile::locate(scratch.folder.getChildFile("Velmora"));
    const auto folder = below(scratch.folder, "Plug-Ins\\" + namesOf49(100));
    XmlElement document("Plugin_Manager_Settings");

    for (const auto& format : PluginFormat::all())
        document.setAttribute(format.settingsKey, folder.getFullPathName());

    ASSERT_TRUE(settings.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(document.writeTo(settings));
    const auto before = itemsBelow(scratch.folder);

    for (const auto* start : {"first start", "next start"})
    {
        std::array<File, PluginFormat::count> folders;
        SettingsFile::loadOrCreate(settings, folders);

        EXPECT_EQ(folders, (std::array<File, PluginFormat::count>{folder, folder, folder})) << start;
        EXPECT_EQ(newItemsBelow(scratch.folder, before), String()) << start;
    }
}
