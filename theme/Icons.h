#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Icons
{
// An SVG icon from embedded bytes, or null when they do not decode. The artwork is drawn in black; in
// ink its pure black becomes the ink colour, and any other tone (the envelope's, say) stays as drawn.
std::unique_ptr<juce::Drawable> load(const char* data, int size, bool inInk);
} // namespace Icons
