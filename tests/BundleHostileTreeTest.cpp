// Bundles made of whatever a hostile or careless user may leave inside one (links out, hard links to
// files elsewhere, fifos, names like home folders or not UTF-8, folders without permissions, sticky
// folders, items of another owner, append-only and immutable items), removed by root and by an ordinary
// user: each uninstall either removes the whole bundle or fails with the bundle whole, and nothing
// outside it changes.
#include "core/BundleInstaller.h"
#include "tests/BundleProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <linux/fs.h>
#include <map>
#include <string>
#include <sys/ioctl.h>

using namespace juce;

namespace
{
using Tree = std::map<std::string, std::string>;

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every item below a folder, by its path as bytes: type, mode, owner, and a file's bytes or a link's
// target. Fifos are never opened.
void describeBelow(const std::string& folder, const std::string& relative, Tree& tree)
{
    auto* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;

    while (const auto* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;

        const auto path = folder + "/" + name;
        struct stat info = {};
        if (lstat(path.c_str(), &info) != 0)
            continue;

        auto& described = tree[relative + "/" + name];
        described = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid);

        if (S_ISREG(info.st_mode))
            described += " " + contentOf(path);
        else if (S_ISLNK(info.st_mode))
        {
            char target[4096] = {};
            described +=
                " -> " + std::string(target, (size_t) std::max(0L, readlink(path.c_str(), target, 4095)));
        }
        else if (S_ISDIR(info.st_mode))
            describeBelow(path, relative + "/" + name, tree);
    }

    closedir(listing);
}

Tree treeBelow(const File& folder)
{
    Tree tree;
    describeBelow(folder.getFullPathName().toStdString(), "", tree);
    return tree;
}

void setAttributes(const std::string& path, int attributes)
{
    // Non-blocking, so that a fifo never waits for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
    {
        flags = (flags & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | attributes;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0)
        close(fd);
}

// Clears the attributes again below a folder, so that the scratch folder can go.
void clearAttributesBelow(const std::string& folder)
{
    setAttributes(folder, 0);
    auto* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;

    while (const auto* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        struct stat info = {};
        const auto path = folder + "/" + name;
        if (name == "." || name == ".." || lstat(path.c_str(), &info) != 0)
            continue;

        if (S_ISDIR(info.st_mode))
            clearAttributesBelow(path);
        else if (S_ISREG(info.st_mode))
            setAttributes(path, 0);
    }

    closedir(listing);
}

struct AttributesCleared
{
    File root;
    ~AttributesCleared() { clearAttributesBelow(root.getFullPathName().toStdString()); }
};

// A random tree of hostile items, the same for the same seed. Made by root, so that it may hold items of
// either owner, in any mode.
struct HostileTree
{
    Random random;
    std::string outside; // a folder that links and hard links lead to
    uid_t nobody = 0;
    gid_t nogroup = 0;

    const std::string& nameFor(int index)
    {
        static const std::string names[] = {"a",       "~",         "~root", "~nobody",
                                            "caf\xe9", "~\xe9\xff", "x y",   ".h"};
        return names[(size_t) index % std::size(names)];
    }

    template <size_t n> int pick(const int (&values)[n]) { return values[random.nextInt((int) n)]; }

    void make(const std::string& folder, int depth)
    {
        const int count = random.nextInt(6);

        for (int i = 0; i < count; ++i)
        {
            const auto path = folder + "/" + nameFor(random.nextInt(100)) + std::to_string(i);
            const int kind = random.nextInt(depth < 4 ? 9 : 7);
            bool ownItem = true; // a hard link shares its owner and mode with the file outside

            if (kind <= 1)
                std::ofstream(path) << "file " << path;
            else if (kind == 2)
                symlink(outside.c_str(), path.c_str());
            else if (kind == 3)
                symlink((outside + "/file").c_str(), path.c_str());
            else if (kind == 4)
                symlink("/nonexistent/x", path.c_str());
            else if (kind == 5)
                ownItem = link((outside + "/hard").c_str(), path.c_str()) != 0;
            else if (kind == 6)
                mkfifo(path.c_str(), 0644);
            else
            {
                mkdir(path.c_str(), 0755);
                make(path, depth + 1);
            }

            if (!ownItem)
                continue;

            const bool root = random.nextInt(4) == 0;
            lchown(path.c_str(), root ? 0 : nobody, root ? 0 : nogroup);

            if (kind >= 2 && kind <= 4)
                continue; // a link has no mode of its own

            static const int folderModes[] = {0755, 0755, 0700, 0500, 0300, 0100, 0000, 01777, 0777};
            static const int fileModes[] = {0644, 0600, 0400, 0000, 0666};
            chmod(path.c_str(), (mode_t) (kind >= 7 ? pick(folderModes) : pick(fileModes)));

            static const int attributes[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, FS_APPEND_FL, FS_IMMUTABLE_FL};
            if (kind != 6)
                setAttributes(path, pick(attributes));
        }
    }
};
} // namespace

