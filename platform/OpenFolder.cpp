// What both systems share; each system's half is a file of its own, chosen by the build:
// OpenFolder_windows.cpp and OpenFolder_posix.cpp.
#include "platform/OpenFolder.h"

#include "platform/WholeFolder.h"

#include <utility>

using namespace juce;

bool OpenFolder::isOpen() const
{
    return handle != nullptr;
}

bool OpenFolder::NewFile::isOpen() const
{
    return handle != nullptr;
}

bool OpenFolder::isPresent(const Name& name) const
{
    return kindOf(name) != Kind::missing;
}

OpenFolder OpenFolder::openOrCreate(const File& folder)
{
    // The install folder and its parents are named by the program or the settings, never found on disk.
    if (folder != File() && !folder.isDirectory())
        WholeFolder::create(folder);

    return open(folder);
}
