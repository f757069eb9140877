// The settings file's start-up in a process of its own, for tests that kill it while it writes:
//   settings_tool start <settings file>   (reads the file, or writes it with the default folders)
// The Wine prefix is the one WINEPREFIX names. Exit code 0 when it ran, 2 on wrong use.
#include <juce_core/juce_core.h>

#include "core/PluginFormat.h"
#include "core/SettingsFile.h"
#include "platform/WindowsPath.h"

#include <cstdio>

using namespace juce;

int main(int argc, char** argv)
{
    if (argc != 3 || String(argv[1]) != "start" || !String(argv[2]).startsWithChar('/'))
    {
        std::fprintf(stderr, "usage: see the top of settings_tool.cpp\n");
        return 2;
    }

    std::array<File, PluginFormat::count> folders;

    for (size_t i = 0; i < folders.size(); ++i)
        folders[i] = WindowsPath::toNative(PluginFormat::all()[i].defaultFolder);

    SettingsFile::loadOrCreate(File(String::fromUTF8(argv[2])), folders);
    return 0;
}
