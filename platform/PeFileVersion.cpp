#include "platform/PeFileVersion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "platform/RegularFile.h"

// Offsets are 64-bit throughout: every field of the file is at most 32 bits wide, so sums of a few of
// them cannot overflow, and a range is checked against the file as `size <= total && offset <= total - size`.

namespace
{
constexpr std::uint16_t dosSignature = 0x5A4D;    // "MZ"
constexpr std::uint32_t peSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t pe32Magic = 0x10B;
constexpr std::uint16_t pe32PlusMagic = 0x20B;
constexpr std::uint32_t resourceDirectoryIndex = 2;
constexpr std::uint16_t maxSections = 96;         // the Windows loader refuses more
constexpr std::uint32_t resourceTypeVersion = 16; // RT_VERSION
constexpr std::uint32_t subdirectoryFlag = 0x80000000;
constexpr std::uint32_t fixedFileInfoSignature = 0xFEEF04BD;

// More entries in one directory than any real file has mean damage (pefile draws the same line).
constexpr std::uint32_t maxDirectoryEntries = 4096;

// Type IDs are sorted and unique, so RT_VERSION sits among the first 17 ID entries of a well-formed file.
constexpr std::uint32_t maxTypeEntriesScanned = 32;

constexpr std::size_t dosHeaderSize = 64;
constexpr std::size_t lfanewOffset = 0x3C;
constexpr std::size_t coffHeaderSize = 24;        // signature and file header
constexpr std::size_t pe32DirectoriesOffset = 96; // in the optional header
constexpr std::size_t pe32PlusDirectoriesOffset = 112;
constexpr std::size_t sectionHeaderSize = 40;
constexpr std::size_t directoryHeaderSize = 16;
constexpr std::size_t directoryEntrySize = 8;
constexpr std::size_t dataEntrySize = 16;

// VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO\0", padding, then VS_FIXEDFILEINFO.
constexpr std::size_t versionKeyOffset = 6;
constexpr char16_t versionKey[] = u"VS_VERSION_INFO";
constexpr std::size_t versionKeyBytes = sizeof(versionKey); // with the terminator
constexpr std::size_t fixedInfoOffset = (versionKeyOffset + versionKeyBytes + 3) & ~std::size_t(3);
constexpr std::size_t fixedInfoSize = 52;
constexpr std::size_t versionBlockPrefix = fixedInfoOffset + fixedInfoSize;

std::uint16_t u16(const std::uint8_t* bytes)
{
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

std::uint32_t u32(const std::uint8_t* bytes)
{
    return std::uint32_t(u16(bytes)) | std::uint32_t(u16(bytes + 2)) << 16;
}

bool fitsIn(std::uint64_t offset, std::uint64_t size, std::uint64_t total)
{
    return size <= total && offset <= total - size;
}

// The caller's file, with every read checked against its size and the reader's budget.
class BoundedFile
{
public:
    BoundedFile(const PeFileVersion::ReadAt& source, std::uint64_t size) : readAt(source), fileSize(size) {}

    std::uint64_t size() const { return fileSize; }

    bool read(std::uint64_t offset, void* dest, std::size_t size)
    {
        if (size == 0 || !fitsIn(offset, size, fileSize))
            return false;

        if (readsDone >= PeFileVersion::maxReads || size > PeFileVersion::maxBytesRead - bytesRead)
            return false;

        ++readsDone;
        bytesRead += size;
        return readAt(offset, dest, size);
    }

private:
    const PeFileVersion::ReadAt& readAt;
    const std::uint64_t fileSize;
    int readsDone = 0;
    std::size_t bytesRead = 0;
};

struct Section
{
    std::uint32_t virtualAddress;
    std::uint32_t span; // bytes of the image that the file holds
    std::uint32_t rawOffset;
};

// Where the file holds each part of the image: the section table.
class SectionMap
{
public:
    bool load(BoundedFile& file, std::uint64_t tableOffset, std::uint16_t count)
    {
        if (count == 0 || count > maxSections)
            return false;

        std::vector<std::uint8_t> table(count * sectionHeaderSize);

        if (!file.read(tableOffset, table.data(), table.size()))
            return false;

        fileSize = file.size();

        for (std::size_t i = 0; i < count; ++i)
        {
            const auto* header = table.data() + i * sectionHeaderSize;
            const auto virtualSize = u32(header + 8);
            const auto rawSize = u32(header + 16);
            // Past VirtualSize the file's bytes are alignment padding that is not part of the image.
            const auto span = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
            sections.push_back({u32(header + 12), span, u32(header + 20)});
        }

        return true;
    }

    // The file offset of the image range [rva, rva + size) when one section holds all of it and the
    // file is long enough.
    std::optional<std::uint64_t> fileOffsetOf(std::uint64_t rva, std::uint64_t size) const
    {
        for (const auto& section : sections)
        {
            if (rva < section.virtualAddress)
                continue;

            const auto intoSection = rva - section.virtualAddress;

            if (!fitsIn(intoSection, size, section.span))
                continue;

            const auto offset = std::uint64_t(section.rawOffset) + intoSection;
            return fitsIn(offset, size, fileSize) ? std::optional<std::uint64_t>(offset) : std::nullopt;
        }

        return std::nullopt;
    }

private:
    std::vector<Section> sections;
    std::uint64_t fileSize = 0;
};

struct FileSpan
{
    std::uint64_t offset;
    std::uint32_t size;
};

struct DirectoryEntry
{
    std::uint32_t name;
    std::uint32_t target;

    bool leadsToDirectory() const { return (target & subdirectoryFlag) != 0; }
    std::uint32_t targetOffset() const { return target & ~subdirectoryFlag; }
};

// The resource tree. Offsets inside it are relative to its root; each level is asked for separately,
// so a tree whose entries point back up or nest deeper than three levels is simply not followed.
class ResourceTree
{
public:
    ResourceTree(BoundedFile& source, const SectionMap& sectionMap, std::uint32_t resourceRva)
        : file(source), sections(sectionMap), rootRva(resourceRva)
    {
    }

    // The ID entry `id` of the type level.
    std::optional<DirectoryEntry> typeEntry(std::uint32_t id)
    {
        const auto counts = directoryCounts(0);

        if (!counts)
            return std::nullopt;

        const auto scanned = std::min<std::uint32_t>(counts->ids, maxTypeEntriesScanned);
        std::array<std::uint8_t, maxTypeEntriesScanned * directoryEntrySize> bytes{};

        // Named types come first; RT_VERSION is never one of them.
        if (scanned == 0 || !readEntries(0, counts->named, scanned, bytes.data()))
            return std::nullopt;

        for (std::uint32_t i = 0; i < scanned; ++i)
        {
            const auto entry = entryAt(bytes.data() + i * directoryEntrySize);

            if (entry.name == id)
                return entry;
        }

        return std::nullopt;
    }

    // The first entry, named or not, of the directory at `offset`.
    std::optional<DirectoryEntry> firstEntry(std::uint32_t offset)
    {
        const auto counts = directoryCounts(offset);
        std::array<std::uint8_t, directoryEntrySize> bytes{};

        if (!counts || counts->named + counts->ids == 0 || !readEntries(offset, 0, 1, bytes.data()))
            return std::nullopt;

        return entryAt(bytes.data());
    }

    // Where the file holds the data that the data entry at `offset` describes.
    std::optional<FileSpan> data(std::uint32_t offset)
    {
        const auto entryOffset = sections.fileOffsetOf(std::uint64_t(rootRva) + offset, dataEntrySize);
        std::array<std::uint8_t, dataEntrySize> entry{};

        if (!entryOffset || !file.read(*entryOffset, entry.data(), entry.size()))
            return std::nullopt;

        const auto dataRva = u32(entry.data());
        const auto dataSize = u32(entry.data() + 4);
        const auto dataOffset = sections.fileOffsetOf(dataRva, dataSize);

        if (!dataOffset)
            return std::nullopt;

        return FileSpan{*dataOffset, dataSize};
    }

private:
    struct Counts
    {
        std::uint32_t named;
        std::uint32_t ids;
    };

    // The entry counts of the directory at `offset`, once it is known that they are plausible and that
    // the file holds all the entries.
    std::optional<Counts> directoryCounts(std::uint32_t offset)
    {
        const auto rva = std::uint64_t(rootRva) + offset;
        const auto headerOffset = sections.fileOffsetOf(rva, directoryHeaderSize);
        std::array<std::uint8_t, directoryHeaderSize> header{};

        if (!headerOffset || !file.read(*headerOffset, header.data(), header.size()))
            return std::nullopt;

        const Counts counts{u16(header.data() + 12), u16(header.data() + 14)};
        const auto entryCount = counts.named + counts.ids;

        if (entryCount > maxDirectoryEntries
            || !sections.fileOffsetOf(rva,
                                      directoryHeaderSize + std::uint64_t(entryCount) * directoryEntrySize))
            return std::nullopt;

        return counts;
    }

    bool readEntries(std::uint32_t directory, std::uint32_t first, std::uint32_t count, std::uint8_t* dest)
    {
        const auto rva =
            std::uint64_t(rootRva) + directory + directoryHeaderSize + first * directoryEntrySize;
        const auto size = count * directoryEntrySize;
        const auto offset = sections.fileOffsetOf(rva, size);
        return offset && file.read(*offset, dest, size);
    }

    static DirectoryEntry entryAt(const std::uint8_t* bytes) { return {u32(bytes), u32(bytes + 4)}; }

    BoundedFile& file;
    const SectionMap& sections;
    const std::uint32_t rootRva;
};

struct Image
{
    SectionMap sections;
    std::uint32_t resourceRva = 0;
};

// The DOS header, the PE headers and the section table; nothing when the file is no PE image or has no
// resources.
std::optional<Image> readImage(BoundedFile& file)
{
    std::array<std::uint8_t, dosHeaderSize> dosHeader{};

    if (!file.read(0, dosHeader.data(), dosHeader.size()) || u16(dosHeader.data()) != dosSignature)
        return std::nullopt;

    const std::uint64_t peOffset = u32(dosHeader.data() + lfanewOffset);
    std::array<std::uint8_t, coffHeaderSize> coffHeader{};

    if (!file.read(peOffset, coffHeader.data(), coffHeader.size()) || u32(coffHeader.data()) != peSignature)
        return std::nullopt;

    const auto sectionCount = u16(coffHeader.data() + 6);
    const auto optionalHeaderSize = u16(coffHeader.data() + 20);
    const auto optionalHeaderOffset = peOffset + coffHeaderSize;

    // The optional header up to the resource directory entry, whose place depends on the format.
    std::array<std::uint8_t, pe32PlusDirectoriesOffset + (resourceDirectoryIndex + 1) * 8> optionalHeader{};
    const auto prefixSize = std::min<std::size_t>(optionalHeaderSize, optionalHeader.size());

    if (prefixSize < 2 || !file.read(optionalHeaderOffset, optionalHeader.data(), prefixSize))
        return std::nullopt;

    const auto magic = u16(optionalHeader.data());

    if (magic != pe32Magic && magic != pe32PlusMagic)
        return std::nullopt;

    const auto directoriesOffset = magic == pe32Magic ? pe32DirectoriesOffset : pe32PlusDirectoriesOffset;

    if (prefixSize < directoriesOffset + (resourceDirectoryIndex + 1) * 8)
        return std::nullopt;

    const auto directoryCount = u32(optionalHeader.data() + directoriesOffset - 4); // NumberOfRvaAndSizes
    const auto* resourceDirectory = optionalHeader.data() + directoriesOffset + resourceDirectoryIndex * 8;

    Image image;
    image.resourceRva = u32(resourceDirectory);

    if (directoryCount <= resourceDirectoryIndex || image.resourceRva == 0 || u32(resourceDirectory + 4) == 0)
        return std::nullopt;

    if (!image.sections.load(file, optionalHeaderOffset + optionalHeaderSize, sectionCount))
        return std::nullopt;

    return image;
}

// The file version from the start of a VS_VERSIONINFO block of `blockSize` bytes.
std::string versionFromBlock(const std::uint8_t* block, std::uint32_t blockSize)
{
    const auto length = u16(block);
    const auto valueLength = u16(block + 2);

    if (length < versionBlockPrefix || length > blockSize || valueLength < fixedInfoSize)
        return {};

    for (std::size_t i = 0; i < versionKeyBytes / 2; ++i)
        if (u16(block + versionKeyOffset + 2 * i) != std::uint16_t(versionKey[i]))
            return {};

    const auto* fixedInfo = block + fixedInfoOffset;

    if (u32(fixedInfo) != fixedFileInfoSignature)
        return {};

    const auto mostSignificant = u32(fixedInfo + 8);
    const auto leastSignificant = u32(fixedInfo + 12);
    return std::to_string(mostSignificant >> 16) + '.' + std::to_string(mostSignificant & 0xFFFF) + '.'
           + std::to_string(leastSignificant >> 16) + '.' + std::to_string(leastSignificant & 0xFFFF);
}
} // namespace

std::string PeFileVersion::read(const ReadAt& readAt, std::uint64_t fileSize)
{
    if (!readAt)
        return {};

    BoundedFile file(readAt, fileSize);
    const auto image = readImage(file);

    if (!image)
        return {};

    // Type RT_VERSION, then its first name (VS_VERSION_INFO) and that name's first language.
    ResourceTree tree(file, image->sections, image->resourceRva);
    const auto type = tree.typeEntry(resourceTypeVersion);

    if (!type || !type->leadsToDirectory())
        return {};

    const auto name = tree.firstEntry(type->targetOffset());

    if (!name || !name->leadsToDirectory())
        return {};

    const auto language = tree.firstEntry(name->targetOffset());

    if (!language || language->leadsToDirectory())
        return {};

    const auto data = tree.data(language->targetOffset());
    std::array<std::uint8_t, versionBlockPrefix> block{};

    if (!data || data->size < block.size() || !file.read(data->offset, block.data(), block.size()))
        return {};

    return versionFromBlock(block.data(), data->size);
}

using namespace juce;

namespace
{
std::atomic<std::uint64_t> bytesRead{0};
} // namespace

std::uint64_t PeFileVersion::bytesReadFromFiles()
{
    return bytesRead.load(std::memory_order_relaxed);
}

String PeFileVersion::of(const File& file)
{
#if JUCE_WINDOWS
    return file.getVersion();
#else
    // The call runs inside every paint, so nothing here may block.
    const RegularFile regularFile(file);

    if (regularFile.size() == 0)
        return {};

    const auto readAt = [&regularFile](std::uint64_t offset, void* dest, std::size_t size)
    {
        bytesRead.fetch_add(size, std::memory_order_relaxed);
        return regularFile.readAt(offset, dest, size);
    };

    return String(read(readAt, regularFile.size()));
#endif
}
