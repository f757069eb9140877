#pragma once

#include <juce_graphics/juce_graphics.h>

// Every size on screen is a multiple of the unit u, a hundredth of the window's width.
namespace Units
{
// The rectangle (x, y, width, height), given in units, in pixels.
inline juce::Rectangle<float> rect(float u, float x, float y, float width, float height)
{
    return {x * u, y * u, width * u, height * u};
}

// The same in whole pixels. Each value is rounded on its own, halves to even like the framework's
// roundToInt, so a right edge is the rounded x plus the rounded width.
inline juce::Rectangle<int> bounds(float u, float x, float y, float width, float height)
{
    return rect(u, x, y, width, height).toNearestInt();
}
} // namespace Units
