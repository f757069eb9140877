// What the program reads from the machine on Windows, run under Wine: the machine-wide folder, the
// settings file read through RegularFile's Windows branch, and the version of an installed plug-in
// through the system's version API.
#include <gtest/gtest.h>

#include "core/BundleInstaller.h"
#include "core/FormatStatus.h"
#include "core/PluginFormat.h"
#include "core/SettingsDocument.h"
#include "core/SettingsFile.h"
#include "platform/MachineFolders.h"
#include "platform/PeFileVersion.h"
#include "platform/RegularFile.h"
#include "platform/WindowsPath.h"
#include "resources/EmbeddedFormat.h"
#include "tests/FileBytes.h"
#include "tests/PluginFiles.h"
#include "tests/windows/WindowsScratch.h"

#include <cstring>
#include <string>
#include <windows.h>

using namespace juce;
using namespace windows_tests;

// The folder must match both the fixed path and the ProgramData environment variable. The "?"
// fallback makes a missing variable fail the comparison instead of matching an empty path.
TEST(WindowsMachineFolders, CommonApplicationDataIsTheMachinesProgramDataFolder)
{
    const auto folder = MachineFolders::commonApplicationData();
    EXPECT_EQ(folder.getFullPathName(), "C:\\ProgramData");
    EXPECT_EQ(folder, File(SystemStats::getEnvironmentVariable("ProgramData", "?")));
    ASSERT_TRUE(folder.isDirectory());

    // The same folder as the prefix's drive_c/ProgramData, seen through drive Z:, Wine's view of the
    // machine's own file system.
    const auto prefix = SystemStats::getEnvironmentVariable("WINEPREFIX", {});
    // WINEPREFIX must be an absolute unix path so that prefixing "Z:" and swapping slashes gives a
    // Windows path. For example, /opt/wine becomes Z:\opt\wine\drive_c\ProgramData.
    ASSERT_TRUE(prefix.startsWithChar('/')) << prefix;
    const File throughZ("Z:" + prefix.replaceCharacter('/', '\\') + "\\drive_c\\ProgramData");
    // The name is chosen so that no existing file is overwritten. Writing through one view and
    // reading through the other shows that both name the same folder.
    const auto marker = folder.getNonexistentChildFile("vel_marker", ".txt", false);
    ASSERT_TRUE(marker.replaceWithText("here"));
    EXPECT_EQ(throughZ.getChildFile(marker.getFileName()).loadFileAsString(), "here");
    marker.deleteFile();
}

// On Windows the settings file's paths are the machine's own; what is no absolute path on a drive is no
// folder: a network share or a device would make every paint wait on it.
TEST(WindowsPaths, AbsolutePathsAreTheMachinesOwnAndOthersGiveTheEmptyFile)
{
    // Each format's default folder must round-trip: toNative keeps the same string with
    // backslashes, and fromNative gives that string back unchanged.
    for (const auto& format : PluginFormat::all())
    {
        const auto folder = WindowsPath::toNative(format.defaultFolder);
        EXPECT_EQ(folder.getFullPathName(), format.defaultFolder.replaceCharacter('/', '\\'));
        EXPECT_EQ(WindowsPath::fromNative(folder), folder.getFullPathName());
    }

    for (const auto* path : {"", "relative\\folder", "VST3", "1:\\x", "\\\\host\\share\\VST3",
                             "//host/share/VST3", "\\\\?\\C:\\VST3", "\\\\.\\C:\\VST3"})
        EXPECT_EQ(WindowsPath::toNative(path), File()) << path;
    EXPECT_EQ(WindowsPath::fromNative(File()), "");
}

