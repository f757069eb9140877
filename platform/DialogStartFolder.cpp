#include "platform/DialogStartFolder.h"

using namespace juce;

File DialogStartFolder::of(const File& namedFolder)
{
    return namedFolder.isDirectory() ? namedFolder : File::getSpecialLocation(File::userHomeDirectory);
}
