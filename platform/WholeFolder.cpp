#include "platform/WholeFolder.h"

#include <string>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#include <winternl.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace juce;

namespace
{
// The deepest folder on the path that exists and the folders below it that do not, outermost first.
// False when not even the path's root exists.
bool splitAtExisting(const File& folder, File& existing, Array<File>& missing)
{
    existing = folder;

    while (!existing.exists())
    {
        const auto parent = existing.getParentDirectory();

        if (parent == existing)
            return false;

        missing.insert(0, existing);
        existing = parent;
    }

    return true;
}

bool isPlainName(const String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf("\\/:");
}
} // namespace

#if JUCE_WINDOWS

namespace
{
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK folderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// One folder of the path, open. One made here is held with the right to delete it, so that it can go
// again through this very handle, whatever its name leads to by then.
struct Level
{
    HANDLE handle = nullptr;
    bool made = false;
};

// The path as the rest of the program opens it. A drive's root keeps its separator, without which it
// would name the current folder of that drive.
String pathOf(const File& folder)
{
    const auto path = folder.getFullPathName();
    return path.length() == 2 && path[1] == ':' ? path + "\\" : path;
}

HANDLE openByPath(const File& folder)
{
    const auto handle = CreateFileW(pathOf(folder).toWideCharPointer(), folderAccess, shareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};

    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return handle;

    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);

    return nullptr;
}

