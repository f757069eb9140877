// Bundles nested as deep as a removal goes and deeper, under Wine: the removal keeps one handle open for
// each folder it is in, so a bundle deeper than its bound is refused whole before anything of it
// changes, and one at the bound goes.
#include <gtest/gtest.h>

#include "core/BundleInstaller.h"
#include "platform/OpenFolder.h"
#include "tests/FolderSnapshot.h"
#include "tests/TestArchives.h"
#include "tests/windows/WindowsScratch.h"

#include <utility>
#include <vector>
#include <windows.h>
#include <winternl.h>

using namespace juce;
using namespace windows_tests;

namespace
{
const String vst3 = "Nimbral2.vst3";

// The most levels below the bundle that a removal goes to.
constexpr size_t removalBound = 256;

bool install(const File& folder, const MemoryBlock& archive)
{
    return BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize());
}

FolderSnapshot snapshotOfArchive(const MemoryBlock& archive)
{
    return ::snapshotOfArchive(archive.getData(), archive.getSize());
}

// A handle that closes itself.
struct Level
{
    HANDLE handle = nullptr;

    explicit Level(HANDLE h = nullptr) : handle(h) {}
    Level(Level&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    Level& operator=(Level&& other) noexcept
    {
        std::swap(handle, other.handle);
        return *this;
    }
    ~Level()
    {
        if (handle != nullptr)
            CloseHandle(handle);
    }

    bool isOpen() const { return handle != nullptr; }
};

Level openTop(const File& top)
{
    const auto handle =
        CreateFileW(top.getFullPathName().toWideCharPointer(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return Level(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// One item inside a folder, made, opened or deleted through the folder's handle with the system's
// call alone: nothing that the test does grows with the depth of the folder.
Level itemIn(const Level& folder, const wchar_t* name, ULONG disposition, ULONG options)
{
    UNICODE_STRING objectName;
    objectName.Buffer = const_cast<PWSTR>(name);
    objectName.Length = objectName.MaximumLength = (USHORT) (wcslen(name) * sizeof(WCHAR));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &objectName, 0, folder.handle, nullptr);
    IO_STATUS_BLOCK io = {};
    HANDLE handle = nullptr;
    const auto access = FILE_LIST_DIRECTORY | FILE_WRITE_DATA | DELETE | SYNCHRONIZE;

    if (!folder.isOpen()
        || !NT_SUCCESS(NtCreateFile(&handle, access, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                                    options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0)))
        return Level();

    return Level(handle);
}

constexpr ULONG asFolder = FILE_DIRECTORY_FILE, asFile = FILE_NON_DIRECTORY_FILE;

// Folders named "d" one inside the other below `top`, the deepest item `depth` levels below it: a file
// named "f" or one more, empty, folder.
bool makeChain(const File& top, size_t depth, bool endsInFile)
{
    auto folder = openTop(top);

    for (size_t level = 1; level < depth; ++level)
        folder = itemIn(folder, L"d", FILE_CREATE, asFolder);

    return endsInFile ? itemIn(folder, L"f", FILE_CREATE, asFile).isOpen()
                      : itemIn(folder, L"d", FILE_CREATE, asFolder).isOpen();
}

// How many levels below `top` the chain reaches, its last item included.
size_t depthOfChain(const File& top)
{
    auto folder = openTop(top);
    size_t depth = 0;

    while (folder.isOpen())
    {
        if (itemIn(folder, L"f", FILE_OPEN, asFile).isOpen())
            return depth + 1;

        folder = itemIn(folder, L"d", FILE_OPEN, asFolder);

        if (folder.isOpen())
            ++depth;
    }

    return depth;
}

// Takes the chain below `top` away from its bottom up, so that the scratch folder, which is removed
// through paths, can go.
void removeChain(const File& top)
{
    std::vector<Level> levels;
    levels.push_back(openTop(top));

    while (levels.back().isOpen())
        levels.push_back(itemIn(levels.back(), L"d", FILE_OPEN, asFolder));

    levels.pop_back();

    for (; !levels.empty(); levels.pop_back())
    {
        itemIn(levels.back(), L"f", FILE_OPEN, asFile | FILE_DELETE_ON_CLOSE);
        itemIn(levels.back(), L"d", FILE_OPEN, asFolder | FILE_DELETE_ON_CLOSE);
    }
}

// One rename, as the bundle steps make it, into the same folder or another.
bool moveInto(const File& folder, const String& from, const String& to, const File& into = {})
{
    return OpenFolder::open(folder).rename(
        OpenFolder::nameOf(from), OpenFolder::open(into == File() ? folder : into), OpenFolder::nameOf(to));
}

enum class Step
{
    uninstall,
    update,
    settle
};

const char* labelOf(Step step)
{
    return step == Step::uninstall ? "uninstall" : step == Step::update ? "update" : "settle";
}

// A bundle installed in the folder with a chain of `depth` levels inside, which the step then removes:
// the bundle itself, or for settle, a leftover beside a bundle in place.
struct DeepBundle
{
    Scratch scratch;
    File folder = scratch.folder.getChildFile("VST3");
    File bundle = folder.getChildFile(vst3);
    File leftover = folder.getChildFile(vst3 + ".vel-left-deep");

    File holderFor(Step step) const { return step == Step::settle ? leftover : bundle; }

    bool make(Step step, size_t depth, bool endsInFile)
    {
        // For settle, the leftover is an installed bundle moved aside, and the bundle in place one
        // installed elsewhere and moved in: an install would settle the leftover.
        const auto elsewhere = scratch.folder.getChildFile("elsewhere");
        const bool made =
            install(folder, bundleArchive("1"))
            && (step != Step::settle
                || (moveInto(folder, vst3, leftover.getFileName()) && install(elsewhere, bundleArchive("1"))
                    && moveInto(elsewhere, vst3, vst3, folder)));

        return made && makeChain(holderFor(step), depth, endsInFile);
    }

    // Whether the step says it went well; settle says nothing.
    bool run(Step step)
    {
        if (step == Step::uninstall)
            return BundleInstaller::uninstall(bundle);

        if (step == Step::update)
            return install(folder, bundleArchive("2"));

        BundleInstaller::settle(bundle);
        return true;
    }

    ~DeepBundle()
    {
        removeChain(bundle);
        removeChain(leftover);
    }
};

// Names in the folder that only work under way or left over would have.
StringArray workingNamesIn(const File& folder)
{
    StringArray names;
    for (const auto& entry : RangedDirectoryIterator(folder, false, "*", File::findFilesAndDirectories))
        if (entry.getFile().getFileName().contains(".vel-"))
            names.add(entry.getFile().getFileName());
    return names;
}
} // namespace

TEST(WindowsDeepBundle, ABundleAtTheBoundIsRemovedAndOneDeeperIsRefusedWhole)
{
    const struct
    {
        size_t depth;
        bool endsInFile;
    } cases[] = {{removalBound, true}, {removalBound, false}, {removalBound + 1, true}};

    for (const auto& c : cases)
        for (const auto step : {Step::uninstall, Step::update, Step::settle})
        {
            const bool refused = c.depth > removalBound;
            SCOPED_TRACE(String((int) c.depth) + " levels ending in a " + (c.endsInFile ? "file" : "folder")
                         + ", " + labelOf(step));
            DeepBundle deep;
            ASSERT_TRUE(deep.make(step, c.depth, c.endsInFile));
            ASSERT_EQ(depthOfChain(deep.holderFor(step)), c.depth);

            if (step == Step::settle)
            {
                // A leftover goes as far as a removal goes; the bundle in place is not touched.
                const auto bundleBefore = snapshotOf(deep.bundle);
                deep.run(step);
                EXPECT_EQ(snapshotOf(deep.bundle), bundleBefore);
                EXPECT_EQ(workingNamesIn(deep.folder),
                          refused ? StringArray{deep.leftover.getFileName()} : StringArray());
                EXPECT_EQ(depthOfChain(deep.leftover), refused ? c.depth : 0);
                continue;
            }

            EXPECT_EQ(deep.run(step), !refused);

            if (refused)
            {
                EXPECT_EQ(depthOfChain(deep.bundle), c.depth) << "the bundle stays whole";
                EXPECT_TRUE(deep.bundle.getChildFile("desktop.ini").existsAsFile());
            }
            else if (step == Step::update)
            {
                EXPECT_EQ(snapshotOf(deep.folder), snapshotOfArchive(bundleArchive("2")));
            }
            else
            {
                EXPECT_FALSE(deep.bundle.exists());
            }

            EXPECT_EQ(workingNamesIn(deep.folder), StringArray());
        }
}
