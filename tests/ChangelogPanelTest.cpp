#include <gtest/gtest.h>

#include "BinaryData.h"
#include "panels/panel_changelog.h"
#include "tests/PixelChecks.h"
#include "theme/CustomLookAndFeel.h"
#include "theme/Palette.h"

using namespace juce;
using Kind = panel_changelog::Line;
using Content = panel_changelog::ChangelogContent;

namespace
{
String shippedText()
{
    return String::fromUTF8(BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize);
}

// The panel as its owner shows it: the unit first, then the bounds, which lay it out.
std::unique_ptr<panel_changelog> openPanel(const String& markdown, int side)
{
    auto panel = std::make_unique<panel_changelog>(markdown, "Nimbral2");
    panel->u = (float) side * 0.01f;
    panel->setBounds(0, 0, side, side);
    return panel;
}

const Content::Block& firstOfKind(const Content& content, int kind)
{
    for (const auto& block : content.blocks)
        if (block.kind == kind)
            return block;

    throw std::runtime_error("no block of that kind");
}

const Content::Block& lastOfKind(const Content& content, int kind)
{
    for (int i = content.blocks.size(); --i >= 0;)
        if (content.blocks.getReference(i).kind == kind)
            return content.blocks.getReference(i);

    throw std::runtime_error("no block of that kind");
}

// Text drawn in the panel's own face, as the program shows it.
class WithLookAndFeel : public testing::Test
{
protected:
    void SetUp() override
    {
        LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        Typeface::clearTypefaceCache();
    }

    void TearDown() override
    {
        LookAndFeel::setDefaultLookAndFeel(nullptr);
        Typeface::clearTypefaceCache();
    }

    CustomLookAndFeel lookAndFeel;
};

using ChangelogPanel = WithLookAndFeel;
using ChangelogPanelPixels = WithLookAndFeel;
} // namespace

TEST_F(ChangelogPanel, TitleNamesTheProductInCapitals)
{
    panel_changelog panel("", "Nimbral2");
    EXPECT_EQ(panel.title(), "CHANGELOG - NIMBRAL2");
    EXPECT_FLOAT_EQ(panel.u, 9.0f);
    EXPECT_EQ(panel.closeButton->getName(), "X");
    EXPECT_NE(panel.content->getParentComponent(), &panel);
    EXPECT_EQ(panel.viewport->getViewedComponent(), panel.content.get());
}

TEST_F(ChangelogPanel, StylesFollowTheTableOfKinds)
{
    struct Case
    {
        int kind;
        float normal;
        int normalStyle, boldStyle, italicStyle;
        Colour colour;
        float before, after, indent;
    };

    const int bold = Font::bold, italic = Font::italic, plain = Font::plain;
    const Case cases[] = {
        {Kind::heading1, 30.0f, bold, bold, bold | italic, Palette::heading, 9.0f, 3.6f, 0.0f},
        {Kind::heading2, 24.0f, bold, bold, bold | italic, Palette::heading, 6.0f, 3.0f, 0.0f},
        {Kind::heading3, 21.0f, bold, bold, bold | italic, Palette::heading, 4.8f, 2.4f, 0.0f},
        {Kind::paragraph, 18.0f, plain, bold, italic, Palette::text, 0.0f, 1.8f, 0.0f},
        {Kind::bullet, 18.0f, plain, bold, italic, Palette::text, 0.0f, 1.8f, 24.0f},
    };

    for (const auto& c : cases)
    {
        const auto style = Content::styleFor(c.kind, 6.0f);
        SCOPED_TRACE(c.kind);

        for (const auto* font : {&style.normal, &style.bold, &style.italic})
            EXPECT_FLOAT_EQ(font->getHeight(), c.normal);

        EXPECT_EQ(style.normal.getStyleFlags(), c.normalStyle);
        EXPECT_EQ(style.bold.getStyleFlags(), c.boldStyle);
        EXPECT_EQ(style.italic.getStyleFlags(), c.italicStyle);
        EXPECT_EQ(style.colour, c.colour);
        EXPECT_NEAR(style.spaceBefore, c.before, 1.0e-5f);
        EXPECT_NEAR(style.spaceAfter, c.after, 1.0e-5f);
        EXPECT_FLOAT_EQ(style.indent, c.indent);
    }
}

