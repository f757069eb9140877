#pragma once

#include <juce_graphics/juce_graphics.h>

// Where anti-aliased edges overlap, blending can move an opaque pixel by a step or two.
inline bool closeTo(juce::Colour pixel, juce::Colour expected)
{
    auto near = [](juce::uint8 a, juce::uint8 b) { return std::abs((int) a - (int) b) <= 2; };
    return near(pixel.getRed(), expected.getRed()) && near(pixel.getGreen(), expected.getGreen())
           && near(pixel.getBlue(), expected.getBlue());
}
