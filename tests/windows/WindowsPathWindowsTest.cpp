// The settings file's paths on Windows, run under Wine, against the cases the Linux tests map through the
// Wine prefix: the same folder, or none, on both programs, and nothing made where none is named.
#include <gtest/gtest.h>

#include "core/PluginFormat.h"
#include "core/SettingsFile.h"
#include "platform/WindowsPath.h"
#include "tests/FileBytes.h"
#include "tests/WindowsPathCases.h"
#include "tests/windows/WindowsScratch.h"

#include <set>
#include <windows.h>

using namespace juce;
using namespace windows_tests;

namespace
{
bool machineHasDrive(char letter)
{
    return (GetLogicalDrives() & (1u << (letter - 'A'))) != 0;
}

// The names directly in a folder: what a path read against the wrong folder would have added.
std::set<String> namesIn(const File& folder)
{
    std::set<String> names;

    for (const auto& entry :
         RangedDirectoryIterator(folder, false, "*", File::findFilesAndDirectories, File::FollowSymlinks::no))
        names.insert(entry.getFile().getFileName());

    return names;
}

// Every item below a folder, as paths relative to it.
std::set<String> treeIn(const File& folder)
{
    std::set<String> tree;

    for (const auto& entry :
         RangedDirectoryIterator(folder, true, "*", File::findFilesAndDirectories, File::FollowSymlinks::no))
        tree.insert(entry.getFile().getRelativePathFrom(folder).replaceCharacter('\\', '/'));

    return tree;
}

// The current folder moved to a scratch folder three levels deep for the test's life, so that a path
// read relative to it would show up inside the scratch folder.
struct DeepCurrentFolder
{
    Scratch scratch;
    File deep = scratch.folder.getChildFile("a\\b\\c");
    File previous = File::getCurrentWorkingDirectory();

    DeepCurrentFolder()
    {
        deep.createDirectory();
        deep.setAsCurrentWorkingDirectory();
    }

    ~DeepCurrentFolder() { previous.setAsCurrentWorkingDirectory(); }
};

template <size_t n> void expectTheSharedAnswers(const windows_path_cases::Case (&cases)[n])
{
    ASSERT_FALSE(machineHasDrive('D')) << "the cases take D: for a drive the machine does not have";
    DeepCurrentFolder current;
    const auto driveCBefore = namesIn(File("C:\\"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.settingsPath);
        const auto native = WindowsPath::toNative(String::fromUTF8(c.settingsPath));
        const String expected = String::fromUTF8(c.folder);

        EXPECT_EQ(native, expected.isEmpty() ? File() : File(expected));
        EXPECT_EQ(WindowsPath::fromNative(native), expected);
    }

    EXPECT_EQ(namesIn(File("C:\\")), driveCBefore) << "mapping creates nothing";
    EXPECT_EQ(treeIn(current.scratch.folder), (std::set<String>{"a", "a/b", "a/b/c"}));
}
} // namespace

TEST(WindowsPaths, EveryElementIsALiteralName)
{
    expectTheSharedAnswers(windows_path_cases::literalNames);
}

TEST(WindowsPaths, DotDotStaysOnTheDrive)
{
    expectTheSharedAnswers(windows_path_cases::climbs);
}

TEST(WindowsPaths, ANameWindowsCannotHoldIsNoFolder)
{
    expectTheSharedAnswers(windows_path_cases::unholdableNames);
}

// At start-up the settings file's folders are created when missing: a path that names no folder makes
// nothing, neither on drive C: nor beside the current folder.
TEST(WindowsSettingsFile, APathThatNamesNoFolderCreatesNothingAtStartUp)
{
    ASSERT_FALSE(machineHasDrive('D'));
    DeepCurrentFolder current;
    const auto settings = SettingsFile::locate(current.scratch.folder.getChildFile("Velmora"));

    for (const auto& c : windows_path_cases::allCases())
    {
        if (*c.folder != 0)
            continue;

        SCOPED_TRACE(c.settingsPath);
        XmlElement document("Plugin_Manager_Settings");
        for (const auto& format : PluginFormat::all())
            document.setAttribute(format.settingsKey, String::fromUTF8(c.settingsPath));
        settings.getParentDirectory().createDirectory();
        ASSERT_TRUE(document.writeTo(settings));
        const auto driveCBefore = namesIn(File("C:\\"));
        std::array<File, PluginFormat::count> folders;

        SettingsFile::loadOrCreate(settings, folders);

        EXPECT_EQ(folders, (std::array<File, PluginFormat::count>()));
        EXPECT_EQ(namesIn(File("C:\\")), driveCBefore);
        EXPECT_EQ(treeIn(current.scratch.folder),
                  (std::set<String>{"Velmora", "Velmora/PluginManagerSettings.txt", "a", "a/b", "a/b/c"}));
    }
}
