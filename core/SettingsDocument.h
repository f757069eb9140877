#pragma once

#include <cstddef>
#include <juce_core/juce_core.h>
#include <memory>

// The settings file's document, read so that no file can crash or hang the program: only a regular
// file of at most maxBytes is read, without blocking, and parsed from memory, so the parser never
// opens another file. Before the parser sees the text, a scan refuses what could make it recurse
// deeper than maxDepth (it recurses once per nesting level, and text that an entity stands for is
// parsed as elements too): every writer of the file writes one element with attributes, so anything
// outside that plain grammar - a document type declaration, an entity other than the predefined and
// numeric ones, markup the parser would resynchronise after - counts as unparsable, like any text the
// parser refuses.
class SettingsDocument
{
public:
    static constexpr std::size_t maxBytes = 1024 * 1024; // a real file holds under 1 KB
    static constexpr int maxDepth = 16;                  // a real file nests 1 deep

    // The root element, or nothing when the file is missing, no regular file, too large or unparsable.
    static std::unique_ptr<juce::XmlElement> load(const juce::File& settingsFile);

    // The same for bytes already read: a byte-order mark picks UTF-16, anything else is UTF-8.
    static std::unique_ptr<juce::XmlElement> parse(const void* data, std::size_t size);

    // Whether the text keeps to the plain grammar and nests at most maxDepth deep.
    static bool isWithinGuard(const juce::String& text);
};
