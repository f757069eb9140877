#include "core/SettingsDocument.h"

#include "platform/RegularFile.h"

using namespace juce;

namespace
{
// The scan follows the framework parser's own reading of the text step by step, wherever the text
// keeps to the plain grammar, and gives up wherever it does not; so a text it passes is parsed exactly
// as it was scanned, and the depth it counted is the depth the parser recurses to.
class GuardScan
{
public:
    explicit GuardScan(String::CharPointerType text) : p(text) {}

    bool passes()
    {
        if (!skipProlog() || !(*p == '<' && isNameChar(p[1])))
            return false;

        for (;;)
        {
            const auto step = *p == 0 ? Step::stop : *p == '<' ? markup() : *p == '&' ? entity() : text();

            if (step != Step::next)
                return step == Step::stop;

            // The parser stops reading once the root element is complete.
            if (depth == 0)
                return true;
        }
    }

private:
    // `stop`: the parser reads nothing further (the end, or its root is complete); `refuse`: the text
    // leaves the plain grammar.
    enum class Step
    {
        next,
        stop,
        refuse
    };

    static bool isWhitespace(juce_wchar c) { return c == ' ' || (c >= 9 && c <= 13); }

    // The parser's characters of tag and attribute names.
    static bool isNameChar(juce_wchar c)
    {
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-' || c == ':' || c == '.';

        return CharacterFunctions::isLetterOrDigit(c);
    }

    bool startsWith(const char* ascii) const
    {
        return CharacterFunctions::compareUpTo(p, CharPointer_ASCII(ascii), (int) strlen(ascii)) == 0;
    }

    // Moves past the next `end`; false, at the end of the text, when there is none.
    bool skipPast(const char* end)
    {
        const auto found = p.indexOf(CharPointer_ASCII(end));

        if (found < 0)
            return false;

        p += found + (int) strlen(end);
        return true;
    }

    void skipWhitespace()
    {
        while (isWhitespace(*p))
            ++p;
    }

    void skipName()
    {
        while (isNameChar(*p))
            ++p;
    }

    // Whitespace, comments and processing instructions (the XML header among them) before the root.
    bool skipProlog()
    {
        for (;;)
        {
            skipWhitespace();

            if (startsWith("<!--"))
            {
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                if (!skipPast("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    Step text()
    {
        ++p;
        return Step::next;
    }

    // Only the predefined entities and numeric references: the parser turns any other name, up to
    // the next ";" however far, into text that it then parses as elements.
    Step entity()
    {
        ++p;

        for (const auto* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            const auto length = (int) strlen(name);

            if (p.compareIgnoreCaseUpTo(CharPointer_ASCII(name), length) == 0)
            {
                p += length;
                return Step::next;
            }
        }

        if (*p != '#')
            return Step::refuse;

        ++p;
        const bool hex = *p == 'x' || *p == 'X';

        if (hex)
            ++p;

        int digits = 0;

        while ((hex ? CharacterFunctions::getHexDigitValue(*p) >= 0 : CharacterFunctions::isDigit(*p))
               && digits < (hex ? 8 : 12))
        {
            ++p;
            ++digits;
        }

        if (digits == 0 || *p != ';')
            return Step::refuse;

        ++p;
        return Step::next;
    }

    Step markup()
    {
        if (startsWith("<!--"))
            return skipPast("-->") ? Step::next : Step::stop;

        if (startsWith("<![CDATA["))
            return skipPast("]]>") ? Step::next : Step::stop;

        // Among elements the parser skips a processing instruction before text and then steps back
        // before it to read the text: followed by text, it loops for good.
        if (startsWith("<?"))
            return Step::refuse;

        if (p[1] == '/')
        {
            if (!skipPast(">"))
                return Step::stop;

            --depth;
            return Step::next;
        }

        if (!isNameChar(p[1]))
            return Step::refuse;

        return element();
    }

    // An element's start tag, from its "<": name, attributes with quoted values, then ">" or "/>".
    Step element()
    {
        ++p;
        skipName();

        if (++depth > SettingsDocument::maxDepth)
            return Step::refuse;

        for (;;)
        {
            skipWhitespace();

            if (*p == 0)
                return Step::stop;

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                --depth;
                return Step::next;
            }

            if (*p == '>')
            {
                ++p;
                return Step::next;
            }

            if (!isNameChar(*p))
                return Step::refuse;

            skipName();
            skipWhitespace();

            if (*p != '=')
                return Step::refuse;

            ++p;
            skipWhitespace();

            if (*p == 0)
                return Step::stop;

            if (attributeValue() == Step::refuse)
                return Step::refuse;
        }
    }

    Step attributeValue()
    {
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return Step::refuse;

        ++p;

        while (*p != quote)
        {
            if (*p == 0)
                return Step::refuse;

            if (*p == '&' ? entity() == Step::refuse : text() == Step::refuse)
                return Step::refuse;
        }

        ++p;
        return Step::next;
    }

    String::CharPointerType p;
    int depth = 0;
};
} // namespace

std::unique_ptr<XmlElement> SettingsDocument::load(const File& settingsFile)
{
    const auto bytes = RegularFile::readUpTo(settingsFile, maxBytes);
    return parse(bytes.getData(), bytes.getSize());
}

std::unique_ptr<XmlElement> SettingsDocument::parse(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > maxBytes)
        return {};

    // The framework's decoding may read a few bytes past the end of text that ends early (a file that
    // is only a byte-order mark, a sequence cut short), so the bytes it reads end in zeros.
    MemoryBlock terminated(data, size);
    terminated.setSize(size + 4, true);
    const auto text = String::createStringFromData(terminated.getData(), (int) size);

    if (!isWithinGuard(text))
        return {};

    // A document made from text has no input source, so the parser cannot open any other file.
    XmlDocument document(text);
    return document.getDocumentElement();
}

bool SettingsDocument::isWithinGuard(const String& text)
{
    return GuardScan(text.getCharPointer()).passes();
}
