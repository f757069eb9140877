/*
 * Tests that WindowsPath maps Windows paths from the settings to folders in a temporary Wine
 * prefix and back, and that MachineFolders puts ProgramData on drive C. Each test lays out a
 * TempWinePrefix before it maps anything. The shared tables from WindowsPathCases.h all go through
 * expectTheSharedAnswers, which checks the folder, that it stays on drive C, that it maps back,
 * and that the mapping creates nothing. The other tests cover drives known by their dosdevices
 * entry, native files outside the drives as Z:, inputs that are no absolute Windows path, and the
 * choice of prefix from WINEPREFIX.
 */
#include <gtest/gtest.h>

#include "platform/MachineFolders.h"
#include "platform/WindowsPath.h"
#include "tests/TempWinePrefix.h"
#include "tests/WindowsPathCases.h"

#include <cstdlib>
#include <functional>

using namespace juce;

TEST(WindowsPath, RoundTripsThroughTheWinePrefix)
{
    TempWinePrefix prefix;
    // D: and E: get plain folders as their dosdevices entries so that their cases map below them;
    // without an entry those drives map to the empty File.
    ASSERT_TRUE(prefix.folder().getChildFile("dosdevices/d:").createDirectory().wasOk());
    ASSERT_TRUE(prefix.folder().getChildFile("dosdevices/e:").createDirectory().wasOk());
    struct Case
    {
        const char* windows;
        const char* native; // below the prefix, unless absolute
        const char* backToWindows;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Common Files\\CLAP", "drive_c/Program Files/Common Files/CLAP",
         "C:\\Program Files\\Common Files\\CLAP"},
        {"C:/Program Files/Common Files", "drive_c/Program Files/Common Files",
         "C:\\Program Files\\Common Files"},
        {"c:\\ProgramData\\Velmora", "drive_c/ProgramData/Velmora", "C:\\ProgramData\\Velmora"},
        {"C:\\Program Files\\Common Files\\VST3\\", "drive_c/Program Files/Common Files/VST3",
         "C:\\Program Files\\Common Files\\VST3"},
        {"C:\\", "drive_c", "C:\\"},
        {"C:", "drive_c", "C:\\"},
        {"C:\\Users\\Public\\..\\..\\..\\..\\Windows", "drive_c/Windows", "C:\\Windows"},
        {"C:\\Audio\\.\\Plug-Ins", "drive_c/Audio/Plug-Ins", "C:\\Audio\\Plug-Ins"},
        {"D:\\Plugins\\VST3", "dosdevices/d:/Plugins/VST3", "D:\\Plugins\\VST3"},
        {"e:/Audio", "dosdevices/e:/Audio", "E:\\Audio"},
        {"Z:\\home\\someone\\plugins", "/home/someone/plugins", "Z:\\home\\someone\\plugins"},
        {"\\Program Files\\Common Files", "drive_c/Program Files/Common Files",
         "C:\\Program Files\\Common Files"},
        {"C:\\Program Files\\M\xc3\xbcller", "drive_c/Program Files/M\xc3\xbcller",
         "C:\\Program Files\\M\xc3\xbcller"},
    };

    for (const auto& c : cases)
    {
        const auto windows = String::fromUTF8(c.windows);
        const auto native = WindowsPath::toNative(windows);
        const auto expected = String::fromUTF8(c.native);
        // An expected path starting with '/' is absolute (the Z: case) and is compared as it
        // stands; any other is taken below the prefix, so "drive_c/Windows" becomes the prefix's
        // drive_c/Windows.
        EXPECT_EQ(native,
                  expected.startsWithChar('/') ? File(expected) : prefix.folder().getChildFile(expected))
            << c.windows;
        // The way back gives an upper-case drive, backslashes and no trailing separator, with "."
        // and ".." already resolved; "C:" returns as "C:\\" and "e:/Audio" as "E:\\Audio".
        EXPECT_EQ(WindowsPath::fromNative(native), String::fromUTF8(c.backToWindows)) << c.windows;
    }
}