TEST_F(ChangelogPanel, AttributedTextTakesEachRunsFontAndOneColour)
{
    const Font normal(18.0f, Font::plain), bold(19.0f, Font::bold), italic(20.0f, Font::italic);
    AttributedString attributed;
    Content::makeAttributedText(attributed, "a **b** *c*", normal, bold, italic, Palette::text);

    EXPECT_EQ(attributed.getText(), "a b c");
    ASSERT_EQ(attributed.getNumAttributes(), 4);

    const struct
    {
        int start, end;
        const Font& font;
    } expected[] = {{0, 2, normal}, {2, 3, bold}, {3, 4, normal}, {4, 5, italic}};

    for (int i = 0; i < 4; ++i)
    {
        const auto& attribute = attributed.getAttribute(i);
        EXPECT_EQ(attribute.range, Range<int>(expected[i].start, expected[i].end)) << i;
        EXPECT_EQ(attribute.font, expected[i].font) << i;
        EXPECT_EQ(attribute.colour, Palette::text) << i;
    }

    AttributedString empty;
    Content::makeAttributedText(empty, "", normal, bold, italic, Palette::text);
    EXPECT_TRUE(empty.getText().isEmpty());
    EXPECT_EQ(empty.getNumAttributes(), 0);
}

TEST_F(ChangelogPanel, At600TheViewportScrollsTheNotesVerticallyOnly)
{
    auto panel = openPanel(shippedText(), 600);
    const auto& content = *panel->content;

    EXPECT_EQ(panel->viewport->getBounds(), Rectangle<int>(24, 72, 552, 480));
    EXPECT_EQ(panel->closeButton->getBounds(), Rectangle<int>(528, 9, 48, 48));

    // Laid out while the content had no height yet, so for the viewport's whole width.
    EXPECT_EQ(content.layoutWidth, 552);
    EXPECT_EQ(content.getWidth(), 552);
    EXPECT_GT(content.getHeight(), 480);
    EXPECT_TRUE(panel->viewport->getVerticalScrollBar().isVisible());
    EXPECT_FALSE(panel->viewport->getHorizontalScrollBar().isVisible());
    EXPECT_EQ(content.getPosition(), Point<int>(0, 0));

    ASSERT_EQ(content.blocks.size(), 24);
    const auto& heading = content.blocks.getReference(0);
    EXPECT_EQ(heading.kind, Kind::heading2);
    EXPECT_FLOAT_EQ(heading.y, 12.0f);
    EXPECT_FLOAT_EQ(heading.text.getAttribute(0).font.getHeight(), 24.0f);
    EXPECT_EQ(heading.text.getText(), "v2.3.0");
    EXPECT_EQ(content.textArea(heading), Rectangle<float>(0.0f, 12.0f, 546.0f, heading.height + 6.0f));

    const auto& spacer = content.blocks.getReference(1);
    EXPECT_EQ(spacer.kind, Kind::spacer);
    EXPECT_FLOAT_EQ(spacer.height, 9.0f);

    const auto& bullet = content.blocks.getReference(2);
    EXPECT_EQ(bullet.kind, Kind::bullet);
    EXPECT_EQ(content.bulletBox(bullet), Rectangle<int>(3, roundToInt(bullet.y), 18, 21));
    EXPECT_EQ(content.textArea(bullet), Rectangle<float>(24.0f, bullet.y, 522.0f, bullet.height + 6.0f));
    EXPECT_EQ(bullet.text.getText(),
              "New: a second filter slot with its own envelope, routable in series or in "
              "parallel with the first one.");
    EXPECT_GT(bullet.height, 18.0f * 1.5f) << "the first item wraps within 522 pixels";
}

