#include "platform/LeftoverFiles.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

using namespace juce;

#if JUCE_WINDOWS

namespace
{
constexpr DWORD notAPlainFile =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

Time timeOf(const FILETIME& written)
{
    ULARGE_INTEGER ticks;
    ticks.LowPart = written.dwLowDateTime;
    ticks.HighPart = written.dwHighDateTime;
    return Time((int64) ((ticks.QuadPart - 116444736000000000ULL) / 10000));
}

// Opened without following a link, checked again through the handle and deleted through it, so an item
// swapped in after the listing is either left alone or is the one that was checked.
void removeByHandle(const String& path, Time latest)
{
    const auto handle = CreateFileW(path.toWideCharPointer(), DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return;

    BY_HANDLE_FILE_INFORMATION info = {};

    if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & notAPlainFile) == 0
        && timeOf(info.ftLastWriteTime) <= latest)
    {
        FILE_DISPOSITION_INFO disposition = {TRUE};
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
    }

    CloseHandle(handle);
}
} // namespace

void LeftoverFiles::remove(const File& folder, const std::function<bool(const String&)>& isLeftover,
                           RelativeTime minimumAge)
{
    const auto folderPath = folder.getFullPathName();
    const auto folderAttributes = GetFileAttributesW(folderPath.toWideCharPointer());

    if (folderPath.isEmpty() || folderAttributes == INVALID_FILE_ATTRIBUTES
        || (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
        || (folderAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return;

    const auto latest = Time::getCurrentTime() - minimumAge;
    WIN32_FIND_DATAW found = {};
    const auto search = FindFirstFileExW((folderPath + "\\*").toWideCharPointer(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);

    if (search == INVALID_HANDLE_VALUE)
        return;

    StringArray names;

    do
    {
        const String name(found.cFileName);

        if ((found.dwFileAttributes & notAPlainFile) == 0 && isLeftover(name))
            names.add(name);
    } while (FindNextFileW(search, &found));

    FindClose(search);

    for (const auto& name : names)
        removeByHandle(folderPath + "\\" + name, latest);
}

#else

namespace
{
// The names in an open folder, as bytes; "." and ".." left out.
std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    const auto listingDescriptor = ::dup(folder);
    auto* listing = listingDescriptor >= 0 ? ::fdopendir(listingDescriptor) : nullptr;

    if (listing == nullptr)
    {
        if (listingDescriptor >= 0)
            ::close(listingDescriptor);

        return names;
    }

    while (const auto* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;

        if (name != "." && name != "..")
            names.push_back(name);
    }

    ::closedir(listing);
    return names;
}
} // namespace

void LeftoverFiles::remove(const File& folder, const std::function<bool(const String&)>& isLeftover,
                           RelativeTime minimumAge)
{
    const auto path = folder.getFullPathName();

    if (!path.startsWithChar('/'))
        return;

    const auto descriptor = ::open(path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (descriptor < 0)
        return;

    const auto latest = (Time::getCurrentTime() - minimumAge).toMilliseconds() / 1000;

    for (const auto& name : namesIn(descriptor))
    {
        struct stat info = {};

        // Names that are no UTF-8 are no names a writer of ours gives.
        if (!CharPointer_UTF8::isValidString(name.c_str(), (int) name.size())
            || !isLeftover(String::fromUTF8(name.c_str(), (int) name.size()))
            || ::fstatat(descriptor, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_mtime > latest)
            continue;

        // Without AT_REMOVEDIR a folder swapped in since the check is refused, and a link is removed as
        // the link it is.
        ::unlinkat(descriptor, name.c_str(), 0);
    }

    ::close(descriptor);
}

#endif
