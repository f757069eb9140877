// A bundle nested far deeper than any real one (20,000 folders) under a small stack and few descriptors:
// the steps neither crash nor leave a half-removed bundle, whatever the limits.
#include "core/BundleInstaller.h"
#include "platform/OpenFolder.h"
#include "tests/BundleProcesses.h"

#include <fcntl.h>

using namespace juce;

namespace
{
constexpr int deepLevels = 20000;

int openFolderAt(int folder, const char* name)
{
    return openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A chain of folders named "d" below `top` with a file at its bottom, made one level at a time through
// descriptors: its paths soon grow too long for anything that works by path.
bool makeChain(const File& top, int levels)
{
    int fd = open(top.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    for (int i = 0; i < levels && fd >= 0; ++i)
    {
        const int next = mkdirat(fd, "d", 0755) == 0 ? openFolderAt(fd, "d") : -1;
        close(fd);
        fd = next;
    }

    if (fd < 0)
        return false;

    const int file = openat(fd, "bottom", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    close(fd);
    return file >= 0 && close(file) == 0;
}

// How many levels of the chain below `top` are left; -1 when its bottom file is gone.
int chainDepth(const File& top)
{
    int fd = open(top.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;

    for (int next; fd >= 0 && (next = openFolderAt(fd, "d")) >= 0; ++depth)
    {
        close(fd);
        fd = next;
    }

    struct stat info = {};
    const bool bottom = fd >= 0 && fstatat(fd, "bottom", &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (fd >= 0)
        close(fd);
    return bottom ? depth : -1;
}

// Removes a deep tree before the scratch folder's own clean-up, which works by path.
struct DeepTreeRemover
{
    File folder;
    ~DeepTreeRemover() { run({"rm", "-rf", "--one-file-system", folder.getFullPathName()}); }
};

// The archive's items are all in the install folder, as it made them.
void expectArchiveItemsIn(const File& folder, const MemoryBlock& archive)
{
    for (const auto& [path, content] : snapshotOfArchive(archive))
    {
        const auto item = folder.getChildFile(path);
        if (item.isDirectory())
            continue;

        MemoryBlock now;
        EXPECT_TRUE(item.loadFileAsData(now)) << path;
        EXPECT_TRUE(now == content) << path << " differs";
    }
}
} // namespace

// The uninstall and the update fail and leave the bundle whole under its name; settling leaves what a
// copy cut short left, out of the bundle's way.
TEST(BundleDepth, AVeryDeepBundleIsRefusedWholeWithoutACrashUnderTightLimits)
{
    const auto archive = bundleArchive("1");

    const struct
    {
        const char* label;
        StringArray limits;
    } limits[] = {
        {"20,000 descriptors", {"prlimit", "--nofile=20000", "--"}},
        {"1,024 descriptors", {"prlimit", "--nofile=1024", "--"}},
        {"a 1 MB stack", {"prlimit", "--nofile=20000", "--stack=1048576", "--"}},
    };

    Scratch scratch;
    const DeepTreeRemover remover{scratch.folder};
    const auto zip = scratch.write("new.zip", bundleArchive("2"));
    const auto folder = scratch.folder.getChildFile("VST3");
    const auto bundle = folder.getChildFile(vst3);
    const auto staging = folder.getChildFile(vst3 + ".vel-staging");

    // One chain, made once and moved from case to case: removing it takes seconds.
    const auto chainHome = scratch.folder.getChildFile("chain");
    ASSERT_TRUE(chainHome.createDirectory().wasOk());
    ASSERT_TRUE(makeChain(chainHome, deepLevels));
    const auto moveChain = [](const File& from, const File& to)
    {
        return std::rename(from.getChildFile("d").getFullPathName().toRawUTF8(),
                           to.getChildFile("d").getFullPathName().toRawUTF8())
               == 0;
    };

    for (const String step : {"uninstall", "update", "settle"})
    {
        for (const auto& limit : limits)
        {
            SCOPED_TRACE(step + " with " + limit.label);
            folder.deleteRecursively(false);
            ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));

            // Settling meets the deep tree in what a copy cut short left; the others in the bundle itself.
            const bool settle = step == "settle";
            if (settle)
            {
                ASSERT_TRUE(staging.createDirectory().wasOk());
            }
            ASSERT_TRUE(moveChain(chainHome, settle ? staging : bundle));

            auto command = limit.limits;
            command.addArray(step == "uninstall" ? tool({"uninstall", bundle.getFullPathName()})
                             : settle
                                 ? tool({"settle", bundle.getFullPathName()})
                                 : tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()}));
            const int status = run(command);

            EXPECT_LT(status, 128) << "ended by signal " << status - 128;
            EXPECT_EQ(status, settle ? 0 : 1);
            EXPECT_FALSE(isPresent(staging));
            expectArchiveItemsIn(folder, archive);

            const auto working = workingNamesIn(folder);
            if (settle)
            {
                // Out of the bundle's way, under a name that no later run takes for it.
                ASSERT_EQ(working.size(), 1) << working.joinIntoString(", ");
                EXPECT_TRUE(working[0].startsWith(vst3 + ".vel-left-")) << working[0];
                EXPECT_EQ(chainDepth(folder.getChildFile(working[0])), deepLevels);
                ASSERT_TRUE(moveChain(folder.getChildFile(working[0]), chainHome));
            }
            else
            {
                EXPECT_EQ(working.joinIntoString(", "), "");
                EXPECT_EQ(chainDepth(bundle), deepLevels);
                ASSERT_TRUE(moveChain(bundle, chainHome));
            }
        }
    }
}

// The bound is stated: a bundle whose folders reach as deep as it allows goes, with few descriptors;
// one level more is refused before anything is touched.
TEST(BundleDepth, ABundleAsDeepAsTheBoundAllowsIsRemovedAndOneLevelMoreIsRefusedWhole)
{
    const auto archive = bundleArchive("1");

    const struct
    {
        const char* label;
        int levels;
        bool removed;
    } cases[] = {
        {"as deep as the bound", OpenFolder::maxDepth, true},
        {"one level more", OpenFolder::maxDepth + 1, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Scratch scratch;
        const auto folder = scratch.folder.getChildFile("VST3");
        const auto bundle = folder.getChildFile(vst3);
        const DeepTreeRemover remover{folder};
        ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
        ASSERT_TRUE(makeChain(bundle, c.levels));

        StringArray command{"prlimit", "--nofile=" + String(OpenFolder::maxDepth + 64), "--"};
        command.addArray(tool({"uninstall", bundle.getFullPathName()}));
        EXPECT_EQ(run(command), c.removed ? 0 : 1);

        EXPECT_EQ(isPresent(bundle), !c.removed);
        EXPECT_EQ(workingNamesIn(folder).joinIntoString(", "), "");
        if (!c.removed)
        {
            EXPECT_EQ(chainDepth(bundle), c.levels);
            expectArchiveItemsIn(folder, archive);
        }
    }
}