TEST_F(ChangelogPanel, BlocksStackWithTheirSpaces)
{
    auto panel = openPanel(shippedText(), 600);
    const auto& blocks = panel->content->blocks;
    const float u = 6.0f;

    // Each block starts where the one before it ends, plus the space after it and its own space before.
    for (int i = 1; i < blocks.size(); ++i)
    {
        const auto& before = blocks.getReference(i - 1);
        const auto& block = blocks.getReference(i);
        const auto after = before.kind == Kind::spacer ? 0.0f : Content::styleFor(before.kind, u).spaceAfter;
        const auto spaceBefore =
            block.kind == Kind::spacer ? 0.0f : Content::styleFor(block.kind, u).spaceBefore;
        EXPECT_NEAR(block.y, before.y + before.height + after + spaceBefore, 1.0e-3f) << "block " << i;
        EXPECT_GT(block.height, 0.0f) << "block " << i;
    }

    // The shipped notes end with a bullet item and a spacer: its space after, the spacer's 1.5u and u.
    const auto& last = lastOfKind(*panel->content, Kind::bullet);
    EXPECT_EQ(blocks.getLast().kind, Kind::spacer);
    EXPECT_EQ(panel->content->getHeight(), roundToInt(last.y + last.height + 2.8f * u));
}

namespace
{
// Fails unless each block that is not a spacer is exactly as high as its text wrapped at the width of
// the area it is drawn in.
void expectBlocksAsHighAsTheirWrappedText(const Content& content, const String& when)
{
    for (int i = 0; i < content.blocks.size(); ++i)
    {
        const auto& block = content.blocks.getReference(i);

        if (block.kind == Kind::spacer)
            continue;

        TextLayout wrapped;
        wrapped.createLayout(block.text, content.textArea(block).getWidth());
        EXPECT_FLOAT_EQ(block.height, wrapped.getHeight()) << "block " << i << " " << when;
    }
}
} // namespace

// A block's height is what its text takes when wrapped in the area it is drawn in; measured for a wider
// area (a bullet item without its indent), a line that wraps differently makes the text run into the
// next block. Every window side from 400 to 1200 pixels, with the notes laid out as the panel opens and
// again after a resize, once the scroll bar takes its share of the width, so that the items meet their
// wrap points.
TEST_F(ChangelogPanel, EveryBlockIsAsHighAsItsTextWrappedAtItsOwnWidth)
{
    const auto text = shippedText();
    auto resized = openPanel(text, 600); // opened at the first size of the window, then resized

    for (int side = 400; side <= 1200 && !HasFailure(); ++side)
    {
        const auto opened = openPanel(text, side);
        ASSERT_EQ(opened->content->blocks.size(), 24);
        expectBlocksAsHighAsTheirWrappedText(*opened->content, "as opened at side " + String(side));

        resized->u = (float) side * 0.01f;
        resized->setBounds(0, 0, side, side);
        ASSERT_LT(resized->content->layoutWidth, opened->content->layoutWidth) << "the scroll bar's share";
        expectBlocksAsHighAsTheirWrappedText(*resized->content, "after a resize to side " + String(side));
    }
}

TEST_F(ChangelogPanel, At7Point5TheLayoutScalesAndHalvesGoToTheEvenNeighbour)
{
    auto panel = openPanel(shippedText(), 750);
    const auto& content = *panel->content;

    EXPECT_EQ(panel->viewport->getBounds(), Rectangle<int>(30, 90, 690, 600));
    const auto& bullet = firstOfKind(content, Kind::bullet);
    EXPECT_EQ(content.bulletBox(bullet), Rectangle<int>(4, roundToInt(bullet.y), 22, 26));
    EXPECT_FLOAT_EQ(content.blocks.getReference(0).y, 15.0f);
    EXPECT_FLOAT_EQ(content.blocks.getReference(0).text.getAttribute(0).font.getHeight(), 30.0f);
}

