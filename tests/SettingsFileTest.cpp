/*
 * Tests of the settings start-up: reading each format's folder from the settings file, writing the
 * default file, rewriting one key, the parser's bounds, removing a killed writer's leftovers, and
 * making the folders the file names. Each test builds a fresh TempWinePrefix, and while it lives
 * makerFolder() and settingsFile() resolve inside it. A test lays bytes with writeBytes and takes
 * a snapshot of the tree with treeBelow. It then calls SettingsFile or SettingsDocument and
 * compares the folders, the file's bytes and the tree with what it expects. Cases that could hang
 * or crash run in a forked child through runInChild, or in the settings tool under strace.
 */
#include <gtest/gtest.h>

#include "core/PluginFormat.h"
#include "core/SettingsDocument.h"
#include "core/SettingsFile.h"
#include "platform/MachineFolders.h"
#include "platform/WindowsPath.h"
#include "tests/FileBytes.h"
#include "tests/FileSizeLimit.h"
#include "tests/TempWinePrefix.h"
#include "tests/WindowsPathCases.h"

#include <climits>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace juce;

namespace
{
using Folders = std::array<File, PluginFormat::count>;

// The shared layout, spelled out byte by byte: the writer must reproduce it exactly.
const std::string crlf = "\r\n";
// The XML declaration followed by an empty line, both ended by CR LF, as every file the writer
// produces begins.
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
// The break between attribute lines: CR LF and 25 spaces, the length of "<Plugin_Manager_Settings
// " (1 + 23 + 1), so continued attributes line up after the tag name.
const std::string wrap = crlf + std::string(25, ' ');
// The root's opening tag and its note attribute, whose name ends in a colon; the tag is left open
// because the format attributes follow on wrapped lines.
const std::string noteLine =
    "<Plugin_Manager_Settings Important_Note:=\"These are the paths that all Velmora installers will use for "
    "their respective formats. Edit them to personal taste, but keep in mind that some formats have specific "
    "homes. Use this feature at your own risk; follow the naming and separator conventions exactly as you "
    "see them, or you could end up with unintended consequences. If you delete this file, the next time you "
    "run the Plugin Manager for any VEL product, a new one with the default locations will be written.\"";
// Default values as the file spells them, with backslash separators; each is one whole attribute,
// so tests can splice it between wraps.
const std::string defaultClap = "CLAP_Path=\"C:\\Program Files\\Common Files\\CLAP\"";
const std::string defaultVst3 = "VST3_Path=\"C:\\Program Files\\Common Files\\VST3\"";
const std::string defaultAax = "AAX_Path=\"C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins\"";
// CLAP and VST3 share the second attribute line and AAX has the third, ending with a self-closing
// tag and CR LF; the wrap test below moves VST3 once CLAP grows.
const std::string defaultFile =
    header + noteLine + wrap + defaultClap + " " + defaultVst3 + wrap + defaultAax + "/>" + crlf;

// The maker folder under the machine's common application data; test FreshStart shows that it lies
// on drive C of the current prefix.
File makerFolder()
{
    return MachineFolders::commonApplicationData().getChildFile("Velmora");
}

// Where SettingsFile::locate places the file in the maker folder, which FreshStart pins to
// ProgramData/.../PluginManagerSettings.txt.
File settingsFile()
{
    return SettingsFile::locate(makerFolder());
}

// The starting values that loadOrCreate is handed; since a missing or invalid key yields an empty
// File, a result equal to this shows that nothing was read.
Folders defaultFolders()
{
    Folders folders;

    // Each format's default Windows path is mapped to a native File, so these defaults depend on
    // the prefix that is current.
    for (size_t i = 0; i < folders.size(); ++i)
        folders[i] = WindowsPath::toNative(PluginFormat::all()[i].defaultFolder);

    return folders;
}

// Every file and folder below `root`, hidden ones included, as paths relative to it.
std::set<String> treeBelow(const File& root)
{
    std::set<String> tree;

    // Recursive and listing folders too, so an empty folder made by the code under test shows up
    // as a difference between snapshots.
    for (const auto& entry : RangedDirectoryIterator(root, true, "*", File::findFilesAndDirectories))
        tree.insert(entry.getFile().getRelativePathFrom(root));

    return tree;
}

// A relative path and each of its parents: what creating it with missing parents adds to a tree.
std::set<String> withParents(const String& relativePath)
{
    // withParents("drive_c/Audio/VST3") gives {"drive_c", "drive_c/Audio", "drive_c/Audio/VST3"};
    // merged into a snapshot, parents already present add nothing.
    std::set<String> paths;
    String path;

    // Split on "/" with no quote characters, so every element becomes one step of the path.
    for (const auto& element : StringArray::fromTokens(relativePath, "/", {}))
    {
        path = path.isEmpty() ? element : path + "/" + element;
        paths.insert(path);
    }

    return paths;
}

// Runs `work` in a child process, so that a crash or a hang of the reader cannot take the tests with
// it, and tells how it ended: "true" or "false" for what `work` returned, or what stopped it. The child
// gets 2 GiB of address space: a reader that swallows an endless file fails there instead of taking the
// machine's memory.
std::string runInChild(const std::function<bool()>& work, int seconds)
{
    // The child runs a copy of this process; `work` reports back only through the exit status, so
    // any state it changes never reaches the test.
    const auto child = fork();

    if (child == 0)
    {
        // Soft and hard limit alike, so the child cannot raise its limit again; (2 << 30) is
        // 2,147,483,648 bytes.
        const rlimit addressSpace{rlim_t(2) << 30, rlim_t(2) << 30};
        setrlimit(RLIMIT_AS, &addressSpace);

        // Nothing may travel back up into the test framework's copy in this process.
        try
        {
            // _exit skips atexit handlers and static destructors, so the child never runs the test
            // framework's shutdown. The status codes are 0 for true, 1 for false and 2 for an
            // exception.
            _exit(work() ? 0 : 1);
        }
        catch (...)
        {
            _exit(2);
        }
    }

    // Polled every 10 ms without blocking, so `seconds` s allow seconds × 100 polls: 10 s gives
    // 1000 polls before the child is killed.
    for (int waited = 0; waited < seconds * 100; ++waited)
    {
        int status = 0;

        if (waitpid(child, &status, WNOHANG) == child)
        {
            // Only the child's own codes are expected here; any other exit code is reported as an
            // exception.
            if (WIFEXITED(status))
                return WEXITSTATUS(status) == 0   ? "true"
                       : WEXITSTATUS(status) == 1 ? "false"
                                                  : "threw an exception";

            // A crash reaches here as the number of the signal that ended the child.
            return "killed by signal " + std::to_string(WTERMSIG(status));
        }

        usleep(10 * 1000);
    }

    // Killed and then reaped, so no zombie is left behind and the next case starts clean.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return "still running after " + std::to_string(seconds) + " s";
}

// What is at the path itself, a link not followed.
std::string kindOf(const File& file)
{
    // lstat describes the path itself, so a link to /dev/zero reports "link" and a pipe is never
    // opened, which could block.
    struct stat info = {};

    if (lstat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";

    // Tests compare this before and after, so replacing a pipe or link with a regular file would
    // be caught.
    return S_ISFIFO(info.st_mode)  ? "pipe"
           : S_ISLNK(info.st_mode) ? "link"
           : S_ISREG(info.st_mode) ? "file"
                                   : "other";
}

// The first megabyte of a regular file: all of any file that a case writes, bar a sparse giant.
std::string startOf(const File& file)
{
    // Capped at 1 << 20 = 1,048,576 bytes; for the 4 GiB sparse case only this start is compared,
    // together with the size.
    FileInputStream in(file);
    MemoryBlock data;
    in.readIntoMemoryBlock(data, 1 << 20);
    return {static_cast<const char*>(data.getData()), data.getSize()};
}

std::string repeated(const std::string& text, int times)
{
    // Reserved at once: repeated("<a>", 30000) grows to 90,000 bytes in a single allocation.
    std::string result;
    result.reserve(text.size() * size_t(times));

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

// Predicts whether a path written by XmlElement can be parsed back: any byte below 0x20 other than
// tab, LF and CR makes it false. Bytes of 0x80 and above pass, as the cast to unsigned char keeps
// them large.
bool xmlCanCarry(const char* text)
{
    for (; *text != 0; ++text)
        if ((unsigned char) *text < 0x20 && *text != '\t' && *text != '\n' && *text != '\r')
            return false;

    return true;
}

// A folder below the prefix, or the empty file for "".
File belowPrefix(const TempWinePrefix& prefix, const char* relativePath)
{
    // Lets the cases give "" for a format expected to get no folder.
    const auto path = String::fromUTF8(relativePath);
    return path.isEmpty() ? File() : prefix.folder().getChildFile(path);
}
} // namespace

TEST(SettingsFileStartUp, FreshStartWritesTheDefaultsInTheSharedLayoutAndKeepsThem)
{
    TempWinePrefix prefix;
    // A fresh prefix has no maker folder, so this is the first start.
    ASSERT_FALSE(makerFolder().exists());
    auto folders = defaultFolders();

    // loadOrCreate takes the folders by reference and keeps the defaults when it has to write the
    // file itself.
    SettingsFile::loadOrCreate(settingsFile(), folders);

    EXPECT_EQ(settingsFile(), prefix.driveC().getChildFile("ProgramData/Velmora/PluginManagerSettings.txt"));
    EXPECT_EQ(bytesOf(settingsFile()), defaultFile);
    EXPECT_EQ(folders, defaultFolders());
    // Only the settings file: no temporary file from the write is left beside it.
    EXPECT_EQ(treeBelow(makerFolder()), std::set<String>{"PluginManagerSettings.txt"});
    // The default folders below Common Files are not made either, since a fresh start reads
    // nothing back.
    EXPECT_FALSE(prefix.commonFiles().exists()) << "nothing is read back at a fresh start";

    Folders readBack;
    // Reading the file just written gives the defaults, so writer and reader agree on the layout.
    EXPECT_TRUE(SettingsFile::read(settingsFile(), readBack));
    EXPECT_EQ(readBack, defaultFolders());
}

TEST(SettingsFileStartUp, ReadsEachFormatsFolderByItsKeyAndCreatesOnlyTheMissingOnes)
{
    struct Case
    {
        const char* what;
        const char* content;
        std::array<const char*, PluginFormat::count> expected; // VST3, CLAP, AAX below the prefix; "" = empty
    };
    // Each case gives the file's bytes and the folder expected for each format; only the root's
    // attributes count, as the child's VST3_Path in the second case shows.
    const Case cases[] = {
        {"the shared layout",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
         "<Plugin_Manager_Settings Important_Note:=\"x\"\r\n"
         "    CLAP_Path=\"C:\\Audio\\CLAP\" VST3_Path=\"C:\\Audio\\VST3\"\r\n"
         "    AAX_Path=\"C:\\Audio\\AAX\"/>\r\n",
         {"drive_c/Audio/VST3", "drive_c/Audio/CLAP", "drive_c/Audio/AAX"}},
        {"another root name, any order, extra attributes and children",
         "<Other AAX_Path=\"C:\\A\" Extra=\"1\" VST3_Path=\"C:\\V\" CLAP_Path=\"C:\\C\">"
         "<Child VST3_Path=\"C:\\X\"/></Other>",
         {"drive_c/V", "drive_c/C", "drive_c/A"}},
        {"no AAX_Path",
         "<Plugin_Manager_Settings CLAP_Path=\"C:\\C\" VST3_Path=\"C:\\V\"/>",
         {"drive_c/V", "drive_c/C", ""}},
        {"names match case-sensitively",
         "<Plugin_Manager_Settings vst3_path=\"C:\\V\" CLAP_PATH=\"C:\\C\" AAX_Path=\"C:\\A\"/>",
         {"", "", "drive_c/A"}},
        {"paths that are not absolute Windows paths",
         "<Plugin_Manager_Settings VST3_Path=\"VST3\" CLAP_Path=\"\" AAX_Path=\"\\\\server\\share\"/>",
         {"", "", ""}},
        {"escaped characters, forward slashes and a trailing separator",
         "<Plugin_Manager_Settings VST3_Path=\"C:\\M&#252;ller &amp; Co\" CLAP_Path=\"c:/Audio/CLAP/\" "
         "AAX_Path=\"C:\\A\"/>",
         {"drive_c/M\xc3\xbcller & Co", "drive_c/Audio/CLAP", "drive_c/A"}},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        writeBytes(settingsFile(), c.content);
        // The snapshot is taken after the file is laid, so the only expected differences are the
        // folders that start-up makes.
        auto expectedTree = treeBelow(prefix.folder());
        auto folders = defaultFolders();

        // A key that is missing, cased differently or not an absolute Windows path yields the
        // empty File rather than keeping the default; only an unparsable file keeps the defaults.
        SettingsFile::loadOrCreate(settingsFile(), folders);

        for (size_t i = 0; i < folders.size(); ++i)
        {
            EXPECT_EQ(folders[i], belowPrefix(prefix, c.expected[i])) << c.what << ", format " << i;

            // An empty expectation means no folder, so nothing may be created for that format.
            if (*c.expected[i] != 0)
                expectedTree.merge(withParents(String::fromUTF8(c.expected[i])));
        }

        EXPECT_EQ(treeBelow(prefix.folder()), expectedTree) << c.what;
        // Reading never rewrites the file, even one in another layout or with another root name.
        EXPECT_EQ(bytesOf(settingsFile()), c.content) << c.what;
    }
}

TEST(SettingsFileStartUp, AFolderOnADriveTheMachineDoesNotHaveIsNeitherCreatedNorUsed)
{
    for (const bool driveExists : {true, false})
    {
        TempWinePrefix prefix;
        // Drive D exists in the prefix only when this folder does; without it, a D: path resolves
        // to no folder.
        const auto drive = prefix.folder().getChildFile("dosdevices/d:");

        if (driveExists)
        {
            ASSERT_TRUE(drive.createDirectory().wasOk());
        }

        writeBytes(settingsFile(),
                   "<Plugin_Manager_Settings VST3_Path=\"D:\\Plugins\\VST3\" CLAP_Path=\"C:\\C\"/>");
        auto expectedTree = treeBelow(prefix.folder());
        expectedTree.merge(withParents("drive_c/C"));

        // With the drive present, VST3 and its parents are created through the drive's folder.
        if (driveExists)
            expectedTree.merge(withParents("dosdevices/d:/Plugins/VST3"));

        auto folders = defaultFolders();
        SettingsFile::loadOrCreate(settingsFile(), folders);

        // Without drive D the format gets the empty File, while CLAP on drive C is read as usual.
        EXPECT_EQ(folders[0], driveExists ? drive.getChildFile("Plugins/VST3") : File()) << driveExists;
        EXPECT_EQ(folders[1], prefix.driveC().getChildFile("C")) << driveExists;
        EXPECT_EQ(treeBelow(prefix.folder()), expectedTree) << driveExists;
    }
}

// Each format's folder is created at start-up when missing: exactly the folder the path names on drive C:,
// "~" and all, and nothing for a path that names no folder.
TEST(SettingsFileStartUp, OnlyTheFolderThePathNamesIsCreated)
{
    for (const auto& c : windows_path_cases::allCases())
    {
        SCOPED_TRACE(c.settingsPath);
        TempWinePrefix prefix;
        XmlElement document("Plugin_Manager_Settings");

        // Every format names the same path, so all three folders must come out alike.
        for (const auto& format : PluginFormat::all())
            document.setAttribute(format.settingsKey, String::fromUTF8(c.settingsPath));

        makerFolder().createDirectory();
        ASSERT_TRUE(document.writeTo(settingsFile()));
        auto expectedTree = treeBelow(prefix.folder());
        // The case's expected folder on drive C, or the empty File when the path names no folder.
        const auto expected = prefix.onDriveC(String::fromUTF8(c.folder));

        // Only a path that names a folder adds it and its parents to the expected tree.
        if (expected != File())
            expectedTree.merge(withParents(expected.getRelativePathFrom(prefix.folder())));

        auto folders = defaultFolders();
        SettingsFile::loadOrCreate(settingsFile(), folders);

        // XML cannot carry a control character other than tab, CR and LF, not even as a reference, so
        // a file holding one is unparsable and the defaults stay.
        EXPECT_EQ(folders,
                  (xmlCanCarry(c.settingsPath) ? Folders{expected, expected, expected} : defaultFolders()));
        EXPECT_EQ(treeBelow(prefix.folder()), expectedTree);
    }
}

TEST(SettingsFileStartUp, AFolderPathNamingAnExistingFileLeavesThatFileAlone)
{
    TempWinePrefix prefix;
    const auto occupied = prefix.driveC().getChildFile("Audio/VST3");
    // A regular file sits where the VST3 folder should be.
    writeBytes(occupied, "user data");
    writeBytes(settingsFile(), "<Plugin_Manager_Settings VST3_Path=\"C:\\Audio\\VST3\"/>");
    // Default-constructed empty Files, which read fills from the file.
    Folders folders;

    // read reports success and names the occupied path; the file is neither replaced by a folder
    // nor changed.
    EXPECT_TRUE(SettingsFile::read(settingsFile(), folders));

    EXPECT_EQ(folders[0], occupied);
    EXPECT_TRUE(occupied.existsAsFile());
    EXPECT_EQ(bytesOf(occupied), "user data");
}

TEST(SettingsFileStartUp, AnUnparsableFileIsNeitherReadNorRepairedNorRewritten)
{
    struct Case
    {
        const char* what;
        std::string content;
    };
    // The binary case passes its length because its bytes include a zero, which would end a C
    // string.
    const Case cases[] = {
        {"zero bytes", ""},
        {"not XML", "VST3_Path=D:\\Plugins\\VST3\r\n"},
        {"binary", std::string("\0\x01\xff\xfe<", 5)},
        {"only a header", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"},
        {"unterminated attribute", "<Plugin_Manager_Settings VST3_Path=\"D:\\Plugins\\VST3/>"},
        {"broken tag", "<Plugin_Manager_Settings VST3_Path=\"D:\\Plugins\\VST3\" <a/>"},
        {"unclosed element with text", "<Plugin_Manager_Settings VST3_Path=\"D:\\Plugins\\VST3\">text"},
        {"empty tag", "<>"},
        {"only a byte-order mark", "\xef\xbb\xbf"},
        {"a root cut short after a complete attribute, as a truncated file",
         "<Plugin_Manager_Settings VST3_Path=\"C:\\V\" CLAP_Path=\"C:\\C\""},
        {"an element left open", "<Plugin_Manager_Settings VST3_Path=\"C:\\V\">"},
        {"text after the root", "<Plugin_Manager_Settings VST3_Path=\"C:\\V\"/>text"},
        {"an attribute twice", "<Plugin_Manager_Settings VST3_Path=\"C:\\V\" VST3_Path=\"C:\\W\"/>"},
        {"an entity XML does not define", "<Plugin_Manager_Settings VST3_Path=\"C:\\&QUOT;\"/>"},
        {"a byte that is not UTF-8", "<Plugin_Manager_Settings VST3_Path=\"C:\\\xe9\"/>"},
        {"a document type declaration", "<!DOCTYPE r><Plugin_Manager_Settings VST3_Path=\"C:\\V\"/>"},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        writeBytes(settingsFile(), c.content);
        const auto tree = treeBelow(prefix.folder());
        auto folders = defaultFolders();

        // Every case is unparsable, so all three defaults stay and no format falls back to the
        // empty File.
        SettingsFile::loadOrCreate(settingsFile(), folders);
        EXPECT_EQ(folders, defaultFolders()) << c.what;

        // A rewrite refuses a file it cannot parse, rather than replacing it with a document
        // holding only the new key.
        EXPECT_FALSE(SettingsFile::rewrite(settingsFile(), "VST3_Path", prefix.driveC().getChildFile("V")))
            << c.what;

        EXPECT_EQ(bytesOf(settingsFile()), c.content) << c.what;
        // No folder is made for the paths in the broken text and no temporary file stays.
        EXPECT_EQ(treeBelow(prefix.folder()), tree) << c.what;
    }
}

TEST(SettingsFileStartUp, AHostileFileIsUnparsableAndTheProgramStartsAtOnce)
{
    // Each case lays the settings file (and what it points at) into a fresh prefix. The reader must
    // come back at once with the defaults, leave every file as it was and create nothing.
    struct Case
    {
        const char* what;
        std::function<void(const TempWinePrefix&)> lay;
    };
    // A file inside the prefix, so the DTD case leaves its traces where treeBelow sees them.
    const auto dtdFile = [](const TempWinePrefix& prefix)
    { return prefix.folder().getChildFile("elsewhere.dtd"); };
    // A document type declaration whose system identifier names `other`, with VST3_Path set to the
    // entity &p;. A parser that loaded external declarations would read that file or substitute
    // its value into the path.
    const auto settingsNamingOtherFile = [](const File& other)
    {
        return "<?xml version=\"1.0\"?>\r\n<!DOCTYPE r SYSTEM \"" + other.getFullPathName().toStdString()
               + "\">\r\n<Plugin_Manager_Settings VST3_Path=\"&p;\" CLAP_Path=\"C:\\C\" AAX_Path=\"C:\\A\"/>";
    };
    const Case cases[] = {
        {"a document type declaration naming /dev/zero", [&](const TempWinePrefix&)
         { writeBytes(settingsFile(), settingsNamingOtherFile(File("/dev/zero"))); }},
        {"a document type declaration naming a named pipe",
         [&](const TempWinePrefix& prefix)
         {
             // Opening a pipe with no writer blocks, so a parser that followed the declaration
             // would hang.
             const auto pipe = prefix.folder().getChildFile("pipe");
             ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
             writeBytes(settingsFile(), settingsNamingOtherFile(pipe));
         }},
        {"a document type declaration reading another file into a path",
         [&](const TempWinePrefix& prefix)
         {
             // Defines p, so if the external declaration were honoured VST3_Path would take this
             // value.
             writeBytes(dtdFile(prefix), "<!ENTITY p \"C:\\Leaked\">");
             writeBytes(settingsFile(), settingsNamingOtherFile(dtdFile(prefix)));
         }},
        {"an entity of an inline declaration that holds elements",
         [&](const TempWinePrefix&)
         {
             // The entity's replacement holds an element carrying VST3_Path, which must not become
             // part of the tree.
             writeBytes(settingsFile(),
                        "<!DOCTYPE r [ <!ENTITY x \"<a VST3_Path='C:\\Leaked'/>\"> ]>"
                        "<Plugin_Manager_Settings CLAP_Path=\"C:\\C\">&x;</Plugin_Manager_Settings>");
         }},
        {"30,000 nested elements", [&](const TempWinePrefix&)
         { writeBytes(settingsFile(), repeated("<a>", 30000) + repeated("</a>", 30000)); }},
        {"nested elements hidden from a naive count by \"/>\" in their values",
         [&](const TempWinePrefix&) { writeBytes(settingsFile(), repeated("<a x=\"/>\">", 30000)); }},
        {"nested elements inside an entity name", [&](const TempWinePrefix&)
         { writeBytes(settingsFile(), "<Plugin_Manager_Settings>&" + repeated("<a>", 30000) + ";"); }},
        {"a processing instruction followed by text among the elements", [&](const TempWinePrefix&)
         { writeBytes(settingsFile(), "<Plugin_Manager_Settings VST3_Path=\"C:\\Leaked\"><?pi?>text"); }},
        // 28 bytes on which the framework's own XML parser looped for good.
        {"a malformed header, a processing instruction and bytes that are not UTF-8",
         [&](const TempWinePrefix&)
         { writeBytes(settingsFile(), std::string("<?><r>\xee</&?>\r\n\r\n<lu>l<?F?>\xf9\x90", 28)); }},
        {"a sparse file of 4 GiB",
         [&](const TempWinePrefix&)
         {
             // The text is valid, but truncate then extends it with zeros to off_t(4) << 30 =
             // 4,294,967,296 bytes, far past SettingsDocument::maxBytes.
             writeBytes(settingsFile(), "<Plugin_Manager_Settings VST3_Path=\"C:\\Leaked\"/>");
             ASSERT_EQ(truncate(settingsFile().getFullPathName().toRawUTF8(), off_t(4) << 30), 0);
         }},
        {"the settings file a named pipe",
         [&](const TempWinePrefix&)
         {
             makerFolder().createDirectory();
             // The settings path itself is a pipe, which a plain open for reading would block on.
             ASSERT_EQ(mkfifo(settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
         }},
        {"the settings file a link to /dev/zero",
         [&](const TempWinePrefix&)
         {
             makerFolder().createDirectory();
             // The settings path is a link to /dev/zero, which yields zeros without end.
             ASSERT_TRUE(File("/dev/zero").createSymbolicLink(settingsFile(), false));
         }},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        c.lay(prefix);
        const auto tree = treeBelow(prefix.folder());
        const auto kindBefore = kindOf(settingsFile());
        const auto sizeBefore = settingsFile().getSize();
        // Only a regular file is read for comparison, since reading a pipe or /dev/zero would
        // block or never end.
        const auto startBefore = kindBefore == "file" ? startOf(settingsFile()) : std::string();

        // The child has 10 s and 2 GiB, so a hang or runaway read shows up as the ending instead
        // of stopping the run.
        const auto ending = runInChild(
            [&]
            {
                auto folders = defaultFolders();
                SettingsFile::loadOrCreate(settingsFile(), folders);
                const bool rewritten =
                    SettingsFile::rewrite(settingsFile(), "VST3_Path", prefix.driveC().getChildFile("V"));
                // true only when every default stayed and the rewrite was refused.
                return folders == defaultFolders() && !rewritten;
            },
            10);

        EXPECT_EQ(ending, "true") << c.what;
        EXPECT_EQ(treeBelow(prefix.folder()), tree) << c.what;
        // A pipe stays a pipe and a link stays a link; neither is replaced by a regular file.
        EXPECT_EQ(kindOf(settingsFile()), kindBefore) << c.what;

        if (kindBefore == "file")
        {
            EXPECT_EQ(settingsFile().getSize(), sizeBefore) << c.what;
            EXPECT_TRUE(startOf(settingsFile()) == startBefore) << c.what;
        }
    }
}

TEST(SettingsDocument, ReadsWellFormedXmlWithinItsBoundsAndNothingElse)
{
    // depth − 1 wrappers around the innermost element, so nested(3) is <a x="1"><a x="1"><a
    // VST3_Path="C:\V"/></a></a>, three levels deep.
    const auto nested = [](int depth)
    { return repeated("<a x=\"1\">", depth - 1) + "<a VST3_Path=\"C:\\V\"/>" + repeated("</a>", depth - 1); };
    // withAttributes(2) is <r a0="" a1=""/>; the names differ because a repeated attribute is
    // rejected in any case.
    const auto withAttributes = [](int count)
    {
        std::string element = "<r";

        for (int i = 0; i < count; ++i)
            element += " a" + std::to_string(i) + "=\"\"";

        return element + "/>";
    };
    struct Case
    {
        const char* what;
        std::string text;
        bool parses;
    };
    // Each case pairs a text with whether parse must accept it; the UTF-16 case passes its length
    // because of its zero bytes.
    const Case cases[] = {
        {"nesting at the limit", nested(SettingsDocument::maxDepth), true},
        {"nesting one past the limit", nested(SettingsDocument::maxDepth + 1), false},
        {"attributes at the limit", withAttributes(SettingsDocument::maxAttributes), true},
        {"one attribute past the limit", withAttributes(SettingsDocument::maxAttributes + 1), false},
        {"siblings do not add up", "<r>" + repeated("<a/>", 100) + "</r>", true},
        {"predefined and numeric entities",
         "<r VST3_Path=\"C:\\&amp;&quot;&apos;&#252;&#xFC;\">&lt;&#60;</r>", true},
        {"an entity in another case", "<r VST3_Path=\"C:\\&QUOT;\"/>", false},
        {"another entity", "<r VST3_Path=\"C:\\&other;\"/>", false},
        {"comments, processing instructions and character data",
         "\xef\xbb\xbf<?xml version=\"1.0\"?><!-- <a><a> --><?pi <a> ?><r><!-- <a> "
         "-->t<![CDATA[<a><a>]]><a/><?pi?></r><!-- after -->",
         true},
        {"UTF-16 with its byte-order mark", std::string("\xff\xfe<\0r\0/\0>\0", 10), true},
        {"a document type declaration", "<!DOCTYPE r><r/>", false},
        {"a document type declaration after the header", "<?xml version=\"1.0\"?>\n<!DOCTYPE r []><r/>",
         false},
        {"a namespace prefix that no declaration binds", "<r x:VST3_Path=\"C:\\V\"/>", true},
    };

    for (const auto& c : cases)
    {
        // parse takes a pointer and a length and returns null for any text it rejects.
        const auto document = SettingsDocument::parse(c.text.data(), c.text.size());
        EXPECT_EQ(document != nullptr, c.parses) << c.what;
    }

    TempWinePrefix prefix;
    const std::string small = "<r VST3_Path=\"C:\\V\"/><!--";
    // Sized to exactly maxBytes: small.size() + (maxBytes − small.size() − 3) spaces + 3 for
    // "-->". The closing comment keeps it well formed.
    const auto atLimit = small + std::string(SettingsDocument::maxBytes - small.size() - 3, ' ') + "-->";
    writeBytes(settingsFile(), atLimit);
    EXPECT_NE(SettingsDocument::load(settingsFile()), nullptr) << "a file of the largest size read";
    // The extra space after the comment is harmless whitespace, so only the size can cause the
    // rejection.
    writeBytes(settingsFile(), atLimit + " ");
    EXPECT_EQ(SettingsDocument::load(settingsFile()), nullptr) << "a file one byte larger";
}

TEST(SettingsDocument, BuildsTheTreeTheRestOfTheProgramReads)
{
    const std::string text =
        "<Other b=\"1\" VST3_Path=\"C:\\V\" a=\"2\">\r\n  <First x=\"y\">t&amp;<![CDATA[<c>]]>"
        "<!-- dropped -->u</First>\r\n  <?pi dropped?>\r\n  <Second/>\r\n</Other>";
    const auto document = SettingsDocument::parse(text.data(), text.size());
    ASSERT_NE(document, nullptr);

    EXPECT_EQ(document->getTagName(), "Other");
    // Attributes keep the order of the text, not sorted, which lets a rewrite keep an existing key
    // in its place.
    ASSERT_EQ(document->getNumAttributes(), 3);
    EXPECT_EQ(document->getAttributeName(0), "b");
    EXPECT_EQ(document->getAttributeName(1), "VST3_Path");
    EXPECT_EQ(document->getAttributeName(2), "a");
    EXPECT_EQ(document->getAttributeValue(1), "C:\\V");

    // Whitespace between elements is no text; other text is kept, its pieces joined.
    ASSERT_EQ(document->getNumChildElements(), 2);
    const auto* first = document->getChildElement(0);
    EXPECT_EQ(first->getTagName(), "First");
    EXPECT_EQ(first->getStringAttribute("x"), "y");
    ASSERT_EQ(first->getNumChildElements(), 1);
    // The text, the entity, the CDATA section and the text after the dropped comment merge into
    // one text child, "t&<c>u".
    EXPECT_TRUE(first->getChildElement(0)->isTextElement());
    EXPECT_EQ(first->getAllSubText(), "t&<c>u");
    EXPECT_EQ(document->getChildElement(1)->getTagName(), "Second");
    EXPECT_EQ(document->getChildElement(1)->getNumChildElements(), 0);

    // Siblings up to the size bound: building them must not walk the list once per sibling.
    const auto many = "<r>" + repeated("<a/>", 200000) + "</r>";
    // The 10 s limit of the child catches a build whose cost grows with the square of the number
    // of siblings.
    const auto ending = runInChild(
        [&]
        {
            const auto wide = SettingsDocument::parse(many.data(), many.size());
            return wide != nullptr && wide->getNumChildElements() == 200000;
        },
        10);
    EXPECT_EQ(ending, "true");
}

TEST(SettingsFileStartUp, FilesWrittenByTheProgramAndByHandReadBackToTheirFolders)
{
    TempWinePrefix prefix;
    const Folders written = {prefix.driveC().getChildFile(String::fromUTF8("Caf\xc3\xa9 & Co/VST3")),
                             prefix.driveC().getChildFile(String::fromUTF8("Preis \xe2\x82\xac/CLAP")),
                             prefix.driveC().getChildFile(String::fromUTF8("A'^`~!/AAX"))};
    // create writes the folders; the names hold non-ASCII and markup characters, which must
    // survive the round trip.
    ASSERT_TRUE(SettingsFile::create(settingsFile(), written));
    auto folders = defaultFolders();
    ASSERT_TRUE(SettingsFile::read(settingsFile(), folders));
    EXPECT_EQ(folders, written);

    // The same names written by hand with character references and &apos;, which read must decode
    // to the same folders.
    writeBytes(settingsFile(),
               header
                   + "<Plugin_Manager_Settings Important_Note:=\"x\"\r\n"
                     "  VST3_Path=\"C:\\Caf&#233; &amp; Co\\VST3\" CLAP_Path=\"C:\\Preis &#8364;\\CLAP\"\r\n"
                     "  AAX_Path=\"C:\\A&apos;&#94;&#96;~!\\AAX\"/>\r\n");
    folders = defaultFolders();
    ASSERT_TRUE(SettingsFile::read(settingsFile(), folders));
    EXPECT_EQ(folders, written);
}

TEST(SettingsFileStartUp, AFolderNamedLikeTheFileIsNotReadAndNothingBreaks)
{
    for (const bool withContent : {false, true})
    {
        TempWinePrefix prefix;
        // A folder occupies the settings file's path.
        settingsFile().createDirectory();

        if (withContent)
            writeBytes(settingsFile().getChildFile("keep.txt"),
                       "<Plugin_Manager_Settings VST3_Path=\"C:\\V\"/>");

        const auto tree = treeBelow(prefix.folder());
        auto folders = defaultFolders();

        // loadOrCreate neither reads through the folder nor replaces it with a file, and the
        // defaults stay.
        SettingsFile::loadOrCreate(settingsFile(), folders);

        EXPECT_EQ(folders, defaultFolders()) << withContent;
        EXPECT_FALSE(SettingsFile::rewrite(settingsFile(), "VST3_Path", prefix.driveC().getChildFile("V")));
        EXPECT_TRUE(settingsFile().isDirectory()) << withContent;
        EXPECT_EQ(treeBelow(prefix.folder()), tree) << withContent;
    }
}

TEST(SettingsFileStartUp, CreatingFailsWithoutChangingAnythingWhenTheMakerFolderIsAFile)
{
    TempWinePrefix prefix;
    // The maker folder's path is a regular file, so no settings file can be placed in it.
    writeBytes(makerFolder(), "not a folder");
    const auto tree = treeBelow(prefix.folder());
    auto folders = defaultFolders();

    EXPECT_FALSE(SettingsFile::create(settingsFile(), folders));
    // Having failed to create the file, start-up still ends with the defaults and leaves the
    // blocking file as it was.
    SettingsFile::loadOrCreate(settingsFile(), folders);

    EXPECT_EQ(folders, defaultFolders());
    EXPECT_EQ(bytesOf(makerFolder()), "not a folder");
    EXPECT_EQ(treeBelow(prefix.folder()), tree);
}

TEST(SettingsFileRewrite, SetsOneKeyAndKeepsTheRestOfTheDocument)
{
    struct Case
    {
        const char* what;
        std::string before;
        const char* key;
        const char* folder; // below the prefix
        std::string after;
        // The rewrite still writes such a value; only reading it back gives no folder.
        bool namesAFolder = true; // false: a name Windows cannot hold, so it reads back as no folder
    };
    const Case cases[] = {
        {"an existing key keeps its place; other attributes, their order and children stay",
         "<Other b=\"1\" VST3_Path=\"C:\\Old\" a=\"2\"><Child x=\"y\"/></Other>", "VST3_Path",
         "drive_c/New/VST3",
         header
             + "<Other b=\"1\" VST3_Path=\"C:\\New\\VST3\" a=\"2\">\r\n  <Child x=\"y\"/>\r\n</Other>\r\n"},
        {"a missing key is appended after the last attribute",
         "<Plugin_Manager_Settings CLAP_Path=\"C:\\C\" VST3_Path=\"C:\\V\"/>", "AAX_Path", "drive_c/A",
         header
             + "<Plugin_Manager_Settings CLAP_Path=\"C:\\C\" VST3_Path=\"C:\\V\" AAX_Path=\"C:\\A\"/>\r\n"},
        {"characters above 127 are written as decimal references", defaultFile, "CLAP_Path",
         "drive_c/Plugins/M\xc3\xbcller",
         header + noteLine + wrap + "CLAP_Path=\"C:\\Plugins\\M&#252;ller\" " + defaultVst3 + wrap
             + defaultAax + "/>" + crlf},
        {"markup characters are escaped", defaultFile, "AAX_Path", "dosdevices/e:/A&B \"<x>\" ^`'",
         header + noteLine + wrap + defaultClap + " " + defaultVst3 + wrap
             + "AAX_Path=\"E:\\A&amp;B &quot;&lt;x&gt;&quot; &#94;&#96;'\"/>" + crlf,
         false},
        {"a folder on drive Z", defaultFile, "VST3_Path", "/opt/vst3",
         header + noteLine + wrap + defaultClap + " VST3_Path=\"Z:\\opt\\vst3\"" + wrap + defaultAax + "/>"
             + crlf},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        writeBytes(settingsFile(), c.before);
        // A leading "/" marks a host path outside the prefix, which the last case expects written
        // as drive Z.
        const auto folder =
            String(c.folder).startsWithChar('/') ? File(c.folder) : belowPrefix(prefix, c.folder);

        EXPECT_TRUE(SettingsFile::rewrite(settingsFile(), c.key, folder)) << c.what;
        // A file in another layout comes back with the header, CR LF line ends and children
        // indented by two spaces, as the first case's expected bytes show.
        EXPECT_EQ(bytesOf(settingsFile()), c.after) << c.what;
        // Nothing is left beside the settings file: the temporary file of the write has replaced
        // it.
        EXPECT_EQ(treeBelow(makerFolder()), std::set<String>{"PluginManagerSettings.txt"}) << c.what;

        // The framework's own parser checks the result, independently of SettingsDocument.
        const auto document = parseXML(settingsFile());
        ASSERT_NE(document, nullptr) << c.what;
        // Drive E is made to exist only now, so the markup case's empty result comes from the name
        // and not from a missing drive.
        prefix.folder().getChildFile("dosdevices/e:").createDirectory(); // the drive of the picked folder
        EXPECT_EQ(WindowsPath::toNative(document->getStringAttribute(c.key)),
                  c.namesAFolder ? folder : File())
            << c.what;
    }
}

TEST(SettingsFileRewrite, APickedFolderIsReadAtTheNextStart)
{
    TempWinePrefix prefix;
    auto folders = defaultFolders();
    SettingsFile::loadOrCreate(settingsFile(), folders);
    const auto picked = prefix.folder().getChildFile("dosdevices/d:/My Plug-Ins/VST3");
    // This only makes drive D; "My Plug-Ins" and VST3 below it are left for the next start to
    // create.
    ASSERT_TRUE(picked.getParentDirectory().getParentDirectory().createDirectory().wasOk());

    ASSERT_TRUE(SettingsFile::rewrite(settingsFile(), "VST3_Path", picked));
    folders = defaultFolders();
    // The next start reads the picked key and keeps the defaults for the two keys the rewrite left
    // alone.
    SettingsFile::loadOrCreate(settingsFile(), folders);

    EXPECT_EQ(folders[0], picked);
    EXPECT_TRUE(picked.isDirectory());
    EXPECT_EQ(folders[1], defaultFolders()[1]);
    EXPECT_EQ(folders[2], defaultFolders()[2]);
}

TEST(SettingsFileRewrite, AttributesWrapOnceALineHoldsMoreThan60BytesOfThem)
{
    // The default CLAP_Path attribute takes 47 bytes, so VST3_Path shares its line. A value of 47 bytes
    // makes the attribute 60, still within the limit; one byte more moves VST3_Path to a line of its own.
    // Bytes are counted as written, so "ü" counts as the six of "&#252;".
    struct Case
    {
        const char* folder; // below the prefix
        const char* written;
        bool vst3OnItsOwnLine;
    };
    // The cases straddle the 60-byte limit by one byte, and the last case has to count the
    // reference as written to cross it.
    const Case cases[] = {
        {"drive_c/Program Files/Common Files/CLAP", "C:\\Program Files\\Common Files\\CLAP", false},
        {"drive_c/Program Files/Common Files/CLAP/abcdefghijkl",
         "C:\\Program Files\\Common Files\\CLAP\\abcdefghijkl", false},
        {"drive_c/Program Files/Common Files/CLAP/abcdefghijklm",
         "C:\\Program Files\\Common Files\\CLAP\\abcdefghijklm", true},
        {"drive_c/Program Files/Common Files/CLAP/abcdefg\xc3\xbc",
         "C:\\Program Files\\Common Files\\CLAP\\abcdefg&#252;", true},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        writeBytes(settingsFile(), defaultFile);
        const auto folder = belowPrefix(prefix, c.folder);
        const auto clap = "CLAP_Path=\"" + std::string(c.written) + "\"";
        // Once CLAP no longer leaves room, VST3 moves to the next line and shares it with AAX.
        const auto expected =
            c.vst3OnItsOwnLine
                ? header + noteLine + wrap + clap + wrap + defaultVst3 + " " + defaultAax + "/>" + crlf
                : header + noteLine + wrap + clap + " " + defaultVst3 + wrap + defaultAax + "/>" + crlf;

        EXPECT_TRUE(SettingsFile::rewrite(settingsFile(), "CLAP_Path", folder)) << c.written;
        EXPECT_EQ(bytesOf(settingsFile()), expected) << c.written;

        Folders readBack;
        EXPECT_TRUE(SettingsFile::read(settingsFile(), readBack));
        // Whatever the wrap, the value reads back as the folder that was written.
        EXPECT_EQ(readBack[1], folder) << c.written;
    }
}

TEST(SettingsFileRewrite, AMissingFileIsNotCreated)
{
    TempWinePrefix prefix;

    EXPECT_FALSE(SettingsFile::rewrite(settingsFile(), "VST3_Path", prefix.driveC().getChildFile("V")));

    // A rewrite creates nothing at all, not even the maker folder.
    EXPECT_TRUE(treeBelow(prefix.folder()).empty());
}

TEST(SettingsFileWrite, AWriteCutShortLeavesTheOldFileInPlace)
{
    TempWinePrefix prefix;
    writeBytes(settingsFile(), defaultFile);
    const auto picked = prefix.driveC().getChildFile("Plugins/CLAP");
    bool rewritten = true, created = true;

    {
        // Inside this scope files are cut at 100 bytes, less than the default layout, so both
        // writes fail part way; leaving the scope lifts the limit before the checks.
        FileSizeLimit limit(100);
        rewritten = SettingsFile::rewrite(settingsFile(), "CLAP_Path", picked);
        created = SettingsFile::create(makerFolder().getChildFile("other.txt"), defaultFolders());
    }

    EXPECT_FALSE(rewritten);
    EXPECT_FALSE(created);
    // The old file's bytes are whole, and neither the rewrite's temporary file nor other.txt
    // remains.
    EXPECT_EQ(bytesOf(settingsFile()), defaultFile);
    EXPECT_EQ(treeBelow(makerFolder()), std::set<String>{"PluginManagerSettings.txt"});

    Folders readBack;
    EXPECT_TRUE(SettingsFile::read(settingsFile(), readBack));
    EXPECT_EQ(readBack, defaultFolders());
}

namespace
{
// A file last written two minutes ago: old enough to be a leftover of a writer that is gone.
void writeOldFile(const File& file, const std::string& bytes)
{
    writeBytes(file, bytes);
    // Backdated by two minutes, past the age at which start-up takes such a file for a leftover.
    ASSERT_TRUE(file.setLastModificationTime(Time::getCurrentTime() - RelativeTime::minutes(2)));
}
} // namespace

// A writer killed before it replaced the settings file leaves its temporary file beside it. The next
// start removes exactly those: plain files named as this program's writer names them, directly in the
// maker folder, none still being written, nothing through a link.
TEST(SettingsFileStartUp, RemovesTheLeftoversOfAWriterCutShortAndNothingElse)
{
    TempWinePrefix prefix;
    writeBytes(settingsFile(), defaultFile);
    const auto maker = makerFolder();
    const auto outside = prefix.folder().getChildFile("outside.txt");
    writeOldFile(outside, "someone's");

    // Removed: lowercase hexadecimal digits after "_temp", with an optional "_" and number, ending
    // in ".txt".
    for (const auto* name : {"PluginManagerSettings_temp1a2b3c4d.txt", "PluginManagerSettings_temp0.txt",
                             "PluginManagerSettings_tempdeadbeef_2.txt",
                             "PluginManagerSettings_temp1234_17.txt", "PluginManagerSettings_tempabc2.txt"})
        writeOldFile(maker.getChildFile(name), defaultFile.substr(0, 100));

    // Joined as text: the framework's getChildFile would take "~..." for a home folder.
    const auto keptFile = [&](const char* name)
    { writeOldFile(File(maker.getFullPathName() + "/" + name), "kept"); };
    // Each kept name differs from that pattern in one way: too many digits, uppercase, no hex,
    // nothing, another extension or case, another stem or prefix, or a subfolder.
    keptFile("PluginManagerSettings_temp123456789.txt"); // more hex digits than an int has
    keptFile("PluginManagerSettings_temp1A2B.txt");
    keptFile("PluginManagerSettings_tempxyz.txt");
    keptFile("PluginManagerSettings_temp.txt");
    keptFile("PluginManagerSettings_temp1a.txt.bak");
    keptFile("PluginManagerSettings_temp1a.TXT");
    keptFile("OtherSettings_temp1a.txt");
    keptFile("~PluginManagerSettings_temp1a.txt");
    keptFile("sub/PluginManagerSettings_temp1a.txt");
    // Written now, so it counts as a file still being written and is kept.
    writeBytes(maker.getChildFile("PluginManagerSettings_temp77.txt"), "being written now");
    // A folder with a leftover's name is kept, together with its content.
    writeOldFile(maker.getChildFile("PluginManagerSettings_tempfeed.txt/keep.txt"), "in a folder");
    // A link named like a leftover: removing must not follow it to the file outside.
    ASSERT_TRUE(outside.createSymbolicLink(maker.getChildFile("PluginManagerSettings_tempbeef.txt"), false));
    ASSERT_EQ(
        mkfifo(maker.getChildFile("PluginManagerSettings_temp99.txt").getFullPathName().toRawUTF8(), 0600),
        0);

    // The expected tree is everything laid out minus exactly the five leftovers.
    auto expectedTree = treeBelow(maker);
    for (const auto* name : {"PluginManagerSettings_temp1a2b3c4d.txt", "PluginManagerSettings_temp0.txt",
                             "PluginManagerSettings_tempdeadbeef_2.txt",
                             "PluginManagerSettings_temp1234_17.txt", "PluginManagerSettings_tempabc2.txt"})
        expectedTree.erase(name);

    auto folders = defaultFolders();
    SettingsFile::loadOrCreate(settingsFile(), folders);

    EXPECT_EQ(treeBelow(maker), expectedTree);
    // The link's target outside the maker folder is untouched.
    EXPECT_EQ(bytesOf(outside), "someone's");
    EXPECT_EQ(kindOf(maker.getChildFile("PluginManagerSettings_tempbeef.txt")), "link");
    EXPECT_EQ(kindOf(maker.getChildFile("PluginManagerSettings_temp99.txt")), "pipe");
    EXPECT_EQ(bytesOf(settingsFile()), defaultFile);
    EXPECT_EQ(folders, defaultFolders());
}

TEST(SettingsFileStartUp, LeftoversAreLookedForOnlyInTheMakerFolderItself)
{
    // The maker folder a link to a folder elsewhere: what lies there is not this program's to remove.
    TempWinePrefix prefix;
    const auto elsewhere = prefix.folder().getChildFile("elsewhere");
    writeOldFile(elsewhere.getChildFile("PluginManagerSettings_temp1a.txt"), "not ours");
    ASSERT_TRUE(makerFolder().getParentDirectory().createDirectory().wasOk());
    // The maker folder is itself a link to `elsewhere`, which holds an old file named like a
    // leftover.
    ASSERT_TRUE(elsewhere.createSymbolicLink(makerFolder(), false));
    const auto tree = treeBelow(elsewhere);

    auto folders = defaultFolders();
    SettingsFile::loadOrCreate(settingsFile(), folders);

    // The settings file is written through the link, but the old file there stays.
    auto expected = tree;
    expected.insert("PluginManagerSettings.txt");
    EXPECT_EQ(treeBelow(elsewhere), expected);
}

namespace
{
// The settings start-up in a process of its own (settings_tool), with strace killing it at the first
// call of one of `calls` when any are given.
void startInOwnProcess(const StringArray& killAtCalls = {})
{
    StringArray command;

    if (!killAtCalls.isEmpty())
    {
        const auto calls = killAtCalls.joinIntoString(",");
        // strace traces only `calls` and sends SIGKILL at the first of them (when=1); its own
        // output goes to /dev/null.
        command.addArray({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                          "inject=" + calls + ":signal=SIGKILL:when=1"});
    }

    // The settings tool built for these tests, run with "start" on this prefix's settings file.
    command.addArray({VEL_SETTINGS_TOOL, "start", settingsFile().getFullPathName()});
    ChildProcess child;

    // The tool gets 20 s; failing to start or finish counts as a failure, but the test goes on.
    if (!child.start(command, 0) || !child.waitForProcessToFinish(20000))
        ADD_FAILURE() << "could not run " << command.joinIntoString(" ");
}

StringArray leftoversIn(const File& folder)
{
    StringArray names;

    // Only the maker folder itself, not its subfolders, and only names beginning like the writer's
    // temporary files.
    for (const auto& entry : RangedDirectoryIterator(folder, false, "PluginManagerSettings_temp*"))
        names.add(entry.getFile().getFileName());

    return names;
}
} // namespace

// The writer really killed while it writes, before the temporary file replaces the settings file: the
// next start leaves the fresh leftover to a writer that may still be at work, and removes it once it is
// old; the settings file is then written as on a fresh start.
TEST(SettingsFileKill, TheTemporaryFileOfAKilledWriterIsRemovedByALaterStart)
{
    // Killed at the first write, before any bytes land, or at the first rename, when the temporary
    // file is whole but not yet in place.
    const struct
    {
        const char* step;
        StringArray calls;
    } steps[] = {
        {"writing", {"write"}},
        {"replacing", {"rename", "renameat", "renameat2"}},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        TempWinePrefix prefix;

        startInOwnProcess(step.calls);
        const auto leftovers = leftoversIn(makerFolder());
        // The killed writer leaves exactly one temporary file and no settings file.
        ASSERT_EQ(leftovers.size(), 1) << "killed while it wrote: " << leftovers.joinIntoString(" ");
        EXPECT_FALSE(settingsFile().exists());

        // The second start finds the leftover fresh, leaves it alone and the list stays the same.
        startInOwnProcess();
        EXPECT_EQ(leftoversIn(makerFolder()), leftovers) << "too fresh to be taken for a leftover";

        const auto leftover = makerFolder().getChildFile(leftovers[0]);
        ASSERT_TRUE(leftover.setLastModificationTime(Time::getCurrentTime() - RelativeTime::minutes(2)));
        // Backdated, the leftover is removed at the third start, which then writes the default
        // file.
        startInOwnProcess();
        EXPECT_EQ(leftoversIn(makerFolder()), StringArray());
        EXPECT_EQ(bytesOf(settingsFile()), defaultFile);
    }
}

namespace
{
// A settings file whose three formats all name this Windows path.
void writeSettingsNaming(const String& windowsPath)
{
    // Written in the framework's own layout; only the attribute values matter to start-up.
    XmlElement document("Plugin_Manager_Settings");

    for (const auto& format : PluginFormat::all())
        document.setAttribute(format.settingsKey, windowsPath);

    makerFolder().createDirectory();
    ASSERT_TRUE(document.writeTo(settingsFile()));
}

String longPathOfNames(int names, int nameLength)
{
    // longPathOfNames(2, 3) is "C:\nnn\nnn"; each name adds its length plus one separator, so
    // (100, 49) gives 2 + 100 × 50 = 5,002 characters.
    return "C:" + String::repeatedString("\\" + String::repeatedString("n", nameLength), names);
}

// What is below `root` now and was not before, told in one line ("" for nothing): the items of a long
// path would fill pages.
String newItemsBelow(const File& root, const std::set<String>& before)
{
    // `++count > 0` is always true, so every new item is counted, and the longest one is kept for
    // the message.
    int count = 0;
    String deepest;

    for (const auto& item : treeBelow(root))
        if (before.count(item) == 0 && ++count > 0 && item.length() > deepest.length())
            deepest = item;

    // Only the deepest item, cut to 100 characters, so a failure stays readable.
    return count == 0 ? String()
                      : String(count) + " new, the deepest " + String(deepest.length())
                            + " characters long: " + deepest.substring(0, 100) + "...";
}
} // namespace

// A folder that cannot be made whole leaves nothing made, at this start or any later one: neither a path
// longer than the system can hold nor a name longer than its file system can leaves the folders above
// the point where it stops. The format keeps the folder the path names, which is simply missing.
TEST(SettingsFileStartUp, AFolderThatCannotBeMadeWholeLeavesNothingMade)
{
    const struct
    {
        const char* what;
        String path;
    } cases[] = {
        {"100 names of 49 characters", longPathOfNames(100, 49)},
        {"a last name of more bytes than a name may hold (130 u with diaeresis)",
         "C:\\Audio\\VST3\\" + String::repeatedString(String::fromUTF8("\xc3\xbc"), 130)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempWinePrefix prefix;
        writeSettingsNaming(c.path);
        const auto before = treeBelow(prefix.folder());
        const auto named = WindowsPath::toNative(c.path);
        // The path itself maps to a native File; only making it fails.
        ASSERT_NE(named, File());

        // The second start must not build on anything the first left behind.
        for (const auto* start : {"first start", "next start"})
        {
            auto folders = defaultFolders();
            SettingsFile::loadOrCreate(settingsFile(), folders);

            // The formats still name the folder, though it is missing.
            EXPECT_EQ(folders, (Folders{named, named, named})) << start;
            EXPECT_EQ(newItemsBelow(prefix.folder(), before), String()) << start;
        }
    }
}

// A path the system can hold is made whole, up to the last character it allows.
TEST(SettingsFileStartUp, TheLongestPathTheSystemHoldsIsMadeWhole)
{
    TempWinePrefix prefix;
    const auto drivePrefixBytes = prefix.driveC().getFullPathName().getNumBytesAsUTF8();
    // Each name adds its 49 characters and a separator; the path and its final zero fit in PATH_MAX.
    const int names = (int) (PATH_MAX - 1 - drivePrefixBytes) / 50;
    const auto path = longPathOfNames(names, 49);
    writeSettingsNaming(path);
    auto folders = defaultFolders();

    SettingsFile::loadOrCreate(settingsFile(), folders);

    // The folder was made down to the last name.
    EXPECT_TRUE(folders[0].isDirectory()) << folders[0].getFullPathName().getNumBytesAsUTF8();
}

// Whatever refuses a folder half way (here the disk full from the n-th folder to make on), the start
// leaves none of the folders it made before.
TEST(SettingsFileStartUp, AFolderRefusedHalfWayLeavesNoneOfTheFoldersMadeBefore)
{
    const String path = "C:\\Audio\\Plug-Ins\\Velmora\\VST3";

    // when=N+ makes the N-th mkdir or mkdirat and every later one fail with ENOSPC, so each of the
    // four levels below C: is tried as the first refusal.
    for (int refused = 1; refused <= 4; ++refused)
    {
        SCOPED_TRACE("refused at folder " + String(refused));
        TempWinePrefix prefix;
        writeSettingsNaming(path);
        const auto before = treeBelow(prefix.folder());
        const String calls = "mkdir,mkdirat";
        ChildProcess child;

        ASSERT_TRUE(
            child.start(StringArray{"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                                    "inject=" + calls + ":error=ENOSPC:when=" + String(refused) + "+",
                                    VEL_SETTINGS_TOOL, "start", settingsFile().getFullPathName()},
                        0));
        ASSERT_TRUE(child.waitForProcessToFinish(20000));
        // The tool still ends normally after the refusal.
        EXPECT_EQ(child.getExitCode(), 0u);

        // Every folder made before the refusal has been taken away again.
        EXPECT_EQ(newItemsBelow(prefix.folder(), before), String());
    }
}
