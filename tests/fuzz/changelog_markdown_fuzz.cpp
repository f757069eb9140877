// libFuzzer target for the release notes' Markdown: any valid UTF-8, decoded as the program decodes its
// text. Invalid UTF-8 is skipped: the framework's String steps over the terminating zero of a malformed
// sequence, and the program only ever decodes its own embedded text, which a unit test checks is valid.
// Besides crashes, undefined behaviour and hangs it stops when the records break their promises (a
// spacer first or twice in a row, an empty text, a text that is not in the input) or when the runs of a
// text, with the markers they consumed put back, are not that text character for character.
#include "core/ChangelogMarkdown.h"

#include <cstdio>
#include <cstdlib>

using namespace juce;
using ChangelogMarkdown::Line;
using ChangelogMarkdown::RunStyle;

namespace
{
[[noreturn]] void fail(const char* what, const String& text)
{
    std::fprintf(stderr, "changelog_markdown_fuzz: %s\n  in: %s\n", what, text.toRawUTF8());
    std::abort();
}

// The characters as the parser sees them: up to the first decoded zero.
String charactersOf(const String& text)
{
    String characters;

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
            return characters;

        characters += String::charToString(c);
    }
}

void checkRuns(const String& text)
{
    String rebuilt;
    bool lastWasPlain = false;

    ChangelogMarkdown::splitRuns(
        text,
        [&](const String& run, RunStyle style)
        {
            if (run.isEmpty())
                fail("empty run", text);

            if (style == RunStyle::plain && lastWasPlain)
                fail("two plain runs in a row", text);

            lastWasPlain = style == RunStyle::plain;
            const String marker = style == RunStyle::bold ? "**" : style == RunStyle::italic ? "*" : "";
            rebuilt << marker << run << marker;
        });

    if (rebuilt != charactersOf(text))
        fail("runs and their markers are not the text", text);
}

void checkRecords(const String& markdown, const Array<Line>& lines)
{
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines.getReference(i);

        if (line.kind < Line::heading1 || line.kind > Line::spacer)
            fail("unknown kind", markdown);

        if (line.kind == Line::spacer)
        {
            if (line.text.isNotEmpty())
                fail("spacer with text", markdown);

            if (i == 0 || lines.getReference(i - 1).kind == Line::spacer)
                fail("spacer first or after a spacer", markdown);

            continue;
        }

        if (line.text.isEmpty())
            fail("record without text", markdown);

        if (line.text.containsAnyOf("\r\n") || !markdown.contains(line.text))
            fail("record text is not a piece of one input line", markdown);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);

    if (size > 1 << 20 || !CharPointer_UTF8::isValidString(bytes, (int) size))
        return 0;

    const auto markdown = String::fromUTF8(bytes, (int) size);

    Array<Line> lines;
    ChangelogMarkdown::parse(markdown, lines);
    checkRecords(markdown, lines);

    checkRuns(markdown);

    for (const auto& line : lines)
        checkRuns(line.text);

    return 0;
}
