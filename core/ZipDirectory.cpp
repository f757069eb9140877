/*
 * Reads an archive's central directory straight from the bytes in memory. findEndRecord locates
 * the end-of-directory record, whose entry count and directory offset drive a walk over the fixed
 * 46-byte entry headers. Any entry that fails a bounds or signature check empties the whole result
 * instead of returning part of it.
 */
#include "core/ZipDirectory.h"

using namespace juce;

namespace
{
constexpr uint32 endOfDirectorySignature = 0x06054b50;
constexpr uint32 entrySignature = 0x02014b50;
constexpr size_t endOfDirectorySize = 22;
constexpr size_t entryHeaderSize = 46;

uint32 read32(const uint8* at)
{
    return ByteOrder::littleEndianInt(at);
}

uint16 read16(const uint8* at)
{
    return ByteOrder::littleEndianShort(at);
}

// The end record is the last one whose signature sits within the final 64 KB of comment room.
const uint8* findEndRecord(const uint8* data, size_t size)
{
    if (size < endOfDirectorySize)
        return nullptr;

    // At most 65535 comment bytes may follow the record, so for a 100000-byte archive the scan
    // stops at offset 100000 − 22 − 65535 = 34443.
    const size_t lowest = size > endOfDirectorySize + 65535 ? size - endOfDirectorySize - 65535 : 0;

    // Scans backwards from size − 22, so the record nearest the end is found first; an archive of
    // exactly 22 bytes checks only offset 0.
    for (size_t at = size - endOfDirectorySize + 1; at-- > lowest;)
        if (read32(data + at) == endOfDirectorySignature)
            return data + at;

    return nullptr;
}
} // namespace

Array<ZipDirectory::Entry> ZipDirectory::read(const void* archive, size_t size)
{
    Array<Entry> entries;
    const auto* data = static_cast<const uint8*>(archive);
    const auto* end = findEndRecord(data, size);

    if (end == nullptr)
        return entries;

    const size_t count = read16(end + 10);
    size_t at = read32(end + 16);

    for (size_t i = 0; i < count; ++i)
    {
        // at > size is tested first so that size - at cannot wrap around in the next test.
        if (at > size || size - at < entryHeaderSize || read32(data + at) != entrySignature)
            return {};

        const auto* header = data + at;
        const size_t nameLength = read16(header + 28);
        const size_t skipped = (size_t) read16(header + 30) + read16(header + 32);

        if (size - at - entryHeaderSize < nameLength + skipped)
            return {};

        entries.add(
            {String::fromUTF8(reinterpret_cast<const char*>(header + entryHeaderSize), (int) nameLength),
             read32(header + 16), (int64) read32(header + 24)});
        at += entryHeaderSize + nameLength + skipped;
    }

    return entries;
}
