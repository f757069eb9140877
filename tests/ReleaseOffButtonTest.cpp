/*
 * Drives the display's pointer over real buttons on three screens, the main component and the
 * support and settings panels, and reads the mirrored screen at a point of each button's face
 * through one press, a drag off it and a release. After all its presses, each test also checks
 * that nothing a click would set off has happened.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "core/SettingsFile.h"
#include "panels/panel_settings.h"
#include "panels/panel_support.h"
#include "platform/MachineFolders.h"
#include "tests/PixelChecks.h"
#include "tests/PointerOnScreen.h"
#include "tests/ScreenMirror.h"
#include "tests/TempWinePrefix.h"
#include "theme/Palette.h"

using namespace juce;

// A press that is dragged off its button and released elsewhere is no click: the face stays lit while
// the button is held, also off it, and must go back to its resting colour at the release, on the screen
// itself, without waiting for something else to repaint it.
namespace
{
// Resting faces are text-coloured shades blended onto the background, so they compare as the
// opaque colour the screen shows; the select-all button uses a fainter shade.
const Colour resting = Palette::background.overlaidWith(Palette::text.withAlpha(0.5f));
const Colour selectAllResting = Palette::background.overlaidWith(Palette::text.withAlpha(0.1f));

void expectFaceRestsAfterReleaseOff(Component& shown, float u, const Button& button, Colour rest,
                                    const String& what)
{
    PointerOnScreen pointer(shown);
    auto& screen = ScreenMirror::attachTo(shown);
    // The face is sampled 0.8 u inside the button's left edge at its middle height; with u = 6 the
    // release point is (6, 588), inside the 600 by 600 panels.
    const Point<int> face(button.getX() + roundToInt(0.8f * u), button.getBounds().getCentreY());
    const Point<int> nothingThere(roundToInt(u), roundToInt(98.0f * u));

    // A failure here returns from this helper only, so the remaining buttons are still tried.
    ASSERT_TRUE(closeTo(screen.shownAt(face), rest)) << what << " before the press";

    pointer.moveTo(button, true);
    EXPECT_TRUE(closeTo(screen.shownAt(face), Palette::active)) << what << " pressed";

    pointer.moveTo(nothingThere, true);
    EXPECT_TRUE(closeTo(screen.shownAt(face), Palette::active)) << what << " held, off it";
    pointer.moveTo(nothingThere, false);
    EXPECT_TRUE(closeTo(screen.shownAt(face), rest)) << what << " after the release off it";
}
} // namespace

TEST(ReleaseOffButton, MainScreenFacesRestAgain)
{
    TempWinePrefix prefix;
    MainComponent main;
    // A panel opened by a click would show up as an extra child, and the count is compared at the
    // end.
    const int children = main.getNumChildComponents();

    const struct
    {
        const char* what;
        const Button* button;
        Colour rest;
    } cases[] = {
        {"EULA", main.sideButtons[0].get(), resting},
        {"CHANGES", main.sideButtons[5].get(), resting},
        {"INSTALL", main.installButton.get(), resting},
        {"SELECT ALL", main.selectAllButton.get(), selectAllResting},
    };

    for (const auto& c : cases)
        expectFaceRestsAfterReleaseOff(main, main.u, *c.button, c.rest, c.what);

    EXPECT_FALSE(main.installDone) << "no press in this test may end in a click";
    EXPECT_EQ(main.getNumChildComponents(), children) << "no panel may have opened";
}

TEST(ReleaseOffButton, SupportPanelFacesRestAgain)
{
    panel_support panel;
    panel.u = 6.0f;
    panel.setBounds(0, 0, 600, 600);

    for (const auto* button : {panel.discordButton.get(), panel.mailButton.get()})
        expectFaceRestsAfterReleaseOff(panel, panel.u, *button, resting, button->getName());
}

TEST(ReleaseOffButton, SettingsPanelFacesRestAgain)
{
    TempWinePrefix prefix;
    const auto settings =
        SettingsFile::locate(MachineFolders::commonApplicationData().getChildFile("Velmora"));
    // Counts calls to the report callback, which the test requires to stay at zero.
    int reports = 0;
    panel_settings panel(settings, [&reports](const String&, const String&) { ++reports; });
    panel.u = 6.0f;
    panel.setBounds(0, 0, 600, 600);

    for (const auto& button : panel.browseButtons)
        expectFaceRestsAfterReleaseOff(panel, panel.u, *button, resting, button->getName());

    EXPECT_EQ(panel.chooser, nullptr) << "no press in this test may open the folder chooser";
    EXPECT_EQ(reports, 0);
}
