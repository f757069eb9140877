/*
 * An invisible square laid over the painted corner dots that resizes its window while it is
 * dragged. It re-places itself whenever its parent changes size. A press records the window's
 * bounds and the client room that WindowLimits reports, and it opens a constrainer resize. Each
 * drag then computes bounds from that fixed start plus the whole distance dragged so far, so small
 * steps never add up to drift. Release closes the resize.
 */
#include "app/CornerGrip.h"

#include "app/WindowLimits.h"

using namespace juce;

CornerGrip::CornerGrip(ResizableWindow& resizedWindow) : window(resizedWindow)
{
    setMouseCursor(MouseCursor::BottomRightCornerResizeCursor);
    setAlwaysOnTop(true);
}

Rectangle<int> CornerGrip::boundsIn(Rectangle<int> client)
{
    // Four hundredths of the width, rounded: a 600-wide client gives a 24-pixel square at (576,
    // 576), which covers the three painted dots.
    const auto side = roundToInt((float) client.getWidth() * 0.04f);
    return {client.getRight() - side, client.getBottom() - side, side, side};
}

// The constrainer is asked about the client area itself, not the frame around it: the frame that the
// system draws is no part of the square.
Rectangle<int> CornerGrip::draggedBounds(ComponentBoundsConstrainer& constrainer, Rectangle<int> start,
                                         Point<int> by, std::optional<Rectangle<int>> room)
{
    // Dragging up or left past the start corner still leaves a size of at least 1 for the
    // constrainer to work on.
    auto bounds = start.withSize(jmax(1, start.getWidth() + by.x), jmax(1, start.getHeight() + by.y));
    // Only the bottom and right edges are reported as stretching, so the constrainer keeps the
    // top-left corner fixed while it squares the area.
    constrainer.checkBounds(bounds, start, Desktop::getInstance().getDisplays().getTotalBounds(true), false,
                            false, true, true);

    if (!room)
        return bounds;

    // With a room ending at (1900, 1000) and bounds at (100, 100), the result is min(1800, 900) =
    // 900.
    const int roomSide = jmin(room->getRight() - bounds.getX(), room->getBottom() - bounds.getY());
    // A start of 1000 square with a roomSide of 900 gives 1000, so the cap never cuts below the
    // size the client already had.
    const int largest = jmax(jmin(start.getWidth(), start.getHeight()), roomSide);

    if (bounds.getWidth() > largest || bounds.getHeight() > largest)
        bounds.setSize(largest, largest);

    return bounds;
}

void CornerGrip::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds(boundsIn(parent->getLocalBounds()));
}

void CornerGrip::mouseDown(const MouseEvent&)
{
    boundsAtPress = window.getBounds();
    roomAtPress = WindowLimits::clientRoomOf(window);

    // Without a constrainer the press, drag and release leave the window as it is.
    if (auto* constrainer = window.getConstrainer())
        constrainer->resizeStart();
}

void CornerGrip::mouseDrag(const MouseEvent& event)
{
    const Point<int> by(event.getDistanceFromDragStartX(), event.getDistanceFromDragStartY());

    if (auto* constrainer = window.getConstrainer())
        window.setBounds(draggedBounds(*constrainer, boundsAtPress, by, roomAtPress));
}

void CornerGrip::mouseUp(const MouseEvent&)
{
    if (auto* constrainer = window.getConstrainer())
        constrainer->resizeEnd();
}
