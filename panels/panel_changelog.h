#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ChangelogMarkdown.h"

// The release notes over the whole window: the title, and the notes' records laid out as a column of
// wrapped, styled text blocks that scrolls vertically. The owner sets u before it gives the panel its
// bounds; every change of size lays the blocks out again.
class panel_changelog : public juce::Component, public juce::Button::Listener
{
public:
    using Line = ChangelogMarkdown::Line;

    // The scrolling column of blocks. It has no input of its own: the viewport scrolls it.
    class ChangelogContent : public juce::Component
    {
    public:
        struct Block
        {
            int kind = Line::paragraph;
            juce::AttributedString text; // empty for a spacer
            float y = 0.0f;              // top, in the content's coordinates
            float height = 0.0f;         // of the wrapped text; 1.5u for a spacer
            float indent = 0.0f;         // 4u for a bullet item, else 0
        };

        // How one kind of record is drawn and spaced, as multiples of u.
        struct Style
        {
            juce::Font normal, bold, italic;
            juce::Colour colour;
            float spaceBefore = 0.0f, spaceAfter = 0.0f, indent = 0.0f;
        };

        explicit ChangelogContent(const juce::Array<Line>& lines);
        ~ChangelogContent() override;

        void paint(juce::Graphics& g) override;

        // Rebuilds the blocks for this width and unit and sizes the content to hold them.
        void layout(int width, float u);

        // Appends the text's runs to the attributed string: plain, bold between "**", italic between "*".
        static void makeAttributedText(juce::AttributedString& attributed, const juce::String& text,
                                       const juce::Font& normal, const juce::Font& bold,
                                       const juce::Font& italic, juce::Colour colour);

        // The style of a non-spacer kind at unit u.
        static Style styleFor(int kind, float u);

        // Where a bullet item's bullet is drawn, and where any block's text is drawn.
        juce::Rectangle<int> bulletBox(const Block& block) const;
        juce::Rectangle<float> textArea(const Block& block) const;

        const juce::Array<Line>* lines;
        juce::Array<Block> blocks;
        int layoutWidth = 0;
        float u = 9.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChangelogContent)
    };

    panel_changelog(const juce::String& markdown, const juce::String& productName);
    ~panel_changelog() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void buttonClicked(juce::Button* button) override;

    // "CHANGELOG - " and the product name in capitals.
    juce::String title() const;

    float u = 9.0f;
    juce::String productName;
    juce::Array<Line> lines;
    std::unique_ptr<ChangelogContent> content;
    std::unique_ptr<juce::Viewport> viewport; // shows content without owning it, so it goes first
    std::unique_ptr<juce::TextButton> closeButton;

private:
    void parseMarkdown(const juce::String& markdown);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(panel_changelog)
};