bool isSameItem(HANDLE one, HANDLE other)
{
    BY_HANDLE_FILE_INFORMATION a = {}, b = {};
    return GetFileInformationByHandle(one, &a) && GetFileInformationByHandle(other, &b)
           && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
           && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the folder that the walk reached is the one its path leads to: the rest of the program
// reaches it by that path, so one that only handles can reach (deeper than a path can go) is no folder
// made whole.
bool isReachedByPath(const File& folder, HANDLE reached)
{
    const auto handle = openByPath(folder);

    if (handle == nullptr)
        return false;

    const auto same = isSameItem(handle, reached);
    CloseHandle(handle);
    return same;
}

// One name inside an open folder, opened through the folder's handle as itself (a link or junction put
// in its place is not followed) with the right to delete it; only a real folder is kept.
HANDLE openInside(HANDLE parent, const String& name)
{
    const std::wstring wide = name.toWideCharPointer();
    UNICODE_STRING objectName;
    objectName.Buffer = const_cast<PWSTR>(wide.c_str());
    objectName.Length = objectName.MaximumLength = (USHORT) (wide.size() * sizeof(WCHAR));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &objectName, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io = {};
    HANDLE handle = nullptr;
    BY_HANDLE_FILE_INFORMATION info = {};

    if (!NT_SUCCESS(NtCreateFile(&handle, folderAccess | DELETE, &object, &io, nullptr, 0, shareAll,
                                 FILE_OPEN,
                                 FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT
                                     | FILE_OPEN_FOR_BACKUP_INTENT,
                                 nullptr, 0)))
        return nullptr;

    if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
        && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return handle;

    CloseHandle(handle);
    return nullptr;
}

// Made through its path, so that nothing is made deeper than a path reaches (Wine takes every path to
// its unix side, and removes a folder through that path too), then opened through the folder above it,
// to be removed again through that handle; one that something else took the place of at once is left
// alone. Another process may make the same folder at the same moment: then it is used as it is.
bool addLevel(std::vector<Level>& levels, const File& folder)
{
    const auto name = folder.getFileName();

    if (!isPlainName(name) || name.length() > 0x7fff / (int) sizeof(WCHAR))
        return false;

    Level level;
    level.made = CreateDirectoryW(pathOf(folder).toWideCharPointer(), nullptr) != 0;

    if (!level.made && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;

    level.handle = level.made ? openInside(levels.back().handle, name) : openByPath(folder);

    if (level.handle == nullptr)
        return false;

    levels.push_back(level);
    return true;
}

// Deepest first, so that each folder is empty again when its turn comes; a folder that is not (someone
// put something in it meanwhile) refuses to go and stays with what it holds.
void closeAll(std::vector<Level>& levels, bool removeMade)
{
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
    {
        if (removeMade && level->made)
        {
            FILE_DISPOSITION_INFO disposition = {TRUE};
            SetFileInformationByHandle(level->handle, FileDispositionInfo, &disposition, sizeof(disposition));
        }

        CloseHandle(level->handle);
    }
}
} // namespace

bool WholeFolder::create(const File& folder)
{
    File existing;
    Array<File> missing;

    if (folder == File() || !splitAtExisting(folder, existing, missing))
        return false;

    std::vector<Level> levels(1);

    if ((levels[0].handle = openByPath(existing)) == nullptr)
        return false;

    bool whole = true;

    for (int i = 0; whole && i < missing.size(); ++i)
        whole = addLevel(levels, missing[i]);

    whole = whole && isReachedByPath(folder, levels.back().handle);

    closeAll(levels, !whole);
    return whole;
}

#else

namespace
{
// One folder of the path, open, and for one made here what it is, so that only that very folder goes
// again.
struct Level
{
    int fd = -1;
    std::string name; // in the level above
    bool made = false;
    dev_t device = 0;
    ino_t item = 0;
};

// Another process may make the same folder at the same moment: then it is used as it is.
bool addLevel(std::vector<Level>& levels, const File& folder)
{
    const auto name = folder.getFileName();

    if (!isPlainName(name))
        return false;

    const int parent = levels.back().fd;
    Level level;
    level.name = name.toStdString();
    level.made = mkdirat(parent, level.name.c_str(), 0777) == 0;

    if (!level.made && errno != EEXIST)
        return false;

    // One made here is opened as itself: a link put in its place is not followed.
    level.fd = openat(parent, level.name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (level.made ? O_NOFOLLOW : 0));
    struct stat info = {};

    if (level.fd < 0 || fstat(level.fd, &info) != 0)
    {
        if (level.fd >= 0)
            close(level.fd);

        return false;
    }

    level.device = info.st_dev;
    level.item = info.st_ino;
    levels.push_back(std::move(level));
    return true;
}

// Deepest first, each through the folder above it, and only while its name still holds the very folder
// that was made: a folder that is not empty (someone put something in it meanwhile) or was swapped for
// something else stays.
void removeMade(const std::vector<Level>& levels)
{
    for (size_t i = levels.size(); i-- > 1;)
    {
        const auto& level = levels[i];
        const int parent = levels[i - 1].fd;
        struct stat now = {};

        if (level.made && fstatat(parent, level.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(now.st_mode) && now.st_dev == level.device && now.st_ino == level.item)
            unlinkat(parent, level.name.c_str(), AT_REMOVEDIR);
    }
}

// Whether the folder that the walk reached is the one its path leads to: the rest of the program
// reaches it by that path, so one that only descriptors can reach (deeper than PATH_MAX) is no folder
// made whole.
bool isReachedByPath(const File& folder, const Level& reached)
{
    struct stat info = {};
    return stat(folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_dev == reached.device && info.st_ino == reached.item;
}

bool openExisting(const File& folder, Level& level)
{
    struct stat info = {};
    level.fd = open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (level.fd < 0 || fstat(level.fd, &info) != 0)
        return false;

    level.device = info.st_dev;
    level.item = info.st_ino;
    return true;
}
} // namespace

bool WholeFolder::create(const File& folder)
{
    File existing;
    Array<File> missing;

    if (!folder.getFullPathName().startsWithChar('/') || !splitAtExisting(folder, existing, missing))
        return false;

    std::vector<Level> levels(1);
    bool whole = openExisting(existing, levels[0]);

    for (int i = 0; whole && i < missing.size(); ++i)
        whole = addLevel(levels, missing[i]);

    whole = whole && isReachedByPath(folder, levels.back());

    if (!whole)
        removeMade(levels);

    for (const auto& level : levels)
        if (level.fd >= 0)
            close(level.fd);

    return whole;
}

#endif
