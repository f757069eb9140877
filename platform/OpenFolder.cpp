#include "platform/OpenFolder.h"

#include "platform/WholeFolder.h"

#include <utility>

#if JUCE_WINDOWS
#include <algorithm>
#include <vector>
#include <windows.h>
#include <winternl.h>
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
        WholeFolder::create(folder);

    return open(folder);
}

#if JUCE_WINDOWS
bool OpenFolder::isMissingFolder(const File& folder)
{
    return folder != File() && !folder.exists() && !folder.isSymbolicLink();
}
#endif

#if JUCE_WINDOWS

namespace
{
// What the NT layer answers that the program tells apart; the names of ntstatus.h, which does not mix
// with windows.h.
constexpr NTSTATUS statusObjectNameNotFound = (NTSTATUS) 0xC0000034L;
constexpr NTSTATUS statusObjectPathNotFound = (NTSTATUS) 0xC000003AL;
constexpr NTSTATUS statusNoSuchFile = (NTSTATUS) 0xC000000FL; // Wine: a unix link that leads nowhere
constexpr NTSTATUS statusNotADirectory = (NTSTATUS) 0xC0000103L;
constexpr NTSTATUS statusSharingViolation = (NTSTATUS) 0xC0000043L;

// The layouts that winternl.h leaves out.
struct DispositionInformation
{
    BOOLEAN deleteFile;
};

struct RenameInformation
{
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
    WCHAR fileName[1];
};

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK lookAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK folderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK removeAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

// A handle that closes itself.
struct UniqueHandle
{
    HANDLE handle = nullptr;

    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        std::swap(handle, other.handle);
        return *this;
    }
    ~UniqueHandle() { close(); }

    bool close() { return handle == nullptr || CloseHandle(std::exchange(handle, nullptr)) != 0; }
};

// A name of one element: a separator, a stream (":"), ".." or nothing would reach beyond the folder.
bool isPlainName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos
           && name.find(L'\0') == std::wstring::npos;
}

// Opens one name inside a folder through the folder's handle, never as a path: the name reaches exactly
// the item it names, a link or junction is opened as itself, and Win32's rewriting of names (trailing
// dots and spaces, device names) never applies.
NTSTATUS openAt(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
                UniqueHandle& opened, ULONG attributes = 0)
{
    if (name.size() * sizeof(WCHAR) > 0xfffe)
        return statusObjectNameNotFound;

    UNICODE_STRING objectName;
    objectName.Buffer = const_cast<PWSTR>(name.c_str());
    objectName.Length = objectName.MaximumLength = (USHORT) (name.size() * sizeof(WCHAR));
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io = {};
    HANDLE handle = nullptr;

    const auto status = NtCreateFile(
        &handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes, shareAll, disposition,
        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
        nullptr, 0);

    if (NT_SUCCESS(status))
        opened = UniqueHandle(handle);

    return status;
}

bool isMissing(NTSTATUS status)
{
    return status == statusObjectNameNotFound || status == statusObjectPathNotFound;
}

// The volume an open item lies on. Under Wine every folder of a drive shares the drive's serial, also
// one on another unix file system mounted inside it; that file system's size tells it apart.
struct Volume
{
    DWORD serial = 0;
    LONGLONG units = 0, unitBytes = 0;

    bool operator==(const Volume& other) const
    {
        return serial == other.serial && units == other.units && unitBytes == other.unitBytes;
    }
};

bool volumeOf(HANDLE handle, Volume& volume)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    FILE_FS_SIZE_INFORMATION size = {};
    IO_STATUS_BLOCK io = {};

    if (!GetFileInformationByHandle(handle, &info)
        || !NT_SUCCESS(NtQueryVolumeInformationFile(handle, &io, &size, sizeof(size), FileFsSizeInformation)))
        return false;

    volume = {info.dwVolumeSerialNumber, size.TotalAllocationUnits.QuadPart,
              (LONGLONG) size.SectorsPerAllocationUnit * size.BytesPerSector};
    return true;
}