namespace
{
template <size_t n> void expectTheSharedAnswers(const windows_path_cases::Case (&cases)[n])
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.settingsPath);
        // A fresh, empty prefix for each case: D: has no entry there, so the D: cases give no
        // folder, and the count of zero children at the end shows that not even drive_c was
        // created.
        TempWinePrefix prefix;
        const auto native = WindowsPath::toNative(String::fromUTF8(c.settingsPath));

        EXPECT_EQ(native.getFullPathName(), prefix.onDriveC(String::fromUTF8(c.folder)).getFullPathName());
        // Every answer is either the empty File or drive C itself or something below it, so no
        // ".." climbs out of the drive.
        EXPECT_TRUE(native == File() || native.isAChildOf(prefix.driveC()) || native == prefix.driveC());
        EXPECT_EQ(WindowsPath::fromNative(native), String::fromUTF8(c.folder));
        EXPECT_EQ(prefix.folder().getNumberOfChildFiles(File::findFilesAndDirectories), 0)
            << "mapping creates nothing";
    }
}
} // namespace

TEST(WindowsPath, EveryElementIsALiteralName)
{
    expectTheSharedAnswers(windows_path_cases::literalNames);
}

TEST(WindowsPath, DotDotStaysOnTheDrive)
{
    expectTheSharedAnswers(windows_path_cases::climbs);
}

TEST(WindowsPath, ANameWindowsCannotHoldIsNoFolder)
{
    expectTheSharedAnswers(windows_path_cases::unholdableNames);
}

TEST(WindowsPath, NativeFilesOutsideTheDrivesBecomeDriveZ)
{
    TempWinePrefix prefix;

    // The root maps to "Z:\\", and the empty File maps to the empty string rather than to a drive.
    EXPECT_EQ(WindowsPath::fromNative(File("/tmp/some folder/x")), "Z:\\tmp\\some folder\\x");
    EXPECT_EQ(WindowsPath::fromNative(File("/")), "Z:\\");
    EXPECT_EQ(WindowsPath::toNative("Z:\\tmp\\some folder\\x"), File("/tmp/some folder/x"));
    EXPECT_EQ(WindowsPath::fromNative(File()), "");
}

TEST(WindowsPath, AFileThatIsNoAbsolutePathMapsToNothing)
{
    // The framework leaves "~name" of a user it does not know as it is: a path relative to nothing,
    // which no Windows path stands for. A long one once made the mapping recurse until the stack ran out.
    TempWinePrefix prefix;

    for (const auto* path :
         {"~nosuchuser_of_vel/x", "~rooooooooooooooooooooooooooooooooooooooooooooooooooooot"})
    {
        const File file(path);
        // This guards the premise: if the framework expanded the name into an absolute path, the
        // case would test an ordinary Z: path instead.
        ASSERT_FALSE(file.getFullPathName().startsWithChar('/')) << path;
        EXPECT_EQ(WindowsPath::fromNative(file), "") << path;
    }
}

