#include <gtest/gtest.h>

#include "app/CornerGrip.h"
#include "app/WindowLimits.h"
#include "app/vel_installerApplication.h"
#include "tests/TempWinePrefix.h"

using namespace juce;

namespace
{
// The real pointer pressed at a point of the window's client area, dragged by (dx, dy) and released,
// delivered to the window as the display delivers it.
void dragInWindow(Component& window, Point<int> from, Point<int> by)
{
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    auto time = Time::currentTimeMillis();

    auto send = [&](Point<int> at, bool down)
    {
        Desktop::setMousePosition(window.localPointToGlobal(at));
        peer->handleMouseEvent(MouseInputSource::InputSourceType::mouse, at.toFloat(),
                               ModifierKeys(down ? ModifierKeys::leftButtonModifier : 0),
                               MouseInputSource::defaultPressure, MouseInputSource::defaultOrientation,
                               ++time);
    };

    send(from, false);
    send(from, true);

    for (int step = 1; step <= 4; ++step)
        send(from + by * step / 4, true);

    send(from + by, false);
}

// The corner dot of the grip that the main screen paints: centred 1.5 u in from the right and bottom.
Point<int> cornerDot(const Component& window)
{
    const auto u = (float) window.getWidth() * 0.01f;
    return {roundToInt((float) window.getWidth() - 1.5f * u),
            roundToInt((float) window.getHeight() - 1.5f * u)};
}
} // namespace

TEST(MainWindow, DraggingThePaintedGripResizesTheWindowAndKeepsItSquare)
{
    TempWinePrefix prefix;
    vel_installerApplication::MainWindow window("vel_installer");
    ASSERT_EQ(window.getWidth(), 600);
    ASSERT_EQ(window.getHeight(), 600);

    const struct
    {
        Point<int> by;
        int side;
    } drags[] = {
        // Of the two sides the pointer asks for, the larger sets the square.
        {{100, 60}, 700}, {{-40, -120}, 660}, {{30, 90}, 750}, {{-300, -10}, 740}, {{-100, -200}, 640},
    };

    for (const auto& d : drags)
    {
        dragInWindow(window, cornerDot(window), d.by);
        EXPECT_EQ(window.getWidth(), d.side) << "drag by " << d.by.toString();
        EXPECT_EQ(window.getHeight(), d.side) << "drag by " << d.by.toString();
        EXPECT_EQ(window.getContentComponent()->getBounds(), window.getLocalBounds());
    }
}

TEST(MainWindow, ItsConstrainerKeepsItWithinWhatTheDrawingCanHold)
{
    TempWinePrefix prefix;
    vel_installerApplication::MainWindow window("vel_installer");
    auto* constrainer = window.getConstrainer();
    ASSERT_NE(constrainer, nullptr);

    int largestDisplaySide = 0;
    for (const auto& display : Desktop::getInstance().getDisplays().displays)
        largestDisplaySide =
            jmax(largestDisplaySide, display.totalArea.getWidth(), display.totalArea.getHeight());

    const int limit = jmin(16384, largestDisplaySide);
    EXPECT_EQ(constrainer->getMaximumWidth(), limit);
    EXPECT_EQ(constrainer->getMaximumHeight(), limit);
    EXPECT_EQ(constrainer->getFixedAspectRatio(), 1.0);

    // 23,300 px once crashed the drawing: four bytes a pixel over an int's range.
    const auto screen = Desktop::getInstance().getDisplays().getTotalBounds(true);

    for (const int side : {limit + 1, 23300, 40000})
    {
        const auto start = window.getBounds();
        const auto bounds = CornerGrip::draggedBounds(
            *constrainer, start, {side - start.getWidth(), side - start.getHeight()}, screen);
        EXPECT_EQ(bounds.getWidth(), limit) << side;
        EXPECT_EQ(bounds.getHeight(), limit) << side;
    }

    window.setBoundsConstrained(window.getBounds().withSize(23300, 23300));
    EXPECT_LE(window.getWidth(), limit);
    EXPECT_EQ(window.getWidth(), window.getHeight());

    dragInWindow(window, cornerDot(window), {30000, 30000});
    EXPECT_EQ(window.getWidth(), limit);
    EXPECT_EQ(window.getHeight(), limit);
}

TEST(MainWindow, TheLargestSideIsTheLargestDisplaysAndNeverMoreThanTheDrawingHolds)
{
    auto display = [](int width, int height, double scale)
    {
        Displays::Display d{};
        d.totalArea = d.userArea = {0, 0, width, height};
        d.scale = scale;
        return d;
    };

    const struct
    {
        const char* what;
        Array<Displays::Display> displays;
        int side;
    } cases[] = {
        {"one display, its longer side", {display(1920, 1080, 1.0)}, 1920},
        {"a tall display", {display(1080, 1920, 1.0)}, 1920},
        {"the largest of two", {display(1280, 1024, 1.0), display(2560, 1440, 1.0)}, 2560},
        {"a wall of screens", {display(30000, 20000, 1.0)}, 16384},
        {"fine pixels halve what fits", {display(10000, 8000, 2.0)}, 8192},
        {"the finest display sets it", {display(12000, 8000, 1.0), display(1920, 1080, 1.5)}, 10922},
        {"no display known", {}, 16384},
    };

    for (const auto& c : cases)
        EXPECT_EQ(WindowLimits::largestSide(c.displays), c.side) << c.what;
}
