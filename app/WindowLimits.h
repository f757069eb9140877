#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// How large the main window may grow. Its whole client area is drawn into one image of four bytes a
// pixel, whose size the framework keeps in an int, so a side past about 23,000 pixels crashes the
// drawing; and the window with its frame stays within the work area of its display, so that the grip in
// its bottom-right corner stays within reach.
namespace WindowLimits
{
// The largest side that the drawing can hold: 16,384 pixels on the screen of the display with the
// finest pixels.
int drawableSide(const juce::Array<juce::Displays::Display>& displays);

// The part of a display's work area that a client area may fill with its frame still inside.
juce::Rectangle<int> clientRoom(juce::Rectangle<int> workArea, juce::BorderSize<int> frame);

// The side of the largest square client area that fits `room`, and never more than `drawable`.
int largestSquareSide(juce::Rectangle<int> room, int drawable);

// The frame that the system draws around a top-level window; none while the system has not told it.
juce::BorderSize<int> frameOf(const juce::Component& window);

// The client room in the work area of the display that a top-level window is on (the main display when
// it is on none), less the frame that the system draws around the window; none when no display is known.
std::optional<juce::Rectangle<int>> clientRoomOf(juce::Component& window);
} // namespace WindowLimits