TEST_F(ChangelogPanel, EveryResizeLaysTheBlocksOutAgainForTheVisibleWidth)
{
    auto panel = openPanel(shippedText(), 600);
    const auto firstHeight = panel->content->getHeight();

    panel->u = 7.0f;
    panel->setBounds(0, 0, 700, 700);
    const auto& content = *panel->content;

    // The scroll bar is shown by now, so this layout is for the narrower visible width.
    EXPECT_EQ(content.layoutWidth, panel->viewport->getMaximumVisibleWidth());
    EXPECT_LT(content.layoutWidth, 644);
    EXPECT_FLOAT_EQ(content.u, 7.0f);
    EXPECT_FLOAT_EQ(content.blocks.getReference(0).y, 14.0f);
    EXPECT_EQ(content.blocks.size(), 24);
    EXPECT_NE(content.getHeight(), firstHeight);
}

TEST_F(ChangelogPanel, NotesWithoutRecordsGiveAnEmptyContentTwoUnitsHigh)
{
    for (const char* markdown : {"", "# Nimbral2 Release Notes\r\n"})
    {
        auto panel = openPanel(markdown, 600);
        EXPECT_TRUE(panel->content->blocks.isEmpty()) << markdown;
        EXPECT_EQ(panel->content->getBounds(), Rectangle<int>(0, 0, 552, 12)) << markdown;
        EXPECT_FALSE(panel->viewport->getVerticalScrollBar().isVisible()) << markdown;
    }
}

TEST_F(ChangelogPanel, BeforeItsFirstLayoutTheContentIsEmpty)
{
    panel_changelog panel(shippedText(), "Nimbral2");
    EXPECT_EQ(panel.lines.size(), 24);
    EXPECT_TRUE(panel.content->blocks.isEmpty());
    EXPECT_EQ(panel.content->getBounds(), Rectangle<int>());
}

TEST_F(ChangelogPanel, CloseTakesThePanelOffItsParentButKeepsIt)
{
    Component parent;
    parent.setSize(600, 600);
    auto panel = openPanel(shippedText(), 600);
    parent.addAndMakeVisible(*panel);

    panel->buttonClicked(panel->closeButton.get());
    EXPECT_EQ(panel->getParentComponent(), nullptr);
    EXPECT_EQ(parent.getNumChildComponents(), 0);
    EXPECT_EQ(panel->content->blocks.size(), 24);

    panel->buttonClicked(panel->closeButton.get()); // without a parent: nothing happens
    EXPECT_EQ(panel->getParentComponent(), nullptr);
}

namespace
{
// How many pixels of the area come close to the colour.
int pixelsOf(const Image& image, Rectangle<int> area, Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += closeTo(image.getPixelAt(x, y), colour) ? 1 : 0;

    return count;
}

// How many pixels of the area something was drawn on.
int drawnPixels(const Image& image, Rectangle<int> area)
{
    return area.getWidth() * area.getHeight() - pixelsOf(image, area, Palette::background);
}

bool allOf(const Image& image, Rectangle<int> area, Colour colour)
{
    return pixelsOf(image, area, colour) == area.getWidth() * area.getHeight();
}
} // namespace