// Each name inside with its file index; false when the folder cannot be listed completely.
bool listAt(HANDLE folder, std::vector<std::pair<std::wstring, LONGLONG>>& entries)
{
    // Aligned for the records, which hold 64-bit fields.
    std::vector<LONGLONG> buffer(8192);
    auto infoClass = FileIdBothDirectoryRestartInfo;

    for (;;)
    {
        if (!GetFileInformationByHandleEx(folder, infoClass, buffer.data(),
                                          (DWORD) (buffer.size() * sizeof(LONGLONG))))
            return GetLastError() == ERROR_NO_MORE_FILES;

        infoClass = FileIdBothDirectoryInfo;
        auto* record = reinterpret_cast<const char*>(buffer.data());

        for (;;)
        {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(WCHAR));

            if (name != L"." && name != L"..")
                entries.emplace_back(std::move(name), entry->FileId.QuadPart);

            if (entry->NextEntryOffset == 0)
                break;

            record += entry->NextEntryOffset;
        }
    }
}

bool listAt(HANDLE folder, std::vector<std::wstring>& names)
{
    std::vector<std::pair<std::wstring, LONGLONG>> entries;
    const bool complete = listAt(folder, entries);

    for (auto& entry : entries)
        names.push_back(std::move(entry.first));

    return complete;
}

// The item's path from its volume's root, as the file system knows the item it has open.
bool pathOf(HANDLE handle, std::wstring& path)
{
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());

    if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, (DWORD) buffer.size()))
        return false;

    path.assign(info->FileName, info->FileNameLength / sizeof(WCHAR));
    return true;
}

bool isSamePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), (int) a.size(), b.c_str(), (int) b.size(), TRUE) == CSTR_EQUAL;
}