// Uninstall and update remove the old bundle whole or fail with it whole; settling a leftover of that kind
// removes what it may. None of them changes anything outside.
TEST(BundleHostileTreesAsRoot, EachBundleGoesWholeOrStaysWholeAndNothingOutsideChanges)
{
    SKIP_UNLESS_ROOT();
    const auto* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const auto archive = bundleArchive("2");

    int removed = 0, refused = 0;

    for (int seed = 1; seed <= 200; ++seed)
    {
        for (const String step : {"uninstall", "update", "settle"})
        {
            for (const bool unprivileged : {false, true})
            {
                SCOPED_TRACE("seed " + String(seed) + ", " + step
                             + (unprivileged ? ", as the unprivileged user" : ", as root"));
                Scratch scratch;
                const AttributesCleared cleared{scratch.folder};
                const auto zip = scratch.write("new.zip", archive);
                const auto outside = scratch.folder.getChildFile("outside");
                const auto folder = scratch.folder.getChildFile("VST3");
                const auto bundle = folder.getChildFile(vst3);
                const auto hostile = step == "settle" ? folder.getChildFile(vst3 + ".vel-left-0") : bundle;
                ASSERT_TRUE(outside.getChildFile("inner").createDirectory().wasOk());
                ASSERT_TRUE(outside.getChildFile("file").replaceWithText("outside"));
                ASSERT_TRUE(outside.getChildFile("hard").replaceWithText("hard linked"));
                ASSERT_EQ(chmod(outside.getChildFile("hard").getFullPathName().toRawUTF8(), 0600), 0);
                if (step == "settle")
                {
                    ASSERT_TRUE(BundleInstaller::install(folder, vst3, archive.getData(), archive.getSize()));
                }
                ASSERT_TRUE(hostile.createDirectory().wasOk());
                ASSERT_EQ(run({"chown", "-R", "nobody:nogroup", folder.getFullPathName()}), 0);

                HostileTree tree{Random((int64) 0x9e3779b97f4a7c15ULL * seed),
                                 outside.getFullPathName().toStdString(), nobody->pw_uid, nobody->pw_gid};
                tree.make(hostile.getFullPathName().toStdString(), 1);
                const auto outsideBefore = treeBelow(outside);
                const auto before = treeBelow(folder);
                const auto bundleBefore = step == "settle" ? snapshotOf(bundle) : FolderSnapshot();

                const auto command =
                    step == "uninstall" ? tool({"uninstall", bundle.getFullPathName()})
                    : step == "settle"
                        ? tool({"settle", bundle.getFullPathName()})
                        : tool({"install", folder.getFullPathName(), vst3, zip.getFullPathName()});
                const int status = run(unprivileged ? asNobody(command) : command);

                if (step == "settle")
                {
                    EXPECT_EQ(status, 0);
                    EXPECT_EQ(snapshotOf(bundle), bundleBefore) << "the bundle stays as it was";
                }
                else if (status == 0)
                {
                    // Nothing of the old bundle is left, not even under a leftover name (which could hold a
                    // fifo that no snapshot may open).
                    const auto left = workingNamesIn(folder);
                    EXPECT_EQ(left.joinIntoString(", "), "") << "the whole old bundle went";
                    if (step == "uninstall")
                    {
                        EXPECT_TRUE(treeBelow(folder).empty());
                    }
                    else if (left.isEmpty())
                    {
                        EXPECT_EQ(snapshotOf(folder), snapshotOfArchive(archive));
                    }
                    ++removed;
                }
                else
                {
                    EXPECT_EQ(status, 1);
                    EXPECT_TRUE(treeBelow(folder) == before) << "the old bundle stays whole under its name";
                    ++refused;
                }

                // The file that hard links share keeps its bytes, mode and owner; what links lead to stays.
                EXPECT_TRUE(treeBelow(outside) == outsideBefore);
            }
        }
    }

    // The seeds give trees of both kinds.
    EXPECT_GT(removed, 0);
    EXPECT_GT(refused, 0);
}
