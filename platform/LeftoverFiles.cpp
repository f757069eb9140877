/*
 * Opens the folder through OpenFolder and lists its names. Each name that has a text form and that
 * isLeftover accepts goes to removeFileWrittenBefore.
 */
#include "platform/LeftoverFiles.h"

#include "platform/OpenFolder.h"

#include <vector>

using namespace juce;

void LeftoverFiles::remove(const File& folder, const std::function<bool(const String&)>& isLeftover,
                           RelativeTime minimumAge)
{
    const auto opened = OpenFolder::openUnlinked(folder);
    std::vector<OpenFolder::Name> names;

    if (!opened.isOpen())
        return;

    // What could be listed is looked at even when the listing stopped short.
    opened.list(names);
    // With a minimumAge of one hour, a file written 59 minutes ago is newer than latest and stays.
    const auto latest = Time::getCurrentTime() - minimumAge;

    for (const auto& name : names)
        if (const auto text = OpenFolder::textOf(name); text.has_value() && isLeftover(*text))
            opened.removeFileWrittenBefore(name, latest);
}
