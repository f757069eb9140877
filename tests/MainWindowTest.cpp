/*
 * Drives the real MainWindow through its peer with pointer events at the painted grip's corner
 * dot. It checks that a drag keeps the window square, takes the larger requested side, and stops
 * at the work area's edge and at the drawing's limit. The pure helpers behind those limits
 * (WindowLimits::clientRoom, largestSquareSide, drawableSide and CornerGrip::draggedBounds) are
 * then checked on built work areas, frames and displays. The drag tests need a window on screen
 * and a display whose work area is wider than it is tall.
 */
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
    // An ASSERT here returns only from this helper; the calling test goes on to its checks.
    ASSERT_NE(peer, nullptr);
    // Each event gets a later time stamp than the one before, so the events are taken in order.
    auto time = Time::currentTimeMillis();

    auto send = [&](Point<int> at, bool down)
    {
        // The system pointer is moved to the same place, so the position the framework reads
        // matches the event.
        Desktop::setMousePosition(window.localPointToGlobal(at));
        peer->handleMouseEvent(MouseInputSource::InputSourceType::mouse, at.toFloat(),
                               ModifierKeys(down ? ModifierKeys::leftButtonModifier : 0),
                               MouseInputSource::defaultPressure, MouseInputSource::defaultOrientation,
                               ++time);
    };

    // Hover first and then press at the same point, so the press lands on the grip.
    send(from, false);
    send(from, true);

    // Four intermediate points at by × step / 4 in whole pixels; by (100, 60) gives (25, 15), (50,
    // 30), (75, 45) and (100, 60).
    for (int step = 1; step <= 4; ++step)
        send(from + by * step / 4, true);

    send(from + by, false);
}

// The corner dot of the grip that the main screen paints: centred 1.5 u in from the right and bottom.
Point<int> cornerDot(const Component& window)
{
    // u is 1% of the window's width; at 600 px it is 6, which puts the dot at (591, 591).
    const auto u = (float) window.getWidth() * 0.01f;
    return {roundToInt((float) window.getWidth() - 1.5f * u),
            roundToInt((float) window.getHeight() - 1.5f * u)};
}

// The work area of the display that the window is on, as the framework reports it.
Rectangle<int> workAreaOf(Component& window)
{
    const auto* display = Desktop::getInstance().getDisplays().getDisplayForRect(window.getScreenBounds());
    // An empty rectangle when no display holds the window.
    return display != nullptr ? display->userArea : Rectangle<int>();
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
        // The content always fills the whole window after a resize.
        EXPECT_EQ(window.getContentComponent()->getBounds(), window.getLocalBounds());
    }
}

TEST(MainWindow, AGripDragStopsWhereTheWindowMeetsTheEdgeOfTheWorkArea)
{
    TempWinePrefix prefix;
    vel_installerApplication::MainWindow window("vel_installer");
    const auto area = workAreaOf(window);
    ASSERT_FALSE(area.isEmpty());
    ASSERT_GT(area.getWidth(), area.getHeight()) << "a wide display is needed: " << area.toString();

    const struct
    {
        const char* what;
        Point<int> topLeft;
        Point<int> by;
    } cases[] = {
        {"centred, dragged far down-right", area.getCentre() - Point<int>(300, 300), {3000, 3000}},
        {"centred, dragged far down only", area.getCentre() - Point<int>(300, 300), {0, 3000}},
        {"from the top-left corner", area.getTopLeft(), {3000, 3000}},
        {"near the right edge", {area.getRight() - 650, area.getY() + 10}, {3000, 100}},
    };

    for (const auto& c : cases)
    {
        window.setBounds(Rectangle<int>(c.topLeft.x, c.topLeft.y, 600, 600));
        dragInWindow(window, cornerDot(window), c.by);

        const auto bounds = window.getScreenBounds();
        // The square can grow only to the nearer of the right and bottom edges from its fixed
        // top-left; near the right edge that leaves 650 px.
        const int room = jmin(area.getRight() - c.topLeft.x, area.getBottom() - c.topLeft.y);
        EXPECT_TRUE(area.contains(bounds))
            << c.what << ": " << bounds.toString() << " in " << area.toString();
        EXPECT_EQ(bounds.getTopLeft(), c.topLeft) << c.what;
        EXPECT_EQ(bounds.getWidth(), room) << c.what << ": it grows as far as there is room";
        EXPECT_EQ(bounds.getHeight(), room) << c.what;
    }

    // Shrinking is never held back, and a window already past the edge is not made smaller by a drag
    // that asks it to grow.
    window.setBounds(Rectangle<int>(area.getX() + 10, area.getBottom() - 300, 600, 600));
    dragInWindow(window, cornerDot(window), {-100, -100});
    EXPECT_EQ(window.getWidth(), 500);
    dragInWindow(window, cornerDot(window), {50, 50});
    EXPECT_EQ(window.getWidth(), 500);
    EXPECT_EQ(window.getHeight(), 500);
}

