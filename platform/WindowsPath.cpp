#include "platform/WindowsPath.h"

using namespace juce;

#if JUCE_WINDOWS

File WindowsPath::toNative(const String& windowsPath)
{
    // A network share ("\\host\share") or a device name ("\\.\", "\\?\") from the settings file would
    // make every paint wait on the network or a device, and hand the user's credentials to that host.
    const auto path = windowsPath.replaceCharacter('/', '\\');

    // The framework takes any character before a colon for a drive ("1:\x"); only a letter is one.
    const bool namesADrive = path.length() >= 2 && path[1] == ':';

    if (path.startsWith("\\\\") || !File::isAbsolutePath(path)
        || (namesADrive && (path[0] >= 128 || !CharacterFunctions::isLetter(path[0]))))
        return {};

    return File(path);
}

String WindowsPath::fromNative(const File& file)
{
    return file.getFullPathName();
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

bool startsWithDriveLetter(const String& path)
{
    return path.length() >= 2 && CharacterFunctions::isLetter(path[0]) && path[0] < 128 && path[1] == ':';
}

// Joins the elements of a path below a drive root the way Windows resolves them.
File resolveBelow(const File& root, const String& pathBelowRoot)
{
    StringArray kept;

    for (const auto& element : StringArray::fromTokens(pathBelowRoot, "/", {}))
    {
        if (element.isEmpty() || element == ".")
            continue;

        if (element == "..")
            kept.removeRange(kept.size() - 1, 1);
        else
            kept.add(element);
    }

    return kept.isEmpty() ? root : root.getChildFile(kept.joinIntoString("/"));
}

String withBackslashes(const String& path)
{
    return path.replaceCharacter('/', '\\');
}
} // namespace

File WindowsPath::toNative(const String& windowsPath)
{
    const auto path = windowsPath.replaceCharacter('\\', '/');

    if (startsWithDriveLetter(path))
    {
        const auto root = driveRoot(path[0]);

        // A drive is an entry of dosdevices that leads to a folder (C: and Z: always do). Without one
        // there is no drive, and so no folder on it, as on Windows: a folder made there would be taken
        // by Wine for a new drive.
        if (!isAlwaysThere(path[0]) && !root.isDirectory())
            return {};

        return resolveBelow(root, path.substring(2));
    }

    // Rooted without a drive ("\Program Files"): the root of the system drive.
    if (path.startsWithChar('/') && !path.startsWith("//"))
        return resolveBelow(driveRoot('c'), path);

    return {};
}

String WindowsPath::fromNative(const File& file)
{
    if (file == File())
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

        if (drive.length() == 2 && startsWithDriveLetter(drive))
            return drive.toUpperCase() + "\\"
                   + withBackslashes(below.fromFirstOccurrenceOf("/", false, false));
    }

    return "Z:" + withBackslashes(file.getFullPathName());
}

#endif
