#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where anti-aliased edges overlap, blending can move an opaque pixel by a step or two.
inline bool closeTo(juce::Colour pixel, juce::Colour expected)
{
    auto near = [](juce::uint8 a, juce::uint8 b) { return std::abs((int) a - (int) b) <= 2; };
    return near(pixel.getRed(), expected.getRed()) && near(pixel.getGreen(), expected.getGreen())
           && near(pixel.getBlue(), expected.getBlue());
}

// What a person would see of a component: the component and its children drawn into an image.
inline juce::Image render(juce::Component& component)
{
    juce::Image image(juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

// A translucent shade as it looks on an opaque base.
inline juce::Colour over(juce::Colour shade, juce::Colour base)
{
    return base.overlaidWith(shade);
}
