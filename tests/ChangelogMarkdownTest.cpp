/*
 * Pins the changelog's markdown dialect by passing text to ChangelogMarkdown::parse and splitRuns
 * and comparing what they give with expected values. parse fills a list of lines, each reduced
 * here to a kind and text record; splitRuns hands each styled run to a callback, collected as
 * style and text pairs. Table cases cover the dropped first line, spacers, prefixes, trimming,
 * line ends and runs, and one test pins the layout of the embedded changelog.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "core/ChangelogMarkdown.h"

#include <vector>

using namespace juce;
using ChangelogMarkdown::Line;
using ChangelogMarkdown::RunStyle;

namespace
{
// Only kind and text take part in equality and printing, so a case states nothing else about a
// line.
struct Record
{
    int kind;
    String text;

    bool operator==(const Record& other) const { return kind == other.kind && text == other.text; }
};

// gtest finds this by argument-dependent lookup, so a failed comparison shows each record as
// {kind, "text"}.
void PrintTo(const Record& record, std::ostream* out)
{
    *out << "{" << record.kind << ", \"" << record.text << "\"}";
}

// Starts from an empty list, so the result holds only what this text yields.
std::vector<Record> parse(const String& markdown)
{
    Array<Line> lines;
    ChangelogMarkdown::parse(markdown, lines);

    std::vector<Record> records;

    for (const auto& line : lines)
        records.push_back({line.kind, line.text});

    return records;
}

// Its text is empty, so comparing against it also checks that parse leaves a spacer's text empty.
const Record spacer{Line::spacer, {}};

Record heading2(const char* text)
{
    return {Line::heading2, String::fromUTF8(text)};
}

Record bullet(const char* text)
{
    return {Line::bullet, String::fromUTF8(text)};
}

Record paragraph(const char* text)
{
    return {Line::paragraph, String::fromUTF8(text)};
}

String shippedText()
{
    return String::fromUTF8(BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize);
}
} // namespace

TEST(ChangelogParser, RecordsFollowTheDialect)
{
    struct Case
    {
        const char* what;
        const char* markdown;
        std::vector<Record> expected;
    };

    // For example, "T\na\n\n  \n\t \n\nb" drops T as the first non-empty line, makes a paragraph
    // of a, merges the four empty or blank lines into one spacer and ends with paragraph b, with
    // no spacer after it since no break follows.
    const Case cases[] = {
        {"an empty text", "", {}},
        {"only the title", "# Title", {}},
        {"only the title and a break", "# Title\n", {}},
        {"the first non-empty line is dropped whatever it holds", "- first\n- second", {bullet("second")}},
        {"no spacer before the title nor right after it", "\n \n# T\n\n\t\nx", {paragraph("x")}},
        {"one spacer for a run of empty and blank lines",
         "T\na\n\n  \n\t \n\nb",
         {paragraph("a"), spacer, paragraph("b")}},
        {"a final break ends with a spacer", "T\na\n", {paragraph("a"), spacer}},
        {"no final break ends with the last item", "T\na", {paragraph("a")}},
        {"prefixes, longest heading first",
         "T\n### c\n## b\n# a\n- d\n* e",
         {{Line::heading3, "c"}, heading2("b"), {Line::heading1, "a"}, bullet("d"), bullet("e")}},
        {"what is not a marker stays as written",
         "T\n#### four\n#x\n-x\n+ plus\n1. one\n*x\n##\ttab",
         {paragraph("#### four"), paragraph("#x"), paragraph("-x"), paragraph("+ plus"), paragraph("1. one"),
          paragraph("*x"), paragraph("##\ttab")}},
        {"text after a marker is not trimmed again", "T\n##  two blanks", {heading2(" two blanks")}},
        {"trimming comes first: indented items lose their nesting",
         "T\n    - nested  \t",
         {bullet("nested")}},
        {"an asterisk, a word and an asterisk is a paragraph", "T\n*word* rest", {paragraph("*word* rest")}},
        {"a marker alone loses its blank and becomes a paragraph",
         "T\n- \n# ",
         {paragraph("-"), paragraph("#")}},
        {"positions count characters, not bytes",
         "T\n## \xc3\xa9t\xc3\xa9 \xe2\x80\x93 2",
         {heading2("\xc3\xa9t\xc3\xa9 \xe2\x80\x93 2")}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(parse(String::fromUTF8(c.markdown)), c.expected) << c.what;
}

TEST(ChangelogParser, LineFeedCarriageReturnAndBothGiveTheSameRecords)
{
    const std::vector<Record> expected = {heading2("v1"), spacer, bullet("a"),
                                          bullet("b"),    spacer, paragraph("c")};

    // Between a and b there is one break; if CR LF counted as two, an empty line would put a
    // spacer there.
    for (const char* lineEnd : {"\n", "\r", "\r\n"})
    {
        const auto markdown = String("# T") + lineEnd + lineEnd + "## v1" + lineEnd + lineEnd + "- a"
                              + lineEnd + "* b" + lineEnd + lineEnd + lineEnd + "c";
        EXPECT_EQ(parse(markdown), expected) << String(lineEnd).replace("\r", "CR").replace("\n", "LF");
    }
}

TEST(ChangelogParser, AppendsToWhatTheListAlreadyHolds)
{
    // The spacer already in the list stays at index 0; "T\n\na" adds only paragraph a, since the
    // empty line right after the dropped title gives no spacer.
    Array<Line> lines;
    lines.add({Line::spacer, {}});
    ChangelogMarkdown::parse("T\n\na", lines);

    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].text, "a");
}

TEST(ChangelogParser, ShippedTextGivesItsTwentyFourRecords)
{
    // The bytes are checked as UTF-8 first, so a failure here points at the file's encoding rather
    // than at the parser.
    ASSERT_TRUE(CharPointer_UTF8::isValidString(BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize));

    const auto records = parse(shippedText());
    ASSERT_EQ(records.size(), 24u);

    // Each release: its heading, a spacer, its items (9, 1 and 5 of them) and a spacer.
    std::vector<int> kinds;

    // Three releases give 3 headings, 6 spacers and 9 + 1 + 5 = 15 bullets, 24 in all, placing the
    // headings at 0, 12 and 16 and the single item of the second release at 14.
    for (const int items : {9, 1, 5})
    {
        kinds.push_back(Line::heading2);
        kinds.push_back(Line::spacer);
        kinds.insert(kinds.end(), (size_t) items, Line::bullet);
        kinds.push_back(Line::spacer);
    }

    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].kind, kinds[i]) << "record " << i;

    EXPECT_EQ(records[0], heading2("v2.3.0"));
    EXPECT_EQ(records[12], heading2("v2.2.0"));
    EXPECT_EQ(records[16], heading2("v2.1.0"));
    EXPECT_TRUE(records[2].text.startsWith("**New:** a second filter slot"));
    // The literal is split after the last hex escape so that the escape does not take in the
    // digits that follow.
    EXPECT_TRUE(records[14].text.contains(String::fromUTF8("430\xe2\x80\x93"
                                                           "450 Hz")));
}

namespace
{
struct TextRun
{
    RunStyle style;
    String text;

    bool operator==(const TextRun& other) const { return style == other.style && text == other.text; }
};

void PrintTo(const TextRun& run, std::ostream* out)
{
    // The names are indexed by the enum's value, so they rest on plain, bold and italic being 0, 1
    // and 2.
    const char* names[] = {"plain", "bold", "italic"};
    *out << names[(int) run.style] << " \"" << run.text << "\"";
}

std::vector<TextRun> runsOf(const String& text)
{
    std::vector<TextRun> runs;
    ChangelogMarkdown::splitRuns(text,
                                 [&](const String& run, RunStyle style) {
                                     runs.push_back({style, run});
                                 });
    return runs;
}

TextRun plain(const char* text)
{
    return {RunStyle::plain, String::fromUTF8(text)};
}

TextRun bold(const char* text)
{
    return {RunStyle::bold, String::fromUTF8(text)};
}

TextRun italic(const char* text)
{
    return {RunStyle::italic, String::fromUTF8(text)};
}
} // namespace

TEST(ChangelogRuns, MarkersMakeBoldAndItalicRuns)
{
    struct Case
    {
        const char* text;
        std::vector<TextRun> expected;
    };

    // For "***a***", ** opens bold and the next ** closes it, leaving bold "*a" and one unmatched
    // asterisk; for "**a*", the leading ** has no closing pair, so one asterisk stays as text and
    // the other opens an italic run.
    const Case cases[] = {
        {"", {}},
        {"plain text", {plain("plain text")}},
        {"**New:** a filter", {bold("New:"), plain(" a filter")}},
        {"a *b* c **d**", {plain("a "), italic("b"), plain(" c "), bold("d")}},
        {"*a**b*", {italic("a"), italic("b")}},
        // Bold needs a character between its markers; unmatched markers stay as text.
        {"****", {plain("****")}},
        {"**", {plain("**")}},
        {"***", {plain("***")}},
        {"**no closing pair", {plain("**no closing pair")}},
        {"a*b", {plain("a*b")}},
        {"**a*", {plain("*"), italic("a")}},
        // No bold-italic: the inside of a run is not scanned again.
        {"***a***", {bold("*a"), plain("*")}},
        {"**x *y* z**", {bold("x *y* z")}},
        // Blanks next to a marker belong to the run.
        {"a * b c * d", {plain("a "), italic(" b c "), plain(" d")}},
        {"**Gr\xc3\xb6\xc3\x9f"
         "e** \xe2\x80\x93 *\xe2\x80\xa2*",
         {bold("Gr\xc3\xb6\xc3\x9f"
               "e"),
          plain(" \xe2\x80\x93 "), italic("\xe2\x80\xa2")}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(runsOf(String::fromUTF8(c.text)), c.expected) << c.text;
}
