/*
 * Turns release-note Markdown into line records and a line's text into styled runs. parse reads
 * the text line by line, folds blank lines into spacers, drops the first non-empty line and hands
 * each later trimmed line to classify. splitRuns works on a UTF-32 copy of one line and scans left
 * to right for star pairs, flushing the pending plain text before each styled run.
 */
#include "core/ChangelogMarkdown.h"

#include <vector>

using namespace juce;

namespace ChangelogMarkdown
{
namespace
{
struct Prefix
{
    const char* marker;
    int kind;
};

// Longer heading markers first, so "### " is not taken for a paragraph that starts with "## ".
const Prefix prefixes[] = {
    {"### ", Line::heading3}, {"## ", Line::heading2}, {"# ", Line::heading1},
    {"- ", Line::bullet},     {"* ", Line::bullet},
};

// The first marker in table order wins. A line that matches none stays a paragraph as written:
// "#### x" matches neither "### " nor "## " nor "# ", and a bare "#" has lost its space to trim().
Line classify(const String& trimmedLine)
{
    for (const auto& prefix : prefixes)
        if (trimmedLine.startsWith(prefix.marker))
            return {prefix.kind, trimmedLine.substring((int) std::strlen(prefix.marker))};

    return {Line::paragraph, trimmedLine};
}
} // namespace

void parse(const String& markdown, Array<Line>& lines)
{
    StringArray textLines;
    textLines.addLines(markdown);

    bool titleDropped = false;

    for (const auto& textLine : textLines)
    {
        const auto trimmed = textLine.trim();

        if (trimmed.isEmpty())
        {
            // When lines is empty on entry, blank lines before the title add nothing, because no
            // record exists yet.
            if (!lines.isEmpty() && lines.getLast().kind != Line::spacer)
                lines.add({Line::spacer, {}});

            continue;
        }

        // This check comes after the blank test, so what is dropped is the first non-empty line.
        if (!titleDropped)
        {
            titleDropped = true;
            continue;
        }

        lines.add(classify(trimmed));
    }
}

void splitRuns(const String& text, const std::function<void(const String&, RunStyle)>& append)
{
    // Positions count characters; a UTF-32 copy makes each one a single step instead of a walk through
    // the UTF-8 bytes. The trailing zero keeps every piece below null-terminated.
    std::vector<juce_wchar> chars;

    for (auto p = text.getCharPointer();;)
    {
        // getAndAdvance decodes one whole code point, so the loop stops at the string's terminator
        // and not inside a multi-byte character.
        const auto c = p.getAndAdvance();

        if (c == 0)
            break;

        chars.push_back(c);
    }

    const auto n = chars.size();
    chars.push_back(0);

    const auto piece = [&](std::size_t from, std::size_t to)
    { return String(CharPointer_UTF32(chars.data() + from), to - from); };

    const auto isStar = [&](std::size_t i) { return i < n && chars[i] == '*'; };

    // With count 2 this finds the first "**" at or after from; it returns n when there is none.
    const auto findStars = [&](std::size_t from, std::size_t count)
    {
        for (auto k = from; k + count <= n; ++k)
            if (isStar(k) && (count == 1 || isStar(k + 1)))
                return k;

        return n;
    };

    std::size_t pendingStart = 0;

    const auto flush = [&](std::size_t end)
    {
        if (end > pendingStart)
            append(piece(pendingStart, end), RunStyle::plain);
    };

    // Example with "**x** and *y*" (n = 13): at 0, close = 3 gives bold "x" and i = 5. At 10,
    // close = 12 gives plain " and " (5 to 10), then italic "y", and i = 13.
    for (std::size_t i = 0; i < n;)
    {
        if (isStar(i) && isStar(i + 1))
        {
            const auto close = findStars(i + 2, 2);

            // close > i + 2 rejects "****". The first star then tries an italic that would be
            // empty, fails, and stays text.
            if (close < n && close > i + 2)
            {
                flush(i);
                append(piece(i + 2, close), RunStyle::bold);
                i = pendingStart = close + 2;
                continue;
            }
        }

        // An unmatched "**" falls through to here. For "**a*", the first star finds its partner at
        // 1, which would make an empty run. The second star finds one at 3, so the result is plain
        // "*" and italic "a".
        if (isStar(i))
        {
            const auto close = findStars(i + 1, 1);

            if (close < n && close > i + 1)
            {
                flush(i);
                append(piece(i + 1, close), RunStyle::italic);
                i = pendingStart = close + 1;
                continue;
            }
        }

        ++i;
    }

    // Emits the text after the last run, or the whole line when it held no run.
    flush(n);
}
} // namespace ChangelogMarkdown
