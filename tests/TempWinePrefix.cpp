#include "tests/TempWinePrefix.h"

#include <cstdlib>

using namespace juce;

TempWinePrefix::TempWinePrefix()
    : prefix(File::getSpecialLocation(File::tempDirectory)
                 .getNonexistentChildFile("vel_tests_prefix", "", false)),
      previous(SystemStats::getEnvironmentVariable("WINEPREFIX", {})),
      hadPrevious(std::getenv("WINEPREFIX") != nullptr)
{
    prefix.createDirectory();
    setenv("WINEPREFIX", prefix.getFullPathName().toRawUTF8(), 1);
}

TempWinePrefix::~TempWinePrefix()
{
    if (hadPrevious)
        setenv("WINEPREFIX", previous.toRawUTF8(), 1);
    else
        unsetenv("WINEPREFIX");

    prefix.deleteRecursively();
}
