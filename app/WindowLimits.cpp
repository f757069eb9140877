#include "app/WindowLimits.h"

using namespace juce;

namespace WindowLimits
{
int largestSide(const Array<Displays::Display>& displays)
{
    constexpr int drawableSide = 16384;
    int displaySide = 0;
    double finestScale = 1.0;

    for (const auto& display : displays)
    {
        displaySide = jmax(displaySide, display.totalArea.getWidth(), display.totalArea.getHeight());
        finestScale = jmax(finestScale, display.scale);
    }

    const auto drawable = (int) ((double) drawableSide / finestScale);
    return displaySide > 0 ? jmin(displaySide, drawable) : drawable;
}
} // namespace WindowLimits
