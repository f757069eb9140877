#pragma once

#include <juce_core/juce_core.h>

// The single-user licence agreement between Velmora and the customer that the licence panel shows:
// 7-bit ASCII, lines separated by single line feeds, paragraphs by an empty line or, where one belongs to
// the one before, by a single line feed.
extern const juce::String eulaText;
