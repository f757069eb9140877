#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How large the main window may grow. Its whole client area is drawn into one image of four bytes a
// pixel, whose size the framework keeps in an int, so a side past about 23,000 pixels crashes the
// drawing; a window larger than any display is of no use either.
namespace WindowLimits
{
// The largest side of any display, in the framework's logical pixels, and never more than 16,384
// pixels on the screen of the display with the finest pixels.
int largestSide(const juce::Array<juce::Displays::Display>& displays);
} // namespace WindowLimits