LONGLONG fileIndexOf(HANDLE item)
{
    BY_HANDLE_FILE_INFORMATION info = {};

    if (!GetFileInformationByHandle(item, &info))
        return -1;

    return (LONGLONG) (((uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow);
}

// Whether nothing else in the folder (nor the folder itself) is the open item: a link to a sibling
// would share the sibling's file index in the listing.
bool isTheOnlyNameOf(HANDLE folder, HANDLE item, const std::wstring& name)
{
    const auto index = fileIndexOf(item);
    std::vector<std::pair<std::wstring, LONGLONG>> entries;

    if (index < 0 || index == fileIndexOf(folder) || !listAt(folder, entries))
        return false;

    for (const auto& [other, otherIndex] : entries)
        if (otherIndex == index && other != name)
            return false;

    return true;
}

// Whether the open item is the one that lies in the folder under that name. Wine opens a unix link
// as what it points to, whatever the options say, and would then remove or rename the target: such an
// item has its target's path.
bool liesAt(HANDLE folder, HANDLE item, const std::wstring& name)
{
    std::wstring folderPath, itemPath;

    if (!pathOf(folder, folderPath) || !pathOf(item, itemPath))
        return false;

    if (folderPath.empty() || folderPath.back() != L'\\')
        folderPath += L'\\';

    if (isSamePath(itemPath, folderPath + name))
        return true;

    // Wine gives the path of a name that ends in dots or spaces without them, which might also be the
    // path of a sibling that a link leads to.
    const auto kept = name.find_last_not_of(L". ");
    const auto trimmed = kept == std::wstring::npos ? std::wstring() : name.substr(0, kept + 1);

    return trimmed != name && isSamePath(itemPath, folderPath + trimmed)
           && isTheOnlyNameOf(folder, item, name);
}

// What an open item is. `followed` is a link that the system opened as its target: nothing of it may
// be changed through this handle.
enum class Opened
{
    file,
    folder,
    link,
    followed,
    unknown
};

Opened whatIs(HANDLE folder, HANDLE item, const std::wstring& name)
{
    FILE_ATTRIBUTE_TAG_INFO tag = {};

    if (!GetFileInformationByHandleEx(item, FileAttributeTagInfo, &tag, sizeof(tag)))
        return Opened::unknown;

    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Opened::link;

    if (!liesAt(folder, item, name))
        return Opened::followed;

    return (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Opened::folder : Opened::file;
}

bool sameVolume(HANDLE item, const Volume& where)
{
    Volume its;
    return volumeOf(item, its) && its == where;
}

bool setAttributes(HANDLE item, DWORD attributes)
{
    FILE_BASIC_INFO basic = {}; // times of 0 stay as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(item, FileBasicInfo, &basic, sizeof(basic)) != 0;
}

bool markForDeletion(HANDLE item)
{
    DispositionInformation disposition = {TRUE};
    IO_STATUS_BLOCK io = {};
    return NT_SUCCESS(
        NtSetInformationFile(item, &io, &disposition, sizeof(disposition), FileDispositionInformation));
}

// Deletes the open item itself (a link as a link), once its handle closes. Attributes belong to the
// file, not to its name: a hard link shares them with the file's other names, wherever those are. The
// read-only attribute is lifted only for the deletion, and given back through the same handle when the
// file lives on, under another name or because it could not be deleted.
bool deleteOpened(HANDLE item)
{
    BY_HANDLE_FILE_INFORMATION info = {};

    if (!GetFileInformationByHandle(item, &info))
        return false;

    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;

    if (readOnly && !setAttributes(item, info.dwFileAttributes & ~(DWORD) FILE_ATTRIBUTE_READONLY))
        return false;

    const bool marked = markForDeletion(item);

    if (readOnly && (!marked || info.nNumberOfLinks > 1))
        setAttributes(item, info.dwFileAttributes);

    return marked;
}

// Opens an item for its removal: as a folder when it is one, so that it can be listed as well.
NTSTATUS openToRemove(HANDLE folder, const std::wstring& name, UniqueHandle& item)
{
    const auto status = openAt(folder, name, removeAccess | FILE_LIST_DIRECTORY | FILE_TRAVERSE, FILE_OPEN,
                               FILE_DIRECTORY_FILE, item);

    if (status != statusNotADirectory)
        return status;

    return openAt(folder, name, removeAccess, FILE_OPEN, FILE_NON_DIRECTORY_FILE, item);
}

NTSTATUS kindAt(HANDLE folder, const std::wstring& name, UniqueHandle& item, Opened& kind)
{
    const auto status = openAt(folder, name, lookAccess, FILE_OPEN, 0, item);
    kind = NT_SUCCESS(status) ? whatIs(folder, item.handle, name) : Opened::unknown;
    return status;
}

// How many levels below the item a removal goes: the walks keep one handle open for each folder they
// are in, and a deeper bundle is refused by the check before anything of it changes.
constexpr size_t maxRemovalDepth = 256;

// A folder that a walk is in: its handle, its name in the folder above, what lies inside it, and how
// far the walk has got through that.
struct WalkLevel
{
    UniqueHandle folder;
    std::wstring name;
    std::vector<std::wstring> names;
    size_t next = 0;
    bool complete = true; // everything inside seen (the check) or removed (the removal) so far

    bool isDone() const { return next == names.size(); }
};

// Enters an opened folder at the walk's bottom, listing it; false when its inside cannot be listed
// completely or lies deeper than a walk goes (what can be listed is still walked).
bool enter(std::vector<WalkLevel>& levels, UniqueHandle folder, const std::wstring& name)
{
    WalkLevel level;
    level.folder = std::move(folder);
    level.name = name;
    level.complete = listAt(level.folder.handle, level.names);

    if (levels.size() == maxRemovalDepth && !level.names.empty())
    {
        level.names.clear();
        level.complete = false;
    }

    const bool complete = level.complete;
    levels.push_back(std::move(level));
    return complete;
}

// The folder that holds the walk's next item: the bottom one, or where the walk started.
HANDLE holderOf(const std::vector<WalkLevel>& levels, HANDLE start)
{
    return levels.empty() ? start : levels.back().folder.handle;
}

// Deletes an opened item and sees its name gone: the deletion happens as the handle closes, and another
// program's handle can keep the name meanwhile.
bool deleteAndConfirm(HANDLE folder, const std::wstring& name, UniqueHandle& item)
{
    if (!deleteOpened(item.handle) || !item.close())
        return false;

    UniqueHandle again;
    return isMissing(openAt(folder, name, lookAccess, FILE_OPEN, 0, again));
}

enum class Removal
{
    done,
    failed,
    folderToEmpty // opened; removed once everything inside is
};

// Removes one item that is no folder; a folder of the same volume is only opened, to be emptied first.
Removal removeOrOpen(HANDLE folder, const std::wstring& name, const Volume& where, UniqueHandle& item)
{
    if (!isPlainName(name))
        return Removal::failed;

    const auto status = openToRemove(folder, name, item);

    if (isMissing(status))
        return Removal::done;

    if (!NT_SUCCESS(status))
        return Removal::failed;

    // Wine's view of a unix link is its target (followed), which must stay: the link stays with it.
    switch (whatIs(folder, item.handle, name))
    {
    case Opened::folder:
        return sameVolume(item.handle, where) ? Removal::folderToEmpty : Removal::failed;
    case Opened::file:
    case Opened::link:
        return deleteAndConfirm(folder, name, item) ? Removal::done : Removal::failed;
    case Opened::followed:
    case Opened::unknown:
        break;
    }

    return Removal::failed;
}

// Depth first without recursion, each folder removed once its inside is gone; what cannot go stays, and
// the rest goes all the same.
bool removeAllAt(HANDLE start, const std::wstring& name, const Volume& where)
{
    std::vector<WalkLevel> levels;
    UniqueHandle item;
    auto removal = removeOrOpen(start, name, where, item);
    auto current = name;

    for (;;)
    {
        if (removal == Removal::folderToEmpty)
            enter(levels, std::move(item), current);
        else if (levels.empty())
            return removal == Removal::done;
        else
            levels.back().complete = removal == Removal::done && levels.back().complete;

        while (!levels.empty() && levels.back().isDone())
        {
            auto finished = std::move(levels.back());
            levels.pop_back();
            const bool removed = finished.complete
                                 && deleteAndConfirm(holderOf(levels, start), finished.name, finished.folder);

            if (levels.empty())
                return removed;

            levels.back().complete = removed && levels.back().complete;
        }

        auto& level = levels.back();
        current = level.names[level.next++];
        removal = removeOrOpen(level.folder.handle, current, where, item);
    }
}

// Whether a file may be deleted: one in use by another program that does not share deletion refuses
// the open for deletion, a read-only attribute does not (the removal lifts it). A plug-in that a host
// has loaded opens for deletion all the same, yet cannot be deleted while it is loaded; it refuses to
// be opened for writing with a sharing violation, which a read-only attribute does not cause (that
// refusal is a denied access).
bool mayDeleteFileAt(HANDLE folder, const std::wstring& name)
{
    UniqueHandle writing;
    return openAt(folder, name, FILE_WRITE_DATA, FILE_OPEN, FILE_NON_DIRECTORY_FILE, writing)
           != statusSharingViolation;
}

enum class Verdict
{
    removable,
    refused,
    folderToSee // opened; removable when everything inside is
};

Verdict verdictOn(HANDLE folder, const std::wstring& name, const Volume& where, UniqueHandle& item)
{
    if (!isPlainName(name))
        return Verdict::refused;

    const auto status = openToRemove(folder, name, item);

    if (isMissing(status))
        return Verdict::removable;

    if (!NT_SUCCESS(status))
        return Verdict::refused;

    switch (whatIs(folder, item.handle, name))
    {
    case Opened::link:
        return Verdict::removable;
    case Opened::file:
        return mayDeleteFileAt(folder, name) ? Verdict::removable : Verdict::refused;
    case Opened::folder:
        return sameVolume(item.handle, where) ? Verdict::folderToSee : Verdict::refused;
    case Opened::followed:
    case Opened::unknown:
        break;
    }

    return Verdict::refused;
}

// Depth first without recursion; the first refusal ends it. A folder whose inside cannot be seen, or
// lies deeper than a removal goes, cannot be emptied.
bool mayRemoveAllAt(HANDLE start, const std::wstring& name, const Volume& where)
{
    std::vector<WalkLevel> levels;
    UniqueHandle item;
    auto verdict = verdictOn(start, name, where, item);
    auto current = name;

    for (;;)
    {
        if (verdict == Verdict::refused
            || (verdict == Verdict::folderToSee && !enter(levels, std::move(item), current)))
            return false;

        while (!levels.empty() && levels.back().isDone())
            levels.pop_back();

        if (levels.empty())
            return true;

        auto& level = levels.back();
        current = level.names[level.next++];
        verdict = verdictOn(level.folder.handle, current, where, item);
    }
}

FILETIME fileTimeOf(Time time)
{
    // FILETIME counts 100 ns steps from 1601.
    const auto ticks = (uint64) (time.toMilliseconds() + 11644473600000LL) * 10000;
    return {(DWORD) ticks, (DWORD) (ticks >> 32)};
}
} // namespace

struct OpenFolder::Handle
{
    UniqueHandle folder;
    Volume volume;

    HANDLE get() const { return folder.handle; }

    // None when the folder is not open or its volume cannot be told.
    static std::unique_ptr<Handle> of(UniqueHandle folder)
    {
        Volume volume;

        if (folder.handle == nullptr || !volumeOf(folder.handle, volume))
            return nullptr;

        auto handle = std::make_unique<Handle>();
        handle->folder = std::move(folder);
        handle->volume = volume;
        return handle;
    }
};

struct OpenFolder::NewFile::Handle
{
    UniqueHandle file;
    bool failed = false;
};

OpenFolder::Name OpenFolder::nameOf(const String& name)
{
    return name.toWideCharPointer();
}

OpenFolder OpenFolder::open(const File& folder)
{
    if (folder == File())
        return {};

    // The install folder may be a junction or a link to the folder that serves; everything inside it
    // is taken as it is.
    UniqueHandle opened(CreateFileW(folder.getFullPathName().toWideCharPointer(), folderAccess, shareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};

    if (opened.handle == nullptr || !GetFileInformationByHandle(opened.handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {};

    auto handle = Handle::of(std::move(opened));
    return handle != nullptr ? OpenFolder(std::move(handle)) : OpenFolder();
}

OpenFolder::Kind OpenFolder::kindOf(const Name& name) const
{
    if (!isOpen() || !isPlainName(name))
        return Kind::unknown;

    UniqueHandle item;
    Opened kind;
    const auto status = kindAt(handle->get(), name, item, kind);

    if (isMissing(status))
        return Kind::missing;

    // Wine shows a unix link that leads nowhere by this answer alone.
    if (status == statusNoSuchFile)
        return Kind::link;

    switch (kind)
    {
    case Opened::file:
        return Kind::file;
    case Opened::folder:
        return Kind::folder;
    case Opened::link:
    case Opened::followed:
        return Kind::link;
    case Opened::unknown:
        break;
    }

    return Kind::unknown;
}

OpenFolder OpenFolder::openFolder(const Name& name) const
{
    if (!isOpen() || !isPlainName(name))
        return {};

    UniqueHandle inside;

    if (!NT_SUCCESS(openAt(handle->get(), name, folderAccess, FILE_OPEN, FILE_DIRECTORY_FILE, inside))
        || whatIs(handle->get(), inside.handle, name) != Opened::folder
        || !sameVolume(inside.handle, handle->volume))
        return {};

    auto opened = Handle::of(std::move(inside));
    return opened != nullptr ? OpenFolder(std::move(opened)) : OpenFolder();
}

OpenFolder OpenFolder::createFolder(const Name& name) const
{
    if (!isOpen() || !isPlainName(name))
        return {};

    UniqueHandle created;

    if (!NT_SUCCESS(openAt(handle->get(), name, folderAccess, FILE_CREATE, FILE_DIRECTORY_FILE, created,
                           FILE_ATTRIBUTE_NORMAL)))
        return {};

    auto opened = Handle::of(std::move(created));
    return opened != nullptr ? OpenFolder(std::move(opened)) : OpenFolder();
}

bool OpenFolder::list(std::vector<Name>& names) const
{
    return isOpen() && listAt(handle->get(), names);
}

bool OpenFolder::rename(const Name& from, const OpenFolder& into, const Name& to) const
{
    if (!isOpen() || !into.isOpen() || !isPlainName(from) || !isPlainName(to))
        return false;

    UniqueHandle item;

    if (!NT_SUCCESS(openAt(handle->get(), from, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, item)))
        return false;

    // Renaming what Wine followed would move the target of a link.
    const auto kind = whatIs(handle->get(), item.handle, from);

    if (kind == Opened::followed || kind == Opened::unknown)
        return false;

    std::vector<char> buffer(sizeof(RenameInformation) + to.size() * sizeof(WCHAR));
    auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
    info->replaceIfExists = FALSE; // a taken name is refused in the same step
    info->rootDirectory = into.handle->get();
    info->fileNameLength = (ULONG) (to.size() * sizeof(WCHAR));
    std::copy(to.begin(), to.end(), info->fileName);
    IO_STATUS_BLOCK io = {};

    return NT_SUCCESS(
        NtSetInformationFile(item.handle, &io, info, (ULONG) buffer.size(), FileRenameInformation));
}

bool OpenFolder::removeAll(const Name& name) const
{
    return isOpen() && removeAllAt(handle->get(), name, handle->volume);
}

bool OpenFolder::mayRemoveAll(const Name& name) const
{
    return isOpen() && mayRemoveAllAt(handle->get(), name, handle->volume);
}

OpenFolder::NewFile OpenFolder::createFile(const Name& name) const
{
    NewFile file;
    UniqueHandle created;

    if (isOpen() && isPlainName(name)
        && NT_SUCCESS(openAt(handle->get(), name, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_CREATE,
                             FILE_NON_DIRECTORY_FILE, created, FILE_ATTRIBUTE_NORMAL)))
    {
        file.handle = std::make_unique<NewFile::Handle>();
        file.handle->file = std::move(created);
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
        const auto chunk = (DWORD) std::min(size, (size_t) 1 << 30);
        DWORD written = 0;

        // A full disk or a quota: nothing more of this file counts.
        if (!WriteFile(handle->file.handle, bytes, chunk, &written, nullptr) || written == 0)
        {
            handle->failed = true;
            return false;
        }

        bytes += written;
        size -= written;
    }

    return true;
}

bool OpenFolder::NewFile::finish(Time time)
{
    if (!isOpen())
        return false;

    const auto when = fileTimeOf(time);
    const bool ok =
        !handle->failed && SetFileTime(handle->file.handle, &when, &when, &when) != 0 && handle->file.close();
    handle.reset();
    return ok;
}

std::intptr_t OpenFolder::nativeHandle() const
{
    return isOpen() ? (std::intptr_t) handle->get() : 0;
}

bool OpenFolder::identify(Identity& identity) const
{
    BY_HANDLE_FILE_INFORMATION info = {};

    if (!isOpen() || !GetFileInformationByHandle(handle->get(), &info))
        return false;

    identity = {(uint64) info.dwVolumeSerialNumber,
                ((uint64) info.nFileIndexHigh << 32) | (uint64) info.nFileIndexLow};
    return true;
}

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

    if (!mayGoDeeper(levels) || (!allowsAt(fd, ".", X_OK) && !letFolderLoseItems(fd)))
        return false;

    level.complete = listAt(fd, level.names);

    if (!level.names.empty() && !letFolderLoseItems(fd))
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

    return listAt(fd, level.names) && (level.names.empty() || folderWillLoseItems(fd));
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

#endif
