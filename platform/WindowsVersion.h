#pragma once

#include <optional>

// The Windows version as the system itself reports it through ntdll's RtlGetVersion. The framework's
// mingw build reads the file version of kernel32.dll instead, which need not be the version the system
// says it is (under Wine the two differ).
struct WindowsVersion
{
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;

    // On Windows the reported version (all zero should the system not answer); elsewhere none.
    static std::optional<WindowsVersion> reported();
};
