/*
 * Shows the release notes as a scrolling column. The constructor parses the markdown into the
 * panel's lines, and ChangelogContent reads that array through a pointer, turning each record into
 * a Block with its own attributed text, y and height. resized sizes the viewport first and then
 * calls layout with the width it offers, so every size change rebuilds the blocks; paint only
 * draws what layout built.
 */
#include "panels/panel_changelog.h"

#include "panels/PanelShape.h"
#include "theme/ButtonFaces.h"
#include "theme/Palette.h"
#include "theme/Units.h"

using namespace juce;

namespace
{
// U+2022, the bullet drawn before each bullet item.
const juce_wchar bulletCharacter = 0x2022;
} // namespace

panel_changelog::panel_changelog(const String& markdown, const String& productNameToShow)
{
    productName = productNameToShow;
    u = 9.0f;

    // Fills lines before the content is created around a pointer to them. lines is declared before
    // content, so it is also destroyed after it.
    parseMarkdown(markdown);

    content = std::make_unique<ChangelogContent>(lines);

    viewport = std::make_unique<Viewport>();
    addAndMakeVisible(*viewport);
    viewport->setViewedComponent(content.get(), false);
    // Vertical scroll bar only, because layout wraps text to the viewport's width.
    viewport->setScrollBarsShown(true, false);

    ButtonFaces::createInvisibleButton(*this, *this, closeButton, "X");
}

// Members go in reverse order of declaration: the viewport lets go of the content before it is deleted.
panel_changelog::~panel_changelog() = default;

void panel_changelog::parseMarkdown(const String& markdown)
{
    ChangelogMarkdown::parse(markdown, lines);
}

String panel_changelog::title() const
{
    return "CHANGELOG - " + productName.toUpperCase();
}

void panel_changelog::paint(Graphics& g)
{
    PanelShape::paintBackgroundAndTitle(g, u, title());
    PanelShape::paintCloseButton(g, *closeButton, u);
}

void panel_changelog::resized()
{
    viewport->setBounds(Units::bounds(u, 4.0f, 12.0f, 92.0f, 80.0f));

    // The width the viewport offers now; showing or hiding its scroll bar later does not lay out again.
    content->layout(viewport->getMaximumVisibleWidth(), u);

    closeButton->setBounds(PanelShape::closeButtonBounds(u));
}

void panel_changelog::buttonClicked(Button*)
{
    PanelShape::close(*this);
}

panel_changelog::ChangelogContent::ChangelogContent(const Array<Line>& linesToShow) : lines(&linesToShow) {}

panel_changelog::ChangelogContent::~ChangelogContent() = default;

panel_changelog::ChangelogContent::Style panel_changelog::ChangelogContent::styleFor(int kind, float unit)
{
    // Headings use a bold font for both plain and bold runs, so "**" changes nothing in them. At u
    // = 9, heading1 is 45 px high, with 13.5 px above and 5.4 px below.
    const auto heading = [unit](float height, float before, float after)
    {
        const Font font(height * unit, Font::bold);
        return Style{font,
                     font,
                     Font(height * unit, Font::bold | Font::italic),
                     Palette::heading,
                     before * unit,
                     after * unit,
                     0.0f};
    };

    switch (kind)
    {
    case Line::heading1:
        return heading(5.0f, 1.5f, 0.6f);
    case Line::heading2:
        return heading(4.0f, 1.0f, 0.5f);
    case Line::heading3:
        return heading(3.5f, 0.8f, 0.4f);
    default:
        break;
    }

    // Paragraphs and bullets share one 3u size (27 px at u = 9); only a bullet gets the 4u (36 px)
    // indent.
    const auto height = 3.0f * unit;
    return Style{Font(height, Font::plain),
                 Font(height, Font::bold),
                 Font(height, Font::italic),
                 Palette::text,
                 0.0f,
                 0.3f * unit,
                 kind == Line::bullet ? 4.0f * unit : 0.0f};
}

void panel_changelog::ChangelogContent::makeAttributedText(AttributedString& attributed, const String& text,
                                                           const Font& normal, const Font& bold,
                                                           const Font& italic, Colour colour)
{
    ChangelogMarkdown::splitRuns(text,
                                 [&](const String& run, ChangelogMarkdown::RunStyle style)
                                 {
                                     const auto& font = style == ChangelogMarkdown::RunStyle::bold ? bold
                                                        : style == ChangelogMarkdown::RunStyle::italic
                                                            ? italic
                                                            : normal;
                                     attributed.append(run, font, colour);
                                 });
}

void panel_changelog::ChangelogContent::layout(int width, float unit)
{
    layoutWidth = width;
    u = unit;
    blocks.clearQuick();

    auto y = u;

    for (const auto& line : *lines)
    {
        Block block;
        block.kind = line.kind;

        // A spacer adds a fixed 1.5u gap with no text and no space before or after it.
        if (line.kind == Line::spacer)
        {
            block.y = y;
            block.height = 1.5f * u;
            y += block.height;
            blocks.add(std::move(block));
            continue;
        }

        const auto style = styleFor(line.kind, u);
        block.text.setJustification(Justification::topLeft);
        block.text.setWordWrap(AttributedString::byWord);
        makeAttributedText(block.text, line.text, style.normal, style.bold, style.italic, style.colour);

        TextLayout wrapped;
        // Wraps here only to measure the height. At width 828 and u = 9, a bullet wraps at 828 −
        // 36 − 9 = 783 px, leaving u free on the right.
        wrapped.createLayout(block.text, (float) layoutWidth - style.indent - u);

        block.height = wrapped.getHeight();
        block.y = y + style.spaceBefore;
        block.indent = style.indent;
        // The next block starts after this one's spaceAfter and then adds its own spaceBefore, so
        // the two spacings add up.
        y = block.y + block.height + style.spaceAfter;
        blocks.add(std::move(block));
    }

    // The extra u is a bottom margin matching the top one, so the viewport can scroll the last
    // block fully into view.
    setSize(layoutWidth, roundToInt(y + u));
}

Rectangle<int> panel_changelog::ChangelogContent::bulletBox(const Block& block) const
{
    return Rectangle<float>(0.5f * u, block.y, 3.0f * u, 3.5f * u).toNearestInt();
}

Rectangle<float> panel_changelog::ChangelogContent::textArea(const Block& block) const
{
    // The width matches the one layout wrapped to, so the text wraps the same way when drawn; the
    // height has one unit of slack below the measured text.
    return {block.indent, block.y, (float) layoutWidth - block.indent - u, block.height + u};
}

void panel_changelog::ChangelogContent::paint(Graphics& g)
{
    for (const auto& block : blocks)
    {
        if (block.kind == Line::spacer)
            continue;

        if (block.kind == Line::bullet)
        {
            g.setColour(Palette::text);
            g.setFont(Font(3.0f * u, Font::bold));
            g.drawText(String::charToString(bulletCharacter), bulletBox(block).toFloat(),
                       Justification::topLeft, false);
        }

        // Wraps again only the blocks that meet the clip; the others cost nothing.
        block.text.draw(g, textArea(block));
    }
}
