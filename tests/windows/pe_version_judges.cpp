// pe_version_judges: prints, for each file named on the command line, the file version that the program
// reads (on Windows the system's version API, through the framework) and the one that the project's own
// PE reader finds in the same bytes: "<path><TAB><program><TAB><own reader>". Run under Wine, the two
// are independent judges of the same file.
#include "platform/PeFileVersion.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <iostream>

using namespace juce;

namespace
{
String ownReaderVersion(const File& file)
{
    MemoryBlock bytes;

    if (!file.existsAsFile() || !file.loadFileAsData(bytes))
        return {};

    const auto readAt = [&bytes](std::uint64_t offset, void* dest, std::size_t size)
    {
        std::memcpy(dest, static_cast<const char*>(bytes.getData()) + offset, size);
        return true;
    };

    return String(PeFileVersion::read(readAt, bytes.getSize()));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: pe_version_judges FILE...\n";
        return 2;
    }

    const auto workingFolder = File::getCurrentWorkingDirectory();

    for (int i = 1; i < argc; ++i)
    {
        const auto file = workingFolder.getChildFile(String::fromUTF8(argv[i]));
        std::cout << argv[i] << '\t' << PeFileVersion::of(file) << '\t' << ownReaderVersion(file) << '\n';
    }

    return 0;
}