namespace
{
using Folders = std::array<File, PluginFormat::count>;

// These are the exact bytes expected when a missing settings file is written. They have CRLF line
// ends, the note first, and the continuation lines indented under the element name.
const std::string defaultFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Plugin_Manager_Settings Important_Note:=\""
    + SettingsFile::note.toStdString()
    + "\"\r\n                         CLAP_Path=\"C:\\Program Files\\Common Files\\CLAP\" "
      "VST3_Path=\"C:\\Program Files\\Common Files\\VST3\"\r\n                         "
      "AAX_Path=\"C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins\"/>\r\n";

// The result is the native File of each format's default folder, where index i belongs to
// PluginFormat::all()[i]. It serves both as the starting value handed to loadOrCreate and as the
// expectation when nothing was read.
Folders defaultFolders()
{
    Folders folders;
    for (size_t i = 0; i < folders.size(); ++i)
        folders[i] = WindowsPath::toNative(PluginFormat::all()[i].defaultFolder);
    return folders;
}

// The run's prefix is the machine: the maker folder starts and ends missing.
struct MakerFolder
{
    // settings is initialised from folder, so folder must stay declared first. The first settings
    // test shows that locate gives PluginManagerSettings.txt inside it.
    File folder = MachineFolders::commonApplicationData().getChildFile("Velmora");
    File settings = SettingsFile::locate(folder);

    // Clearing on both construction and destruction means each test starts without the maker
    // folder and leaves none behind.
    MakerFolder() { clear(); }
    ~MakerFolder() { clear(); }

