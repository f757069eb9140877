#include "platform/DiskItems.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace juce;

#if JUCE_WINDOWS

namespace
{
DWORD attributesOf(const File& item)
{
    return GetFileAttributesW(item.getFullPathName().toWideCharPointer());
}
} // namespace

bool DiskItems::isPresent(const File& item)
{
    return attributesOf(item) != INVALID_FILE_ATTRIBUTES;
}

bool DiskItems::isFolder(const File& folder)
{
    const auto attributes = attributesOf(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
           && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool DiskItems::listFolder(const File& folder, Array<File>& children)
{
    WIN32_FIND_DATAW found = {};
    const auto pattern = folder.getFullPathName() + "\\*";
    const auto handle = FindFirstFileW(pattern.toWideCharPointer(), &found);

    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;

    do
    {
        const String name(found.cFileName);

        if (name != "." && name != "..")
            children.add(folder.getChildFile(name));
    } while (FindNextFileW(handle, &found));

    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(handle);
    return complete;
}

bool DiskItems::rename(const File& from, const File& to)
{
    return MoveFileExW(from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                       0)
           != 0;
}

namespace
{
// A link to a folder is removed as a folder, which removes the link only.
bool removeAsIs(const String& path, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return RemoveDirectoryW(path.toWideCharPointer()) != 0;

    return DeleteFileW(path.toWideCharPointer()) != 0;
}

bool setAttributes(HANDLE handle, DWORD attributes)
{
    FILE_BASIC_INFO basic = {}; // times of 0 stay as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic)) != 0;
}

// Attributes belong to the file, not to its name: a hard link shares them with the file's other names,
// wherever those are. The read-only attribute is lifted through a handle that stays open, so that a
// file that lives on (under another name, or because it could not be removed) gets it back.
bool removeReadOnly(const String& path, DWORD attributes)
{
    const auto handle =
        CreateFileW(path.toWideCharPointer(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    BY_HANDLE_FILE_INFORMATION info = {};
    bool removed = false;

    if (GetFileInformationByHandle(handle, &info)
        && setAttributes(handle, info.dwFileAttributes & ~(DWORD) FILE_ATTRIBUTE_READONLY))
    {
        removed = removeAsIs(path, attributes);

        if (!removed || info.nNumberOfLinks > 1)
            setAttributes(handle, info.dwFileAttributes);
    }

    CloseHandle(handle);
    return removed;
}
} // namespace

bool DiskItems::removeOne(const File& item, ItsFolder)
{
    const auto path = item.getFullPathName();
    const auto attributes = attributesOf(item);

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return !isPresent(item);

    // Only an item that carries the read-only attribute loses it, and only for its removal.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return removeReadOnly(path, attributes);

    return removeAsIs(path, attributes);
}

namespace
{
bool opens(const File& item, DWORD access)
{
    const auto handle =
        CreateFileW(item.getFullPathName().toWideCharPointer(), access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    CloseHandle(handle);
    return true;
}
} // namespace

bool DiskItems::mayRemove(const File& item, ItsFolder)
{
    // A file in use by another program that does not share deletion refuses this open; a read-only
    // attribute does not, and removeOne clears it.
    if (!opens(item, DELETE))
        return false;

    // A plug-in that a host has loaded opens for deletion all the same, yet cannot be deleted while it
    // is loaded. It refuses to be opened for writing with a sharing violation, which a read-only
    // attribute does not cause (that refusal is a denied access).
    const auto attributes = attributesOf(item);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || opens(item, FILE_WRITE_DATA)
           || GetLastError() != ERROR_SHARING_VIOLATION;
}

#else

namespace
{
bool statOf(const File& item, struct stat& info)
{
    return lstat(item.getFullPathName().toRawUTF8(), &info) == 0;
}

bool allows(const File& item, int access)
{
    return faccessat(AT_FDCWD, item.getFullPathName().toRawUTF8(), access, AT_EACCESS) == 0;
}

bool ownedByUs(const struct stat& info)
{
    return info.st_uid == geteuid();
}

// Removing an item needs write and search permission on its folder, never on the item itself. A
// folder of our own that goes as well gets the owner's write and search permission when it lacks them;
// nothing else changes.
bool letFolderLoseItems(const File& folder)
{
    if (allows(folder, W_OK | X_OK))
        return true;

    struct stat info = {};

    if (errno != EACCES || !statOf(folder, info) || !S_ISDIR(info.st_mode) || !ownedByUs(info))
        return false;

    return chmod(folder.getFullPathName().toRawUTF8(), (info.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0;
}
} // namespace

bool DiskItems::isPresent(const File& item)
{
    struct stat info = {};
    return statOf(item, info);
}

bool DiskItems::isFolder(const File& folder)
{
    struct stat info = {};
    return statOf(folder, info) && S_ISDIR(info.st_mode);
}

bool DiskItems::listFolder(const File& folder, Array<File>& children)
{
    const int fd = open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return false;

    auto* dir = fdopendir(fd);

    if (dir == nullptr)
    {
        close(fd);
        return false;
    }

    errno = 0;

    while (const auto* entry = readdir(dir))
    {
        const String name = String::fromUTF8(entry->d_name);

        if (name != "." && name != "..")
            children.add(folder.getChildFile(name));
    }

    const bool complete = errno == 0;
    closedir(dir);
    return complete;
}

bool DiskItems::rename(const File& from, const File& to)
{
    const auto fromPath = from.getFullPathName().toRawUTF8();
    const auto toPath = to.getFullPathName().toRawUTF8();

    // The kernel refuses a taken name in the same step as the rename, so that nothing which appears
    // meanwhile is replaced.
    if (renameat2(AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE) == 0)
        return true;

    // A file system that cannot refuse in the same step (some network ones) is asked just before.
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    return !isPresent(to) && ::rename(fromPath, toPath) == 0;
}

bool DiskItems::removeOne(const File& item, ItsFolder itsFolder)
{
    struct stat info = {};

    if (!statOf(item, info))
        return errno == ENOENT;

    if (itsFolder == ItsFolder::goesToo && !letFolderLoseItems(item.getParentDirectory()))
        return false;

    const auto path = item.getFullPathName().toRawUTF8();
    return (S_ISDIR(info.st_mode) ? rmdir(path) : unlink(path)) == 0;
}

bool DiskItems::mayRemove(const File& item, ItsFolder itsFolder)
{
    struct stat info = {};

    if (!statOf(item, info))
        return errno == ENOENT;

    const auto folder = item.getParentDirectory();
    struct stat folderInfo = {};

    if (!allows(folder, W_OK | X_OK)
        && (itsFolder == ItsFolder::stays || errno != EACCES || !statOf(folder, folderInfo)
            || !S_ISDIR(folderInfo.st_mode) || !ownedByUs(folderInfo)))
        return false;

    if (S_ISLNK(info.st_mode))
        return true;

    // Asking for write access is how an immutable flag shows itself without changing anything.
    if (!allows(item, W_OK) && errno == EPERM)
        return false;

    // A folder whose inside cannot be seen cannot be emptied.
    return !S_ISDIR(info.st_mode) || allows(item, R_OK | X_OK);
}

#endif
