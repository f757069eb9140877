#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The shape the four full-window panels share without a common base: an opaque background, a title,
// and a close button "X" drawn as a ring. Every size is a multiple of the panel's unit u.
namespace PanelShape
{
// Fills the panel and, unless title is empty, draws it at (4u, 6u) in the heading colour, 4u high.
void paintBackgroundAndTitle(juce::Graphics& g, float u, const juce::String& title);

// Where the close button sits: (88u, 1.5u, 8u, 8u), each value rounded on its own.
juce::Rectangle<int> closeButtonBounds(float u);

// The ring with an "X" inside the close button's bounds, lit while the mouse is over it.
void paintCloseButton(juce::Graphics& g, const juce::Button& closeButton, float u);

// Takes the panel off its parent without deleting or hiding it; its owner keeps it until replaced.
void close(juce::Component& panel);
} // namespace PanelShape