TEST(MainWindow, ItsConstrainerKeepsItWithinTheWorkAreaAndWhatTheDrawingCanHold)
{
    TempWinePrefix prefix;
    vel_installerApplication::MainWindow window("vel_installer");
    auto* constrainer = window.getConstrainer();
    ASSERT_NE(constrainer, nullptr);

    // No window manager runs here, so there is no frame.
    const auto area = workAreaOf(window);
    // The limit is the smaller of 16384 and the work area's width and height.
    const int limit = jmin(16384, area.getWidth(), area.getHeight());
    EXPECT_EQ(constrainer->getMaximumWidth(), limit);
    EXPECT_EQ(constrainer->getMaximumHeight(), limit);
    EXPECT_EQ(constrainer->getFixedAspectRatio(), 1.0);

    // 23,300 px once crashed the drawing: four bytes a pixel over an int's range. From the work area's
    // top-left corner there is room for the whole limit.
    const auto start = window.getBounds().withPosition(area.getTopLeft());

    // Both with the work area passed and with none, any side past the limit comes back as exactly
    // the limit.
    for (const auto& room : {std::optional<Rectangle<int>>(area), std::optional<Rectangle<int>>()})
        for (const int side : {limit + 1, 23300, 40000})
        {
            // draggedBounds takes the drag as a delta from start, so the delta is the requested
            // side minus start's size.
            const auto bounds = CornerGrip::draggedBounds(
                *constrainer, start, {side - start.getWidth(), side - start.getHeight()}, room);
            EXPECT_EQ(bounds.getWidth(), limit) << side << (room ? " in the work area" : " with no display");
            EXPECT_EQ(bounds.getHeight(), limit) << side << (room ? " in the work area" : " with no display");
        }

    // Setting bounds directly through the constrainer also keeps the window square and within the
    // limit.
    window.setBoundsConstrained(window.getBounds().withSize(23300, 23300));
    EXPECT_LE(window.getWidth(), limit);
    EXPECT_EQ(window.getWidth(), window.getHeight());

    window.setBounds(start);
    dragInWindow(window, cornerDot(window), {30000, 30000});
    EXPECT_EQ(window.getWidth(), limit);
    EXPECT_EQ(window.getHeight(), limit);
}

TEST(MainWindow, TheLargestSquareFitsTheWorkAreaWithTheFrameAndNeverMoreThanTheDrawingHolds)
{
    // BorderSize's order is top, left, bottom, right: 30 px on top and 5 px on the other three
    // sides.
    const BorderSize<int> frame(30, 5, 5, 5); // a title bar and thin edges

    const struct
    {
        const char* what;
        Rectangle<int> workArea;
        BorderSize<int> frame;
        int side;
    } cases[] = {
        {"a wide display: its height less the title bar and bottom edge", {0, 0, 1920, 1080}, frame, 1045},
        {"a tall display: its width less the side edges", {0, 0, 1080, 1920}, frame, 1070},
        {"a taskbar's share left out", {0, 0, 1920, 1040}, frame, 1005},
        {"a display right of another", {1920, 0, 2560, 1440}, frame, 1405},
        {"no frame", {0, 0, 1280, 1024}, {}, 1024},
        {"a wall of screens", {0, 0, 30000, 20000}, frame, 16384},
        {"a frame larger than the display", {0, 0, 20, 20}, frame, 1},
    };

    for (const auto& c : cases)
    {
        const auto room = WindowLimits::clientRoom(c.workArea, c.frame);
        const int side = WindowLimits::largestSquareSide(room, 16384);
        EXPECT_EQ(side, c.side) << c.what;

        // A side of 1 can come out of a frame that does not fit at all, so only larger sides are
        // checked for containment.
        if (side > 1)
        {
            const auto window = c.frame.addedTo(room.withSize(side, side));
            EXPECT_TRUE(c.workArea.contains(window)) << c.what << ": " << window.toString();
        }
    }
}

TEST(MainWindow, TheDrawingHoldsAtMost16384PixelsOnTheScreenOfTheFinestDisplay)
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
        {"one display", {display(1920, 1080, 1.0)}, 16384},
        {"a wall of screens", {display(30000, 20000, 1.0)}, 16384},
        {"fine pixels halve what fits", {display(10000, 8000, 2.0)}, 8192},
        {"the finest display sets it", {display(12000, 8000, 1.0), display(1920, 1080, 1.5)}, 10922},
        {"no display known", {}, 16384},
    };

    for (const auto& c : cases)
        EXPECT_EQ(WindowLimits::drawableSide(c.displays), c.side) << c.what;
}
