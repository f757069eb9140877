#pragma once

#include <juce_core/juce_core.h>

// Conversion between Windows paths, which the settings file holds and the default folders are written
// in, and the files of the machine the program runs on. On Windows both directions are the identity.
// Elsewhere the Wine prefix stands for the machine, as Wine itself maps it: C: is <prefix>/drive_c,
// Z: is the file system root, and any other drive letter is <prefix>/dosdevices/<letter>:. The prefix is
// $WINEPREFIX when that is an absolute path, else ~/.wine.
class WindowsPath
{
public:
    // "\" and "/" are both separators and drive letters may be of either case. A path that is not an
    // absolute Windows path (relative, or a network share) gives the empty file, and so does a path on
    // a drive the machine does not have (off Windows: no folder at dosdevices/<letter>:). ".." never
    // climbs above the drive's root, as on Windows.
    static juce::File toNative(const juce::String& windowsPath);

    // The Windows path of a native file; off Windows a file outside the mapped drives becomes Z:\...
    static juce::String fromNative(const juce::File& file);
};
