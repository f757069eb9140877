#include "app/BundleInstaller.h"

using namespace juce;

namespace
{
// The framework's own unpacking does not notice a write error after a file was opened (a full disk), so
// every entry is written here and checked: all of its bytes read, written and flushed.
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

    if (in == nullptr || !target.getParentDirectory().createDirectory().wasOk())
        return false;

    {
        FileOutputStream out(target);

        if (out.failedToOpen())
            return false;

        const auto written = out.writeFromInputStream(*in, -1);
        out.flush();

        if (written != entry->uncompressedSize || !out.getStatus().wasOk())
            return false;
    }

    target.setCreationTime(entry->fileTime);
    target.setLastModificationTime(entry->fileTime);
    return true;
}

bool unpackAll(const void* archive, size_t archiveSize, const File& folder)
{
    // One copy of the payload in memory, freed when this returns.
    MemoryBlock copy(archive, archiveSize);
    ZipFile zip(new MemoryInputStream(copy, false), true);

    if (zip.getNumEntries() == 0)
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (!unpackEntry(zip, i, folder))
            return false;

    return true;
}

// Renames an item to a probe name and back. Whatever refuses this (an immutable file, a folder without
// write access) would also refuse deletion, so a bundle is only removed once all of it passes.
bool canRemove(const File& item)
{
    if (!item.exists())
        return true;

    if (item.isDirectory() && !item.isSymbolicLink())
        for (const auto& child : item.findChildFiles(File::findFilesAndDirectories, false))
            if (!canRemove(child))
                return false;

    const auto probe = item.getSiblingFile(item.getFileName() + ".vel-probe");

    if (probe.exists() || !item.moveFileTo(probe))
        return false;

    return probe.moveFileTo(item);
}

bool removeCompletely(const File& item)
{
    item.deleteRecursively(false);
    return !item.exists() && !item.isSymbolicLink();
}
} // namespace

File BundleInstaller::stagingFolderFor(const File& bundle)
{
    return bundle.getSiblingFile(bundle.getFileName() + ".vel-staging");
}

File BundleInstaller::setAsideFor(const File& bundle)
{
    return bundle.getSiblingFile(bundle.getFileName() + ".vel-old");
}

bool BundleInstaller::install(const File& installFolder, const String& bundleName, const void* archive,
                              size_t archiveSize)
{
    const auto bundle = installFolder.getChildFile(bundleName);
    const auto staging = stagingFolderFor(bundle);
    const auto setAside = setAsideFor(bundle);

    // Leftovers of an attempt that was cut short are never a bundle a host loads.
    if (!removeCompletely(staging) || !removeCompletely(setAside))
        return false;

    if (!installFolder.createDirectory().wasOk() || !staging.createDirectory().wasOk())
        return false;

    bool unpacked = false;

    try
    {
        unpacked = unpackAll(archive, archiveSize, staging);
    }
    catch (const std::bad_alloc&)
    {
        unpacked = false;
    }

    const auto fresh = staging.getChildFile(bundleName);

    if (!unpacked || !fresh.exists() || !canRemove(bundle))
    {
        removeCompletely(staging);
        return false;
    }

    const bool hadBundle = bundle.exists() || bundle.isSymbolicLink();

    if (hadBundle && !bundle.moveFileTo(setAside))
    {
        removeCompletely(staging);
        return false;
    }

    if (!fresh.moveFileTo(bundle))
    {
        if (hadBundle)
            setAside.moveFileTo(bundle);

        removeCompletely(staging);
        return false;
    }

    const bool leftNothing = removeCompletely(setAside);
    return removeCompletely(staging) && leftNothing;
}

bool BundleInstaller::uninstall(const File& bundle)
{
    if (!canRemove(bundle))
        return false;

    return removeCompletely(bundle);
}
