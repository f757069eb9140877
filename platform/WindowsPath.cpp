#include "platform/WindowsPath.h"

#include <optional>

#if JUCE_WINDOWS
#include <windows.h>
#endif

using namespace juce;

namespace
{
// A settings path taken apart: its drive letter (upper case; 0 for a path rooted without one) and the
// names below the drive's root, every one a literal name Windows can hold as a folder's.
struct DrivePath
{
    juce_wchar drive = 0;
    StringArray names;
};

bool isDriveLetter(juce_wchar c)
{
    return c < 128 && CharacterFunctions::isLetter(c);
}

// A port's number: 1 to 9, or the superscript one, two and three, which Windows takes for 1, 2 and 3.
bool isPortNumber(juce_wchar c)
{
    return (c >= '1' && c <= '9') || c == 0xb9 || c == 0xb2 || c == 0xb3;
}

// The devices every folder of Windows answers to, with any extension and with blanks before it.
bool isDeviceName(const String& name)
{
    const auto stem = name.upToFirstOccurrenceOf(".", false, false).trimEnd().toUpperCase();

    for (const auto* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem == device)
            return true;

    return stem.length() == 4 && (stem.startsWith("COM") || stem.startsWith("LPT")) && isPortNumber(stem[3]);
}

bool windowsCanHoldName(const String& name)
{
    for (const auto c : name)
        if (c < 32)
            return false;

    return !name.containsAnyOf(":*?\"<>|") && !name.endsWithChar('.') && !name.endsWithChar(' ')
           && !isDeviceName(name);
}

// "\" and "/" both separate. ".." goes up one name and never above the drive's root, as on Windows; a
// name Windows cannot hold makes the whole path no folder, even where a later ".." would take it away.
std::optional<DrivePath> parse(const String& windowsPath)
{
    const auto path = windowsPath.replaceCharacter('/', '\\');
    DrivePath parsed;
    String below;

    if (path.length() >= 2 && path[1] == ':' && isDriveLetter(path[0]))
    {
        parsed.drive = CharacterFunctions::toUpperCase(path[0]);
        below = path.substring(2);
    }
    else if (path.startsWithChar('\\') && !path.startsWith("\\\\"))
    {
        below = path;
    }
    else
    {
        // Relative, a network share ("\\host\share"), or a device ("\\.\", "\\?\"): a share or a device
        // would make every paint wait on the network or the device, and hand the user's credentials to that
        // host.
        return {};
    }

    for (const auto& name : StringArray::fromTokens(below, "\\", {}))
    {
        if (name.isEmpty() || name == ".")
            continue;

        if (name == "..")
            parsed.names.removeRange(parsed.names.size() - 1, 1);
        else if (windowsCanHoldName(name))
            parsed.names.add(name);
        else
            return {};
    }

    return parsed;
}
} // namespace

#if JUCE_WINDOWS

namespace
{
juce_wchar systemDrive()
{
    WCHAR folder[MAX_PATH] = {};
    const auto length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return length >= 2 && length < MAX_PATH && folder[1] == L':' ? (juce_wchar) folder[0] : 'C';
}

bool machineHasDrive(juce_wchar drive)
{
    return drive >= 'A' && drive <= 'Z' && (GetLogicalDrives() & (1u << (drive - 'A'))) != 0;
}
} // namespace

File WindowsPath::toNative(const String& windowsPath)
{
    const auto parsed = parse(windowsPath);

    if (!parsed)
        return {};

    const auto drive = parsed->drive != 0 ? parsed->drive : CharacterFunctions::toUpperCase(systemDrive());

    if (!machineHasDrive(drive))
        return {};

    // Always the drive's root and the names: nothing is left for the framework to resolve against the
    // current folder.
    return File(String::charToString(drive) + ":\\" + parsed->names.joinIntoString("\\"));
}

String WindowsPath::fromNative(const File& file)
{
    // The framework spells a drive's root without its separator.
    const auto path = file.getFullPathName();
    return path.length() == 2 && path[1] == ':' ? path + "\\" : path;
}

#else

namespace
{
File winePrefix()
{
    const auto prefix = SystemStats::getEnvironmentVariable("WINEPREFIX", {});

    if (prefix.startsWithChar('/'))
        return File(prefix);

    return File::getSpecialLocation(File::userHomeDirectory).getChildFile(".wine");
}

File driveRoot(juce_wchar letter)
{
    letter = CharacterFunctions::toLowerCase(letter);

    if (letter == 'c')
        return winePrefix().getChildFile("drive_c");

    if (letter == 'z')
        return File("/");

    return winePrefix().getChildFile("dosdevices").getChildFile(String::charToString(letter) + ":");
}

bool isAlwaysThere(juce_wchar letter)
{
    letter = CharacterFunctions::toLowerCase(letter);
    return letter == 'c' || letter == 'z';
}

// The root and the names joined as text: the framework would take a first name starting with "~" for a
// home folder if it were asked to join them.
File joinedBelow(const File& root, const StringArray& names)
{
    if (names.isEmpty())
        return root;

    return File(File::addTrailingSeparator(root.getFullPathName()) + names.joinIntoString("/"));
}

String withBackslashes(const String& path)
{
    return path.replaceCharacter('/', '\\');
}
} // namespace

File WindowsPath::toNative(const String& windowsPath)
{
    const auto parsed = parse(windowsPath);

    if (!parsed)
        return {};

    // Rooted without a drive ("\\Program Files"): the root of the system drive.
    const auto drive = parsed->drive != 0 ? parsed->drive : 'C';
    const auto root = driveRoot(drive);

    // A drive is an entry of dosdevices that leads to a folder (C: and Z: always do). Without one there
    // is no drive, and so no folder on it, as on Windows: a folder made there would be taken by Wine for
    // a new drive.
    if (!isAlwaysThere(drive) && !root.isDirectory())
        return {};

    return joinedBelow(root, parsed->names);
}

String WindowsPath::fromNative(const File& file)
{
    // Only an absolute path names a place; anything else would be read against the current folder.
    if (!file.getFullPathName().startsWithChar('/'))
        return {};

    const auto driveC = driveRoot('c');

    if (file == driveC)
        return "C:\\";

    if (file.isAChildOf(driveC))
        return "C:\\" + withBackslashes(file.getRelativePathFrom(driveC));

    const auto dosDevices = driveC.getSiblingFile("dosdevices");

    if (file.isAChildOf(dosDevices))
    {
        const auto below = file.getRelativePathFrom(dosDevices);
        const auto drive = below.upToFirstOccurrenceOf("/", false, false);

        if (drive.length() == 2 && isDriveLetter(drive[0]) && drive[1] == ':')
            return drive.toUpperCase() + "\\"
                   + withBackslashes(below.fromFirstOccurrenceOf("/", false, false));
    }

    return "Z:" + withBackslashes(file.getFullPathName());
}

#endif
