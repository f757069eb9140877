#pragma once

#include <fcntl.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/file.h>
#include <unistd.h>

// Puts a component on the test display and moves the display's real pointer over it: the framework
// asks the display where the pointer is before it calls anything "under the mouse". The one pointer is
// shared by every test process on the display, so a lock file keeps such tests from running at once.
class PointerOnScreen
{
public:
    explicit PointerOnScreen(juce::Component& target) : component(target)
    {
        lock = ::open("/tmp/vel_tests_pointer.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);

        component.setTopLeftPosition(origin);
        component.addToDesktop(0);
        component.setVisible(true);
        leave();
    }

    ~PointerOnScreen()
    {
        leave();
        component.removeFromDesktop();
        if (lock >= 0)
            ::close(lock);
    }

    PointerOnScreen(const PointerOnScreen&) = delete;
    PointerOnScreen& operator=(const PointerOnScreen&) = delete;

    // The pointer over a point of the component, with the left button up or down.
    void moveTo(juce::Point<int> local, bool buttonDown = false)
    {
        juce::Desktop::setMousePosition(component.localPointToGlobal(local));
        send(local, buttonDown);
    }

    void moveTo(const juce::Component& child, bool buttonDown = false)
    {
        moveTo(child.getBounds().getCentre(), buttonDown);
    }

    // The pointer off the component, above and left of it, with no button down. A held button is dragged
    // off first and only then released, so that the press ends without a click.
    void leave()
    {
        const juce::Point<int> outside{-origin.x / 2, -origin.y / 2};

        if (buttonHeld)
            moveTo(outside, true);

        moveTo(outside, false);
    }

private:
    void send(juce::Point<int> local, bool buttonDown)
    {
        buttonHeld = buttonDown;

        if (auto* peer = component.getPeer())
            peer->handleMouseEvent(
                juce::MouseInputSource::InputSourceType::mouse, local.toFloat(),
                juce::ModifierKeys(buttonDown ? juce::ModifierKeys::leftButtonModifier : 0),
                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                ++eventTime);
    }

    static constexpr juce::Point<int> origin{60, 60};
    juce::Component& component;
    int lock = -1;
    bool buttonHeld = false;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