    void clear() const
    {
        // Attributes are reset to normal before deleting, because a read-only item, as one case
        // makes, would otherwise block deleteRecursively on Windows.
        for (const auto& entry : RangedDirectoryIterator(folder, true, "*", File::findFilesAndDirectories))
            SetFileAttributesW(entry.getFile().getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
        folder.deleteRecursively(false);
    }

    StringArray names() const
    {
        StringArray found;
        for (const auto& entry : RangedDirectoryIterator(folder, true, "*", File::findFilesAndDirectories))
            found.add(entry.getFile().getRelativePathFrom(folder));
        // sort(true) ignores case, so "tempXY" sorts after "tempfeed" and "sub" after
        // "PluginManager…", as the leftovers test expects.
        found.sort(true);
        return found;
    }
};
} // namespace

TEST(WindowsSettingsFile, AMissingFileIsWrittenInTheSharedLayoutAndReadBack)
{
    MakerFolder maker;
    auto folders = defaultFolders();

    // The file is absent, so loadOrCreate writes it from the folders passed in.
    SettingsFile::loadOrCreate(maker.settings, folders);

    EXPECT_EQ(maker.settings.getFullPathName(), "C:\\ProgramData\\Velmora\\PluginManagerSettings.txt");
    EXPECT_EQ(bytesOf(maker.settings), defaultFile);
    // Only the settings file is present: the write leaves no temporary file beside it.
    EXPECT_EQ(maker.names(), StringArray{"PluginManagerSettings.txt"});
    // The file must also read back whole through RegularFile's Windows branch, within the document
    // bound.
    EXPECT_EQ(RegularFile::readUpTo(maker.settings, SettingsDocument::maxBytes).toString().toStdString(),
              defaultFile);

    Folders readBack;
    // Reading into an array of empty Files must fill in the defaults again.
    EXPECT_TRUE(SettingsFile::read(maker.settings, readBack));
    EXPECT_EQ(readBack, defaultFolders());

    // A folder picked in the settings panel is written back into the same bytes but for its value.
    Scratch scratch;
    const auto picked = scratch.folder.getChildFile("My VST3");
    EXPECT_TRUE(SettingsFile::rewrite(maker.settings, "VST3_Path", picked));
    auto expected = defaultFile;
    const std::string oldValue = "C:\\Program Files\\Common Files\\VST3";
    // The expectation is the default bytes with only the VST3 value swapped for the scratch path
    // ending in "\My VST3". The note, the other paths and the CRLFs stay as they were.
    expected.replace(expected.find(oldValue), oldValue.size(), picked.getFullPathName().toStdString());
    EXPECT_EQ(bytesOf(maker.settings), expected);
    EXPECT_EQ(maker.names(), StringArray{"PluginManagerSettings.txt"});
}

TEST(WindowsSettingsFile, WhatIsNoReadableFileOfTheBoundIsNeitherReadNorReplaced)
{
    // A document padded with a comment up to the bound, and one byte over it.
    const std::string small = "<Plugin_Manager_Settings VST3_Path=\"C:\\Bound\"/><!--";
    // The sizes add up to exactly maxBytes: small.size() + (maxBytes - small.size() - 3) spaces +
    // 3 for "-->". large is therefore maxBytes + 1.
    const auto atBound = small + std::string(SettingsDocument::maxBytes - small.size() - 3, ' ') + "-->";
    const auto large = atBound + " ";

    const struct
    {
        const char* label;
        // make lays out the maker folder before loading, and readable says whether the file's VST3
        // folder must be taken.
        std::function<void(const MakerFolder&)> make;
        bool readable;
    } cases[] = {
        {"a folder at the file's path",
         [](const MakerFolder& m) { writeBytes(m.settings.getChildFile("keep.txt"), "user's"); }, false},
        {"a file one byte over the bound", [&](const MakerFolder& m) { writeBytes(m.settings, large); },
         false},
        {"a file exactly at the bound", [&](const MakerFolder& m) { writeBytes(m.settings, atBound); }, true},
        {"an empty file", [](const MakerFolder& m) { writeBytes(m.settings, ""); }, false},
        {"a read-only file",
         [](const MakerFolder& m)
         {
             // The read-only attribute must not stop the file from being read.
             writeBytes(m.settings, "<Plugin_Manager_Settings VST3_Path=\"C:\\Bound\"/>");
             addAttributes(m.settings, FILE_ATTRIBUTE_READONLY);
         },
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        MakerFolder maker;
        c.make(maker);
        // This snapshot is taken before loading. Afterwards, neither the listing nor the bytes may
        // differ, whatever the case.
        const auto names = maker.names();
        const auto bytes = bytesOf(maker.settings);

        auto folders = defaultFolders();
        SettingsFile::loadOrCreate(maker.settings, folders);

        if (c.readable)
        {
            // The loaded folder is removed afterwards because loading creates missing folders, as
            // the next test checks with isDirectory.
            EXPECT_EQ(folders[0].getFullPathName(), "C:\\Bound");
            File("C:\\Bound").deleteRecursively();
        }
        else
        {
            // Unreadable cases must behave the same at every entry point: defaults kept, an empty
            // read, no document, and a refused rewrite.
            EXPECT_EQ(folders, defaultFolders());
            EXPECT_EQ(RegularFile::readUpTo(maker.settings, SettingsDocument::maxBytes).getSize(), 0u);
            EXPECT_EQ(SettingsDocument::load(maker.settings), nullptr);
            EXPECT_FALSE(SettingsFile::rewrite(maker.settings, "VST3_Path", File("C:\\Picked")));
        }

        EXPECT_EQ(maker.names(), names) << "nothing beside it is made or left";
        EXPECT_EQ(bytesOf(maker.settings), bytes);
    }
}

// The Windows program reads the file with the same parser: what the maker's writers and people write
// reads back to its folders, and bytes that are no such document come back at once as unparsable.
TEST(WindowsSettingsFile, WellFormedFilesAreReadAndAnyOtherBytesAreUnparsable)
{
    const struct
    {
        const char* label;
        std::string bytes;
        const wchar_t* vst3Folder; // nullptr: unparsable, the defaults stay
    } cases[] = {
        {"references and the maker's own attribute name",
         "<Plugin_Manager_Settings Important_Note:=\"x\" VST3_Path=\"C:\\Caf&#233; &amp; &#8364;\"/>",
         L"C:\\Caf\u00e9 & \u20ac"},
        {"UTF-16 with its byte-order mark",
         std::string("\xff\xfe<\0r\0 \0V\0S\0T\0\x33\0_\0P\0a\0t\0h\0=\0'\0C\0:\0\\\0U\0'\0/\0>\0", 44),
         L"C:\\U"},
        {"bytes on which a parser of the framework's looped for good",
         std::string("<?><r>\xee</&?>\r\n\r\n<lu>l<?F?>\xf9\x90", 28), nullptr},
        {"a document type declaration", "<!DOCTYPE r><r VST3_Path=\"C:\\D\"/>", nullptr},
        {"nesting past the bound",
         []
         {
             std::string deep;
             // The loop runs maxDepth + 1 times. For a maxDepth of 3, it would add four "<a>"
             // under the root element, one past the bound.
             for (int i = 0; i <= SettingsDocument::maxDepth; ++i)
                 deep += "<a>";
             return "<r VST3_Path=\"C:\\D\">" + deep;
         }(),
         nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        MakerFolder maker;
        writeBytes(maker.settings, c.bytes);
        auto folders = defaultFolders();

        SettingsFile::loadOrCreate(maker.settings, folders);

        if (c.vst3Folder != nullptr)
        {
            // The attribute's references must be decoded before the folder is made. For example,
            // "&#233;" becomes é and "&amp;" becomes &.
            EXPECT_EQ(folders[0].getFullPathName(), String(c.vst3Folder));
            EXPECT_TRUE(folders[0].isDirectory());
            folders[0].deleteRecursively();
        }
        else
        {
            EXPECT_EQ(folders, defaultFolders());
        }

        // In every case the file keeps the bytes written: loading an existing file never rewrites
        // it, even when it is unparsable.
        EXPECT_EQ(bytesOf(maker.settings), c.bytes);
    }
}

TEST(WindowsSettingsFile, AFileAnotherProgramHoldsWithoutSharingIsLeftAlone)
{
    MakerFolder maker;
    writeBytes(maker.settings, defaultFile);
    // A share mode of 0 refuses every other open while the handle lives, so both reading and
    // rewriting must fail.
    const auto handle = CreateFileW(maker.settings.getFullPathName().toWideCharPointer(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);

    Folders folders;
    EXPECT_FALSE(SettingsFile::read(maker.settings, folders));
    // A failed read leaves the array as it was given, with all Files empty.
    EXPECT_EQ(folders, Folders());
    EXPECT_FALSE(SettingsFile::rewrite(maker.settings, "VST3_Path", File("C:\\Picked")));
    // The handle is closed before the final checks so that bytesOf can open the file.
    CloseHandle(handle);

    EXPECT_EQ(bytesOf(maker.settings), defaultFile);
    EXPECT_EQ(maker.names(), StringArray{"PluginManagerSettings.txt"});
}

// A writer stopped before it replaced the settings file leaves its temporary file; the next start
// removes such files once they are old enough that no writer is still at them, and nothing else.
TEST(WindowsSettingsFile, TheLeftoversOfAWriterCutShortAreRemovedAtStartUp)
{
    MakerFolder maker;
    const std::string settings = "<Plugin_Manager_Settings/>";
    writeBytes(maker.settings, settings);
    // Files dated two minutes back count as old enough; a file planted without aging keeps the
    // current time.
    const auto old = Time::getCurrentTime() - RelativeTime::minutes(2);
    const auto plant = [&](const String& name, bool isOld)
    {
        const auto file = maker.folder.getChildFile(name);
        writeBytes(file, "leftover");
        if (isOld)
        {
            ASSERT_TRUE(file.setLastModificationTime(old)) << name;
        }
    };

    // The expected listing lacks exactly these three aged names, so these are the ones start-up
    // removes.
    for (const auto* name : {"PluginManagerSettings_temp1a2b3c4d.txt", "PluginManagerSettings_tempabc2.txt",
                             "PluginManagerSettings_temp99_2.txt"})
        plant(name, true);

    // These are aged yet kept: a nine-character tail, a tail of "XY", another prefix, and a
    // matching name one folder down.
    for (const auto* name : {"PluginManagerSettings_temp123456789.txt", "PluginManagerSettings_tempXY.txt",
                             "Other_temp1a.txt", "sub\\PluginManagerSettings_temp1a.txt"})
        plant(name, true);

    // A fresh file with a matching name is kept. So is a folder named like a leftover, together
    // with what it holds.
    plant("PluginManagerSettings_temp77.txt", false);
    plant("PluginManagerSettings_tempfeed.txt\\keep.txt", true);

    std::array<File, PluginFormat::count> folders;
    // The settings file exists, so only its bytes and the folder listing are checked here, not the
    // folders read.
    SettingsFile::loadOrCreate(maker.settings, folders);

    EXPECT_EQ(maker.names().joinIntoString(" | ").toStdString(),
              "Other_temp1a.txt | PluginManagerSettings.txt | PluginManagerSettings_temp123456789.txt | "
              "PluginManagerSettings_temp77.txt | PluginManagerSettings_tempfeed.txt | "
              "PluginManagerSettings_tempfeed.txt\\keep.txt | PluginManagerSettings_tempXY.txt | sub | "
              "sub\\PluginManagerSettings_temp1a.txt");
    // Cleaning up leftovers must not touch the settings file itself.
    EXPECT_EQ(bytesOf(maker.settings), settings);
}

namespace
{
// The file version as the system's version API gives it, asked directly.
String systemFileVersion(const File& file)
{
    const auto path = file.getFullPathName().toWideCharPointer();
    DWORD ignored = 0;
    // A size of 0 means no version resource; the check below turns that into an empty string.
    const auto size = GetFileVersionInfoSizeW(path, &ignored);
    // One extra zeroed byte keeps the buffer valid even when size is 0.
    HeapBlock<char> data(size + 1, true);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;

    // The checks run in order: size first, then loading the data, then querying "\" for the root
    // fixed-info block.
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, data)
        || !VerQueryValueW(data, L"\\", (void**) &info, &length) || info == nullptr)
        return {};

    return String(HIWORD(info->dwFileVersionMS)) + "." + String(LOWORD(info->dwFileVersionMS)) + "."
           + String(HIWORD(info->dwFileVersionLS)) + "." + String(LOWORD(info->dwFileVersionLS));
}
} // namespace

TEST(WindowsPeFileVersion, TheInstalledPlugInsVersionIsTheSystemsAnswer)
{
    Scratch scratch;

    for (const auto& format : PluginFormat::all())
    {
        SCOPED_TRACE(format.name);
        const auto folder = scratch.folder.getChildFile(format.name);
        const auto bundle = format.bundleIn(folder, "Nimbral2");
        // The embedded payload of this format is installed as the bundle named by bundleIn.
        ASSERT_TRUE(BundleInstaller::install(folder, bundle.getFileName(), EmbeddedFormat::of(format).payload,
                                             (size_t) EmbeddedFormat::of(format).payloadSize));
        // versionedFileOf gives the file inside the bundle that carries the version resource.
        const auto plugin = format.versionedFileOf(bundle);

        // The program's own reader and the system's API must give the same answer.
        EXPECT_EQ(PeFileVersion::of(plugin), "2.3.0.0");
        EXPECT_EQ(systemFileVersion(plugin), "2.3.0.0");
        // The installed four-part version is compared against "2.3.0", and a match reads as
        // INSTALLED.
        EXPECT_EQ(FormatStatus::detect(folder, format, "Nimbral2", "2.3.0").text(), "v2.3.0.0 INSTALLED");

        // An older plug-in in place reads as such and asks for the update.
        ASSERT_TRUE(setFileVersion(plugin, 2, 2, 0, 7));
        EXPECT_EQ(PeFileVersion::of(plugin), "2.2.0.7");
        EXPECT_EQ(FormatStatus::detect(folder, format, "Nimbral2", "2.3.0").text(), "v2.2.0.7 NEEDS UPDATE");
    }

    // What is no plug-in file gives no version and no trouble.
    const auto notAPlugin = scratch.write("text.dll", MemoryBlock("MZ not really", 13));
    MemoryBlock plugin;
    // This is the CLAP plug-in installed above; half of it makes a truncated image.
    ASSERT_TRUE(scratch.folder.getChildFile("CLAP/Nimbral2.clap").loadFileAsData(plugin));
    const auto truncated =
        scratch.write("truncated.dll", MemoryBlock(plugin.getData(), plugin.getSize() / 2));
    // A fake image, a truncated one, a folder and a missing file each give an empty version
    // without failing.
    for (const auto& file :
         {notAPlugin, truncated, scratch.folder, scratch.folder.getChildFile("missing.dll")})
        EXPECT_EQ(PeFileVersion::of(file), "") << file.getFileName();
}
