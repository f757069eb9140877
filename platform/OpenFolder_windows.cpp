// OpenFolder on Windows: folders worked in through handles of the NT layer, relative to each other.
#include "platform/OpenFolder.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <windows.h>
#include <winternl.h>

using namespace juce;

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

    if (levels.size() == (size_t) OpenFolder::maxDepth && !level.names.empty())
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

// FILETIME counts 100 ns steps from 1601.
constexpr int64 millisecondsFrom1601To1970 = 11644473600000LL;

FILETIME fileTimeOf(Time time)
{
    const auto ticks = (uint64) (time.toMilliseconds() + millisecondsFrom1601To1970) * 10000;
    return {(DWORD) ticks, (DWORD) (ticks >> 32)};
}

Time timeOf(const FILETIME& written)
{
    const auto ticks = ((uint64) written.dwHighDateTime << 32) | written.dwLowDateTime;
    return Time((int64) (ticks / 10000) - millisecondsFrom1601To1970);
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
    return name.toWideCharPointer();
}

bool OpenFolder::removeFileWrittenBefore(const Name& name, Time latest) const
{
    constexpr DWORD notAPlainFile =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    UniqueHandle item;
    BY_HANDLE_FILE_INFORMATION info = {};

    if (!isOpen() || !isPlainName(name)
        || !NT_SUCCESS(openAt(handle->get(), name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                              FILE_NON_DIRECTORY_FILE, item))
        || !GetFileInformationByHandle(item.handle, &info) || (info.dwFileAttributes & notAPlainFile) != 0
        || timeOf(info.ftLastWriteTime) > latest)
        return false;

    return markForDeletion(item.handle);
}

bool OpenFolder::isMissingFolder(const File& folder)
{
    if (folder == File())
        return false;

    // Only the system's own "not found" means there is nothing: a folder that cannot be reached (no
    // access, a file on the way) may still hold a bundle. A link that leads nowhere leads to nothing.
    UniqueHandle opened(CreateFileW(folder.getFullPathName().toWideCharPointer(), 0, shareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const auto error = GetLastError();
    return opened.handle == nullptr && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
}

OpenFolder OpenFolder::open(const File& folder)
{
    // The install folder may be a junction or a link to the folder that serves; everything inside it
    // is taken as it is.
    return openPath(folder, true);
}

OpenFolder OpenFolder::openUnlinked(const File& folder)
{
    return openPath(folder, false);
}

std::optional<String> OpenFolder::textOf(const Name& name)
{
    // Every surrogate of the name is one of a pair.
    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto unit = (uint32) name[i];

        if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < name.size() && name[i + 1] >= 0xdc00
            && name[i + 1] <= 0xdfff)
            ++i;
        else if (unit >= 0xd800 && unit <= 0xdfff)
            return std::nullopt;
    }

    return String(CharPointer_UTF16(name.c_str()), name.size());
}

OpenFolder OpenFolder::openPath(const File& folder, bool followLink)
{
    if (folder == File())
        return {};

    UniqueHandle opened(CreateFileW(
        folder.getFullPathName().toWideCharPointer(), folderAccess, shareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};

    if (opened.handle == nullptr || !GetFileInformationByHandle(opened.handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
        || (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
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
