/*
 * Builds maps of a directory tree, either from disk or from a zip archive held in memory, so that
 * a test can compare the two with ==. Each key is a relative path with forward slashes. Files map
 * to their bytes and folders to one shared marker block. The archive side also adds each parent
 * folder implied by an entry's path, so an archive matches the tree it unpacks to.
 */
#include "tests/FolderSnapshot.h"

using namespace juce;

namespace
{
// Eight bytes: the text without its terminating zero.
const MemoryBlock folderMark("<folder>", 8);
}

FolderSnapshot snapshotOf(const File& root)
{
    FolderSnapshot snapshot;

    // A recursive walk with "*" that yields folders as well as files, so empty folders are listed
    // too.
    for (const auto& entry : RangedDirectoryIterator(root, true, "*", File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        MemoryBlock content;

        if (entry.isDirectory())
            content = folderMark;
        else
            file.loadFileAsData(content);

        // One separator on every system, as archive entries have it.
        snapshot[file.getRelativePathFrom(root).replaceCharacter(File::getSeparatorChar(), '/')] = content;
    }

    return snapshot;
}

FolderSnapshot snapshotOfArchive(const void* data, size_t size)
{
    FolderSnapshot snapshot;
    // The stream reads the caller's bytes without copying them (false), and the ZipFile deletes
    // the stream (true). The data must therefore outlive zip.
    ZipFile zip(new MemoryInputStream(data, size, false), true);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        auto path = zip.getEntry(i)->filename.replaceCharacter('\\', '/');

        // Directory entries end in '/' and are stored without it, so "a/b/" becomes the key "a/b".
        if (path.endsWithChar('/'))
        {
            snapshot[path.dropLastCharacters(1)] = folderMark;
            continue;
        }

        std::unique_ptr<InputStream> in(zip.createStreamForEntry(i));
        MemoryBlock content;
        in->readIntoMemoryBlock(content);
        snapshot[path] = content;

        // Folders that only appear as parts of entry paths exist on disk all the same.
        for (auto parent = path; parent.containsChar('/');)
        {
            parent = parent.upToLastOccurrenceOf("/", false, false);
            // emplace leaves an existing key alone. For "a/b/c.txt" this adds "a/b" and then "a".
            snapshot.emplace(parent, folderMark);
        }
    }

    return snapshot;
}
