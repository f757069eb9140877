/*
 * Tests PeFileVersion, which gives the file version of a PE image as a dotted string, or an empty
 * string on any failure. Each case goes through of(file) on disk and through read() with a ReadAt
 * callback over bytes in memory. The memory path logs every read, so the tests can hold the reader
 * to a budget of reads and bytes and catch any read past the given length. PeLayout finds a
 * fixture's header and resource fields on its own, so that truncations and single-field damage hit
 * exact places. Special files, links and failing sources check that nothing blocks and that
 * failures give an empty answer.
 */
#include <gtest/gtest.h>

#include "platform/PeFileVersion.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace juce;

// The fixture DLLs come from tools/make_pe_fixtures.py, linked into the build tree at build time.
namespace
{
File fixture(const char* name)
{
    return File(VEL_PE_FIXTURE_DIR).getChildFile(name);
}

// Callers check that the result is not empty before using it.
std::vector<std::uint8_t> bytesOf(const File& file)
{
    MemoryBlock block;
    file.loadFileAsData(block);
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return {data, data + block.getSize()};
}

// Any reader, whatever the file, stays within this.
constexpr int hostileReadLimit = 16;
// 8 KiB in all. Together with the limit of 16 reads, a reader that walks a damaged file's huge
// counts or sizes fails the test.
constexpr std::size_t hostileByteLimit = 8 * 1024;

// Feeds bytes to the core and watches how it reads them.
struct ReadLog
{
    // Calls made to ReadAt, failed ones included.
    int reads = 0;
    // Bytes asked for, counted before the bounds check.
    std::size_t bytes = 0;
    // The furthest end of any read that succeeded.
    std::uint64_t highestEnd = 0;
    // Set once any read reaches past the given length.
    bool readOutside = false;
};

// Serves read() from the vector but only from its first length bytes, so a truncated file is
// tested without a copy; length must not exceed bytes.size().
std::string readFromMemory(const std::vector<std::uint8_t>& bytes, std::size_t length, ReadLog& log)
{
    const auto readAt = [&](std::uint64_t offset, void* dest, std::size_t size)
    {
        ++log.reads;
        log.bytes += size;

        // Written as offset > length - size after checking size <= length, so offset + size cannot
        // wrap. For example, length 100, offset 96 and size 8 give 96 > 92, a read outside.
        if (size > length || offset > length - size)
        {
            log.readOutside = true;
            return false;
        }

        log.highestEnd = std::max(log.highestEnd, offset + size);
        std::memcpy(dest, bytes.data() + offset, size);
        return true;
    };

    return PeFileVersion::read(readAt, length);
}

std::string readFromMemory(const std::vector<std::uint8_t>& bytes)
{
    ReadLog log;
    return readFromMemory(bytes, bytes.size(), log);
}

void expectWithinBudget(const ReadLog& log, const std::string& what)
{
    EXPECT_FALSE(log.readOutside) << what;
    EXPECT_LE(log.reads, hostileReadLimit) << what;
    EXPECT_LE(log.bytes, hostileByteLimit) << what;
}

// PE fields are little-endian. at() throws on offsets outside the vector, which fails the test
// instead of reading past the end.
std::uint16_t get16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Two 16-bit halves, low half first.
    return std::uint32_t(get16(b, at)) | std::uint32_t(get16(b, at + 2)) << 16;
}

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t value)
{
    b.at(at) = std::uint8_t(value);
    b.at(at + 1) = std::uint8_t(value >> 8);
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t value)
{
    put16(b, at, std::uint16_t(value));
    put16(b, at + 2, std::uint16_t(value >> 16));
}