TEST(WindowsPath, ADriveTheMachineDoesNotHaveNamesNothing)
{
    // Wine knows a drive by its entry in dosdevices, usually a link to a folder. Without one, as on
    // Windows, there is no such drive and no folder on it; C: and Z: are always there.
    struct Case
    {
        const char* what;
        std::function<void(const File& entry)> lay;
        bool isADrive;
    };
    const Case cases[] = {
        {"no entry", [](const File&) {}, false},
        {"a folder", [](const File& entry) { ASSERT_TRUE(entry.createDirectory().wasOk()); }, true},
        {"a link to a folder",
         [](const File& entry)
         {
             const auto target = entry.getParentDirectory().getSiblingFile("media");
             ASSERT_TRUE(target.createDirectory().wasOk());
             ASSERT_TRUE(entry.getParentDirectory().createDirectory().wasOk());
             // The entry becomes a link to an existing sibling folder, the usual way Wine lays out
             // a drive.
             ASSERT_TRUE(target.createSymbolicLink(entry, false));
         },
         true},
        {"a link to nothing (an unmounted disk)",
         [](const File& entry)
         {
             ASSERT_TRUE(entry.getParentDirectory().createDirectory().wasOk());
             // The link points at a sibling that never exists, so the entry is there but leads
             // nowhere.
             ASSERT_TRUE(entry.getSiblingFile("gone").createSymbolicLink(entry, false));
         },
         false},
        {"a plain file", [](const File& entry) { ASSERT_TRUE(entry.create().wasOk()); }, false},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        const auto entry = prefix.folder().getChildFile("dosdevices/d:");
        c.lay(entry);
        // Everything below the prefix is counted after the entry is laid, so the comparison
        // afterwards sees only what the mapping itself added.
        const auto before = prefix.folder().findChildFiles(File::findFilesAndDirectories, true).size();

        EXPECT_EQ(WindowsPath::toNative("D:\\Plugins\\VST3"),
                  c.isADrive ? entry.getChildFile("Plugins/VST3") : File())
            << c.what;
        EXPECT_EQ(WindowsPath::toNative("d:/"), c.isADrive ? entry : File()) << c.what;
        EXPECT_EQ(prefix.folder().findChildFiles(File::findFilesAndDirectories, true).size(), before)
            << c.what << ": mapping creates nothing";
    }

    // Even an empty prefix has C: and Z:, so C: maps below drive_c although drive_c does not
    // exist, and mapping does not create it.
    TempWinePrefix empty;
    EXPECT_EQ(WindowsPath::toNative("C:\\x"), empty.driveC().getChildFile("x"));
    EXPECT_EQ(WindowsPath::toNative("Z:\\tmp"), File("/tmp"));
    EXPECT_FALSE(empty.driveC().exists());
}

TEST(WindowsPath, PathsThatAreNotAbsoluteWindowsPathsGiveTheEmptyFile)
{
    TempWinePrefix prefix;

    // A relative path, a bare name, UNC shares in either slash and a digit as drive letter are all
    // refused.
    for (const auto* path :
         {"", "relative\\folder", "VST3", "\\\\server\\share\\VST3", "//server/share", "1:\\x"})
        EXPECT_EQ(WindowsPath::toNative(path), File()) << path;
}

TEST(WindowsPath, ThePrefixIsWineprefixWhenAbsoluteElseTheUsersWineFolder)
{
    const auto home = File::getSpecialLocation(File::userHomeDirectory);
    const auto previous = SystemStats::getEnvironmentVariable("WINEPREFIX", {});
    // getenv tells an unset variable from an empty one, which the framework call with an empty
    // default cannot, so the test can restore the exact state at its end.
    const bool hadPrevious = std::getenv("WINEPREFIX") != nullptr;

    // A relative WINEPREFIX counts as unset, so the user's .wine folder is used, the same as in
    // the next case.
    setenv("WINEPREFIX", "relative/prefix", 1);
    EXPECT_EQ(WindowsPath::toNative("C:\\x"), home.getChildFile(".wine/drive_c/x"));

    unsetenv("WINEPREFIX");
    EXPECT_EQ(WindowsPath::toNative("C:\\x"), home.getChildFile(".wine/drive_c/x"));

    setenv("WINEPREFIX", "/opt/elsewhere", 1);
    EXPECT_EQ(WindowsPath::toNative("C:\\x"), File("/opt/elsewhere/drive_c/x"));

    if (hadPrevious)
        setenv("WINEPREFIX", previous.toRawUTF8(), 1);
    else
        unsetenv("WINEPREFIX");
}

TEST(MachineFolders, CommonApplicationDataIsProgramDataOnDriveC)
{
    TempWinePrefix prefix;
    EXPECT_EQ(MachineFolders::commonApplicationData(), prefix.driveC().getChildFile("ProgramData"));
}
