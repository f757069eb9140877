#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
// Tests that hover over the main screen put it on the display in a window of its own. A bare display
// without a window manager lacks the window-manager atoms that the framework looks up once, when it
// first connects, and uses for every window; made here first, they exist for the framework to find.
// The connection stays open: a display whose last client leaves resets and forgets its atoms.
void makeWindowManagerAtoms()
{
    static auto* const display = XOpenDisplay(nullptr);

    if (display != nullptr)
    {
        for (const char* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom(display, name, False);

        XFlush(display);
    }
}
} // namespace

// One framework initialiser for the whole test process; listing the tests needs none.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    makeWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
