#include "platform/WindowsVersion.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#include <windows.h>

std::optional<WindowsVersion> WindowsVersion::reported()
{
    // Looked up at run time: mingw's headers do not declare it, and ntdll is in every process anyway.
    using GetVersion = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);

    if (auto* ntdll = GetModuleHandleW(L"ntdll.dll"))
        if (auto getVersion = (GetVersion) (void*) GetProcAddress(ntdll, "RtlGetVersion"))
            if (getVersion(&info) == 0)
                return WindowsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};

    return WindowsVersion{};
}

#else

std::optional<WindowsVersion> WindowsVersion::reported()
{
    return std::nullopt;
}

#endif
