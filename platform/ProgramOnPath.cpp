/*
 * Tries each absolute PATH folder in order and returns the first regular file of that name there
 * that may be executed; on Windows it always gives the empty file.
 */
#include "platform/ProgramOnPath.h"

#if !JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace juce;

#if JUCE_WINDOWS

File ProgramOnPath::find(const String&)
{
    return {};
}

#else

namespace
{
bool isExecutableFile(const File& file)
{
    struct stat info
    {
    };
    const auto path = file.getFullPathName();
    // stat follows links, so a link to an executable file counts, while a searchable folder fails
    // S_ISREG.
    return stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) && access(path.toRawUTF8(), X_OK) == 0;
}
} // namespace

File ProgramOnPath::find(const String& name)
{
    if (name.isEmpty() || name.containsChar('/'))
        return {};

    for (const auto& folder :
         StringArray::fromTokens(SystemStats::getEnvironmentVariable("PATH", {}), ":", {}))
    {
        if (!folder.startsWithChar('/'))
            continue;

        const auto candidate = File(folder + "/" + name);

        if (isExecutableFile(candidate))
            return candidate;
    }

    return {};
}

#endif
