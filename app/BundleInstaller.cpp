#include "app/BundleInstaller.h"

using namespace juce;

namespace
{
// Beside the bundle while an install runs; an attempt cut short leaves them for the next one to settle.
File stagingFolderFor(const File& bundle)
{
    return bundle.getSiblingFile(bundle.getFileName() + ".vel-staging");
}

File setAsideFor(const File& bundle)
{
    return bundle.getSiblingFile(bundle.getFileName() + ".vel-old");
}

bool existsOrIsLink(const File& item)
{
    return item.exists() || item.isSymbolicLink();
}

// A read-only file would refuse deletion on Windows. Links are left alone, never followed: what they
// point to is not ours, and links that lead back into the bundle would make the walk endless.
void makeWritable(const File& item)
{
    if (item.isSymbolicLink())
        return;

    item.setReadOnly(false, false);

    if (item.isDirectory())
        for (const auto& child : item.findChildFiles(File::findFilesAndDirectories, false))
            makeWritable(child);
}

bool removeCompletely(const File& item)
{
    if (!existsOrIsLink(item))
        return true;

    makeWritable(item);
    item.deleteRecursively(false);
    return !existsOrIsLink(item);
}

// Copies an entry's bytes and checks every write: the framework's own unpacking misses a write that
// fails or falls short after the file was opened (a full disk, a size limit).
bool copyAll(InputStream& in, FileOutputStream& out)
{
    HeapBlock<char> buffer(65536);

    for (;;)
    {
        const int count = in.read(buffer, 65536);

        if (count <= 0)
            return count == 0;

        if (!out.write(buffer, (size_t) count))
            return false;
    }
}

bool unpackEntry(ZipFile& zip, int index, const File& folder)
{
    const auto* entry = zip.getEntry(index);
    const auto path = entry->filename.replaceCharacter('\\', '/');
    const auto target = folder.getChildFile(path);

    if (path.isEmpty() || entry->isSymbolicLink || !target.isAChildOf(folder))
        return false;

    if (path.endsWithChar('/'))
        return target.createDirectory().wasOk();

    std::unique_ptr<InputStream> in(zip.createStreamForEntry(index));

    // A later entry of the same name replaces the earlier one, as an overwriting unzip does.
    if (in == nullptr || !removeCompletely(target) || !target.getParentDirectory().createDirectory().wasOk())
        return false;

    {
        FileOutputStream out(target);

        if (out.failedToOpen() || !copyAll(*in, out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (target.getSize() != entry->uncompressedSize)
        return false;

    target.setCreationTime(entry->fileTime);
    target.setLastModificationTime(entry->fileTime);
    target.setLastAccessTime(entry->fileTime);
    return true;
}

bool unpackAll(const MemoryBlock& archive, const File& folder)
{
    ZipFile zip(new MemoryInputStream(archive, false), true);

    if (zip.getNumEntries() == 0)
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (!unpackEntry(zip, i, folder))
            return false;

    return true;
}

// Renames an item to a free probe name and back. Whatever refuses this (an immutable or locked file, a
// folder without write access) would also refuse deletion, so a bundle is only removed once all of it
// passes, and a bundle that cannot go stays whole.
bool canRemove(const File& item)
{
    if (!existsOrIsLink(item))
        return true;

    if (item.isDirectory() && !item.isSymbolicLink())
        for (const auto& child : item.findChildFiles(File::findFilesAndDirectories, false))
            if (!canRemove(child))
                return false;

    const auto probe = item.getSiblingFile(item.getFileName() + ".vel-probe").getNonexistentSibling(false);

    if (!item.moveFileTo(probe))
        return false;

    return probe.moveFileTo(item);
}

// An earlier attempt cut short between setting the old bundle aside and putting the new one in left
// the only copy aside: it goes back first. A set-aside copy beside a bundle is an old one whose removal
// failed, and staging leftovers are never complete.
bool settleLeftovers(const File& bundle)
{
    const auto setAside = setAsideFor(bundle);

    if (existsOrIsLink(setAside))
    {
        const bool restored =
            !existsOrIsLink(bundle) ? setAside.moveFileTo(bundle) : removeCompletely(setAside);

        if (!restored)
            return false;
    }

    return removeCompletely(stagingFolderFor(bundle));
}

bool unpackIntoStaging(const MemoryBlock& archive, const File& installFolder, const File& staging)
{
    if (!installFolder.createDirectory().wasOk() || !staging.createDirectory().wasOk())
        return false;

    try
    {
        return unpackAll(archive, staging);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Moves the complete new bundle in place of the old one; on failure the old one is put back.
bool swapIn(const File& fresh, const File& bundle)
{
    const auto setAside = setAsideFor(bundle);
    const bool hadBundle = existsOrIsLink(bundle);

    if (hadBundle && !bundle.moveFileTo(setAside))
        return false;

    if (!fresh.moveFileTo(bundle))
    {
        // Should this fail too, the old bundle waits aside and the next attempt restores it.
        if (hadBundle)
            setAside.moveFileTo(bundle);

        return false;
    }

    return removeCompletely(setAside);
}
} // namespace

bool BundleInstaller::install(const File& installFolder, const String& bundleName, const void* archive,
                              size_t archiveSize)
{
    // Without a folder the bundle's path would be the root of the drive.
    if (installFolder == File() || bundleName.isEmpty())
        return false;

    const auto bundle = installFolder.getChildFile(bundleName);
    const auto staging = stagingFolderFor(bundle);

    // The payload is copied before anything on disk is touched; one copy at a time.
    std::unique_ptr<MemoryBlock> copy;

    try
    {
        copy = std::make_unique<MemoryBlock>(archive, archiveSize);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    if (!settleLeftovers(bundle))
        return false;

    const auto fresh = staging.getChildFile(bundleName);
    const bool ready =
        unpackIntoStaging(*copy, installFolder, staging) && existsOrIsLink(fresh) && canRemove(bundle);
    copy.reset();

    const bool swapped = ready && swapIn(fresh, bundle);
    return removeCompletely(staging) && swapped;
}

bool BundleInstaller::uninstall(const File& bundle)
{
    if (bundle == File() || !settleLeftovers(bundle) || !canRemove(bundle))
        return false;

    return removeCompletely(bundle);
}
