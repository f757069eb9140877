/*
 * Drives MainComponent with a simulated pointer and checks the status label, which serves as a
 * help line. It covers the texts seen as the pointer crosses buttons, pressed or not. It also
 * checks that a format's help is worked out again from disk and from the current install folders
 * at each hover. Finally, a button state change reported while the pointer is elsewhere must empty
 * the line.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "tests/PointerOnScreen.h"
#include "tests/TempWinePrefix.h"

using namespace juce;

TEST(HoverHelpLine, FollowsThePointerFromButtonToButton)
{
    TempWinePrefix prefix;
    MainComponent main;
    PointerOnScreen pointer(main);
    auto& line = *main.statusLabel;
    auto& eula = *main.sideButtons[0];
    auto& selectAll = *main.selectAllButton;
    auto& install = *main.installButton;

    pointer.moveTo(selectAll);
    // The label starts with a version text. SELECT ALL, which has no help of its own, does not
    // replace it.
    EXPECT_EQ(line.getText(), "1.3.0") << "SELECT ALL leaves the first text as it is";
    pointer.leave();
    EXPECT_EQ(line.getText(), "") << "leaving a button clears the line, and the version never comes back";

    // The steps run in order with no leave between them, so each step checks the move from the
    // previous button. Dragging off a pressed button empties the line, and so does moving from
    // CHANGES onto SELECT ALL.
    const struct
    {
        const char* step;
        Component* under; // nullptr: off every button
        bool pressed;
        const char* text;
    } steps[] = {
        {"enter EULA", &eula, false, "Click to read End-User License Agreement"},
        {"press on EULA", &eula, true, "Click to read End-User License Agreement"},
        {"drag off EULA", nullptr, true, ""},
        {"enter INSTALL", &install, false, "Click to install selected. Shift-click to uninstall selected"},
        {"straight on to CHANGES", main.sideButtons[5].get(), false, "Click to view release notes"},
        {"straight on to SELECT ALL", &selectAll, false, ""},
        {"on to the CLAP box", main.formatButtons[1].get(), false, "Select to install CLAP"},
        {"straight on to SUPPORT", main.sideButtons[3].get(), false, "Email and Discord support"},
    };

    for (const auto& s : steps)
    {
        // Mid-width and 60 scaled units down, a point the steps treat as being on no button.
        if (s.under == nullptr)
            pointer.moveTo({main.getWidth() / 2, roundToInt(60.0f * main.u)}, s.pressed);
        else
            pointer.moveTo(*s.under, s.pressed);

        EXPECT_EQ(line.getText(), s.text) << s.step;
    }
    pointer.leave();

    // Shift turns INSTALL into UNINSTALL but leaves its help as it is.
    main.modifierKeysChanged(ModifierKeys(ModifierKeys::shiftModifier));
    pointer.moveTo(install);
    EXPECT_EQ(line.getText(), "Click to install selected. Shift-click to uninstall selected");
    pointer.leave();
    // Sends no modifiers again, so the component is not left in uninstall mode.
    main.modifierKeysChanged(ModifierKeys());
}

TEST(HoverHelpLine, AFormatsTextLooksAtTheDiskAtEachHover)
{
    TempWinePrefix prefix;
    MainComponent main;
    PointerOnScreen pointer(main);
    auto& clap = *main.formatButtons[1];
    // Index 1 is CLAP, which matches the help text of this box.
    const auto bundle = main.installFolders[1].getChildFile("Nimbral2.clap");

    pointer.moveTo(clap);
    EXPECT_EQ(main.statusLabel->getText(), "Select to install CLAP");
    pointer.leave();

    // Any item of the bundle's name changes the help from install to update, naming the product
    // version 2.3.0.
    ASSERT_TRUE(bundle.create().wasOk()) << "any item of the bundle's name counts";
    pointer.moveTo(clap);
    EXPECT_EQ(main.statusLabel->getText(), "Select to update CLAP to 2.3.0");
    pointer.leave();

    // A folder chosen in the settings panel is the one asked next time.
    main.installFolders[1] = prefix.folder().getChildFile("elsewhere");
    pointer.moveTo(clap);
    EXPECT_EQ(main.statusLabel->getText(), "Select to install CLAP");
    pointer.leave();
}

TEST(HoverHelpLine, AStateChangeOffTheButtonClearsTheLine)
{
    TempWinePrefix prefix;
    MainComponent main;

    // Reported while the pointer is nowhere near: whichever button it is, the line empties.
    for (auto* button : {main.selectAllButton.get(), main.sideButtons[2].get(), main.formatButtons[0].get()})
    {
        // Filled first so that an unchanged line would show. No pointer is involved here, so each
        // button is off the pointer.
        main.statusLabel->setText("something", dontSendNotification);
        main.buttonStateChanged(button);
        EXPECT_EQ(main.statusLabel->getText(), "") << button->getName();
    }
}
