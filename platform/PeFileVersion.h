#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace juce
{
class File;
class String;
} // namespace juce

// The file version of a Windows PE file (a plug-in DLL), from the fixed part of its version resource,
// as "a.b.c.d". The installer shows it for each installed plug-in, and off Windows the framework reads
// no version resources, so the reader walks the PE structures itself.
//
// The reader is for files that may be damaged, half-written or hostile: it checks every offset and size
// against the file and the section they belong to, follows a fixed number of levels, and reads only the
// headers, the section table, the resource directory entries it follows and the start of the version
// block - a few hundred bytes of a plug-in of any size. Whatever it cannot make sense of gives "".
//
// The reading core, read(), uses the standard library only and reads through a callback, so that a fuzz
// target hands it any bytes as a file.
class PeFileVersion
{
public:
    // Copies `size` bytes from `offset` of the file into `dest`; false when it cannot. The reader asks
    // only for ranges inside [0, fileSize).
    using ReadAt = std::function<bool(std::uint64_t offset, void* dest, std::size_t size)>;

    // Upper bounds on what one call of read() asks of readAt, whatever the file holds.
    static constexpr int maxReads = 16;
    static constexpr std::size_t maxBytesRead = 6 * 1024;

    // The file version, e.g. "2.3.0.0", or "" when the file is not a PE file, has no version resource
    // or is damaged. The product version is never used.
    static std::string read(const ReadAt& readAt, std::uint64_t fileSize);

    // The file version of a file on disk; "" for a missing, unreadable or non-PE file. Off Windows only a
    // regular file (or a link to one) is read, and without blocking: a folder, a FIFO, a device or a
    // socket gives "" at once. On Windows this is the system's own answer. Not part of the core.
    static juce::String of(const juce::File& file);

    // How many bytes of() has read from files since the program started, for weighing what a paint of
    // the main screen costs. Where the system reads version resources itself this stays 0.
    static std::uint64_t bytesReadFromFiles();
};
