#include "platform/window/SquareWindow.h"

#include "platform/window/WineRepaints.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#elif JUCE_WINDOWS
#include <windows.h>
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

#elif JUCE_WINDOWS

namespace
{
const wchar_t* const frameworkProcProperty = L"vel_installer.frameworkWindowProc";

// Under Wine the X window manager has already resized the window when the program hears of the change.
// What the framework's constrainer makes of it in WM_WINDOWPOSCHANGING is taken as the window's size,
// but never reaches the X window: the window would be drawn for one size and shown at another, cut off
// when it was made smaller. So the size and place that the manager gave are put back after the
// framework has seen them.
LRESULT CALLBACK keepManagersBounds(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto frameworkProc = reinterpret_cast<WNDPROC>(GetPropW(window, frameworkProcProperty));

    if (frameworkProc == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);

    if (message == WM_WINDOWPOSCHANGING)
    {
        auto& position = *reinterpret_cast<WINDOWPOS*>(lParam);
        const auto given = position;
        const auto result = CallWindowProcW(frameworkProc, window, message, wParam, lParam);
        position.x = given.x;
        position.y = given.y;
        position.cx = given.cx;
        position.cy = given.cy;
        return result;
    }

    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frameworkProc));
        RemovePropW(window, frameworkProcProperty);
    }

    return CallWindowProcW(frameworkProc, window, message, wParam, lParam);
}
} // namespace

void SquareWindow::keepSquare(ResizableWindow& window)
{
    // On Windows itself the system asks the window's constrainer during every resize.
    if (!WineRepaints::underWine())
        return;

    auto* peer = window.getPeer();
    const auto handle = peer != nullptr ? static_cast<HWND>(peer->getNativeHandle()) : nullptr;

    if (handle == nullptr || GetPropW(handle, frameworkProcProperty) != nullptr)
        return;

    SetPropW(handle, frameworkProcProperty,
             reinterpret_cast<HANDLE>(GetWindowLongPtrW(handle, GWLP_WNDPROC)));
    SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&keepManagersBounds));
}

#else

void SquareWindow::keepSquare(ResizableWindow&)
{
    // Elsewhere the system asks the window's constrainer during every resize.
}

#endif
