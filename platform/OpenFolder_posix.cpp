// OpenFolder on Linux and other POSIX systems: folders worked in through descriptors, relative to each
// other.
#include "platform/OpenFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

using namespace juce;

namespace
{
// A descriptor that closes itself.
struct Descriptor
{
    int fd = -1;

    explicit Descriptor(int f = -1) : fd(f) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

bool isDotOrDotDot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// A name of one element: anything else (a separator, "..", nothing) would reach beyond the folder.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos
           && !isDotOrDotDot(name.c_str());
}

bool statAt(int folder, const std::string& name, struct stat& info)
{
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The file system and the mount an open item lies on. A folder bound elsewhere from the same file
// system shares its device number, but not its mount.
struct Mount
{
    dev_t device = 0;
    uint64_t mountId = 0; // 0 where the kernel does not tell

    bool operator==(const Mount& other) const { return device == other.device && mountId == other.mountId; }
};

bool mountOf(int fd, Mount& mount)
{
    struct statx info = {};

    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &info) != 0)
        return false;

    mount.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    mount.mountId = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
    return true;
}

// A real folder inside, opened without following a link and only when it is on the same mount.
Descriptor openFolderAt(int folder, const std::string& name, const Mount& where)
{
    if (!isPlainName(name))
        return Descriptor();

    Descriptor child(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Mount its;

    if (child.fd < 0 || !mountOf(child.fd, its) || !(its == where))
        return Descriptor();

    return child;
}

bool listAt(int folder, std::vector<std::string>& names)
{
    // The listing gets a descriptor of its own, so that the folder's stays usable.
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (listing < 0)
        return false;

    auto* dir = fdopendir(listing);

    if (dir == nullptr)
    {
        close(listing);
        return false;
    }

    errno = 0;

    while (const auto* entry = readdir(dir))
        if (!isDotOrDotDot(entry->d_name))
            names.emplace_back(entry->d_name);

    const bool complete = errno == 0;
    closedir(dir);
    return complete;
}

bool allowsAt(int folder, const char* name, int access, int flags = 0)
{
    return faccessat(folder, name, access, AT_EACCESS | flags) == 0;
}

// Removing an item needs write and search permission on its folder, never on the item itself. A
// folder of our own that goes as well gets the owner's write and search permission when it lacks them.
bool allowRemovingItemsOf(int folder)
{
    if (allowsAt(folder, ".", W_OK | X_OK))
        return true;

    struct stat info = {};

    if (errno != EACCES || fstat(folder, &info) != 0 || info.st_uid != geteuid())
        return false;

    return fchmod(folder, (info.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0;
}

// Whether the items of a folder that goes as well may be removed: it allows it, or it is ours and will.
bool canAllowRemovingItemsOf(int folder)
{
    if (allowsAt(folder, ".", W_OK | X_OK))
        return true;

    struct stat info = {};
    return errno == EACCES && fstat(folder, &info) == 0 && info.st_uid == geteuid();
}

// A folder of our own that we may not read is given the owner's read permission through the folder
// itself, never through its name, which may lead elsewhere by then, and opened for reading. `modeBefore`
// keeps the mode it had.
bool openOwnUnreadable(int folder, const std::string& name, const Mount& where, Descriptor& opened,
                       int& modeBefore)
{
    const Descriptor found(openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    Mount its;

    if (found.fd < 0 || fstat(found.fd, &info) != 0 || info.st_uid != geteuid() || !mountOf(found.fd, its)
        || !(its == where))
        return false;

    // The descriptor's entry in /proc is the folder that was found, whatever its name leads to now.
    const auto itself = "/proc/self/fd/" + std::to_string(found.fd);
    const auto mode = info.st_mode & 07777;

    if (chmod(itself.c_str(), mode | S_IRUSR) != 0)
        return false;

    opened = Descriptor(::open(itself.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (opened.fd < 0)
    {
        chmod(itself.c_str(), mode);
        return false;
    }

    modeBefore = (int) mode;
    return true;
}

// What decides whether an item may go beside the permissions, read in one step without following a link.
struct Item
{
    mode_t mode = 0;
    uid_t owner = 0;
    bool fixed = false;   // append-only or immutable: neither it nor anything inside it may be removed
    bool mounted = false; // something is mounted on it, a file as well as a folder: it cannot be removed
};

bool describeAt(int folder, const char* name, int flags, Item& item)
{
    constexpr auto fixedAttributes = (uint64_t) (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE);
    struct statx info = {};

    if (statx(folder, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID, &info) != 0)
        return false;

    item.mode = info.stx_mode;
    item.owner = info.stx_uid;
    item.fixed = (info.stx_attributes & fixedAttributes) != 0;
    item.mounted = (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;

    // A file system that does not tell these shows an immutable item when write access is asked for.
    if ((info.stx_attributes_mask & fixedAttributes) != fixedAttributes && !S_ISLNK(item.mode))
        item.fixed =
            item.fixed
            || (!allowsAt(folder, *name != 0 ? name : ".", W_OK, *name != 0 ? AT_SYMLINK_NOFOLLOW : 0)
                && errno == EPERM);

    return true;
}

// Beside its permissions, a folder lets an item go unless either is append-only or immutable, the item
// has something mounted on it, or the folder is another user's sticky one and the item is not ours (the
// sticky rule, which spares root).
bool letsGo(const Item& folder, const Item& item)
{
    const auto us = geteuid();
    const bool othersSticky = (folder.mode & S_ISVTX) != 0 && folder.owner != us && us != 0;
    return !folder.fixed && !item.fixed && !item.mounted && !(othersSticky && item.owner != us);
}

// A folder that a walk is in: its descriptor, the names it held when listed, and the next one to visit.
// The walks keep these on a stack of their own, never more than OpenFolder::maxDepth + 1 of them.
struct Level
{
    Descriptor folder;
    Item self;
    std::vector<std::string> names;
    size_t next = 0;
    bool complete = true; // everything inside has gone so far
    int modeBefore = -1;  // what the folder had before the walk gave it a permission, or -1
};

using Levels = std::vector<Level>;

// Whether a walk at this many levels may go one deeper.
bool mayGoDeeper(Levels& levels)
{
    if (levels.size() > (size_t) OpenFolder::maxDepth)
        return false;

    // Room for the deepest walk at once, so that a level never moves while the walk works in it.
    if (levels.capacity() == 0)
        levels.reserve((size_t) OpenFolder::maxDepth + 1);

    return true;
}

enum class Met
{
    gone,
    notAFolder,
    folder,
    refused
};

// Opening as a folder without following a link tells a folder from everything else in the same step,
// whatever the name was a moment ago; a folder on another mount is not entered. A folder of our own
// that we may not read is ours to empty all the same.
Met openToWalk(int folder, const std::string& name, const Mount& where, Level& level)
{
    level.folder = Descriptor(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));

    if (level.folder.fd < 0)
    {
        if (errno == ENOENT)
            return Met::gone;

        if (errno == ENOTDIR || errno == ELOOP)
            return Met::notAFolder;

        return errno == EACCES && openOwnUnreadable(folder, name, where, level.folder, level.modeBefore)
                   ? Met::folder
                   : Met::refused;
    }

    Mount its;
    return mountOf(level.folder.fd, its) && its == where ? Met::folder : Met::refused;
}

// Removes one item, or enters it when it is a folder, whose items the walk then removes. False when the
// item stays.
bool removeOrEnter(Levels& levels, int folder, const std::string& name, const Mount& where)
{
    if (!isPlainName(name))
        return false;

    Level level;

    switch (openToWalk(folder, name, where, level))
    {
    case Met::gone:
        return true;
    case Met::notAFolder:
        // A folder that appeared at the name meanwhile is left for another attempt.
        return unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
    case Met::refused:
        return false;
    case Met::folder:
        break;
    }

    // Listing takes search permission too; an empty folder goes without any permission of its own.
    const int fd = level.folder.fd;

    if (!mayGoDeeper(levels) || (!allowsAt(fd, ".", X_OK) && !allowRemovingItemsOf(fd)))
        return false;

    level.complete = listAt(fd, level.names);

    if (!level.names.empty() && !allowRemovingItemsOf(fd))
        return false;

    levels.push_back(std::move(level));
    return true;
}

// Depth first on a stack of its own: a folder goes once everything inside it has gone.
bool removeAllAt(int top, const std::string& name, const Mount& where)
{
    Levels levels;
    bool complete = removeOrEnter(levels, top, name, where);

    while (!levels.empty())
    {
        const size_t at = levels.size() - 1;

        if (levels[at].next < levels[at].names.size())
        {
            const auto& inside = levels[at].names[levels[at].next++];

            if (!removeOrEnter(levels, levels[at].folder.fd, inside, where))
                levels[at].complete = false;

            continue;
        }

        const bool emptied = levels.back().complete;
        levels.pop_back();

        const int holder = levels.empty() ? top : levels.back().folder.fd;
        const auto& itsName = levels.empty() ? name : levels.back().names[levels.back().next - 1];
        bool& holderComplete = levels.empty() ? complete : levels.back().complete;
        holderComplete = emptied && unlinkat(holder, itsName.c_str(), AT_REMOVEDIR) == 0 && holderComplete;
    }

    return complete;
}

// A permission that a folder of our own lacks, given for as long as the check looks inside it.
bool lendToOwnFolder(Level& level, mode_t permission)
{
    struct stat info = {};

    if (fstat(level.folder.fd, &info) != 0 || info.st_uid != geteuid())
        return false;

    if (level.modeBefore < 0)
        level.modeBefore = (int) (info.st_mode & 07777);

    return fchmod(level.folder.fd, (info.st_mode & 07777) | permission) == 0;
}

void giveBack(const Level& level)
{
    if (level.modeBefore >= 0 && level.folder.fd >= 0)
        fchmod(level.folder.fd, (mode_t) level.modeBefore);
}

// A folder whose inside cannot be seen cannot be emptied. Looking at the items takes search permission,
// which the removal would give a folder of our own, as it may give it what the removal of its items
// needs.
bool mayLookInside(Level& level)
{
    const int fd = level.folder.fd;

    if (!allowsAt(fd, ".", X_OK) && (errno != EACCES || !lendToOwnFolder(level, S_IXUSR)))
        return false;

    return listAt(fd, level.names) && (level.names.empty() || canAllowRemovingItemsOf(fd));
}

// Checks one item; a folder is entered, for its items to be checked in turn. Whoever asks has made sure
// that the folder holding it allows the removal as far as permissions go.
bool mayRemoveOrEnter(Levels& levels, int folder, const Item& holder, const std::string& name,
                      const Mount& where)
{
    Item item;

    if (!isPlainName(name))
        return false;

    if (!describeAt(folder, name.c_str(), 0, item))
        return errno == ENOENT;

    if (!letsGo(holder, item))
        return false;

    if (!S_ISDIR(item.mode))
        return true;

    // A folder is looked into, unless it lies deeper than the walk goes.
    Level level;
    level.self = item;

    if (!mayGoDeeper(levels) || openToWalk(folder, name, where, level) != Met::folder
        || !mayLookInside(level))
    {
        giveBack(level);
        return false;
    }

    levels.push_back(std::move(level));
    return true;
}

// Whether the item and everything inside it may go, told before anything changes: what the check lends
// the folders of our own to look inside them, they have back when it ends.
bool mayRemoveAllAt(int top, const std::string& name, const Mount& where)
{
    Item holder;
    Levels levels;

    if (!describeAt(top, "", AT_EMPTY_PATH, holder) || !mayRemoveOrEnter(levels, top, holder, name, where))
        return false;

    bool may = true;

    while (may && !levels.empty())
    {
        auto& level = levels.back();

        if (level.next < level.names.size())
        {
            may = mayRemoveOrEnter(levels, level.folder.fd, level.self, level.names[level.next++], where);
            continue;
        }

        giveBack(level);
        levels.pop_back();
    }

    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        giveBack(*level);

    return may;
}
} // namespace

struct OpenFolder::Handle
{
    Descriptor descriptor;
    Mount mount;

    int fd() const { return descriptor.fd; }
};

struct OpenFolder::NewFile::Handle
{
    Descriptor descriptor;
    bool failed = false;
};

// Made and destroyed where the system's handles are complete.
OpenFolder::OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&&) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&&) noexcept = default;
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(std::unique_ptr<Handle> h) : handle(std::move(h)) {}

OpenFolder::NewFile::NewFile() = default;
OpenFolder::NewFile::NewFile(NewFile&&) noexcept = default;
OpenFolder::NewFile& OpenFolder::NewFile::operator=(NewFile&&) noexcept = default;
OpenFolder::NewFile::~NewFile() = default;

OpenFolder::Name OpenFolder::nameOf(const String& name)
{
    return name.toStdString();
}

OpenFolder OpenFolder::open(const File& folder)
{
    // The install folder may be a link to the folder that serves; everything inside it is taken as it is.
    return openPath(folder, true);
}

OpenFolder OpenFolder::openUnlinked(const File& folder)
{
    return openPath(folder, false);
}

std::optional<String> OpenFolder::textOf(const Name& name)
{
    if (!CharPointer_UTF8::isValidString(name.c_str(), (int) name.size()))
        return std::nullopt;

    return String::fromUTF8(name.c_str(), (int) name.size());
}

OpenFolder OpenFolder::openPath(const File& folder, bool followLink)
{
    if (folder == File() || !folder.getFullPathName().startsWithChar('/'))
        return {};

    Descriptor descriptor(::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC
                                                                           | O_NONBLOCK
                                                                           | (followLink ? 0 : O_NOFOLLOW)));
    Mount mount;

    if (descriptor.fd < 0 || !mountOf(descriptor.fd, mount))
        return {};

    auto handle = std::make_unique<Handle>();
    handle->descriptor = std::move(descriptor);
    handle->mount = mount;
    return OpenFolder(std::move(handle));
}

bool OpenFolder::removeFileWrittenBefore(const Name& name, Time latest) const
{
    struct stat info = {};

    if (!isOpen() || !isPlainName(name) || !statAt(handle->fd(), name, info) || !S_ISREG(info.st_mode)
        || info.st_mtime > latest.toMilliseconds() / 1000)
        return false;

    // Without AT_REMOVEDIR a folder swapped in since the check is refused.
    return ::unlinkat(handle->fd(), name.c_str(), 0) == 0;
}

bool OpenFolder::isMissingFolder(const File& folder)
{
    struct stat info = {};
    return folder != File() && stat(folder.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
}

OpenFolder::Kind OpenFolder::kindOf(const Name& name) const
{
    struct stat info = {};

    if (!isOpen() || !isPlainName(name))
        return Kind::unknown;

    if (!statAt(handle->fd(), name, info))
        return errno == ENOENT ? Kind::missing : Kind::unknown;

    if (S_ISLNK(info.st_mode))
        return Kind::link;

    if (S_ISDIR(info.st_mode))
        return Kind::folder;

    return S_ISREG(info.st_mode) ? Kind::file : Kind::other;
}

OpenFolder OpenFolder::openFolder(const Name& name) const
{
    if (!isOpen())
        return {};

    auto child = openFolderAt(handle->fd(), name, handle->mount);

    if (child.fd < 0)
        return {};

    auto opened = std::make_unique<Handle>();
    opened->descriptor = std::move(child);
    opened->mount = handle->mount;
    return OpenFolder(std::move(opened));
}

OpenFolder OpenFolder::createFolder(const Name& name) const
{
    if (!isOpen() || !isPlainName(name) || mkdirat(handle->fd(), name.c_str(), 0777) != 0)
        return {};

    return openFolder(name);
}

bool OpenFolder::list(std::vector<Name>& names) const
{
    return isOpen() && listAt(handle->fd(), names);
}

bool OpenFolder::rename(const Name& from, const OpenFolder& into, const Name& to) const
{
    if (!isOpen() || !into.isOpen() || !isPlainName(from) || !isPlainName(to))
        return false;

    const int fromFolder = handle->fd(), toFolder = into.handle->fd();

    // The kernel refuses a taken name in the same step as the rename.
    if (renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;

    // A file system that cannot refuse in the same step (some network ones) is asked just before.
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    struct stat info = {};
    return !statAt(toFolder, to, info) && errno == ENOENT
           && renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

bool OpenFolder::removeAll(const Name& name) const
{
    return isOpen() && removeAllAt(handle->fd(), name, handle->mount);
}

bool OpenFolder::mayRemoveAll(const Name& name) const
{
    if (!isOpen())
        return false;

    // This folder stays, and must allow the removal as it stands.
    return kindOf(name) == Kind::missing
           || (allowsAt(handle->fd(), ".", W_OK | X_OK) && mayRemoveAllAt(handle->fd(), name, handle->mount));
}

OpenFolder::NewFile OpenFolder::createFile(const Name& name) const
{
    NewFile file;

    if (!isOpen() || !isPlainName(name))
        return file;

    Descriptor descriptor(
        openat(handle->fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));

    if (descriptor.fd >= 0)
    {
        file.handle = std::make_unique<NewFile::Handle>();
        file.handle->descriptor = std::move(descriptor);
    }

    return file;
}

bool OpenFolder::NewFile::write(const void* data, size_t size)
{
    if (!isOpen() || handle->failed)
        return false;

    const auto* bytes = static_cast<const char*>(data);

    while (size > 0)
    {
        const auto written = ::write(handle->descriptor.fd, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;

        // A full disk or a size limit: nothing more of this file counts.
        if (written <= 0)
        {
            handle->failed = true;
            return false;
        }

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}

bool OpenFolder::NewFile::finish(Time time)
{
    if (!isOpen())
        return false;

    const auto millis = time.toMilliseconds();
    const timespec when{(time_t) (millis / 1000), (long) ((millis % 1000) * 1000000)};
    const timespec times[2] = {when, when};

    const bool ok = !handle->failed && futimens(handle->descriptor.fd, times) == 0
                    && close(std::exchange(handle->descriptor.fd, -1)) == 0;
    handle.reset();
    return ok;
}

std::intptr_t OpenFolder::nativeHandle() const
{
    return isOpen() ? handle->fd() : -1;
}

bool OpenFolder::identify(Identity& identity) const
{
    struct stat info = {};

    if (!isOpen() || fstat(handle->fd(), &info) != 0)
        return false;

    identity = {(uint64) info.st_dev, (uint64) info.st_ino};
    return true;
}
