#pragma once

#include <functional>
#include <juce_core/juce_core.h>

// The small Markdown dialect of the release notes: three heading levels, bullet items, paragraphs, one
// spacer for any run of empty lines, and bold ("**") and italic ("*") runs. Everything else shows as
// written. It needs only the framework's core, so the fuzzer builds it without the GUI modules; the
// changelog panel reaches it as panel_changelog::parseMarkdown and ChangelogContent::makeAttributedText.
namespace ChangelogMarkdown
{
struct Line
{
    static constexpr int heading1 = 0;
    static constexpr int heading2 = 1;
    static constexpr int heading3 = 2;
    static constexpr int paragraph = 3;
    static constexpr int bullet = 4;
    static constexpr int spacer = 5;

    int kind = paragraph;
    juce::String text; // without its marker; empty for a spacer
};

// Appends the records of the whole text to lines. The first non-empty line is the document's own title
// and is dropped; lines never begin with a spacer and never hold two spacers in a row.
void parse(const juce::String& markdown, juce::Array<Line>& lines);

enum class RunStyle
{
    plain,
    bold,
    italic
};

// Cuts one line's text into runs, in order, without the markers of bold and italic runs. A marker that
// finds no partner, or bold markers with nothing between them, stay as text; the inside of a run is not
// scanned again. Two plain runs never follow each other, and bold and italic runs are never empty.
void splitRuns(const juce::String& text, const std::function<void(const juce::String&, RunStyle)>& append);
} // namespace ChangelogMarkdown
