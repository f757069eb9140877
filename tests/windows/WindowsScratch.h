#pragma once

// Helpers for the tests of the Windows disk code under Wine: a scratch folder in the prefix's temporary
// folder, the attributes of what lies below a folder, and bundle_tool.exe beside the tests.
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <windows.h>

namespace windows_tests
{
// The attributes a user sees and that refuse or hide things: read-only, hidden, system.
constexpr DWORD visibleAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

inline DWORD attributesOf(const juce::File& item)
{
    return GetFileAttributesW(item.getFullPathName().toWideCharPointer());
}

inline bool addAttributes(const juce::File& item, DWORD attributes)
{
    const auto now = attributesOf(item);
    return now != INVALID_FILE_ATTRIBUTES
           && SetFileAttributesW(item.getFullPathName().toWideCharPointer(), now | attributes) != 0;
}

// Each item's visible attributes below a folder and of the folder itself ("."), paths with '/'; items
// for which `leaveOut` says yes are not listed.
inline std::map<juce::String, DWORD>
attributesBelow(const juce::File& root, const std::function<bool(const juce::String&)>& leaveOut = {})
{
    std::map<juce::String, DWORD> attributes{{".", attributesOf(root) & visibleAttributes}};

    for (const auto& entry : juce::RangedDirectoryIterator(
             root, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto path = entry.getFile().getRelativePathFrom(root).replaceCharacter('\\', '/');

        if (!leaveOut || !leaveOut(path))
            attributes[path] = attributesOf(entry.getFile()) & visibleAttributes;
    }

    return attributes;
}

// Every file below a folder (and the folder's items) made read-only, as an old install or a tidy user
// may have left them.
inline void makeReadOnlyBelow(const juce::File& root)
{
    for (const auto& entry : juce::RangedDirectoryIterator(
             root, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
        addAttributes(entry.getFile(), FILE_ATTRIBUTE_READONLY);
}

// A fresh folder in the prefix's temporary folder, removed afterwards whatever attributes its items got.
struct Scratch
{
    juce::File folder;

    Scratch()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("vel_disk_core", "", false))
    {
        if (!folder.createDirectory())
            std::abort();
    }

    ~Scratch()
    {
        for (const auto& entry : juce::RangedDirectoryIterator(
                 folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
            SetFileAttributesW(entry.getFile().getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);

        folder.deleteRecursively(false);
    }

    juce::File write(const juce::String& name, const juce::MemoryBlock& data) const
    {
        const auto file = folder.getChildFile(name);
        file.getParentDirectory().createDirectory();
        file.replaceWithData(data.getData(), data.getSize());
        return file;
    }
};

// A program beside this one (bundle_tool.exe), run to its end; its exit code, or -1 when it did not end.
inline int runBeside(const juce::String& program, const juce::StringArray& args, int timeoutMillis = 30000)
{
    juce::StringArray command{juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                  .getSiblingFile(program)
                                  .getFullPathName()};
    command.addArray(args);

    juce::ChildProcess child;

    if (!child.start(command, 0) || !child.waitForProcessToFinish(timeoutMillis))
        return -1;

    return (int) child.getExitCode();
}
// bundle_tool.exe, beside this program.
inline juce::File bundleTool()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getSiblingFile("bundle_tool.exe");
}

// bundle_tool.exe holding the lock of the bundle's folder for a while, as another copy of the installer
// at work.
struct OtherCopy
{
    juce::ChildProcess process;

    OtherCopy(const juce::File& bundle, int millis)
    {
        process.start(juce::StringArray{bundleTool().getFullPathName(), "hold", bundle.getFullPathName(),
                                        juce::String(millis)});
    }

    // Once it says so, it holds the lock.
    bool holds()
    {
        char said[8] = {};
        return process.readProcessOutput(said, 4) == 4 && juce::String(said, 4) == "held";
    }
};
} // namespace windows_tests
