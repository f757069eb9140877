#pragma once

#include <juce_core/juce_core.h>

// Conversion between Windows paths, which the settings file holds and the default folders are written
// in, and the files of the machine the program runs on. On Windows a folder keeps its path, spelled out
// from its drive's root.
// Elsewhere the Wine prefix stands for the machine, as Wine itself maps it: C: is <prefix>/drive_c,
// Z: is the file system root, and any other drive letter is <prefix>/dosdevices/<letter>:. The prefix is
// $WINEPREFIX when that is an absolute path, else ~/.wine.
class WindowsPath
{
public:
    // "\" and "/" are both separators and drive letters may be of either case. Every name is a literal
    // name ("~" is no home folder) and ".." never climbs above the drive's root, as on Windows. The empty
    // file when the path names no folder: not an absolute Windows path (relative, or a network share), a
    // drive the machine does not have (off Windows: no folder at dosdevices/<letter>:), or a name that
    // Windows cannot hold as a folder's (a character of :*?"<>| or below 32, a trailing dot or blank, a
    // device name such as CON, CONIN$, lpt1.txt, or COM and a superscript digit).
    static juce::File toNative(const juce::String& windowsPath);

    // The Windows path of a native file; off Windows a file outside the mapped drives becomes Z:\..., and
    // a path that is not absolute gives "".
    static juce::String fromNative(const juce::File& file);
};
