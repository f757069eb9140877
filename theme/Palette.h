#pragma once

#include <juce_graphics/juce_graphics.h>

// The system's one set of colours. Every colour is opaque; transparency is always a shade made with
// Colour::withAlpha at the place of use. The values are built from text at start-up, in this order,
// so every unit that includes this header sees the same eight colours.
namespace Palette
{
inline const juce::String alphaPrefix = "FF";

inline juce::Colour fromDigits(const char* sixHexDigits)
{
    return juce::Colour((juce::uint32)(alphaPrefix + sixHexDigits).getHexValue32());
}

inline const juce::Colour background = fromDigits("111111");
inline const juce::Colour ink = fromDigits("171717");
inline const juce::Colour heading = fromDigits("F5F5F5");
inline const juce::Colour text = fromDigits("AAA6A6");
inline const juce::Colour active = fromDigits("86cf7a");
inline const juce::Colour accent = fromDigits("0094d8");
inline const juce::Colour selection = fromDigits("D3C55F");
inline const juce::Colour outdated = fromDigits("E08A2A");
} // namespace Palette
