/*
 * Finds the machine-wide application-data folder by asking the shell on Windows, and elsewhere by
 * passing a fixed Windows path through WindowsPath::toNative.
 */
#include "platform/MachineFolders.h"

#include "platform/WindowsPath.h"

#if JUCE_WINDOWS
#include <shlobj.h>
#include <windows.h>
#endif

using namespace juce;

#if JUCE_WINDOWS

File MachineFolders::commonApplicationData()
{
    WCHAR path[MAX_PATH] = {};

    if (SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE))
        return File(String(path));

    // When the shell cannot report the folder, callers get the empty File.
    return {};
}

#else

File MachineFolders::commonApplicationData()
{
    return WindowsPath::toNative("C:\\ProgramData");
}

#endif