// Where the fields of a well-formed fixture lie, found here without the reader so that the damage done
// to copies hits exactly the field it is meant to.
struct PeLayout
{
    // Walks the headers by their PE offsets: e_lfanew at 0x3C, the section count 6 bytes into the
    // PE header, the optional header's size at 20 and the optional header at 24.
    explicit PeLayout(const std::vector<std::uint8_t>& b)
    {
        peHeader = get32(b, 0x3C);
        sectionCountField = peHeader + 6;
        optionalHeaderSizeField = peHeader + 20;
        optionalHeader = peHeader + 24;
        // Magic 0x10B marks PE32, whose data directories start 96 bytes into the optional header;
        // otherwise PE32+ at 112. The directory count is the 4-byte field just before them, and
        // the resource directory is entry 2, with 8 bytes per entry.
        const bool pe32 = get16(b, optionalHeader) == 0x10B;
        const std::size_t directories = optionalHeader + (pe32 ? 96 : 112);
        directoryCountField = directories - 4;
        resourceDirectoryField = directories + 2 * 8;
        // The section table starts after the optional header at its declared size, so a changed
        // size moves it.
        sectionTable = optionalHeader + get16(b, optionalHeaderSizeField);
        sectionCount = get16(b, sectionCountField);

        const auto resourceRva = get32(b, resourceDirectoryField);
        root = fileOffsetOf(b, resourceRva);
        resourceSectionHeader = sectionHeaderOf(b, resourceRva);
        // In the root resource directory, named entries (count at 12) come before ID entries
        // (count at 14), 8 bytes each after the 16-byte header. The loop takes the ID entry of
        // type 16, the version resource.
        const auto ids = get16(b, root + 14);
        const auto firstId = root + 16 + 8 * std::size_t(get16(b, root + 12));

        for (std::size_t i = 0; i < ids && versionTypeEntry == 0; ++i)
            if (get32(b, firstId + 8 * i) == 16)
                versionTypeEntry = firstId + 8 * i;

        // Each entry's second field is its target. The high bit marks a subdirectory and is masked
        // off to give an offset from the root. Only the first name entry and the first language
        // entry are followed.
        typeTarget = versionTypeEntry + 4;
        nameDirectory = root + (get32(b, typeTarget) & 0x7FFFFFFF);
        nameTarget = nameDirectory + 16 + 4; // of the first entry
        languageDirectory = root + (get32(b, nameTarget) & 0x7FFFFFFF);
        languageTarget = languageDirectory + 16 + 4;
        // The language level's target is a data entry, used unmasked; it holds the version block's
        // RVA and then its size.
        dataEntry = root + get32(b, languageTarget);
        versionBlock = fileOffsetOf(b, get32(b, dataEntry));
        versionBlockSize = get32(b, dataEntry + 4);
    }

    // Takes the section whose range, from its VirtualAddress at 12 for SizeOfRawData at 16 bytes,
    // holds the RVA. Falling back to the first header after recording a failure keeps the layout
    // usable.
    std::size_t sectionHeaderOf(const std::vector<std::uint8_t>& b, std::uint32_t rva) const
    {
        for (std::size_t i = 0; i < sectionCount; ++i)
        {
            const auto header = sectionTable + 40 * i;
            const auto start = get32(b, header + 12);

            if (rva >= start && rva < start + get32(b, header + 16))
                return header;
        }

        ADD_FAILURE() << "RVA " << rva << " is in no section";
        return sectionTable;
    }

    std::size_t fileOffsetOf(const std::vector<std::uint8_t>& b, std::uint32_t rva) const
    {
        const auto header = sectionHeaderOf(b, rva);
        // Adds the RVA's distance into the section to its PointerToRawData at 20: a section at RVA
        // 0x2000 with raw data at 0x600 maps RVA 0x2010 to 0x610.
        return get32(b, header + 20) + (rva - get32(b, header + 12));
    }

    std::size_t versionBlockEnd() const { return versionBlock + versionBlockSize; }

    std::size_t peHeader, sectionCountField, optionalHeaderSizeField, optionalHeader;
    std::size_t directoryCountField, resourceDirectoryField, sectionTable, sectionCount;
    std::size_t resourceSectionHeader;
    // versionTypeEntry stays 0 when no version type is found, so the layout only means something
    // for fixtures that have one.
    std::size_t root, versionTypeEntry = 0, nameDirectory, languageDirectory, dataEntry, versionBlock;
    std::size_t typeTarget, nameTarget, languageTarget; // OffsetToData of the entries followed
    std::uint32_t versionBlockSize;
};

struct VersionedFixture
{
    const char* name;
    const char* version;
};

