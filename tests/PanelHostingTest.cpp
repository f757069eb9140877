/*
 * Tests how the main component hosts its four side panels. Each side-button click builds a fresh
 * panel, adds it as the topmost, always-on-top child covering the whole window, and destroys the
 * panel it replaces. A panel's close button only detaches it. Every layout of the window rescales
 * both open and detached panels by a unit u, one hundredth of the width, checked against
 * hand-computed bounds. Further tests cover the licence panel's drawing and editor, the licence
 * text, the link buttons handed to xdg-open, and the settings callback. Each test builds its own
 * TempWinePrefix before its MainComponent.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "core/EulaText.h"
#include "panels/panel_changelog.h"
#include "panels/panel_eula.h"
#include "panels/panel_settings.h"
#include "panels/panel_support.h"
#include "tests/FakeCommand.h"
#include "tests/PixelChecks.h"
#include "tests/TempWinePrefix.h"
#include "theme/Palette.h"

#include <functional>
#include <memory>

using namespace juce;

namespace
{
using R = Rectangle<int>;

// Finds a side button by its name. An unknown name aborts the whole test run, since there is no
// reference to return.
TextButton& sideButton(MainComponent& main, const String& name)
{
    for (auto& button : main.sideButtons)
        if (button->getName() == name)
            return *button;

    std::abort();
}

// Calls the click handler directly, so no mouse event or message loop is needed.
void click(MainComponent& main, const String& sideButtonName)
{
    main.buttonClicked(&sideButton(main, sideButtonName));
}

// The four panels as the main component hosts them alike: the side button that opens each, and what a
// test reads of the one it holds. The panels share no base class, so each column reaches its own type.
struct HostedPanel
{
    // The name of the side button that opens this panel.
    const char* sideButton;
    // The panel held in the main component's slot, null before the first click.
    std::function<Component*(MainComponent&)> panel;
    // The panel's unit u, read from its public u field.
    std::function<float(MainComponent&)> unit;
    // Presses the panel's own close button.
    std::function<void(MainComponent&)> clickClose;
};

// Builds the row for one panel type from a pointer to its unique_ptr member of MainComponent. Each
// lambda captures that pointer by value and reads the slot anew when called, so it reaches
// whichever panel is held at that moment.
template <typename Panel>
HostedPanel hosted(const char* sideButtonName, std::unique_ptr<Panel> MainComponent::*slot)
{
    return {sideButtonName, [slot](MainComponent& main) -> Component* { return (main.*slot).get(); },
            [slot](MainComponent& main) { return (main.*slot)->u; },
            [slot](MainComponent& main)
            {
                auto& panel = *(main.*slot);
                panel.buttonClicked(panel.closeButton.get());
            }};
}

// The button names must match MainComponent's side buttons exactly, or sideButton aborts.
const HostedPanel hostedPanels[] = {
    hosted("EULA", &MainComponent::eulaPanel),
    hosted("SUPPORT", &MainComponent::supportPanel),
    hosted("CHANGES", &MainComponent::changelogPanel),
    hosted("SETTINGS", &MainComponent::settingsPanel),
};

// The title as the panel must draw it: at the given start x and baseline, 4u high, in the heading colour.
Image titleDrawnAt(const String& title, int width, float u, int x, int baseline)
{
    // A square image of the window's width, filled with the background first so that untouched
    // pixels compare equal to the panel's.
    Image image(Image::RGB, width, width, true);
    Graphics g(image);
    g.fillAll(Palette::background);
    g.setColour(Palette::heading);
    g.setFont(4.0f * u);
    g.drawSingleLineText(title, x, baseline);
    return image;
}

// Differences within the title band, left of the close button; -1 when the band shows no title at all.
int titleBandDifferences(const Image& actual, const Image& expected, float u)
{
    // lit counts the panel's non-background pixels, so that an empty band reads as -1 and not as a
    // count of differences.
    int differences = 0, lit = 0;

    // The band is 11u high and 85u wide, 66 by 510 pixels at u = 6. The close button starts at
    // 88u, so it lies outside the band.
    for (int y = 0; y < roundToInt(11.0f * u); ++y)
        for (int x = 0; x < roundToInt(85.0f * u); ++x)
        {
            differences += actual.getPixelAt(x, y) == expected.getPixelAt(x, y) ? 0 : 1;
            lit += actual.getPixelAt(x, y) == Palette::background ? 0 : 1;
        }

    return lit == 0 ? -1 : differences;
}

// Expected bounds of the licence and settings panels at one window width; the window is square,
// width by width.
struct PanelLayout
{
    int width;
    float u;
    int titleX, titleBaseline;
    R closeButton, licenceEditor;
    std::array<R, 3> pathEditors, browseButtons;
    float labelX, labelWidth;
    R note;
};

// Each width gives u = width / 100, and every bound is a multiple of u. At 600 the close button is
// (88u, 1.5u, 8u, 8u) = (528, 9, 48, 48). The path editors start at x 22u = 132, with rows at y
// 16u, 22.5u and 29u, each 56u by 5u. At 725, 22u is 159.5 and rounds to 160; at 500, 22.5u is
// 112.5 and rounds to 112.
const PanelLayout panelLayouts[] = {
    {600,
     6.0f,
     24,
     36,
     R(528, 9, 48, 48),
     R(24, 72, 552, 480),
     {R(132, 96, 336, 30), R(132, 135, 336, 30), R(132, 174, 336, 30)},
     {R(480, 96, 96, 30), R(480, 135, 96, 30), R(480, 174, 96, 30)},
     24.0f,
     96.0f,
     R(24, 300, 552, 120)},
    // The title's x and baseline are truncated (6u is 43.5), the bounds rounded with halves to even.
    {725,
     7.25f,
     29,
     43,
     R(638, 11, 58, 58),
     R(29, 87, 667, 580),
     {R(160, 116, 406, 36), R(160, 163, 406, 36), R(160, 210, 406, 36)},
     {R(580, 116, 116, 36), R(580, 163, 116, 36), R(580, 210, 116, 36)},
     29.0f,
     116.0f,
     R(29, 362, 667, 145)},
    {500,
     5.0f,
     20,
     30,
     R(440, 8, 40, 40),
     R(20, 60, 460, 400),
     {R(110, 80, 280, 25), R(110, 112, 280, 25), R(110, 145, 280, 25)},
     {R(400, 80, 80, 25), R(400, 112, 80, 25), R(400, 145, 80, 25)},
     20.0f,
     80.0f,
     R(20, 250, 460, 100)},
};

// Reads only bounds, u and the rendered titles, so it serves for open and for detached panels
// alike.
void expectLaidOut(MainComponent& main, const PanelLayout& expected)
{
    SCOPED_TRACE("width " + std::to_string(expected.width));
    const R whole(0, 0, expected.width, expected.width);

    auto& eula = *main.eulaPanel;
    auto& settings = *main.settingsPanel;

    // The casts give the initializer list a single element type, Component*.
    for (Component* panel : {(Component*) &eula, (Component*) &settings})
    {
        EXPECT_EQ(panel->getBounds(), whole);
        EXPECT_TRUE(panel->isAlwaysOnTop());
    }

    EXPECT_FLOAT_EQ(eula.u, expected.u);
    EXPECT_FLOAT_EQ(settings.u, expected.u);

    EXPECT_EQ(eula.closeButton->getBounds(), expected.closeButton);
    EXPECT_EQ(settings.closeButton->getBounds(), expected.closeButton);
    EXPECT_EQ(eula.editor->getBounds(), expected.licenceEditor);

    // Each settings row has a path editor, a browse button and a label. The label is a float
    // rectangle whose x and width are exact multiples of u, while its rounded y and height must
    // match the editor's in the same row.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(settings.pathEditors[(size_t) i]->getBounds(), expected.pathEditors[(size_t) i])
            << "row " << i;
        EXPECT_EQ(settings.browseButtons[(size_t) i]->getBounds(), expected.browseButtons[(size_t) i])
            << "row " << i;

        const auto label = settings.labelArea(i);
        EXPECT_FLOAT_EQ(label.getX(), expected.labelX) << "row " << i;
        EXPECT_FLOAT_EQ(label.getWidth(), expected.labelWidth) << "row " << i;
        EXPECT_EQ(label.toNearestInt().getY(), expected.pathEditors[(size_t) i].getY()) << "row " << i;
        EXPECT_EQ(label.toNearestInt().getHeight(), expected.pathEditors[(size_t) i].getHeight())
            << "row " << i;
    }

    EXPECT_EQ(settings.noteArea(), expected.note);

    // A closed panel is laid out all the same; drawing it shows where its title goes.
    EXPECT_EQ(titleBandDifferences(render(eula),
                                   titleDrawnAt("LICENSE AGREEMENT", expected.width, expected.u,
                                                expected.titleX, expected.titleBaseline),
                                   expected.u),
              0);
    EXPECT_EQ(titleBandDifferences(render(settings),
                                   titleDrawnAt("SETTINGS", expected.width, expected.u, expected.titleX,
                                                expected.titleBaseline),
                                   expected.u),
              0);
}
} // namespace

TEST(PanelHosting, PanelsCoverTheWindowAtItsScaleWhenOpenedAndAfterEveryResize)
{
    for (const auto& layout : panelLayouts)
    {
        // Opened at the window's size.
        {
            TempWinePrefix prefix;
            MainComponent main;
            main.setSize(layout.width, layout.width);
            click(main, "EULA");
            click(main, "SETTINGS");
            expectLaidOut(main, layout);
        }

        // Opened at 600 and followed through a resize, the licence panel closed before it.
        {
            TempWinePrefix prefix;
            MainComponent main;
            click(main, "EULA");
            click(main, "SETTINGS");
            main.eulaPanel->buttonClicked(main.eulaPanel->closeButton.get());
            main.setSize(layout.width, layout.width);

            // The licence panel is detached while the settings panel stays a child, yet both must
            // match the row.
            EXPECT_EQ(main.eulaPanel->getParentComponent(), nullptr);
            EXPECT_EQ(main.settingsPanel->getParentComponent(), &main);
            expectLaidOut(main, layout);
        }
    }
}

TEST(PanelHosting, EachSideButtonOpensAFreshPanelOverTheWholeWindowOnTop)
{
    for (const auto& hostedPanel : hostedPanels)
    {
        SCOPED_TRACE(hostedPanel.sideButton);
        TempWinePrefix prefix;
        MainComponent main;
        // No panel exists before its first click.
        ASSERT_EQ(hostedPanel.panel(main), nullptr);

        click(main, hostedPanel.sideButton);
        // A SafePointer turns null when its component is deleted, which lets the test see the old
        // panel destroyed later.
        Component::SafePointer<Component> first(hostedPanel.panel(main));
        ASSERT_NE(first.getComponent(), nullptr);
        EXPECT_EQ(first->getParentComponent(), &main);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(first->isAlwaysOnTop());
        // The window starts at 600 by 600, so u is 6.
        EXPECT_FLOAT_EQ(hostedPanel.unit(main), 6.0f);
        EXPECT_EQ(first->getBounds(), R(0, 0, 600, 600));
        // The last child index puts the panel in front of every other child.
        EXPECT_EQ(main.getIndexOfChildComponent(first), main.getNumChildComponents() - 1);

        // Closed with its X, the panel leaves the window but stays held until the next click.
        hostedPanel.clickClose(main);
        EXPECT_EQ(first->getParentComponent(), nullptr);
        EXPECT_EQ(hostedPanel.panel(main), first.getComponent());

        // A second click on the same button replaces the held panel: the detached one is deleted
        // and a new one is added in front.
        click(main, hostedPanel.sideButton);
        EXPECT_EQ(first.getComponent(), nullptr) << "the old panel is destroyed";
        EXPECT_EQ(hostedPanel.panel(main)->getParentComponent(), &main);
        EXPECT_EQ(main.getIndexOfChildComponent(hostedPanel.panel(main)), main.getNumChildComponents() - 1);
    }
}

TEST(PanelHosting, EveryLayoutOfTheWindowRescalesEachOpenPanel)
{
    for (const auto& hostedPanel : hostedPanels)
    {
        SCOPED_TRACE(hostedPanel.sideButton);
        TempWinePrefix prefix;
        MainComponent main;
        click(main, hostedPanel.sideButton);

        // 750 wide gives u = 7.5. The resize alone must reach the panel, with no new click.
        main.setSize(750, 750);
        EXPECT_FLOAT_EQ(hostedPanel.unit(main), 7.5f);
        EXPECT_EQ(hostedPanel.panel(main)->getBounds(), R(0, 0, 750, 750));
        EXPECT_TRUE(hostedPanel.panel(main)->isAlwaysOnTop());
    }
}

TEST(PanelHosting, AnOpenPanelIsAVisibleChildOnTopThatTakesTheMainScreensClicks)
{
    TempWinePrefix prefix;
    MainComponent main;
    main.setVisible(true);
    // The install button's centre serves as a probe point on the main screen.
    const auto install = main.installButton->getBounds().getCentre();

    for (const auto& hostedPanel : hostedPanels)
    {
        SCOPED_TRACE(hostedPanel.sideButton);
        ASSERT_EQ(main.getComponentAt(install), main.installButton.get());

        click(main, hostedPanel.sideButton);
        auto* panel = hostedPanel.panel(main);

        EXPECT_EQ(main.getChildComponent(main.getNumChildComponents() - 1), panel);
        EXPECT_TRUE(panel->isVisible());
        // getComponentAt hit-tests from the front, so the probe must land on the panel or one of
        // its children, not on the install button below.
        EXPECT_TRUE(panel->isParentOf(main.getComponentAt(install)) || main.getComponentAt(install) == panel);

        // After closing, the loop's next iteration first asserts that the probe reaches the
        // install button again before opening the next panel.
        hostedPanel.clickClose(main);
        EXPECT_EQ(main.getComponentAt(install), main.installButton.get()) << "the main screen answers again";
    }
}

// What each panel is given by its host and keeps through the host's layouts.
TEST(PanelHosting, TheChangelogPanelShowsTheReleaseNotesFromTheTopAtEveryOpening)
{
    TempWinePrefix prefix;
    MainComponent main;
    click(main, "CHANGES");
    // lines holds 24 entries and content builds one block for each.
    auto* first = main.changelogPanel.get();
    EXPECT_EQ(first->title(), "CHANGELOG - NIMBRAL2");
    EXPECT_EQ(first->lines.size(), 24);
    EXPECT_EQ(first->content->blocks.size(), 24);

    // Scrolling, closing and reopening must give a new panel whose viewport starts at the top
    // again.
    first->viewport->setViewPosition(0, 200);
    first->buttonClicked(first->closeButton.get());
    click(main, "CHANGES");
    EXPECT_EQ(main.changelogPanel->viewport->getViewPositionY(), 0);

    main.setSize(750, 750);
    // At u = 7.5 the viewport is (4u, 12u, 92u, 80u) = (30, 90, 690, 600), and the content is
    // given the same u.
    EXPECT_EQ(main.changelogPanel->viewport->getBounds(), R(30, 90, 690, 600));
    EXPECT_FLOAT_EQ(main.changelogPanel->content->u, 7.5f);
}

TEST(PanelHosting, TheSupportPanelIsGivenTheProductAndLaysOutItsButtonsAtTheHostsScale)
{
    TempWinePrefix prefix;
    MainComponent main;
    click(main, "SUPPORT");
    // The product name and version are handed to the panel by its host.
    EXPECT_EQ(main.supportPanel->productName, "Nimbral2");
    EXPECT_EQ(main.supportPanel->productVersion, "2.3.0");
    // At u = 6 this button is (10u, 15u, 10u, 10u). At 7.5 the other button's y of 35u is 262.5,
    // expected as 262.
    EXPECT_EQ(main.supportPanel->discordButton->getBounds(), R(60, 90, 60, 60));

    main.setSize(750, 750);
    EXPECT_EQ(main.supportPanel->mailButton->getBounds(), R(75, 262, 75, 75));
}

TEST(PanelHosting, EachClickBuildsAFreshPanelAndOnlyThenDestroysTheOldOne)
{
    TempWinePrefix prefix;
    MainComponent main;

    click(main, "EULA");
    // A SafePointer to the first licence panel, so that its deletion can be observed without a
    // dangling pointer.
    Component::SafePointer<panel_eula> first(main.eulaPanel.get());
    first->editor->setCaretPosition(0);
    // Typing at the start marks the text as edited, so the reused panel can be told apart from a
    // fresh one.
    first->editor->insertTextAtCaret("typed by the user ");
    first->buttonClicked(first->closeButton.get());

    // Closing takes it off the screen without deleting, hiding or resetting it.
    ASSERT_NE(first.getComponent(), nullptr);
    EXPECT_EQ(first->getParentComponent(), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->editor->getText(), "typed by the user " + eulaText);

    click(main, "SETTINGS");
    // Each side button replaces only its own slot.
    EXPECT_NE(first.getComponent(), nullptr) << "another side button leaves the licence panel alone";

    click(main, "EULA");
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_EQ(main.eulaPanel->getParentComponent(), &main);
    // The new panel holds the unedited text with the caret at 0.
    EXPECT_EQ(main.eulaPanel->editor->getText(), eulaText);
    EXPECT_EQ(main.eulaPanel->editor->getCaretPosition(), 0);

    // A panel still on screen leaves the component tree with its destruction.
    Component::SafePointer<panel_eula> second(main.eulaPanel.get());
    const int children = main.getNumChildComponents();
    click(main, "EULA");
    EXPECT_EQ(second.getComponent(), nullptr);
    // The count is unchanged: the old child went away as the new one came in.
    EXPECT_EQ(main.getNumChildComponents(), children);
}

TEST(PanelHosting, OnlyTheExactNameXClosesAPanel)
{
    TempWinePrefix prefix;
    MainComponent main;
    click(main, "SETTINGS");
    auto& panel = *main.settingsPanel;

    // Names close to "X" — lower case, a trailing space, doubled, as a suffix, and empty. None of
    // them may close the panel.
    for (const auto* name : {"x", "X ", "XX", "BROWSEX", ""})
    {
        // Both the button's text and its component name are set to the candidate.
        TextButton other(name);
        other.setName(name);
        panel.buttonClicked(&other);
        EXPECT_EQ(panel.getParentComponent(), &main) << "'" << name << "'";
    }

    panel.buttonClicked(panel.closeButton.get());
    EXPECT_EQ(panel.getParentComponent(), nullptr);

    // Closing again, now without a parent, does nothing.
    panel.buttonClicked(panel.closeButton.get());
    EXPECT_EQ(panel.getParentComponent(), nullptr);
}

TEST(PanelHosting, WebLinksGoToTheSystemsHandlerWithTheExactAddressesAtEveryClick)
{
    TempWinePrefix prefix;
    // The fake command's script appends all its arguments as one line to the file named by
    // $record; the test then waits on those lines with waitForLines.
    FakeCommand xdgOpen("xdg-open", "printf '%s\\n' \"$*\" >> \"$record\"");
    MainComponent main;
    const int children = main.getNumChildComponents();

    const StringArray expected{"https://velmora.example/products/nimbral2",
                               "https://velmora.example/products/nimbral2",
                               "https://velmora.example/manuals/Nimbral2-Manual.pdf",
                               "https://velmora.example/manuals/Nimbral2-Manual.pdf"};
    // Each button is clicked twice, so a repeat click must open its address again.
    const char* clicks[] = {"WEBSITE", "WEBSITE", "MANUAL", "MANUAL"};

    // One at a time: the handler runs in a process of its own.
    for (int i = 0; i < 4; ++i)
    {
        click(main, clicks[i]);
        // Waiting for each line before the next click keeps the recorded order the same as the
        // order of the clicks.
        ASSERT_EQ(xdgOpen.waitForLines(i + 1).size(), i + 1) << clicks[i];
    }

    EXPECT_EQ(xdgOpen.waitForLines(4), expected);
    // Link buttons add no child and build neither panel.
    EXPECT_EQ(main.getNumChildComponents(), children);
    EXPECT_EQ(main.eulaPanel, nullptr);
    EXPECT_EQ(main.settingsPanel, nullptr);
}

TEST(PanelHosting, TheSettingsCallbackMovesTheFolderOfExactlyTheNamedFormat)
{
    struct Case
    {
        const char* key;
        int format; // -1: no folder changes
    };
    // Only the three exact keys map to formats 0, 1 and 2. Any difference in case, a trailing
    // space, a shorter key or an empty key must leave every folder as it was.
    const Case cases[] = {
        {"VST3_Path", 0},  {"CLAP_Path", 1},   {"AAX_Path", 2}, {"vst3_path", -1},
        {"VST3_PATH", -1}, {"VST3_Path ", -1}, {"VST3", -1},    {"", -1},
    };

    for (const auto& c : cases)
    {
        TempWinePrefix prefix;
        MainComponent main;
        // A copy of the folders before the call, to compare against those that must not change.
        const auto before = main.installFolders;
        const auto folder = prefix.folder().getChildFile("not yet there");

        main.settingsPathChanged(c.key, folder.getFullPathName());

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(main.installFolders[(size_t) i], i == c.format ? folder : before[(size_t) i])
                << "'" << c.key << "', format " << i;

        EXPECT_FALSE(folder.exists()) << "the folder is used as given, not created";
    }
}

// Under the mouse the ring is lit; the end-to-end test shows that on the real screen.
TEST(LicencePanel, TheCloseRingAndItsXAreDimAtRest)
{
    TempWinePrefix prefix;
    MainComponent main;
    main.setSize(1000, 1000); // u = 10: the ring's line is 2.5 pixels, so some pixels are fully covered
    click(main, "EULA");
    const auto image = render(main);
    // The colour expected at rest, built by over from the text colour at half alpha and the
    // background.
    const auto dim = over(Palette::text.withAlpha(0.5f), Palette::background);

    // The ring is inscribed in (900, 35, 40, 40): at its left and right the line covers two whole pixels.
    for (const auto x : {899, 900, 939, 940})
        EXPECT_TRUE(closeTo(image.getPixelAt(x, 55), dim))
            << x << ": " << image.getPixelAt(x, 55).toDisplayString(false);

    // Inside the ring the "X" is drawn in the same colour; nothing is brighter.
    int brightestInside = 0;
    // The 30 by 30 square at (905, 40) lies inside the ring, so its brightest red channel comes
    // from the X's strokes.
    for (int y = 40; y < 70; ++y)
        for (int x = 905; x < 935; ++x)
            brightestInside = jmax(brightestInside, (int) image.getPixelAt(x, y).getRed());

    // A tolerance of 2 steps allows for antialiasing.
    EXPECT_NEAR(brightestInside, dim.getRed(), 2);
}

TEST(LicencePanel, TheEditorWrapsScrollsAndStaysEditable)
{
    TempWinePrefix prefix;
    MainComponent main;
    click(main, "EULA");
    // A const reference for the checks; later edits go through the panel's pointer because they
    // need a non-const editor.
    const auto& editor = *main.eulaPanel->editor;

    EXPECT_TRUE(editor.isMultiLine());
    EXPECT_LE(editor.getTextWidth(), editor.getWidth()) << "long lines wrap";
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_TRUE(editor.isCaretVisible());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.getName(), "");
    // Both outline colours equal the background, so no frame shows around the editor, focused or
    // not.
    EXPECT_EQ(editor.findColour(TextEditor::outlineColourId), Palette::background);
    EXPECT_EQ(editor.findColour(TextEditor::focusedOutlineColourId), Palette::background);
    EXPECT_GT(editor.getTextHeight(), editor.getHeight()) << "the text is longer than the editor and scrolls";

    // Typed text is drawn in the text colour, not the framework's default: at the default size the
    // brightest glyph pixels come within a few steps of it, and none is brighter.
    main.eulaPanel->editor->setText({});
    main.eulaPanel->editor->insertTextAtCaret("WWWWWWWWWW");
    const auto image = render(*main.eulaPanel);
    // The search starts from the editor's corner pixel and keeps the pixel of highest perceived
    // brightness within 200 by 30 pixels.
    Colour brightest = image.getPixelAt(editor.getX(), editor.getY());

    for (int y = editor.getY(); y < editor.getY() + 30; ++y)
        for (int x = editor.getX(); x < editor.getX() + 200; ++x)
            if (image.getPixelAt(x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = image.getPixelAt(x, y);

    // Each channel of the brightest pixel must lie between 8 below and 1 above the text colour's
    // channel; for example, a channel of 170 accepts 162 to 171.
    for (const auto& [pixel, text] : {std::pair{brightest.getRed(), Palette::text.getRed()},
                                     std::pair{brightest.getGreen(), Palette::text.getGreen()},
                                     std::pair{brightest.getBlue(), Palette::text.getBlue()}})
    {
        EXPECT_LE(pixel, text + 1) << brightest.toDisplayString(false);
        EXPECT_GE(pixel, text - 8) << brightest.toDisplayString(false);
    }
}

TEST(LicenceText, HasTheAgreementsLinesAndParagraphsInTheirOrder)
{
    // Splits on newline alone; the next check shows there is no carriage return to strip.
    const auto lines = StringArray::fromTokens(eulaText, "\n", {});
    ASSERT_EQ(lines.size(), 18);

    EXPECT_FALSE(eulaText.containsChar('\r'));
    EXPECT_FALSE(eulaText.endsWithChar('\n'));
    EXPECT_TRUE(eulaText.endsWithChar(' '));

    // Every character must be ASCII, from 1 to 127.
    for (auto c : eulaText)
        EXPECT_TRUE(c > 0 && c < 128);

    // The indexes of the 7 empty lines; the other 11 lines are counted as paragraphs.
    const std::set<int> emptyLines{1, 4, 6, 8, 10, 12, 15};
    StringArray paragraphs;

    for (int i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].isEmpty(), emptyLines.count(i) == 1) << "line " << i;

        if (lines[i].isNotEmpty())
            paragraphs.add(lines[i]);
    }

    ASSERT_EQ(paragraphs.size(), 11);

    // Paragraphs 1, 3, 6 and 7 are in capitals; 5 and 6 begin with their titles in capitals.
    for (int i : {0, 2, 5, 6})
        EXPECT_EQ(paragraphs[i], paragraphs[i].toUpperCase()) << "paragraph " << i + 1;

    EXPECT_TRUE(paragraphs[4].startsWith("LIMITED WARRANTY."));
    EXPECT_TRUE(paragraphs[5].startsWith("DISCLAIMER OF WARRANTIES."));

    // One word that each paragraph must contain, in paragraph order, so a reordering fails at its
    // index.
    const char* topics[] = {
        "REFUND",          "non-transferable",        "REVERSE", "trade secrets", "ninety",
        "MERCHANTABILITY", "LIMITATION OF LIABILITY", "beta",    "termination",   "United States",
        "entire agreement"};

    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(paragraphs[i].contains(topics[i])) << "paragraph " << i + 1;

    // Counts the paragraphs that name the maker, ignoring case; at least 10 of the 11 must.
    int naming = 0;
    for (const auto& paragraph : paragraphs)
        naming += paragraph.containsIgnoreCase("Velmora") ? 1 : 0;

    EXPECT_GE(naming, 10) << "the maker is named throughout";
}