TEST_F(ChangelogPanelPixels, At600TheNotesShowAsHeadingsBulletsAndText)
{
    auto panel = openPanel(shippedText(), 600);
    const auto image = render(*panel);
    const auto& content = *panel->content;
    const Point<int> origin(24, 72); // the viewport's place; the content is not scrolled

    // Title, close ring and the first heading in their colours; the margins stay background.
    EXPECT_GT(pixelsOf(image, {24, 12, 400, 26}, Palette::heading), 50);
    EXPECT_GT(
        pixelsOf(image, {540, 21, 24, 24}, Palette::background.overlaidWith(Palette::text.withAlpha(0.5f))),
        5);
    EXPECT_TRUE(allOf(image, {0, 0, 24, 600}, Palette::background));
    EXPECT_TRUE(allOf(image, {0, 560, 600, 40}, Palette::background));

    const auto& heading = content.blocks.getReference(0);
    const auto headingArea = content.textArea(heading).getSmallestIntegerContainer() + origin;
    EXPECT_GT(pixelsOf(image, headingArea, Palette::heading), 20);

    // A bullet in its box, its text from x 48 on the window (24 + 4u), nothing between the two.
    const auto& bullet = content.blocks.getReference(2);
    const auto box = content.bulletBox(bullet) + origin;
    EXPECT_GT(pixelsOf(image, box, Palette::text), 3);
    EXPECT_EQ(pixelsOf(image, box, Palette::heading), 0);

    const auto line = Rectangle<int>(box.getRight(), box.getY(), 600, 18);
    EXPECT_TRUE(allOf(image, line.withRight(48), Palette::background));
    EXPECT_GT(pixelsOf(image, line.withLeft(48).withRight(576), Palette::text), 50);

    // The scroll bar's thumb sits on the right edge of the viewport.
    EXPECT_FALSE(allOf(image, {568, 72, 8, 480}, Palette::background));
}

TEST_F(ChangelogPanelPixels, ScrollingMovesTheNotesUnderTheTitle)
{
    auto panel = openPanel(shippedText(), 600);
    const auto before = render(*panel);

    panel->viewport->setViewPosition(0, 10000);
    const auto after = render(*panel);

    const auto bottom = panel->content->getHeight() - 480;
    EXPECT_EQ(panel->viewport->getViewPositionY(), bottom);

    // The first heading left the view; the title and the area above the viewport did not move.
    const Rectangle<int> headingRow(24, 84, 200, 24);
    EXPECT_GT(pixelsOf(before, headingRow, Palette::heading), 20);
    EXPECT_EQ(pixelsOf(after, headingRow, Palette::heading), 0);
    EXPECT_TRUE(allOf(after, {0, 46, 600, 26}, Palette::background));

    // The last item's text now ends near the bottom of the viewport.
    const auto& last = lastOfKind(*panel->content, Kind::bullet);
    const auto lastTop = 72 + roundToInt(last.y) - bottom;
    EXPECT_GT(drawnPixels(after, {48, lastTop, 520, 18}), 300);
    EXPECT_GT(pixelsOf(after, {48, lastTop, 520, 18}, Palette::text), 3);
    EXPECT_EQ(drawnPixels(after, {48, lastTop + 30, 520, 480 - 30 - (lastTop - 72)}), 0);
}

namespace
{
// Counts the attributed strings that reach the renderer and leaves their drawing to the framework.
class CountingRenderer : public LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    bool drawTextLayout(const AttributedString&, const Rectangle<float>&) override
    {
        ++texts;
        return false;
    }

    int texts = 0;
};
} // namespace

TEST_F(ChangelogPanelPixels, PaintingWrapsOnlyTheBlocksThatMeetTheClip)
{
    auto panel = openPanel(shippedText(), 600);
    const auto& content = *panel->content;
    const auto& heading = content.blocks.getReference(0);
    const auto& last = lastOfKind(content, Kind::bullet);
    const auto belowLast = roundToInt(last.y + last.height + 6.0f) + 1;

    struct Case
    {
        const char* what;
        Rectangle<int> clip;
        int texts;
    };

    const Case cases[] = {
        {"the whole content: every block but the six spacers", content.getLocalBounds(), 18},
        {"the first heading only", {0, 12, 552, roundToInt(heading.height) - 2}, 1},
        {"below the last item's area", {0, belowLast, 552, content.getHeight() - belowLast}, 0},
    };

    for (const auto& c : cases)
    {
        Image image(Image::RGB, content.getWidth(), content.getHeight(), true);
        CountingRenderer renderer(image);
        Graphics g(renderer);
        g.reduceClipRegion(c.clip);
        panel->content->paint(g);
        EXPECT_EQ(renderer.texts, c.texts) << c.what;
    }
}