// A fresh folder of its own, removed with whatever it holds when the test ends, passed or not. Tests run
// as parallel processes, so it is made and named in one step.
class TempFolder
{
public:
    // mkdtemp replaces the XXXXXX suffix in place and creates the folder in the same call, so no
    // two processes get the same name. On failure, folder stays File().
    TempFolder()
    {
        auto path = File::getSpecialLocation(File::tempDirectory)
                        .getChildFile("vel_tests_pe_version.XXXXXX")
                        .getFullPathName()
                        .toStdString();

        if (mkdtemp(path.data()) != nullptr)
            folder = File(path);
    }

    // Not File::deleteRecursively, which leaves sockets and so the folder behind.
    ~TempFolder()
    {
        // Errors are dropped so that the destructor never throws.
        std::error_code ignored;

        // Without a made folder nothing is removed, so an empty path never reaches remove_all.
        if (folder != File())
            std::filesystem::remove_all(folder.getFullPathName().toStdString(), ignored);
    }

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // File() when no folder could be made.
    File path() const { return folder; }

private:
    File folder;
};

// PeFileVersion::of with a time limit far above what a non-blocking call takes, so that a call that
// blocks fails the test instead of hanging it. A call blocked on a FIFO is released by opening its other end.
String versionUnlessBlocked(const File& file)
{
    // The future from std::async waits in its destructor until the call ends, so a blocked call
    // must be released before this function returns, or the test hangs here.
    auto call = std::async(std::launch::async, [file] { return PeFileVersion::of(file); });

    if (call.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return call.get();

    ADD_FAILURE() << "blocked on " << file.getFullPathName();

    while (call.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    {
        // Opened with O_NONBLOCK, a FIFO's write end fails while no reader has it open, so the
        // loop retries every 10 ms until the reader's open can pair with it.
        const auto writer = open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if (writer >= 0)
            close(writer);
    }

    return "(blocked)";
}

// Each of these makes the entry `at` and returns it, or File() when it cannot.
File fifoAt(const File& at)
{
    // 0600 lets only the owner read and write.
    return mkfifo(at.getFullPathName().toRawUTF8(), 0600) == 0 ? at : File();
}

File symlinkAt(const File& at, const File& target)
{
    // A target of File() means making the target failed, so no link is made and the case fails as
    // not made.
    const auto made = target != File()
                      && symlink(target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
    return made ? at : File();
}

File socketAt(const File& at)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = at.getFullPathName().toStdString();

    // sun_path must hold the path and its terminating zero; a longer path cannot be bound.
    if (path.size() >= sizeof(address.sun_path))
        return File();

    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto socketDescriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (socketDescriptor < 0)
        return File();

    const auto* generic = reinterpret_cast<const sockaddr*>(&address);
    // bind creates the socket file at the path.
    const auto bound = bind(socketDescriptor, generic, sizeof(address)) == 0;
    close(socketDescriptor); // the socket file stays behind, which is all the test needs
    return bound ? at : File();
}

// Fixtures that carry a version resource, of each shape: one resource type or many, PE32+ and PE32.
const VersionedFixture versionedFixtures[] = {
    {"version_2_3_0_0.dll", "2.3.0.0"},
    {"version_2_3_0_0_x86.dll", "2.3.0.0"},
    {"version_3_1_4_1_many_types.dll", "3.1.4.1"},
};
} // namespace

TEST(PeFileVersion, ReadsTheFileVersionOfEachFixture)
{
    const VersionedFixture cases[] = {
        {"version_2_3_0_0.dll", "2.3.0.0"},
        {"file_2_2_0_0_product_2_3_0_0.dll", "2.2.0.0"}, // the product version is not the answer
        {"version_2_10_0_0.dll", "2.10.0.0"},
        {"version_0_0_0_0.dll", "0.0.0.0"},
        {"version_65535_0_1_2.dll", "65535.0.1.2"},       // product 1.2.0.65535: no word swapped
        {"version_2_3_0_0_x86.dll", "2.3.0.0"},           // PE32
        {"version_3_1_4_1_many_types.dll", "3.1.4.1"},    // named and numbered types, German language
        {"version_2_3_0_0_large.dll", "2.3.0.0"},         // a plug-in's size
        {"version_2_3_0_0_most_sections.dll", "2.3.0.0"}, // 96 sections, the most the loader takes
        {"no_version.dll", ""},
        {"no_resources.dll", ""},
    };

    // Both paths must give the same answer for each fixture: reading from disk and reading from
    // memory.
    for (const auto& c : cases)
    {
        const auto file = fixture(c.name);
        ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ(PeFileVersion::of(file), String(c.version)) << c.name;
        EXPECT_EQ(readFromMemory(bytesOf(file)), c.version) << c.name;
    }
}

TEST(PeFileVersion, FilesThatAreNoWholePeImageGiveNothing)
{
    const TempFolder temp;
    const auto folder = temp.path();
    ASSERT_TRUE(folder.isDirectory());

    // Each content falls short of a whole image: two bytes of MZ, a zeroed 64-byte DOS header with
    // only MZ set, plain text, and a real fixture cut inside its version block.
    const std::vector<std::uint8_t> mzOnly{'M', 'Z'};
    std::vector<std::uint8_t> dosHeaderOnly(64, 0);
    dosHeaderOnly[0] = 'M';
    dosHeaderOnly[1] = 'Z';
    const std::string text = "FILEVERSION 2,3,0,0\nVS_VERSION_INFO\n";
    const std::vector<std::uint8_t> textBytes(text.begin(), text.end());
    auto cutInVersionBlock = bytesOf(fixture("version_2_3_0_0.dll"));
    ASSERT_FALSE(cutInVersionBlock.empty());
    // Ending one byte before versionBlockEnd leaves the version block one byte short, the smallest
    // cut that must fail.
    cutInVersionBlock.resize(PeLayout(cutInVersionBlock).versionBlockEnd() - 1);

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> content;
    } cases[] = {
        {"empty.dll", {}},
        {"readme.txt", textBytes},
        {"mz_only.dll", mzOnly},
        {"dos_header_only.dll", dosHeaderOnly},
        {"cut_in_version_block.dll", cutInVersionBlock},
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile(c.name);
        ASSERT_TRUE(file.replaceWithData(c.content.data(), c.content.size())) << c.name;
        EXPECT_EQ(PeFileVersion::of(file), "") << c.name;
        EXPECT_EQ(readFromMemory(c.content), "") << c.name;
    }

    // A folder, a missing file and File() also give an empty answer.
    EXPECT_EQ(PeFileVersion::of(folder), "");
    EXPECT_EQ(PeFileVersion::of(folder.getChildFile("missing.dll")), "");
    EXPECT_EQ(PeFileVersion::of(File()), "");
}

