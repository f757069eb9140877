#pragma once

#include <cstddef>
#include <juce_core/juce_core.h>
#include <memory>

// The settings file's document. Any program or person can write the file, so it is read as hostile
// input: only a regular file of at most maxBytes is read, without blocking, and parsed from memory by
// expat, a parser made for untrusted input, into the framework's XmlElement that the rest of the
// program works with. A document type declaration, nesting deeper than maxDepth and an element with
// more than maxAttributes attributes make the document unparsable, as does anything expat refuses;
// every writer of the file writes one element with a few attributes.
class SettingsDocument
{
public:
    static constexpr std::size_t maxBytes = 1024 * 1024; // a real file holds under 1 KB
    static constexpr int maxDepth = 16;                  // a real file nests 1 deep
    static constexpr int maxAttributes = 256;            // a real file has 4 on its one element

    // The root element, or nothing when the file is missing, no regular file, too large or unparsable.
    static std::unique_ptr<juce::XmlElement> load(const juce::File& settingsFile);

    // The same for bytes already read. The encoding is expat's to tell: UTF-8 unless a byte-order mark
    // or the XML declaration says otherwise.
    static std::unique_ptr<juce::XmlElement> parse(const void* data, std::size_t size);
};
