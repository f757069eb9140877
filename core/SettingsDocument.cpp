#include "core/SettingsDocument.h"

#include "platform/RegularFile.h"

#include <expat.h>
#include <vector>

using namespace juce;

namespace
{
// Builds the element tree from expat's events. Each open element keeps the children it has so far in a
// vector and gets them only when it closes, newest first through prependChildElement: the framework
// appends by walking the whole list, which a file of many siblings would make quadratic. Text is kept as
// the framework's parser keeps it: a run of character data between two tags becomes one text element
// unless it is all whitespace; comments and processing instructions are dropped.
class TreeBuilder
{
public:
    explicit TreeBuilder(XML_Parser p) : parser(p)
    {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, onStart, onEnd);
        XML_SetCharacterDataHandler(parser, onText);
        XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    }

    std::unique_ptr<XmlElement> takeRoot() { return refused ? nullptr : std::move(root); }

private:
    struct Open
    {
        std::unique_ptr<XmlElement> element;
        std::vector<std::unique_ptr<XmlElement>> children;
        std::string text; // UTF-8, as expat gives it
    };

    // Once refused, nothing more is built: expat may still report the end of an element whose start
    // was refused.
    static TreeBuilder* of(void* userData)
    {
        auto* builder = static_cast<TreeBuilder*>(userData);
        return builder->refused ? nullptr : builder;
    }

    static void onStart(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        if (auto* builder = of(userData))
            builder->start(name, attributes);
    }

    static void onEnd(void* userData, const XML_Char*)
    {
        if (auto* builder = of(userData))
            builder->end();
    }

    static void onText(void* userData, const XML_Char* text, int length)
    {
        if (auto* builder = of(userData); builder != nullptr && !builder->open.empty())
            builder->open.back().text.append(text, (size_t) length);
    }

    // The file never has one, and refusing it keeps entity expansion out of reach altogether.
    static void onDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        if (auto* builder = of(userData))
            builder->refuse();
    }

    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    void start(const XML_Char* name, const XML_Char** attributes)
    {
        if ((int) open.size() >= SettingsDocument::maxDepth)
            return refuse();

        auto element = std::make_unique<XmlElement>(String::fromUTF8(name));

        for (int i = 0; attributes[i] != nullptr; i += 2)
        {
            if (i / 2 >= SettingsDocument::maxAttributes)
                return refuse();

            element->setAttribute(Identifier(String::fromUTF8(attributes[i])),
                                  String::fromUTF8(attributes[i + 1]));
        }

        if (!open.empty())
            keepText(open.back());

        open.push_back({std::move(element), {}, {}});
    }

    void end()
    {
        if (open.empty())
            return;

        auto& closing = open.back();
        keepText(closing);

        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement(child->release());

        auto element = std::move(closing.element);
        open.pop_back();

        if (open.empty())
            root = std::move(element);
        else
            open.back().children.push_back(std::move(element));
    }

    static void keepText(Open& element)
    {
        if (element.text.empty())
            return;

        const auto text = String::fromUTF8(element.text.data(), (int) element.text.size());
        element.text.clear();

        if (text.containsNonWhitespaceChars())
            element.children.push_back(std::unique_ptr<XmlElement>(XmlElement::createTextElement(text)));
    }

    XML_Parser parser;
    std::vector<Open> open;
    std::unique_ptr<XmlElement> root;
    bool refused = false;
};

struct ParserDeleter
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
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

    // Without namespace processing: the maker's own attribute "Important_Note:" is no qualified name.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));

    if (parser == nullptr)
        return {};

    TreeBuilder builder(parser.get());

    if (XML_Parse(parser.get(), static_cast<const char*>(data), (int) size, XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeRoot();
}
