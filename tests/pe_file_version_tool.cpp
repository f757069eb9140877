// pe_file_version: prints the file version that the installer reads from each PE file named on the
// command line, one "<path><TAB><version>" line per file, with an empty version where it reads none.
// The tests compare these answers with another PE parser's.
#include "platform/PeFileVersion.h"

#include <juce_core/juce_core.h>

#include <iostream>

using namespace juce;

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: pe_file_version FILE...\n";
        return 2;
    }

    const auto workingFolder = File::getCurrentWorkingDirectory();

    for (int i = 1; i < argc; ++i)
    {
        const auto file = workingFolder.getChildFile(String::fromUTF8(argv[i]));
        std::cout << argv[i] << '\t' << PeFileVersion::of(file) << '\n';
    }

    return 0;
}
