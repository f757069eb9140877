#include "platform/SquareWindow.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

using namespace juce;

#if JUCE_LINUX || JUCE_BSD

namespace
{
// A connection of our own: the framework's is not part of its public interface. Window ids are
// server-wide, so hints set through it reach the framework's window all the same.
::Display* hintConnection()
{
    static ::Display* const display = XOpenDisplay(nullptr);
    return display;
}

void setSquareAspectHint(Component& window)
{
    auto* peer = window.getPeer();
    auto* display = hintConnection();

    if (peer == nullptr || display == nullptr)
        return;

    const auto windowId = (::Window)(pointer_sized_uint) peer->getNativeHandle();
    XSizeHints* hints = XAllocSizeHints();

    if (hints == nullptr)
        return;

    long supplied = 0;

    if (XGetWMNormalHints(display, windowId, hints, &supplied) == 0)
        hints->flags = 0;

    const bool alreadySquare = (hints->flags & PAspect) != 0 && hints->min_aspect.x == 1
                               && hints->min_aspect.y == 1 && hints->max_aspect.x == 1
                               && hints->max_aspect.y == 1;

    if (!alreadySquare)
    {
        hints->flags |= PAspect;
        hints->min_aspect.x = hints->min_aspect.y = 1;
        hints->max_aspect.x = hints->max_aspect.y = 1;
        XSetWMNormalHints(display, windowId, hints);
        XFlush(display);
    }

    XFree(hints);
}

class AspectHintKeeper : public ComponentListener
{
public:
    void componentMovedOrResized(Component& window, bool, bool) override { setSquareAspectHint(window); }
    void componentVisibilityChanged(Component& window) override { setSquareAspectHint(window); }
    void componentBroughtToFront(Component& window) override { setSquareAspectHint(window); }
    void componentBeingDeleted(Component& window) override { window.removeComponentListener(this); }
};

AspectHintKeeper aspectHintKeeper;
} // namespace

void SquareWindow::keepSquare(ResizableWindow& window)
{
    window.addComponentListener(&aspectHintKeeper);
    setSquareAspectHint(window);
}

#else

void SquareWindow::keepSquare(ResizableWindow&)
{
    // Elsewhere the system asks the window's constrainer during every resize.
}

#endif
