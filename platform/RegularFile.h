#pragma once

#include <cstddef>
#include <cstdint>
#include <juce_core/juce_core.h>
#include <memory>

// A file that the program reads only when it is a regular file (or a link to one), opened so that
// nothing blocks: a folder, a named pipe, a device or a socket at the path is refused before anything
// is read, even when it is swapped in between the check and the open. Files that the user or another
// program can put in place (the settings file, an installed plug-in) are read through this.
class RegularFile
{
public:
    explicit RegularFile(const juce::File& file);
    ~RegularFile();

    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // 0 when the path is no regular file, cannot be opened or is empty.
    std::uint64_t size() const { return fileSize; }

    // Copies `size` bytes from `offset` into `dest`; false when the file cannot give all of them.
    bool readAt(std::uint64_t offset, void* dest, std::size_t size) const;

    // The whole content, when the file is of at most `maxBytes` bytes and all of them can be read;
    // empty otherwise, a larger file included, so a hostile file cannot make the reader hold more than
    // the bound.
    juce::MemoryBlock readAll(std::size_t maxBytes) const;

    // readAll of the file at this path, for a regular file; empty for anything else.
    static juce::MemoryBlock readUpTo(const juce::File& file, std::size_t maxBytes);

private:
#if JUCE_WINDOWS
    std::unique_ptr<juce::FileInputStream> stream;
#else
    int descriptor = -1;
#endif
    std::uint64_t fileSize = 0;
};
