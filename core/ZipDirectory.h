#pragma once

#include <juce_core/juce_core.h>

// What an archive's central directory declares for each entry, in its stored order: the name, the
// CRC-32 and the size of the unpacked data. The framework's zip reader does not check the data it
// inflates against these; the installer does, so a damaged payload never installs damaged files.
struct ZipDirectory
{
    struct Entry
    {
        juce::String name;
        juce::uint32 crc = 0;
        juce::int64 size = 0;
    };

    // Empty when the archive has no readable central directory.
    static juce::Array<Entry> read(const void* archive, size_t size);
};
