#include <gtest/gtest.h>

#include "platform/LinkOpener.h"
#include "platform/ProgramOnPath.h"
#include "platform/window/FolderDialog.h"
#include "tests/FakeCommand.h"
#include "tests/MessagePump.h"
#include "tests/ProcessDescriptors.h"
#include "tests/WorkingFolder.h"

#include <csignal>
#include <cstdlib>

using namespace juce;

namespace
{
// PATH set to exactly the given entries while the object lives.
struct PathSetTo
{
    explicit PathSetTo(const String& path) { setenv("PATH", path.toRawUTF8(), 1); }
    ~PathSetTo() { setenv("PATH", previous.toRawUTF8(), 1); }
    String previous = SystemStats::getEnvironmentVariable("PATH", {});
};

// An executable script of that name in the folder, noting in `marker` (when given) that it ran.
File program(const File& folder, const String& name, const File& marker = {})
{
    const auto file = folder.getChildFile(name);
    const String body = marker == File() ? "exit 1" : "echo ran >> " + marker.getFullPathName().quoted('\'');

    if (!folder.createDirectory().wasOk()
        || !file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n")
        || !file.setExecutePermission(true))
        ADD_FAILURE() << "could not make " << file.getFullPathName();

    return file;
}
} // namespace

TEST(FolderDialog, TheDesktopsDialogProgramIsZenityOrKdialogInAKdeSession)
{
    struct Case
    {
        const char* what;
        StringArray programs; // in the one PATH folder
        const char* kdeSession;
        StringArray expected; // after the program's path; empty: the framework's own dialog
    };
    const StringArray zenity{"--file-selection", "--title=Pick", "--directory", "--filename=<start>/"};
    const StringArray kdialog{"--title=Pick", "--getexistingdirectory", "<start>"};
    const Case cases[] = {
        {"zenity alone", {"zenity"}, "", zenity},
        {"kdialog alone", {"kdialog"}, "", kdialog},
        {"both, outside KDE", {"zenity", "kdialog"}, "", zenity},
        {"both, in a KDE session", {"zenity", "kdialog"}, "true", kdialog},
        {"zenity in a KDE session", {"zenity"}, "true", zenity},
        {"neither", {}, "", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WorkingFolder working;
        const auto bin = working.folder().getChildFile("bin");
        const auto start = working.folder().getChildFile("start here");
        ASSERT_TRUE(start.createDirectory().wasOk());

        for (const auto& name : c.programs)
            program(bin, name);

        PathSetTo path(bin.getFullPathName());
        setenv("KDE_FULL_SESSION", c.kdeSession, 1);
        const auto arguments = FolderDialog("Pick", start).programArguments();
        unsetenv("KDE_FULL_SESSION");

        if (c.expected.isEmpty())
        {
            EXPECT_TRUE(arguments.isEmpty()) << arguments.joinIntoString("|");
            continue;
        }

        ASSERT_FALSE(arguments.isEmpty());
        EXPECT_EQ(File(arguments[0]).getParentDirectory(), bin);
        auto expected = c.expected;
        for (auto& argument : expected)
            argument = argument.replace("<start>", start.getFullPathName());
        EXPECT_EQ(StringArray(arguments.begin() + 1, arguments.size() - 1), expected);
    }
}

// A PATH entry that is empty or relative names the working folder (or a folder below it), where a file
// of the program's name may have been left by anyone: such entries are passed over.
TEST(FolderDialog, ProgramsAreFoundOnlyInAbsoluteFoldersOfPath)
{
    WorkingFolder working;
    const auto marker = working.folder().getChildFile("planted ran");
    const auto real = working.folder().getChildFile("real bin");
    program(working.folder(), "xdg-open", marker);
    program(working.folder().getChildFile("sub"), "xdg-open", marker);
    program(working.folder(), "zenity", marker);
    const auto realXdgOpen = program(real, "xdg-open");
    const auto realZenity = program(real, "zenity");

    for (const String& entries : {String("::") + real.getFullPathName(), ".:" + real.getFullPathName(),
                                  "sub:" + real.getFullPathName(), real.getFullPathName() + ":"})
    {
        SCOPED_TRACE(entries);
        PathSetTo path(entries);
        EXPECT_EQ(ProgramOnPath::find("xdg-open"), realXdgOpen);
        EXPECT_EQ(FolderDialog("Pick", {}).programArguments()[0], realZenity.getFullPathName());
    }

    PathSetTo onlyRelative(".:sub:");
    EXPECT_EQ(ProgramOnPath::find("xdg-open"), File());
    EXPECT_FALSE(LinkOpener::open("https://velmora.example/products/nimbral2"));
    Thread::sleep(300);
    EXPECT_FALSE(marker.exists()) << "a program in the working folder ran";
}

namespace
{
struct Answered
{
    bool came = false;
    File chosen;
};

// A dialog launched with whatever zenity is first on PATH; its answer lands in `answered`.
std::unique_ptr<FolderDialog> launchDialog(Answered& answered)
{
    auto dialog = std::make_unique<FolderDialog>("Pick", File());
    dialog->launch(
        [&answered](const File& chosen)
        {
            answered.came = true;
            answered.chosen = chosen;
        });
    return dialog;
}

String quoted(const File& file)
{
    return file.getFullPathName().quoted('\'');
}

bool isRunning(pid_t process)
{
    return process > 0 && kill(process, 0) == 0;
}
} // namespace

// The dialog's output counts only when the program exited with status 0 and names a folder that is
// there; whatever else it prints, and however it ends, the answer still comes, empty.
TEST(FolderDialog, AnAnswerIsAnExistingFolderFromAProgramThatExitedWithZero)
{
    WorkingFolder working;
    const auto folder = working.folder().getChildFile("Chosen folder");
    const auto plainFile = working.folder().getChildFile("plain file");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(plainFile.replaceWithText("not a folder"));
    const auto repeated = [](const char* text, int count)
    { return "$(head -c " + String(count) + " /dev/zero | tr '\\0' '" + text + "')"; };

    struct Case
    {
        const char* what;
        String body;
        File expected;
    };
    const Case cases[] = {
        {"a folder, exit status 0", "printf '%s\\n' " + quoted(folder), folder},
        {"a folder, exit status 1 (cancelled)", "printf '%s\\n' " + quoted(folder) + "; exit 1", {}},
        {"a folder, then killed", "printf '%s\\n' " + quoted(folder) + "; kill -9 $$", {}},
        {"a plain file", "printf '%s\\n' " + quoted(plainFile), {}},
        {"/etc/passwd", "printf '/etc/passwd\\n'", {}},
        {"a folder, a NUL byte and more", "printf '%s\\0/tmp\\n' " + quoted(folder), {}},
        {"a name of 5,000 characters", "printf '/%s\\n' \"" + repeated("a", 5000) + "\"", {}},
        {"a name of 60,000 characters", "printf '/%s\\n' \"" + repeated("a", 60000) + "\"", {}},
        {"70,000 separators before the folder",
         "printf '%s%s\\n' \"" + repeated("/", 70000) + "\" " + quoted(folder),
         {}},
        {"nothing", "exit 0", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeCommand zenity("zenity", c.body);
        Answered answered;
        const auto dialog = launchDialog(answered);

        ASSERT_TRUE(runMessagesUntil([&] { return answered.came; })) << "no answer came";
        EXPECT_EQ(answered.chosen, c.expected);
    }
}

// A dialog that leaves a child of its own holding its output: the answer comes when the dialog exits,
// while the child still runs: the window never waits for the output to close.
TEST(FolderDialog, TheAnswerComesWhileAChildOfTheDialogStillHoldsItsOutput)
{
    WorkingFolder working;
    const auto folder = working.folder().getChildFile("Chosen folder");
    const auto release = working.folder().getChildFile("release");
    const auto childEnded = working.folder().getChildFile("child ended");
    ASSERT_TRUE(folder.createDirectory().wasOk());

    // The child holds the output until it is released, or for 15 s.
    FakeCommand zenity("zenity", "printf '%s\\n' " + quoted(folder) + "\n( i=0; while [ ! -e "
                                     + quoted(release)
                                     + " ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i+1)); done; touch "
                                     + quoted(childEnded) + " ) &\nexit 0");
    Answered answered;
    const auto dialog = launchDialog(answered);

    ASSERT_TRUE(runMessagesUntil([&] { return answered.came; })) << "no answer came";
    EXPECT_FALSE(childEnded.exists()) << "the answer waited for the child that holds the output";
    EXPECT_EQ(answered.chosen, folder);
    ASSERT_TRUE(release.create().wasOk());
}

// The dialog's program gets the standard streams and no other descriptor of the installer's, and
// destroying the dialog ends it; its answer never comes.
TEST(FolderDialog, TheProgramGetsOnlyTheStandardStreamsAndEndsWithTheDialog)
{
    WorkingFolder working;
    InheritableDescriptors inheritable;
    const auto dialogPid = working.folder().getChildFile("dialog pid");
    FakeCommand zenity("zenity", "echo $$ > " + quoted(dialogPid) + "; exec sleep 30");
    Answered answered;
    auto dialog = launchDialog(answered);

    ASSERT_TRUE(runMessagesUntil([&] { return dialogPid.loadFileAsString().getIntValue() > 0; }));
    const auto program = (pid_t) dialogPid.loadFileAsString().getIntValue();
    ASSERT_TRUE(becomes(program, "sleep"));
    EXPECT_EQ(openDescriptors(program), (std::set<int>{0, 1, 2}));

    dialog.reset();
    EXPECT_FALSE(isRunning(program)) << "the dialog's program still runs";
    EXPECT_FALSE(runMessagesUntil([&] { return answered.came; }, 500)) << "a destroyed dialog answered";
}
