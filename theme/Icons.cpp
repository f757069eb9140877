/*
 * Decodes embedded SVG bytes into a drawable and, when asked, repaints its pure black in the
 * palette's ink.
 */
#include "theme/Icons.h"

#include "theme/Palette.h"

using namespace juce;

namespace Icons
{
std::unique_ptr<Drawable> load(const char* data, int size, bool inInk)
{
    auto icon = Drawable::createFromImageData(data, (size_t) size);

    if (icon != nullptr && inInk)
        icon->replaceColour(Colours::black, Palette::ink);

    return icon;
}
} // namespace Icons