TEST(PeFileVersion, OnlyRegularFilesAreReadAndNothingBlocks)
{
    const TempFolder temp;
    const auto folder = temp.path();
    ASSERT_TRUE(folder.isDirectory());
    const auto goodFixture = fixture("version_2_3_0_0.dll");
    ASSERT_TRUE(goodFixture.existsAsFile());

    const struct
    {
        const char* what;
        std::function<File()> make; // File() when it could not be made
        const char* version;
    } cases[] = {
        {"a FIFO", [&] { return fifoAt(folder.getChildFile("fifo.dll")); }, ""},
        {"a character device", [] { return File("/dev/zero"); }, ""},
        {"a socket", [&] { return socketAt(folder.getChildFile("socket.dll")); }, ""},
        {"a link to a good fixture", [&] { return symlinkAt(folder.getChildFile("link.dll"), goodFixture); },
         "2.3.0.0"},
        {"a dangling link",
         [&] { return symlinkAt(folder.getChildFile("dangling.dll"), folder.getChildFile("gone.dll")); }, ""},
        {"a link to a FIFO",
         [&] { return symlinkAt(folder.getChildFile("fifo_link.dll"), fifoAt(folder.getChildFile("fifo"))); },
         ""},
    };

    for (const auto& c : cases)
    {
        // make returns File() when the entry could not be made, which fails the case rather than
        // skipping it.
        const auto file = c.make();
        ASSERT_NE(file, File()) << c.what << " could not be made";
        // Each call runs under the time limit. Only the link to the regular fixture gives a
        // version; the FIFO, device, socket, dangling link and link to a FIFO give an empty
        // answer.
        EXPECT_EQ(versionUnlessBlocked(file), String(c.version)) << c.what;
    }
}

