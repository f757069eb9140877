/*
 * Renders MainComponent into images at widths 600 and 750 and checks chosen pixels and ink extents
 * against Palette colours. Helpers turn layout units (main.u) into pixel points and areas, and
 * scan rectangles for ink bounds, the darkest or brightest pixel, or a count of pixels near a
 * colour. Every test makes a TempWinePrefix before its first MainComponent. Each then installs or
 * selects formats, moves a PointerOnScreen or presses shift, and renders. installMixedFormats
 * gives each of the three format boxes a different state, so one render checks all three shades,
 * and clicking INSTALL switches to the result view that later tests inspect.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "core/BundleInstaller.h"
#include "platform/PeFileVersion.h"
#include "resources/EmbeddedFormat.h"
#include "tests/PixelChecks.h"
#include "tests/PluginFiles.h"
#include "tests/PointerOnScreen.h"
#include "tests/TempWinePrefix.h"
#include "theme/Palette.h"

using namespace juce;

namespace
{
const auto& formats = PluginFormat::all();

// What a shade of a palette colour looks like on the screen's background.
Colour onBackground(Colour colour, float alpha = 1.0f)
{
    // Expectations are the palette colour at the given alpha blended over the background, not the
    // raw colour; at alpha 0.5 the result lies halfway between the background and the colour.
    return Palette::background.overlaidWith(colour.withAlpha(alpha));
}

// A point of a tile or a face that no text, icon or rounded corner reaches.
Point<int> clearPointOfBox(const MainComponent& main, const Component& box)
{
    // 42 units right of the box's left edge and 5 units below its top; with u = 6 that is 252 px
    // right and 30 px down.
    return {box.getX() + roundToInt(42.0f * main.u), box.getY() + roundToInt(5.0f * main.u)};
}

Point<int> clearPointOfFace(const MainComponent& main, const Component& face)
{
    // 0.8 units in from the face's left edge at its vertical centre, left of any centred caption.
    return {face.getX() + roundToInt(0.8f * main.u), face.getBounds().getCentreY()};
}

Rectangle<int> unitArea(const MainComponent& main, float x, float y, float w, float h)
{
    // Scales each value by u and rounds outward so fractional edges stay inside; at u = 7.5, y 1.2
    // and height 3.3 give 9.0 to 33.75, so rows 9 to 33 are covered.
    return Rectangle<float>(x * main.u, y * main.u, w * main.u, h * main.u).getSmallestIntegerContainer();
}

// The pixels of an area that clearly differ from the background: the ink of text and pictures.
Rectangle<int> inkBounds(const Image& image, Rectangle<int> area)
{
    // Stays empty until the first ink pixel seeds it, and later pixels are unioned in; an area
    // with no ink returns an empty rectangle.
    Rectangle<int> ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            // Spread is the largest per-channel distance from 0x11, and only spreads above 40
            // count as ink, which keeps faint antialiased fringes out: (0x11, 0x11, 0x3A) has
            // spread 41 and counts, while (0x30, 0x30, 0x30) has spread 31 and does not.
            const auto spread = std::max({std::abs(pixel.getRed() - 0x11), std::abs(pixel.getGreen() - 0x11),
                                          std::abs(pixel.getBlue() - 0x11)});
            if (spread > 40)
                ink = ink.isEmpty() ? Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
        }
    return ink;
}

// Counts pixels that pass closeTo, so the tolerance is whatever closeTo applies.
int countCloseTo(const Image& image, Rectangle<int> area, Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += closeTo(image.getPixelAt(x, y), colour) ? 1 : 0;
    return count;
}

Colour darkest(const Image& image, Rectangle<int> area)
{
    // Starting from white lets any darker pixel replace it; an empty area returns white.
    Colour best = Colours::white;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt(x, y); pixel.getBrightness() < best.getBrightness())
                best = pixel;
    return best;
}

// Compares each channel with a tolerance chosen by the caller and ignores alpha.
bool within(Colour pixel, Colour expected, int tolerance)
{
    return std::abs(pixel.getRed() - expected.getRed()) <= tolerance
           && std::abs(pixel.getGreen() - expected.getGreen()) <= tolerance
           && std::abs(pixel.getBlue() - expected.getBlue()) <= tolerance;
}

Colour brightest(const Image& image, Rectangle<int> area)
{
    // Starting from black lets any brighter pixel replace it; an empty area returns black.
    Colour best = Colours::black;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt(x, y); pixel.getBrightness() > best.getBrightness())
                best = pixel;
    return best;
}

// VST3 installed without a version (an empty bundle folder), CLAP installed and needing an update (its
// plug-in file says 2.2.0.0), AAX absent; CLAP selected.
void installMixedFormats(const MainComponent& main)
{
    // An empty bundle directory counts as installed but carries no version to read. An ASSERT
    // failing inside this void helper returns only from the helper, and the calling test carries
    // on.
    ASSERT_TRUE(formats[0].bundleIn(main.installFolders[0], "Nimbral2").createDirectory().wasOk());

    const auto clapFolder = main.installFolders[1];
    ASSERT_TRUE(BundleInstaller::install(clapFolder, "Nimbral2.clap", EmbeddedFormat::all()[1].payload,
                                         (size_t) EmbeddedFormat::all()[1].payloadSize));
    ASSERT_TRUE(setFileVersion(clapFolder.getChildFile("Nimbral2.clap"), 2, 2, 0, 0));
}

void setWidth(MainComponent& main, int width)
{
    // Width and height are always set together, so the component stays square.
    main.setSize(width, width);
}

const int widths[] = {600, 750};
} // namespace

TEST(MainScreenPaint, StripBoxesOutlineAndFacesAtRestSitWhereTheLayoutPutsThem)
{
    TempWinePrefix prefix;
    MainComponent main;
    installMixedFormats(main);
    // Only CLAP is selected, so only its box should show the selection outline.
    main.selected = {false, true, false};

    for (const int width : widths)
    {
        setWidth(main, width);
        const auto image = render(main);
        const auto u = main.u;
        const auto& boxes = main.formatButtons;
        // One pixel above a box's top edge, 22 units in. The selection outline shows there; an
        // unselected box leaves background.
        const auto topEdge = [&](const Component& box)
        { return Point<int>(box.getX() + roundToInt(22.0f * u), box.getY() - 1); };

        // The strip's rows are checked at 0 and at (int) u - 1, and 1.5 u must already be
        // background; at u = 7.5 those are rows 0 and 6 accent and row 11 background. Boxes at
        // rest show 0.9 of their state colour or 0.35 text when absent. The grip dot sits 1.5 u in
        // from both edges because the component is square.
        const struct
        {
            const char* what;
            Point<int> where;
            Colour expected;
        } cases[] = {
            {"strip", {roundToInt(50.0f * u), 0}, Palette::accent},
            {"strip's last row", {roundToInt(50.0f * u), (int) u - 1}, Palette::accent},
            {"below the strip", {roundToInt(50.0f * u), (int) (1.5f * u)}, Palette::background},
            {"VST3 installed without a version", clearPointOfBox(main, *boxes[0]),
             onBackground(Palette::accent, 0.9f)},
            {"CLAP needs an update", clearPointOfBox(main, *boxes[1]), onBackground(Palette::outdated, 0.9f)},
            {"AAX not installed", clearPointOfBox(main, *boxes[2]), onBackground(Palette::text, 0.35f)},
            {"outline of the selected CLAP", topEdge(*boxes[1]), Palette::selection},
            {"no outline on VST3", topEdge(*boxes[0]), Palette::background},
            {"EULA at rest", clearPointOfFace(main, *main.sideButtons[0]), onBackground(Palette::text, 0.5f)},
            {"CHANGES at rest", clearPointOfFace(main, *main.sideButtons[5]),
             onBackground(Palette::text, 0.5f)},
            {"INSTALL at rest", clearPointOfFace(main, *main.installButton),
             onBackground(Palette::text, 0.5f)},
            {"SELECT ALL at rest", clearPointOfFace(main, *main.selectAllButton),
             onBackground(Palette::text, 0.1f)},
            {"corner grip's corner dot",
             {width - roundToInt(1.5f * u), width - roundToInt(1.5f * u)},
             onBackground(Palette::text, 0.5f)},
        };

        for (const auto& c : cases)
        {
            const auto pixel = image.getPixelAt(c.where.x, c.where.y);
            EXPECT_TRUE(closeTo(pixel, c.expected))
                << c.what << " at width " << width << " is " << pixel.toDisplayString(false) << ", not "
                << c.expected.toDisplayString(false);
        }
    }
}

// The expected pen x and baseline at 750 are those at 600 scaled by 1.25 and cut to whole pixels,
// e.g. 450 becomes 562 (562.5) and 156 becomes 195.
TEST(MainScreenPaint, SingleLineTextsStartAtTheirPixelAndSitOnTheirBaseline)
{
    TempWinePrefix prefix;
    MainComponent main;

    const struct
    {
        int width;
        const char* what;
        Rectangle<float> areaInUnits; // only this text's ink is in it
        int x, baseline;
    } cases[] = {
        {600, "PLUGIN MANAGER", {66.0f, 1.2f, 34.0f, 3.3f}, 450, 24},
        {600, "FORMATS", {1.0f, 21.0f, 40.0f, 6.0f}, 24, 156},
        {600, "EXTRAS", {1.0f, 65.0f, 40.0f, 6.0f}, 24, 420},
        {750, "PLUGIN MANAGER", {66.0f, 1.2f, 34.0f, 3.3f}, 562, 30},
        {750, "FORMATS", {1.0f, 21.0f, 40.0f, 6.0f}, 30, 195},
        {750, "EXTRAS", {1.0f, 65.0f, 40.0f, 6.0f}, 30, 525},
    };

    for (const auto& c : cases)
    {
        setWidth(main, c.width);
        const auto& a = c.areaInUnits;
        const auto ink =
            inkBounds(render(main), unitArea(main, a.getX(), a.getY(), a.getWidth(), a.getHeight()));

        // Capitals start a side bearing right of the pen and end on the baseline (a round letter's
        // overshoot may tint the baseline row itself).
        EXPECT_GE(ink.getX(), c.x) << c.what << " at " << c.width;
        // Ink may start up to half a unit right of the pen position, which leaves room for the
        // side bearing.
        EXPECT_LE(ink.getX(), c.x + (int) main.u / 2) << c.what << " at " << c.width;
        // getBottom is one past the last ink row, so the baseline row counts as ink-free at
        // baseline and tinted at baseline + 1; both are accepted.
        EXPECT_GE(ink.getBottom(), c.baseline) << c.what << " at " << c.width;
        EXPECT_LE(ink.getBottom(), c.baseline + 1) << c.what << " at " << c.width;
    }
}

TEST(MainScreenPaint, FacesFollowTheMouseAndBoxesLightUpUnderIt)
{
    TempWinePrefix prefix;
    MainComponent main;
    installMixedFormats(main);
    PointerOnScreen pointer(main);

    for (const int width : widths)
    {
        setWidth(main, width);
        // A click would switch to the result view and move every face, so this is checked again
        // before each width's cases.
        ASSERT_FALSE(main.installDone) << "a press in this test must never end in a click";
        auto& eula = *main.sideButtons[0];
        auto& selectAll = *main.selectAllButton;
        // The caption area is the face narrowed by 2 units on each side and 2 px top and bottom,
        // which keeps the face's edge out of the darkest and brightest scans.
        const auto selectAllCaption = selectAll.getBounds().reduced(roundToInt(2.0f * main.u), 2);

        const struct
        {
            const char* what;
            Component* under;
            bool pressed;
            Component* sampled;
            Colour expected;
        } cases[] = {
            {"EULA under the mouse", &eula, false, &eula, onBackground(Palette::text, 0.75f)},
            {"EULA pressed", &eula, true, &eula, Palette::active},
            {"MANUAL while EULA is pressed", &eula, true, main.sideButtons[1].get(),
             onBackground(Palette::text, 0.5f)},
            {"INSTALL under the mouse", main.installButton.get(), false, main.installButton.get(),
             onBackground(Palette::text, 0.75f)},
            {"INSTALL pressed", main.installButton.get(), true, main.installButton.get(), Palette::active},
            {"SELECT ALL has no hover shade", &selectAll, false, &selectAll,
             onBackground(Palette::text, 0.1f)},
            {"SELECT ALL pressed", &selectAll, true, &selectAll, Palette::active},
        };

        for (const auto& c : cases)
        {
            // The pointer goes onto the face, with the button held when the case is a press,
            // before rendering.
            pointer.moveTo(*c.under, c.pressed);
            const auto image = render(main);
            const auto at = clearPointOfFace(main, *c.sampled);
            EXPECT_TRUE(closeTo(image.getPixelAt(at.x, at.y), c.expected)) << c.what << " at width " << width;

            if (c.under == &selectAll)
            {
                // The caption turns ink on the lit face and stays text otherwise. Small glyphs cover few
                // pixels fully, so the darkest one is only near the ink.
                if (c.pressed)
                    EXPECT_TRUE(within(darkest(image, selectAllCaption), Palette::ink, 12))
                        << c.what << " at width " << width;
                else
                    EXPECT_TRUE(closeTo(brightest(image, selectAllCaption), Palette::text))
                        << c.what << " at width " << width;
            }

            // Off the button before the release, so that nothing is clicked.
            pointer.leave();
        }

        // A box under the mouse takes its full shade; a press changes nothing.
        const struct
        {
            // A box under the mouse shows its full state colour instead of 0.9 of it; an absent
            // box goes from 0.35 to 0.5 text. Box 1 pressed must look the same as box 1 only
            // hovered.
            int box;
            bool pressed;
            Colour expected;
        } boxes[] = {
            {0, false, Palette::accent},
            {1, false, Palette::outdated},
            {1, true, Palette::outdated},
            {2, false, onBackground(Palette::text, 0.5f)},
        };

        for (const auto& b : boxes)
        {
            auto& box = *main.formatButtons[(size_t) b.box];
            pointer.moveTo(box, b.pressed);
            const auto at = clearPointOfBox(main, box);
            EXPECT_TRUE(closeTo(render(main).getPixelAt(at.x, at.y), b.expected))
                << "box " << b.box << (b.pressed ? " pressed" : " under the mouse") << " at width " << width;
            pointer.leave();
        }
    }
}

namespace
{
// The horizontal extent of the caption under the INSTALL face.
Rectangle<int> installCaptionInk(MainComponent& main)
{
    const auto face = main.installButton->getBounds();
    // Starts one pixel below the face and reaches 3 units past it on each side, so an UNINSTALL
    // caption wider than the face still fits; 3.5 units tall.
    const Rectangle<int> below(face.getX() - roundToInt(3.0f * main.u), face.getBottom() + 1,
                               face.getWidth() + roundToInt(6.0f * main.u), roundToInt(3.5f * main.u));
    // Each call renders afresh, so the caption drawn reflects the modifier keys in effect at that
    // moment.
    return inkBounds(render(main), below);
}

bool allOpaquePixelsAre(const Drawable& drawable, Colour colour)
{
    // A cleared 120 × 120 ARGB image, so untouched pixels have alpha 0.
    Image image(Image::ARGB, 120, 120, true);
    {
        Graphics g(image);
        drawable.drawWithin(g, {0.0f, 0.0f, 120.0f, 120.0f}, RectanglePlacement::centred, 1.0f);
    }

    // Only fully opaque pixels are checked, which leaves antialiased edges with partial alpha out;
    // the first opaque pixel off the colour fails the check.
    int opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt(x, y); pixel.getAlpha() == 255)
            {
                ++opaque;
                if (!closeTo(pixel, colour))
                    return false;
            }
    // At least 101 opaque pixels are required, so a drawable that draws nothing fails instead of
    // passing vacuously.
    return opaque > 100;
}
} // namespace

TEST(MainScreenPaint, ShiftTurnsTheInstallCaptionIntoUninstallInBothViews)
{
    TempWinePrefix prefix;
    MainComponent main;

    for (const bool afterInstall : {false, true})
    {
        if (afterInstall)
            main.buttonClicked(main.installButton.get());

        for (const int width : widths)
        {
            setWidth(main, width);
            // Shift is pressed through modifierKeysChanged and released two lines on, so each
            // caption is measured under its own modifier state.
            main.modifierKeysChanged(ModifierKeys(ModifierKeys::shiftModifier));
            const auto uninstall = installCaptionInk(main);
            main.modifierKeysChanged(ModifierKeys());
            const auto install = installCaptionInk(main);

            const auto where = String(afterInstall ? "success view" : "normal view") + " at " + String(width);
            // "UN" adds two capitals, about a unit and a half each, in the same row.
            EXPECT_GT(uninstall.getWidth(), install.getWidth() + roundToInt(2.0f * main.u)) << where;
            EXPECT_EQ(uninstall.getY(), install.getY()) << where;
            // The caption is centred under the face to within one pixel.
            EXPECT_NEAR(install.getCentreX(), main.installButton->getBounds().getCentreX(), 1) << where;
            EXPECT_LE(install.getBottom(), main.installButton->getBottom() + roundToInt(3.5f * main.u))
                << where;
        }
    }
}

TEST(MainScreenPaint, TheResultViewSaysSuccessOnlyWhenEveryFormatWentThrough)
{
    const struct
    {
        const char* what;
        // A plain file placed where the CLAP folder belongs makes that format's install fail.
        bool clapFolderIsAFile;
        // Absent is a colour that must not appear at all in the picture or the caption for that
        // case.
        Colour picture, caption, absent;
    } cases[] = {
        {"success", false, Palette::active, Palette::heading, Palette::outdated},
        {"CLAP failed", true, Palette::outdated, Palette::outdated, Palette::active},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        MainComponent main;
        if (c.clapFolderIsAFile)
        {
            // The parent directory is created first so that the file can be written at the
            // folder's path.
            ASSERT_TRUE(main.installFolders[1].getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE(main.installFolders[1].replaceWithText("a file where the CLAP folder belongs"));
        }

        // VST3 and CLAP are selected and AAX is not, so only CLAP can fail.
        main.selected = {true, true, false};
        main.buttonClicked(main.installButton.get());
        ASSERT_EQ(main.failedFormats().size(), c.clapFolderIsAFile ? 1 : 0);

        for (const int width : widths)
        {
            setWidth(main, width);
            const auto image = render(main);
            const auto picture = unitArea(main, 16.0f, 40.0f, 68.0f, 14.0f);
            const auto caption = unitArea(main, 4.0f, 55.0f, 92.0f, 11.0f);
            const auto where = String(c.what) + " at " + String(width);

            // More than 200 pixels in the picture area must match, which a stray tinted edge alone
            // cannot reach.
            EXPECT_GT(countCloseTo(image, picture, c.picture), 200) << where;
            EXPECT_EQ(countCloseTo(image, picture, c.absent), 0) << where;
            EXPECT_TRUE(closeTo(brightest(image, caption), c.caption)) << where;
            EXPECT_EQ(countCloseTo(image, caption, c.absent), 0) << where;

            // No boxes and no SELECT ALL any more; the INSTALL face stays.
            for (const auto& box : main.formatButtons)
            {
                const auto at = clearPointOfBox(main, *box);
                EXPECT_TRUE(closeTo(image.getPixelAt(at.x, at.y), Palette::background)) << where;
            }
            const auto selectAll = clearPointOfFace(main, *main.selectAllButton);
            EXPECT_TRUE(closeTo(image.getPixelAt(selectAll.x, selectAll.y), Palette::background)) << where;
            const auto install = clearPointOfFace(main, *main.installButton);
            EXPECT_TRUE(closeTo(image.getPixelAt(install.x, install.y), onBackground(Palette::text, 0.5f)))
                << where;
        }

        // Checked after all the paints: the icon's own drawable must be ink again, not the colour
        // it was last painted in.
        EXPECT_TRUE(allOpaquePixelsAre(*main.installIcon, Palette::ink))
            << c.what << ": the picture is ink again";
    }
}

TEST(MainScreenPaint, TheLogoIsDrawnInHeadingAndIsBlackAgainAfterwards)
{
    TempWinePrefix prefix;
    MainComponent main;

    for (const int width : widths)
    {
        setWidth(main, width);
        const auto image = render(main);
        // The logo area is checked for heading on screen, while the drawable checked next must
        // still be black after the paint.
        EXPECT_TRUE(closeTo(brightest(image, unitArea(main, 4.0f, 2.5f, 26.7f, 3.7f)), Palette::heading));
        EXPECT_TRUE(allOpaquePixelsAre(*main.logo, Colours::black)) << "after a paint at " << width;
    }
}

TEST(MainScreenPaint, EveryPaintReadsTheVersionsUntilAnInstallEndsTheBoxes)
{
    TempWinePrefix prefix;
    MainComponent main;
    // All three formats are installed by the first component, which the second one then finds on
    // disk.
    main.selected = {true, true, true};
    main.buttonClicked(main.installButton.get());
    ASSERT_TRUE(main.failedFormats().isEmpty());

    // A second run finds the three plug-ins installed and reads their versions at every paint.
    MainComponent next;
    // bytesReadFromFiles is a running total, so a paint's share is the difference taken around it.
    auto before = PeFileVersion::bytesReadFromFiles();
    render(next);
    const auto perPaint = PeFileVersion::bytesReadFromFiles() - before;
    EXPECT_GT(perPaint, 0u);
    // Each of the three version reads stays within maxBytesRead, so one paint reads at most three
    // times that.
    EXPECT_LE(perPaint, 3 * PeFileVersion::maxBytesRead);

    before = PeFileVersion::bytesReadFromFiles();
    render(next);
    // The second paint reads exactly as much as the first, so no version is carried over between
    // paints.
    EXPECT_EQ(PeFileVersion::bytesReadFromFiles() - before, perPaint)
        << "nothing is kept from the last paint";

    // After this install the component shows the result view, whose paint must read no file at
    // all.
    next.buttonClicked(next.installButton.get());
    before = PeFileVersion::bytesReadFromFiles();
    render(next);
    EXPECT_EQ(PeFileVersion::bytesReadFromFiles(), before) << "the result view reads no file";
}
