#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a resizable top-level window's client area square however it is resized: with its own corner
// grip (the window's constrainer does that everywhere) and through the window manager's frame, which on
// X11 only honours an aspect hint in the window's size hints. The framework rewrites those hints on
// every change of bounds, so the hint is put back after each one. Under Wine the X window manager sizes
// the window's frame itself and the program cannot square it: there the window keeps the size that the
// manager gives, so that it is drawn for the size it is shown at.
class SquareWindow
{
public:
    static void keepSquare(juce::ResizableWindow& window);
};
