#include "platform/OpenFolder.h"

#include <utility>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace juce;

OpenFolder::OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&&) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&&) noexcept = default;
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(std::unique_ptr<Handle> h) : handle(std::move(h)) {}

OpenFolder::NewFile::NewFile() = default;
OpenFolder::NewFile::NewFile(NewFile&&) noexcept = default;
OpenFolder::NewFile& OpenFolder::NewFile::operator=(NewFile&&) noexcept = default;
OpenFolder::NewFile::~NewFile() = default;

bool OpenFolder::isOpen() const
{
    return handle != nullptr;
}

bool OpenFolder::NewFile::isOpen() const
{
    return handle != nullptr;
}

bool OpenFolder::isPresent(const Name& name) const
{
    return kindOf(name) != Kind::missing;
}

OpenFolder OpenFolder::openOrCreate(const File& folder)
{
    // The install folder and its parents are named by the program or the settings, never found on disk.
    if (folder != File() && !folder.isDirectory())
        folder.createDirectory();

    return open(folder);
}

#if JUCE_WINDOWS

// WINDOWS-HALF

#else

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
bool letFolderLoseItems(int folder)
{
    if (allowsAt(folder, ".", W_OK | X_OK))
        return true;

    struct stat info = {};

    if (errno != EACCES || fstat(folder, &info) != 0 || info.st_uid != geteuid())
        return false;

    return fchmod(folder, (info.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0;
}

// Whether the items of a folder that goes as well may be removed: it allows it, or it is ours and will.
bool folderWillLoseItems(int folder)
{
    if (allowsAt(folder, ".", W_OK | X_OK))
        return true;

    struct stat info = {};
    return errno == EACCES && fstat(folder, &info) == 0 && info.st_uid == geteuid();
}

bool removeAllAt(int folder, const std::string& name, const Mount& where)
{
    if (!isPlainName(name))
        return false;

    // Opening as a folder without following a link tells a folder from everything else in the same
    // step, whatever the name was a moment ago.
    Descriptor child(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));

    if (child.fd < 0)
    {
        if (errno == ENOENT)
            return true;

        if (errno != ENOTDIR && errno != ELOOP)
            return false;

        if (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
            return true;

        // A folder that appeared at the name meanwhile is left for another attempt.
        return false;
    }

    Mount its;

    if (!mountOf(child.fd, its) || !(its == where))
        return false;

    std::vector<std::string> names;
    bool complete = listAt(child.fd, names);

    if (!names.empty() && !letFolderLoseItems(child.fd))
        return false;

    for (const auto& inside : names)
        complete = removeAllAt(child.fd, inside, where) && complete;

    return complete && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

// `folderStays`: the folder holding the item is the one that stays, which must allow the removal as it
// stands; a folder inside the item goes as well and may be given what removal needs.
bool mayRemoveAllAt(int folder, const std::string& name, const Mount& where, bool folderStays)
{
    if (!isPlainName(name))
        return false;

    struct stat info = {};

    if (!statAt(folder, name, info))
        return errno == ENOENT;

    if (!(folderStays ? allowsAt(folder, ".", W_OK | X_OK) : folderWillLoseItems(folder)))
        return false;

    if (S_ISLNK(info.st_mode))
        return true;

    // Asking for write access is how an immutable flag shows itself without changing anything.
    if (!allowsAt(folder, name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) && errno == EPERM)
        return false;

    if (!S_ISDIR(info.st_mode))
        return true;

    // A folder whose inside cannot be seen cannot be emptied.
    const auto child = openFolderAt(folder, name, where);
    std::vector<std::string> names;

    if (child.fd < 0 || !listAt(child.fd, names))
        return false;

    for (const auto& inside : names)
        if (!mayRemoveAllAt(child.fd, inside, where, false))
            return false;

    return true;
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

OpenFolder::Name OpenFolder::nameOf(const String& name)
{
    return name.toStdString();
}

OpenFolder OpenFolder::open(const File& folder)
{
    if (folder == File())
        return {};

    // The install folder may be a link to the folder that serves; everything inside it is taken as it is.
    Descriptor descriptor(
        ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    Mount mount;

    if (descriptor.fd < 0 || !mountOf(descriptor.fd, mount))
        return {};

    auto handle = std::make_unique<Handle>();
    handle->descriptor = std::move(descriptor);
    handle->mount = mount;
    return OpenFolder(std::move(handle));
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
    return isOpen() && mayRemoveAllAt(handle->fd(), name, handle->mount, true);
}

OpenFolder::NewFile OpenFolder::createFile(const Name& name) const
{
    NewFile file;

    if (!isOpen() || !isPlainName(name))
        return file;

    Descriptor descriptor(openat(handle->fd(), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));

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

#endif
