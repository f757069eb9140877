#include "platform/window/WineRepaints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_WINDOWS
#include <windows.h>
#endif

using namespace juce;

#if JUCE_WINDOWS

namespace
{
// Deleted with the framework's other shutdown objects, while the message thread still exists.
class RepaintFlush : public Timer, public DeletedAtShutdown
{
public:
    RepaintFlush() { startTimerHz(60); }
    ~RepaintFlush() override { stopTimer(); }

    void timerCallback() override
    {
        // Handing over a repaint may paint and so run code that closes a window: count down and
        // check the index again each time.
        for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
            if (i < ComponentPeer::getNumPeers())
                if (auto* peer = ComponentPeer::getPeer(i))
                    peer->performAnyPendingRepaintsNow();
    }
};
} // namespace

bool WineRepaints::underWine()
{
    // Wine's ntdll exports its version; Windows' own does not.
    const auto ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void WineRepaints::flushWhenUnderWine()
{
    static bool started = false;

    if (started || !underWine())
        return;

    started = true;
    new RepaintFlush();
}

#else

bool WineRepaints::underWine()
{
    return false;
}

void WineRepaints::flushWhenUnderWine() {}

#endif