TEST(PeFileVersion, AFailingSourceGivesNothing)
{
    const auto bytes = bytesOf(fixture("version_2_3_0_0.dll"));
    ASSERT_FALSE(bytes.empty());

    // A run that succeeds first counts how many reads the answer takes.
    ReadLog whole;
    ASSERT_EQ(readFromMemory(bytes, bytes.size(), whole), "2.3.0.0");

    // Each read the answer needs, failing as it would for a file that goes away while it is being read:
    // nothing is answered and nothing more is asked.
    for (int failingRead = 1; failingRead <= whole.reads; ++failingRead)
    {
        // Counts calls within this run; the failing call returns false without touching dest.
        int reads = 0;
        const auto readAt = [&](std::uint64_t offset, void* dest, std::size_t size)
        {
            if (++reads == failingRead)
                return false;

            std::memcpy(dest, bytes.data() + offset, size);
            return true;
        };

        EXPECT_EQ(PeFileVersion::read(readAt, bytes.size()), "") << "failing read " << failingRead;
        // Exactly failingRead calls means the reader stopped at the first failure.
        EXPECT_EQ(reads, failingRead);
    }

    // An empty ReadAt, with no target, also gives an empty answer.
    EXPECT_EQ(PeFileVersion::read(PeFileVersion::ReadAt(), bytes.size()), "");
}

TEST(PeFileVersion, TruncatedCopiesGiveNothingUnlessTheVersionBlockIsWhole)
{
    for (const auto& f : versionedFixtures)
    {
        const auto bytes = bytesOf(fixture(f.name));
        ASSERT_FALSE(bytes.empty()) << f.name;
        const PeLayout layout(bytes);

        // Every length of these small files: each header, directory and the version block cut anywhere.
        for (std::size_t length = 0; length <= bytes.size(); ++length)
        {
            // Each length is a prefix of the same bytes, passed through readFromMemory's length,
            // so no copy is made per length.
            ReadLog log;
            const auto version = readFromMemory(bytes, length, log);
            const auto what = std::string(f.name) + " cut to " + std::to_string(length);
            // The version appears exactly when the prefix holds the whole version block, and the
            // read budget holds at every length.
            EXPECT_EQ(version, length >= layout.versionBlockEnd() ? f.version : "") << what;
            expectWithinBudget(log, what);
        }
    }
}

TEST(PeFileVersion, TruncatedCopiesOfAPluginSizedFile)
{
    const auto bytes = bytesOf(fixture("version_2_3_0_0_large.dll"));
    // Over 15 MB is too many lengths to try one by one, so lengths are chosen near the places that
    // matter.
    ASSERT_GT(bytes.size(), 15'000'000u);
    const PeLayout layout(bytes);

    // Lengths may repeat where two boundaries lie within 128 bytes of each other; a repeat only
    // runs the same case twice.
    std::vector<std::size_t> lengths;

    // Every length around the headers, the resource directory and the version block...
    for (const auto boundary :
         {layout.sectionTable, layout.root, layout.versionBlock, layout.versionBlockEnd()})
        for (std::size_t length = boundary > 64 ? boundary - 64 : 0; length <= boundary + 64; ++length)
            lengths.push_back(length);

    // ...and coarse steps through the bulk of the file up to its end.
    for (std::size_t step = 1; step <= 64; ++step)
        lengths.push_back(bytes.size() * step / 64);

    // The whole file less its last byte, which the coarse steps never reach.
    lengths.push_back(bytes.size() - 1);

    for (const auto length : lengths)
    {
        ReadLog log;
        const auto version = readFromMemory(bytes, length, log);
        const auto what = "cut to " + std::to_string(length);
        EXPECT_EQ(version, length >= layout.versionBlockEnd() ? "2.3.0.0" : "") << what;
        expectWithinBudget(log, what);
    }
}

