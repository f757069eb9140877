#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A folder opened once and then worked in by the names of the items directly inside it. Nothing that
// is found inside is ever reached through a path: each step opens, creates, renames or removes one
// name relative to an open folder, so a folder that someone swaps for a link while the installer
// works is never entered, and a name is taken byte for byte as the disk holds it (a "~", a name that
// is not UTF-8). A link is an item of its own, never a way in, and the walk never leaves the device of
// the folder it starts from.
class OpenFolder
{
public:
#if JUCE_WINDOWS
    using Name = std::wstring; // UTF-16, as the file system holds it
#else
    using Name = std::string; // bytes, as the file system holds them
#endif

    // One of the installer's own names (a bundle's, a working name) in the file system's form.
    static Name nameOf(const juce::String& name);

    // A folder that the program names itself (an install folder, which may well be a link to the
    // folder that serves); not open when it is missing or no folder.
    static OpenFolder open(const juce::File& folder);

    // The same, refused when the folder itself is a link (or, on Windows, a junction): for a folder
    // that others may write to, whose items are found rather than named.
    static OpenFolder openUnlinked(const juce::File& folder);

    // A name found on disk as text; none when it is not valid UTF-8 (UTF-16 on Windows), as no name
    // of the installer's own is.
    static std::optional<juce::String> textOf(const Name& name);

    // The same, creating the folder and its missing parents first, all of them or none.
    static OpenFolder openOrCreate(const juce::File& folder);

    // Whether a folder that the program names itself is not there at all, so that it holds nothing. One
    // that is there but cannot be reached (a folder above it without search permission, a loop of links,
    // a file in its path) may hold anything.
    static bool isMissingFolder(const juce::File& folder);

    OpenFolder();
    OpenFolder(OpenFolder&&) noexcept;
    OpenFolder& operator=(OpenFolder&&) noexcept;
    ~OpenFolder();

    bool isOpen() const;

    enum class Kind
    {
        missing,
        file,
        folder, // a real folder, not a link to one
        link,   // a symbolic link or, on Windows, any reparse point (a junction)
        other,  // a pipe, a device, a socket
        unknown // cannot be told (no permission to look)
    };

    Kind kindOf(const Name& name) const;
    bool isPresent(const Name& name) const;

    // A real folder inside, on this folder's device; not open when the name is anything else.
    OpenFolder openFolder(const Name& name) const;

    // A new folder inside, opened; not open when the name is taken or cannot be made.
    OpenFolder createFolder(const Name& name) const;

    // Removes the item when it is a plain file, never a folder, a link, a pipe or a device, last written
    // no later than `latest`. On Windows it is checked and removed through one handle; elsewhere the
    // removal refuses a folder swapped in since the check, and a link goes as the link it is.
    bool removeFileWrittenBefore(const Name& name, juce::Time latest) const;

    // The names inside; false when the folder cannot be listed completely.
    bool list(std::vector<Name>& names) const;

    // Renames one item into another open folder (or this one); refuses, in the same step, a name that
    // is taken, so that nothing which appears meanwhile is replaced.
    bool rename(const Name& from, const OpenFolder& into, const Name& to) const;

    // How many levels of folders below an item its removal goes into (a real bundle is a few deep). A
    // walk holds one descriptor or handle a level, so this bounds them, and it never recurses.
    static constexpr int maxDepth = 256;

    // Removes the item and, for a folder, everything inside it down to maxDepth: links as links, nothing
    // across another device. A folder inside that is ours and lacks the read, write or search permission
    // that removal needs gets it; nothing else changes. False when anything of it stays.
    bool removeAll(const Name& name) const;

    // Whether removeAll would remove all of it, told without changing anything: what refuses it for
    // good (a folder that cannot be listed, another owner's folder without write permission, an
    // immutable or append-only item, another user's item in that user's sticky folder, a locked file, a
    // plug-in that a host has loaded, another device inside, folders deeper than maxDepth) fails it.
    // This folder itself stays as it is and must allow the removal as it stands. A folder of ours that
    // must be given a permission to be looked into has it only while the check looks.
    bool mayRemoveAll(const Name& name) const;

    // A file written from nothing, under a name that nothing else had.
    class NewFile
    {
    public:
        NewFile();
        NewFile(NewFile&&) noexcept;
        NewFile& operator=(NewFile&&) noexcept;
        ~NewFile();

        bool isOpen() const;
        bool write(const void* data, size_t size);

        // Gives the file its times, and closes it. False when any write failed or fell short.
        bool finish(juce::Time time);

    private:
        friend class OpenFolder;
        struct Handle;
        std::unique_ptr<Handle> handle;
    };

    // Not open when the name is taken.
    NewFile createFile(const Name& name) const;

    // Two opens of the same folder, however it was spelled or reached, give the same key.
    struct Identity
    {
        juce::uint64 device = 0, item = 0;
    };

    bool identify(Identity& identity) const;

private:
    friend class BundleLock;
    struct Handle;

    static OpenFolder openPath(const juce::File& folder, bool followLink);

    // The descriptor (a HANDLE on Windows) that the folder's lock is taken through.
    std::intptr_t nativeHandle() const;

    std::unique_ptr<Handle> handle;

    explicit OpenFolder(std::unique_ptr<Handle>);

    JUCE_DECLARE_NON_COPYABLE(OpenFolder)
};
