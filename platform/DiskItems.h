#pragma once

#include <juce_core/juce_core.h>

// Single items on disk, taken as they are: a link is an item of its own, never followed, so a bundle
// that is (or holds) a dangling or looping link can still be moved and removed, and nothing it points
// to is touched. Each call is one step on disk, so a run cut short between two calls leaves whole items.
class DiskItems
{
public:
    // Whether anything (a file, a folder, a link, dangling or not) has this name.
    static bool isPresent(const juce::File& item);

    // A real folder, not a link to one.
    static bool isFolder(const juce::File& folder);

    // The items inside a folder (an install folder may well be a link to one; whoever must not enter
    // a link asks isFolder first); false when the folder cannot be listed.
    static bool listFolder(const juce::File& folder, juce::Array<juce::File>& children);

    // Renames the item itself; fails when something already has the new name.
    static bool rename(const juce::File& from, const juce::File& to);

    // The folder an item lies in: one that is being removed as well (a folder inside a bundle), which
    // may be opened for the removal since nothing of it stays, or one that stays (the install folder,
    // which belongs to the user and keeps its permissions whatever it allows).
    enum class ItsFolder
    {
        goesToo,
        stays
    };

    // Removes one file, link or empty folder. Makes only that removal possible where it is refused for
    // a reason the installer may lift (its own folder that goes too without write permission, a
    // read-only attribute on Windows) and changes nothing that removal does not need.
    static bool removeOne(const juce::File& item, ItsFolder folder);

    // Whether removeOne could remove this item once a folder's items are gone: what refuses it for good
    // (an immutable or locked file, a folder that stays or is another owner's without write permission,
    // a read-only disk) is told without changing anything.
    static bool mayRemove(const juce::File& item, ItsFolder folder);
};