TEST(PeFileVersion, DamagedCopiesGiveNothing)
{
    using Damage = std::function<void(std::vector<std::uint8_t>&, const PeLayout&)>;
    // Each case damages one field, located by PeLayout in the undamaged bytes. The reader must
    // then give an empty answer within the same read budget.
    const struct
    {
        const char* what;
        Damage damage;
    } cases[] = {
        {"no MZ", [](auto& b, auto&) { b[1] = 'X'; }},
        {"e_lfanew past the end", [](auto& b, auto&) { put32(b, 0x3C, std::uint32_t(b.size() + 16)); }},
        {"e_lfanew at the 32-bit limit", [](auto& b, auto&) { put32(b, 0x3C, 0xFFFFFFFF); }},
        {"PE headers running off the end",
         [](auto& b, auto&) { put32(b, 0x3C, std::uint32_t(b.size() - 8)); }},
        {"no PE signature", [](auto& b, auto& l) { b[l.peHeader + 1] = 'X'; }},
        {"65535 sections", [](auto& b, auto& l) { put16(b, l.sectionCountField, 0xFFFF); }},
        {"97 sections", [](auto& b, auto& l) { put16(b, l.sectionCountField, 97); }},
        {"no sections", [](auto& b, auto& l) { put16(b, l.sectionCountField, 0); }},
        {"unknown optional header", [](auto& b, auto& l) { put16(b, l.optionalHeader, 0x107); }},
        {"optional header too short for the resource entry",
         [](auto& b, auto& l) { put16(b, l.optionalHeaderSizeField, 0x60); }},
        {"two data directories only", [](auto& b, auto& l) { put32(b, l.directoryCountField, 2); }},
        {"no resource directory", [](auto& b, auto& l) { put32(b, l.resourceDirectoryField, 0); }},
        {"resource directory past the image",
         [](auto& b, auto& l) { put32(b, l.resourceDirectoryField, 0xFFFFFFF0); }},
        {"sections' raw data past the end",
         [](auto& b, auto& l)
         {
             // Every section's raw data pointer is moved near the 32-bit limit.
             for (std::size_t i = 0; i < l.sectionCount; ++i)
                 put32(b, l.sectionTable + 40 * i + 20, 0xFFFFFFF0);
         }},
        {"sections of 4 GB at the end of the file",
         [](auto& b, auto& l)
         {
             // Every section gets the largest VirtualSize and SizeOfRawData and a raw data pointer
             // at the 32-bit limit, so sums of offset and size overflow 32 bits.
             for (std::size_t i = 0; i < l.sectionCount; ++i)
             {
                 put32(b, l.sectionTable + 40 * i + 8, 0xFFFFFFFF);
                 put32(b, l.sectionTable + 40 * i + 16, 0xFFFFFFFF);
                 put32(b, l.sectionTable + 40 * i + 20, 0xFFFFFFFF);
             }
         }},
        {"version type leads back to the root", [](auto& b, auto& l) { put32(b, l.typeTarget, 0x80000000); }},
        {"every level leads back to the root",
         [](auto& b, auto& l)
         {
             // A target of 0x80000000 is a subdirectory at offset 0, which is the root itself, so
             // following it would loop without end.
             put32(b, l.typeTarget, 0x80000000);
             put32(b, l.nameTarget, 0x80000000);
             put32(b, l.languageTarget, 0x80000000);
         }},
        {"language level leads to itself", [](auto& b, auto& l)
         { put32(b, l.languageTarget, 0x80000000 | std::uint32_t(l.languageDirectory - l.root)); }},
        {"language entry marked as a directory", [](auto& b, auto& l)
         { put32(b, l.languageTarget, 0x80000000 | std::uint32_t(l.dataEntry - l.root)); }},
        {"version data beyond the section's size in memory",
         [](auto& b, auto& l)
         {
             // The section's VirtualSize at 8 is set to end exactly where the version block
             // starts.
             put32(b, l.resourceSectionHeader + 8,
                   std::uint32_t(l.versionBlock - get32(b, l.resourceSectionHeader + 20)));
         }},
        {"name entry marked as a leaf",
         [](auto& b, auto& l) { put32(b, l.nameTarget, get32(b, l.nameTarget) & 0x7FFFFFFF); }},
        {"version type is a leaf",
         [](auto& b, auto& l) { put32(b, l.typeTarget, get32(b, l.typeTarget) & 0x7FFFFFFF); }},
        {"no version type", [](auto& b, auto& l) { put32(b, l.versionTypeEntry, 17); }},
        {"empty name level", [](auto& b, auto& l) { put32(b, l.nameDirectory + 12, 0); }},
        {"65535 named types", [](auto& b, auto& l) { put16(b, l.root + 12, 0xFFFF); }},
        {"65535 type IDs", [](auto& b, auto& l) { put16(b, l.root + 14, 0xFFFF); }},
        {"4097 type IDs", [](auto& b, auto& l) { put16(b, l.root + 14, 4097); }},
        {"65535 names", [](auto& b, auto& l) { put16(b, l.nameDirectory + 14, 0xFFFF); }},
        {"65535 languages", [](auto& b, auto& l) { put16(b, l.languageDirectory + 14, 0xFFFF); }},
        {"type directory offset past the image",
         [](auto& b, auto& l) { put32(b, l.typeTarget, 0xFFFFFFF0); }},
        {"data entry offset past the image",
         [](auto& b, auto& l) { put32(b, l.languageTarget, 0x7FFFFFF0); }},
        {"data past the image", [](auto& b, auto& l) { put32(b, l.dataEntry, 0xFFFFFFF0); }},
        {"data of 4 GB", [](auto& b, auto& l) { put32(b, l.dataEntry + 4, 0xFFFFFFFF); }},
        {"data one byte past the end of the file",
         [](auto& b, auto& l) { put32(b, l.dataEntry + 4, std::uint32_t(b.size() - l.versionBlock + 1)); }},
        {"data too short for the fixed block", [](auto& b, auto& l) { put32(b, l.dataEntry + 4, 91); }},
        {"block shorter than its fixed part", [](auto& b, auto& l) { put16(b, l.versionBlock, 91); }},
        {"block longer than its data",
         [](auto& b, auto& l) { put16(b, l.versionBlock, std::uint16_t(l.versionBlockSize + 1)); }},
        {"no fixed part", [](auto& b, auto& l) { put16(b, l.versionBlock + 2, 0); }},
        {"wrong key", [](auto& b, auto& l) { b[l.versionBlock + 6] = 'W'; }},
        {"wrong fixed-part signature", [](auto& b, auto& l) { put32(b, l.versionBlock + 40, 0xFEEF04BC); }},
    };

    // The plug-in sized file too: there a section table of absurd length still lies inside the file.
    std::vector<VersionedFixture> fixtures(std::begin(versionedFixtures), std::end(versionedFixtures));
    fixtures.push_back({"version_2_3_0_0_large.dll", "2.3.0.0"});

    for (const auto& f : fixtures)
    {
        const auto original = bytesOf(fixture(f.name));
        // The undamaged bytes must read correctly first, or a damaged case could pass by failing
        // for another reason.
        ASSERT_EQ(readFromMemory(original), f.version) << f.name;
        const PeLayout layout(original);

        for (const auto& c : cases)
        {
            auto bytes = original;
            c.damage(bytes, layout);
            // A damage that leaves the bytes as they were would test nothing.
            ASSERT_NE(bytes, original) << c.what;

            ReadLog log;
            const auto what = std::string(f.name) + ": " + c.what;
            EXPECT_EQ(readFromMemory(bytes, bytes.size(), log), "") << what;
            expectWithinBudget(log, what);
        }
    }
}

TEST(PeFileVersion, ReadsAFewHundredBytesOfAPluginSizedFile)
{
    const auto file = fixture("version_2_3_0_0_large.dll");
    ASSERT_GT(file.getSize(), 15'000'000);

    FileInputStream stream(file);
    ASSERT_TRUE(stream.openedOk());

    ReadLog log;
    // Reads through a FileInputStream, seeking before each call, so the log shows what reading the
    // real file costs.
    const auto readAt = [&](std::uint64_t offset, void* dest, std::size_t size)
    {
        ++log.reads;
        log.bytes += size;
        log.highestEnd = std::max(log.highestEnd, offset + size);
        return stream.setPosition(int64(offset)) && stream.read(dest, int(size)) == int(size);
    };

    EXPECT_EQ(PeFileVersion::read(readAt, std::uint64_t(file.getSize())), "2.3.0.0");
    EXPECT_LE(log.reads, 12);
    EXPECT_LE(log.bytes, 1024u);
    EXPECT_LE(log.highestEnd, 64u * 1024u); // the bulk of the file is never touched
}
