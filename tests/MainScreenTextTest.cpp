/*
 * Checks the MainScreenText string builders in isolation. These are the header title and version
 * line, the INSTALL and UNINSTALL captions, the result caption that names failed formats, and
 * hoverHelp. hoverHelp takes a button name, the three install folders, the bundle name and the
 * version, and looks at the folders on disk at every call.
 */
#include <gtest/gtest.h>

#include "core/MainScreenText.h"
#include "tests/TempWinePrefix.h"

using namespace juce;

TEST(MainScreenText, HeaderAndInstallCaptions)
{
    // The name is upper-cased and " DEMO" appended.
    EXPECT_EQ(MainScreenText::title("Nimbral2"), "NIMBRAL2 DEMO");
    EXPECT_EQ(MainScreenText::versionLine("2.3.0", " for Windows"), "Version 2.3.0 for Windows");
    EXPECT_EQ(MainScreenText::installCaption(false), "INSTALL");
    EXPECT_EQ(MainScreenText::installCaption(true), "UNINSTALL");
}

TEST(MainScreenText, TheResultNamesEveryFailedFormatAndSaysSuccessOnlyWhenNoneFailed)
{
    const struct
    {
        StringArray failed;
        const char* caption;
    } cases[] = {
        {{}, "SUCCESS!"},
        {{"CLAP"}, "CLAP FAILED"},
        {{"VST3", "AAX"}, "VST3 AND AAX FAILED"},
        {{"VST3", "CLAP", "AAX"}, "VST3, CLAP AND AAX FAILED"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MainScreenText::resultCaption(c.failed), c.caption);
}

TEST(MainScreenText, HoverHelpForEveryButtonAndNoneForSelectAll)
{
    TempWinePrefix prefix;
    const auto common = prefix.commonFiles();
    const std::array<File, 3> folders{common.getChildFile("VST3"), common.getChildFile("CLAP"),
                                      common.getChildFile("AAX")};

    // Any item of the bundle's name counts, whatever it holds: presence alone decides.
    ASSERT_TRUE(folders[0].getChildFile("Nimbral2.vst3").createDirectory().wasOk());
    // The CLAP folder is created first so that a text file can stand in its bundle's place.
    ASSERT_TRUE(folders[1].createDirectory().wasOk());
    ASSERT_TRUE(folders[1].getChildFile("Nimbral2.clap").replaceWithText("not a plug-in at all"));

    const struct
    {
        const char* name;
        const char* text; // nullptr: the line is left as it is
    } cases[] = {
        {"EULA", "Click to read End-User License Agreement"},
        {"MANUAL", "Click to open product manual in your web browser"},
        {"WEBSITE", "Click to open product page on the Velmora website"},
        {"SUPPORT", "Email and Discord support"},
        {"SETTINGS", "Click to set the install folder for each format"},
        {"CHANGES", "Click to view release notes"},
        {"VST3", "Select to update VST3 to 2.3.0"},
        {"CLAP", "Select to update CLAP to 2.3.0"},
        {"AAX", "Select to install AAX"},
        {"INSTALL", "Click to install selected. Shift-click to uninstall selected"},
        {"SELECT_ALL", nullptr},
        {"eula", nullptr},
        {"X", nullptr},
    };

    for (const auto& c : cases)
    {
        const auto text = MainScreenText::hoverHelp(c.name, folders, "Nimbral2", "2.3.0");
        if (c.text == nullptr)
            EXPECT_FALSE(text.has_value()) << c.name;
        else
            EXPECT_EQ(text.value_or("(none)"), c.text) << c.name;
    }

    // The disk is asked at each call.
    ASSERT_TRUE(folders[1].getChildFile("Nimbral2.clap").deleteFile());
    EXPECT_EQ(MainScreenText::hoverHelp("CLAP", folders, "Nimbral2", "2.3.0"), "Select to install CLAP");
    // An empty folder array has no AAX folder at all; the format then counts as not installed
    // instead of failing.
    EXPECT_EQ(MainScreenText::hoverHelp("AAX", {}, "Nimbral2", "2.3.0"), "Select to install AAX")
        << "no install folder: nothing is installed";
}
