#pragma once

// Under Wine the framework's windows stop showing changes after their first frame: on Windows the
// framework hands pending repaints to the system only on the display's vertical blank, which it waits
// for through IDXGIOutput::WaitForVBlank, and Wine 8 does not implement that call. Under Wine only, a
// 60 Hz timer on the message thread hands them over instead. On Windows itself and elsewhere nothing
// changes.
class WineRepaints
{
public:
    // Call on the message thread once the framework is running; later calls do nothing more.
    static void flushWhenUnderWine();

    // Whether this process is a Windows program running under Wine.
    static bool underWine();
};
