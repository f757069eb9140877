#pragma once

#include <iterator>
#include <vector>

// Settings paths and the folder each one names, the same on Windows and off it: the Linux unit tests map
// them through the Wine prefix, the Windows ones run them under Wine. "" means no folder: the path is not
// one Windows could hold, or its drive is missing (the tests make sure D: is).
namespace windows_path_cases
{
struct Case
{
    const char* settingsPath;
    const char* folder; // in Windows form, as mapping the folder back gives it
};

// Every element is a literal name, "~" and all.
inline const Case literalNames[] = {
    {"C:\\~", "C:\\~"},
    {"C:\\~\\plugins", "C:\\~\\plugins"},
    {"C:\\~root\\x", "C:\\~root\\x"},
    {"C:\\~nosuchuser\\x", "C:\\~nosuchuser\\x"},
    {"C:\\~rooooooooooooooooooooooooooooooooooooooooooooot",
     "C:\\~rooooooooooooooooooooooooooooooooooooooooooooot"},
    {"C:\\a\\~\\b", "C:\\a\\~\\b"},
    {"C:\\~\\..\\~x", "C:\\~x"},
    {"C:\\x\\ leading blank", "C:\\x\\ leading blank"},
    {"C:\\x\\.hidden", "C:\\x\\.hidden"},
    {"C:\\x\\a.b", "C:\\x\\a.b"},
};

// ".." climbs no higher than the drive's root, and nothing is read against the current folder.
inline const Case climbs[] = {
    {"C:\\..\\..\\up", "C:\\up"},
    {"C:\\a\\..\\..\\b2", "C:\\b2"},
    {"C:\\..", "C:\\"},
    {"C:..\\x", "C:\\x"},
    {"C:x", "C:\\x"},
    {"c:/a/./b/../c", "C:\\a\\c"},
    {"\\..\\x", "C:\\x"},
    {"D:\\..\\..\\dd", ""},
    {"D:\\x", ""},
};

// What Windows cannot hold as a folder's name is no folder, wherever it stands in the path.
inline const Case unholdableNames[] = {
    {"C:\\ads:stream", ""},
    {"C:\\x\\a:b\\c", ""},
    {"C:\\foo. ", ""},
    {"C:\\foo.", ""},
    {"C:\\foo ", ""},
    {"C:\\foo\\...", ""},
    {"C:\\x\\CON", ""},
    {"C:\\x\\con", ""},
    {"C:\\x\\Con.txt", ""},
    {"C:\\x\\CON .txt", ""},
    {"C:\\PRN\\x", ""},
    {"C:\\x\\aux.tar.gz", ""},
    {"C:\\x\\NUL", ""},
    {"C:\\x\\COM1", ""},
    {"C:\\x\\com9", ""},
    {"C:\\x\\LPT1", ""},
    {"C:\\x\\lpt9.log", ""},
    {"C:\\x\\CONIN$", ""},
    {"C:\\x\\conin$", ""},
    {"C:\\x\\CONIN$.txt", ""},
    {"C:\\x\\CONOUT$", ""},
    {"C:\\x\\Conout$ .log", ""},
    {"C:\\CONOUT$\\x", ""},
    {"C:\\x\\COM\xc2\xb9", ""},
    {"C:\\x\\com\xc2\xb2", ""},
    {"C:\\x\\COM\xc2\xb3.txt", ""},
    {"C:\\x\\LPT\xc2\xb9", ""},
    {"C:\\x\\lpt\xc2\xb2.log", ""},
    {"C:\\LPT\xc2\xb3\\x", ""},
    {"C:\\x\\a*b", ""},
    {"C:\\x\\a?b", ""},
    {"C:\\x\\a\"b", ""},
    {"C:\\x\\a<b", ""},
    {"C:\\x\\a>b", ""},
    {"C:\\x\\a|b", ""},
    {"C:\\x\\a\tb", ""},
    {"C:\\x\\a\x1f", ""},
    {"C:\\bad*\\..\\x", ""},
    // Names that only look like the above.
    {"C:\\x\\CONSOLE", "C:\\x\\CONSOLE"},
    {"C:\\x\\xCON", "C:\\x\\xCON"},
    {"C:\\x\\COM10", "C:\\x\\COM10"},
    {"C:\\x\\CONIN", "C:\\x\\CONIN"},
    {"C:\\x\\CONIN$x", "C:\\x\\CONIN$x"},
    {"C:\\x\\CONOUT", "C:\\x\\CONOUT"},
    {"C:\\x\\COM\xc2\xb9\xc2\xb9", "C:\\x\\COM\xc2\xb9\xc2\xb9"},
    {"C:\\x\\COM\xe2\x81\xb4", "C:\\x\\COM\xe2\x81\xb4"},
    {"C:\\x\\LPT\xc2\xb0", "C:\\x\\LPT\xc2\xb0"},
    {"C:\\x\\LPT", "C:\\x\\LPT"},
    {"C:\\x\\NULL.txt", "C:\\x\\NULL.txt"},
    {"C:\\x\\a.b c", "C:\\x\\a.b c"},
};
inline std::vector<Case> allCases()
{
    std::vector<Case> all(std::begin(literalNames), std::end(literalNames));
    all.insert(all.end(), std::begin(climbs), std::end(climbs));
    all.insert(all.end(), std::begin(unholdableNames), std::end(unholdableNames));
    return all;
}
} // namespace windows_path_cases
