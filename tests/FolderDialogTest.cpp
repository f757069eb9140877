#include <gtest/gtest.h>

#include "platform/FolderDialog.h"
#include "platform/LinkOpener.h"
#include "platform/ProgramOnPath.h"
#include "tests/WorkingFolder.h"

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
