/*
 * Turns the displays, a work area and the window's frame into the largest square client side that
 * the main window may take.
 */
#include "app/WindowLimits.h"

using namespace juce;

namespace WindowLimits
{
int drawableSide(const Array<Displays::Display>& displays)
{
    constexpr int drawableOnScreen = 16384;
    // Starting at 1 keeps the result at or below 16,384; a display at scale 2 gives 8,192.
    double finestScale = 1.0;

    for (const auto& display : displays)
        finestScale = jmax(finestScale, display.scale);

    return (int) ((double) drawableOnScreen / finestScale);
}

Rectangle<int> clientRoom(Rectangle<int> workArea, BorderSize<int> frame)
{
    return frame.subtractedFrom(workArea);
}

int largestSquareSide(Rectangle<int> room, int drawable)
{
    // At least 1, so a room that is empty or negative still yields a usable limit.
    return jmax(1, jmin(room.getWidth(), room.getHeight(), drawable));
}

std::optional<Rectangle<int>> clientRoomOf(Component& window)
{
    const auto& displays = Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(window.getScreenBounds());

    // A window whose bounds lie on no display falls back to the primary one.
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return std::nullopt;

    return clientRoom(display->userArea, frameOf(window));
}

BorderSize<int> frameOf(const Component& window)
{
    if (const auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}
} // namespace WindowLimits
