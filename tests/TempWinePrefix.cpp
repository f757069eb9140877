#include "tests/TempWinePrefix.h"

#include <cstdlib>

using namespace juce;

namespace
{
// Tests run as parallel processes, so the folder is made and named in one step.
File makeUniqueFolder()
{
    const auto pattern =
        File::getSpecialLocation(File::tempDirectory).getChildFile("vel_tests_prefix.XXXXXX");
    std::string path = pattern.getFullPathName().toStdString();
    return mkdtemp(path.data()) != nullptr ? File(path) : File();
}
} // namespace

TempWinePrefix::TempWinePrefix()
    : prefix(makeUniqueFolder()), previous(SystemStats::getEnvironmentVariable("WINEPREFIX", {})),
      hadPrevious(std::getenv("WINEPREFIX") != nullptr)
{
    // Without a prefix of its own a test would work on the real machine folders.
    if (prefix == File())
        std::abort();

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

File TempWinePrefix::onDriveC(const String& windowsPath) const
{
    if (windowsPath.isEmpty())
        return {};

    const auto below = windowsPath.fromFirstOccurrenceOf("C:\\", false, false);
    return below.isEmpty() ? driveC()
                           : File(driveC().getFullPathName() + "/" + below.replaceCharacter('\\', '/'));
}
