// Where the Windows program's folder dialog opens, run under Wine by tests/windows/under_wine.sh.
#include <gtest/gtest.h>

#include "platform/DialogStartFolder.h"
#include "tests/windows/WindowsScratch.h"

using namespace juce;

// The folder that the settings name when it is there; otherwise none, and the system's dialog opens
// where it chooses itself.
TEST(FolderDialogWindows, TheDialogOpensInTheNamedFolderOrWhereTheSystemChooses)
{
    windows_tests::Scratch scratch;
    const auto existing = scratch.folder.getChildFile("VST3");
    const auto plainFile = scratch.write("a file", MemoryBlock("x", 1));
    ASSERT_TRUE(existing.createDirectory().wasOk());

    struct Case
    {
        const char* what;
        File named;
        File expected;
    };
    const Case cases[] = {
        {"an existing folder", existing, existing},
        {"a folder that is not there", scratch.folder.getChildFile("Gone"), File()},
        {"a plain file", plainFile, File()},
        {"no folder", File(), File()},
    };

    for (const auto& c : cases)
        EXPECT_EQ(DialogStartFolder::of(c.named).getFullPathName(), c.expected.getFullPathName()) << c.what;
}
