/*
 * Checks a freshly built MainComponent inside a temporary Wine prefix: its starting size and
 * texts, its default install folders, and its look and feel held as the default while it lives. It
 * also covers its invisible but clickable buttons and which formats it preselects from bundles
 * found on disk. Presence is decided for each format in that format's folder only, and a settings
 * file under ProgramData can move those folders, including onto drive letters. The last test
 * drives an install through the INSTALL button and reads the outcome for each format.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "core/FormatStatus.h"
#include "core/NameTables.h"
#include "tests/PixelChecks.h"
#include "tests/TempWinePrefix.h"
#include "theme/Palette.h"

using namespace juce;

// u is already 600 / 100 = 6 right after construction, so the initial size has gone through
// layout.
TEST(MainComponent, StartsAt600SquareWithTheProductDataAndTheVersionLine)
{
    TempWinePrefix prefix;
    MainComponent main;

    EXPECT_EQ(main.getWidth(), 600);
    EXPECT_EQ(main.getHeight(), 600);
    EXPECT_FLOAT_EQ(main.u, 6.0f);
    EXPECT_EQ(main.statusLabel->getText(), "1.3.0");
    EXPECT_EQ(main.statusLabel->findColour(Label::textColourId).getARGB(), 0x80AAA6A6u);
    EXPECT_EQ(main.statusLabel->getJustificationType(), Justification(Justification::centred));

    EXPECT_EQ(main.productName, "Nimbral2");
    EXPECT_EQ(main.productVersion, "2.3.0");
    EXPECT_EQ(main.platformSuffix, " for Windows");
    EXPECT_FALSE(main.uninstallMode);
    EXPECT_FALSE(main.installDone);
    EXPECT_EQ(main.lastModifiers, 0);
    EXPECT_TRUE(main.productPageUrl.toString(false).startsWith("https://velmora.example/"));
    EXPECT_TRUE(main.manualUrl.toString(false).endsWith(".pdf"));
}

TEST(MainComponent, DefaultFoldersAreUnderCommonFilesOfTheMachine)
{
    TempWinePrefix prefix;
    MainComponent main;

    EXPECT_EQ(main.installFolders[0], prefix.commonFiles().getChildFile("VST3"));
    EXPECT_EQ(main.installFolders[1], prefix.commonFiles().getChildFile("CLAP"));
    EXPECT_EQ(main.installFolders[2], prefix.commonFiles().getChildFile("Avid/Audio/Plug-Ins"));
    EXPECT_EQ(main.makerFolder, prefix.driveC().getChildFile("ProgramData/Velmora"));
}

// The component installs its own look and feel as the framework default. Once the component is
// destroyed the default must point elsewhere, or later components would use a destroyed object.
TEST(MainComponent, InstallsItsLookAndFeelAsTheDefaultUntilItIsDestroyed)
{
    TempWinePrefix prefix;
    auto main = std::make_unique<MainComponent>();
    const auto* ours = &main->lookAndFeel;

    EXPECT_EQ(&LookAndFeel::getDefaultLookAndFeel(), ours);
    EXPECT_EQ(&main->sideButtons[0]->getLookAndFeel(), ours);

    main.reset();
    EXPECT_NE(&LookAndFeel::getDefaultLookAndFeel(), ours);
}

// Each button is visible with alpha 0 and no text, so it takes clicks while drawing nothing of its
// own.
TEST(MainComponent, ButtonsAreInvisibleNamedChildrenListenedToByTheComponent)
{
    TempWinePrefix prefix;
    MainComponent main;

    StringArray names;
    auto check = [&](TextButton& button)
    {
        names.add(button.getName());
        EXPECT_EQ(button.getParentComponent(), &main) << button.getName();
        EXPECT_TRUE(button.isVisible()) << button.getName();
        EXPECT_EQ(button.getAlpha(), 0.0f) << button.getName();
        EXPECT_EQ(button.getButtonText(), "") << button.getName();
    };

    for (auto& button : main.sideButtons)
        check(*button);
    for (auto& button : main.formatButtons)
        check(*button);
    check(*main.installButton);
    check(*main.selectAllButton);

    // Names follow the order of creation: six side buttons, three formats, install, then select
    // all.
    EXPECT_EQ(names, StringArray({"EULA", "MANUAL", "WEBSITE", "SUPPORT", "SETTINGS", "CHANGES", "VST3",
                                  "CLAP", "AAX", "INSTALL", "SELECT_ALL"}));
    EXPECT_EQ(main.statusLabel->getParentComponent(), &main);
}

// Indexing past the last entry yields an empty string rather than failing. formatNames has an
// entry at 3 but not at 5.
TEST(MainComponent, NameTablesGiveTheEmptyStringPastTheirEnd)
{
    EXPECT_EQ(sideButtonNames.size(), 6);
    EXPECT_EQ(formatNames[3], "AudioUnit V2");
    EXPECT_EQ(formatNames[5], "");
    EXPECT_EQ(formatExtensions[3], "");
}

TEST(MainComponent, SelectsExactlyTheFormatsWhoseBundleIsPresent)
{
    enum Kind
    {
        folder,
        plainFile
    };
    struct Item
    {
        const char* path;
        Kind kind;
    };
    // One disk layout under Common Files, and the selection expected for VST3, CLAP and AAX in
    // that order.
    struct Case
    {
        const char* label;
        std::vector<Item> items;
        std::array<bool, 3> selected;
    };
    // Presence means an entry with the product name and the format's own extension in that
    // format's folder, as a file or a folder. The same name in another format's folder, a name
    // without the extension, or another product's name does not count.
    const Case cases[] = {
        {"nothing installed", {}, {false, false, false}},
        {"VST3 bundle folder", {{"VST3/Nimbral2.vst3", folder}}, {true, false, false}},
        {"VST3 as a plain file", {{"VST3/Nimbral2.vst3", plainFile}}, {true, false, false}},
        {"CLAP file and AAX bundle",
         {{"CLAP/Nimbral2.clap", plainFile}, {"Avid/Audio/Plug-Ins/Nimbral2.aaxplugin", folder}},
         {false, true, true}},
        {"a folder named like the CLAP file", {{"CLAP/Nimbral2.clap", folder}}, {false, true, false}},
        {"bundles in the wrong folders",
         {{"CLAP/Nimbral2.vst3", folder}, {"VST3/Nimbral2.clap", plainFile}, {"VST3/Nimbral2", folder}},
         {false, false, false}},
        {"other products only", {{"VST3/Other.vst3", folder}}, {false, false, false}},
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh prefix, so entries from earlier cases cannot be found.
        TempWinePrefix prefix;
        for (const auto& item : c.items)
        {
            const auto target = prefix.commonFiles().getChildFile(item.path);
            ASSERT_TRUE(item.kind == folder ? target.createDirectory().wasOk() : target.create().wasOk());
        }

        MainComponent main;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(main.selected[i], c.selected[i]) << c.label << ", format " << i;
    }
}

namespace
{
struct ColourCount
{
    int opaque = 0;
    int wrong = 0;
};

// Renders the drawable centred in a 96 by 96 transparent image and counts only fully opaque
// pixels, so antialiased edges never count as wrong. The wrong count holds those pixels that
// closeTo rejects.
ColourCount countOpaquePixels(const Drawable& drawable, Colour expected)
{
    Image image(Image::ARGB, 96, 96, true);
    {
        Graphics g(image);
        drawable.drawWithin(g, {0.0f, 0.0f, 96.0f, 96.0f}, RectanglePlacement::centred, 1.0f);
    }

    ColourCount count;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt(x, y); pixel.getAlpha() == 255)
            {
                ++count.opaque;
                count.wrong += closeTo(pixel, expected) ? 0 : 1;
            }

    return count;
}
} // namespace

TEST(MainComponent, IconsAreInInkButTheLogoStaysBlack)
{
    TempWinePrefix prefix;
    MainComponent main;

    for (size_t i = 0; i < main.formatIcons.size(); ++i)
    {
        ASSERT_NE(main.formatIcons[i], nullptr);
        const auto count = countOpaquePixels(*main.formatIcons[i], Palette::ink);
        // Requiring more than 100 opaque pixels keeps a blank icon from passing with zero wrong
        // pixels.
        EXPECT_GT(count.opaque, 100) << "format icon " << i;
        EXPECT_EQ(count.wrong, 0) << "format icon " << i;
    }

    ASSERT_NE(main.installIcon, nullptr);
    const auto install = countOpaquePixels(*main.installIcon, Palette::ink);
    EXPECT_GT(install.opaque, 100);
    EXPECT_EQ(install.wrong, 0);

    ASSERT_NE(main.logo, nullptr);
    const auto logo = countOpaquePixels(*main.logo, Colours::black);
    EXPECT_GT(logo.opaque, 100);
    EXPECT_EQ(logo.wrong, 0);
}

TEST(MainComponent, TheSettingsFileMovesThePresenceTestToItsFolders)
{
    TempWinePrefix prefix;
    // The settings file sits in the maker's folder on drive C. It moves VST3 to drive D and writes
    // CLAP and AAX at their default places as Windows paths.
    const auto settings = prefix.driveC().getChildFile("ProgramData/Velmora/PluginManagerSettings.txt");
    ASSERT_TRUE(settings.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(
        settings.replaceWithText("<Plugin_Manager_Settings VST3_Path=\"D:\\Other\\VST3\" "
                                 "CLAP_Path=\"C:\\Program Files\\Common Files\\CLAP\" "
                                 "AAX_Path=\"C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins\"/>"));

    // Drive D of the prefix is reached through dosdevices/d:, so the Windows path D:\Other\VST3
    // maps here.
    const auto otherVst3 = prefix.folder().getChildFile("dosdevices/d:/Other/VST3");
    ASSERT_TRUE(otherVst3.getChildFile("Nimbral2.vst3").createDirectory().wasOk());
    ASSERT_TRUE(prefix.commonFiles().getChildFile("VST3/Nimbral2.vst3").createDirectory().wasOk());
    ASSERT_TRUE(prefix.commonFiles().getChildFile("CLAP/Nimbral2.clap").create().wasOk());

    MainComponent main;
    EXPECT_EQ(main.installFolders[0], otherVst3);
    // VST3 is found in the moved folder and CLAP in its unchanged default folder; no AAX bundle
    // exists anywhere.
    EXPECT_EQ(main.selected, (std::array<bool, 3>{true, true, false}));

    // A second component, built after the moved bundle is removed, shows that presence is read
    // only from the configured folder.
    otherVst3.getChildFile("Nimbral2.vst3").deleteRecursively();
    MainComponent withoutTheOtherBundle;
    EXPECT_FALSE(withoutTheOtherBundle.selected[0]) << "the default folder's bundle does not count";
}

TEST(MainComponent, AFormatOnADriveTheMachineDoesNotHaveIsNotInstalledAndFailsToInstall)
{
    TempWinePrefix prefix;
    const auto settings = prefix.driveC().getChildFile("ProgramData/Velmora/PluginManagerSettings.txt");
    ASSERT_TRUE(settings.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(settings.replaceWithText("<Plugin_Manager_Settings VST3_Path=\"D:\\Other\\VST3\" "
                                         "CLAP_Path=\"C:\\CLAP\" AAX_Path=\"C:\\AAX\"/>"));
    // Nothing creates dosdevices in this prefix, so drive D has no folder behind it; the check at
    // the end shows that the install did not create one.
    const auto dosDevices = prefix.folder().getChildFile("dosdevices");

    MainComponent main;
    EXPECT_FALSE(FormatStatus::detect(main.installFolders[0], PluginFormat::all()[0], main.productName,
                                      main.productVersion)
                     .installed);

    // Nothing is installed, so VST3 and CLAP are selected by hand before installing.
    main.selected = {true, true, false};

    // The install button is found among the children by its name and passed to buttonClicked as a
    // listener would receive it.
    for (auto* child : main.getChildren())
        if (auto* button = dynamic_cast<Button*>(child); button != nullptr && button->getName() == "INSTALL")
            main.buttonClicked(button);

    // Only VST3, on the missing drive, fails; CLAP at C:\CLAP succeeds and is reported as outcome
    // index 1.
    EXPECT_EQ(main.failedFormats(), StringArray({"VST3"}));
    EXPECT_EQ(main.outcomes[1], MainComponent::Outcome::succeeded);
    EXPECT_FALSE(dosDevices.exists()) << "Wine would take a new folder there for a new drive";
}
