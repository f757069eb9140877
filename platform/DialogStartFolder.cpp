/*
 * Returns the named folder when it exists, otherwise a platform-dependent fallback.
 */
#include "platform/DialogStartFolder.h"

using namespace juce;

File DialogStartFolder::of(const File& namedFolder)
{
    if (namedFolder.isDirectory())
        return namedFolder;

#if JUCE_WINDOWS
    return {};
#else
    return File::getSpecialLocation(File::userHomeDirectory);
#endif
}
