#include "app/BundleInstaller.h"

#include "app/Crc32.h"
#include "app/ZipDirectory.h"
#include "platform/BundleLock.h"
#include "platform/DiskItems.h"

using namespace juce;

namespace
{
File stagingFolderFor(const File& bundle)
{
    return bundle.getSiblingFile(bundle.getFileName() + ".vel-staging");
}

File setAsideFor(const File& bundle)
{
    return bundle.getSiblingFile(bundle.getFileName() + ".vel-old");
}

String leftoverPrefixFor(const File& bundle)
{
    return bundle.getFileName() + ".vel-left-";
}

// The item and everything below it, inner items first; links are items, never entered. False when a
// folder cannot be listed: what it holds cannot be told, let alone removed.
bool collectItems(const File& item, Array<File>& items)
{
    if (DiskItems::isFolder(item))
    {
        Array<File> children;

        if (!DiskItems::listFolder(item, children))
            return false;

        for (const auto& child : children)
            if (!collectItems(child, items))
                return false;
    }

    items.add(item);
    return true;
}

// Told before anything is touched, so that a bundle that cannot go stays whole.
bool canRemove(const File& item)
{
    if (!DiskItems::isPresent(item))
        return true;

    Array<File> items;

    if (!collectItems(item, items))
        return false;

    // The item's own folder stays (the install folder) and must allow the removal as it stands.
    for (const auto& each : items)
        if (!DiskItems::mayRemove(each,
                                  each == item ? DiskItems::ItsFolder::stays : DiskItems::ItsFolder::goesToo))
            return false;

    return true;
}

bool removeItemAndInside(const File& item, DiskItems::ItsFolder itsFolder)
{
    bool complete = true;

    if (DiskItems::isFolder(item))
    {
        Array<File> children;
        complete = DiskItems::listFolder(item, children);

        for (const auto& child : children)
            complete = removeItemAndInside(child, DiskItems::ItsFolder::goesToo) && complete;
    }

    return DiskItems::removeOne(item, itsFolder) && complete;
}

// Only the folders inside the item, which go with it, may be opened for the removal; the folder that
// holds it stays as it is.
bool removeAll(const File& item)
{
    return removeItemAndInside(item, DiskItems::ItsFolder::stays);
}

File freeLeftoverName(const File& bundle)
{
    for (;;)
    {
        const auto name = bundle.getSiblingFile(leftoverPrefixFor(bundle)
                                                + String::toHexString(Random::getSystemRandom().nextInt64()));

        if (!DiskItems::isPresent(name))
            return name;
    }
}

// Removes an item that is no longer wanted. What cannot be removed stays under a leftover name, where
// it never stands in the way of the bundle, and later runs try again. False when something stays.
bool discard(const File& item, const File& bundle)
{
    if (!DiskItems::isPresent(item))
        return true;

    auto doomed = item;

    if (!item.getFileName().startsWith(leftoverPrefixFor(bundle)))
    {
        const auto leftover = freeLeftoverName(bundle);

        if (DiskItems::rename(item, leftover))
            doomed = leftover;
    }

    return removeAll(doomed);
}

// A set-aside copy with no bundle in place is the only whole copy: it goes back (an install cut short
// before the new bundle moved in). Beside a bundle it is an old one that is no longer needed. A staging
// folder is never complete, and leftovers are retried. False only when the bundle cannot be put back.
bool settleLeftovers(const File& bundle)
{
    const auto setAside = setAsideFor(bundle);
    bool settled = true;

    if (DiskItems::isPresent(setAside))
    {
        if (!DiskItems::isPresent(bundle))
            settled = DiskItems::rename(setAside, bundle);
        else
            discard(setAside, bundle);
    }

    discard(stagingFolderFor(bundle), bundle);

    Array<File> siblings;
    DiskItems::listFolder(bundle.getParentDirectory(), siblings);

    for (const auto& sibling : siblings)
        if (sibling.getFileName().startsWith(leftoverPrefixFor(bundle)))
            removeAll(sibling);

    return settled && !DiskItems::isPresent(setAside);
}

// An entry may only create the bundle and what lies inside it: every path element a plain name that
// means the same on every system (no "..", no drive, no share, no stream, no control character).
bool isSafeEntryPath(const String& path, const String& bundleName)
{
    auto elements = StringArray::fromTokens(path, "/", "");

    if (path.endsWithChar('/'))
        elements.remove(elements.size() - 1);

    if (elements.isEmpty() || elements[0] != bundleName)
        return false;

    for (const auto& element : elements)
    {
        if (element.isEmpty() || element == "." || element == ".." || element.containsAnyOf(":*?\"<>|"))
            return false;

        for (auto c : element)
            if (c < 0x20 || c == 0x7f)
                return false;
    }

    return true;
}

// Copies an entry's bytes, checking every write and the data against what the archive declares: the
// framework's own unpacking misses a write that fails or falls short after the file was opened (a full
// disk, a size limit), and it does not check CRC-32 at all. Never writes more than the declared size.
bool copyChecked(InputStream& in, FileOutputStream& out, const ZipDirectory::Entry& declared)
{
    constexpr int bufferSize = 65536;
    HeapBlock<char> buffer(bufferSize);
    Crc32 crc;
    int64 written = 0;

    for (;;)
    {
        const int count = in.read(buffer, bufferSize);

        if (count < 0)
            return false;

        if (count == 0)
            break;

        written += count;

        if (written > declared.size || !out.write(buffer, (size_t) count))
            return false;

        crc.update(buffer, (size_t) count);
    }

    return written == declared.size && crc.value() == declared.crc;
}

bool unpackEntry(ZipFile& zip, int index, const ZipDirectory::Entry& declared, const File& folder,
                 const String& bundleName)
{
    const auto* entry = zip.getEntry(index);
    const auto path = entry->filename.replaceCharacter('\\', '/');

    if (entry->isSymbolicLink || entry->filename != declared.name || entry->uncompressedSize != declared.size
        || !isSafeEntryPath(path, bundleName))
        return false;

    const auto target = folder.getChildFile(path);

    if (path.endsWithChar('/'))
        return declared.size == 0 && target.createDirectory().wasOk();

    std::unique_ptr<InputStream> in(zip.createStreamForEntry(index));

    // A later entry of the same name replaces the earlier one, as an overwriting unzip does.
    if (in == nullptr || !removeAll(target) || !target.getParentDirectory().createDirectory().wasOk())
        return false;

    {
        FileOutputStream out(target);

        if (out.failedToOpen() || !copyChecked(*in, out, declared))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    if (target.getSize() != declared.size)
        return false;

    target.setCreationTime(entry->fileTime);
    target.setLastModificationTime(entry->fileTime);
    target.setLastAccessTime(entry->fileTime);
    return true;
}

bool unpackAll(const MemoryBlock& archive, const File& folder, const String& bundleName)
{
    const auto declared = ZipDirectory::read(archive.getData(), archive.getSize());
    ZipFile zip(new MemoryInputStream(archive, false), true);

    if (zip.getNumEntries() == 0 || zip.getNumEntries() != declared.size())
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (!unpackEntry(zip, i, declared.getReference(i), folder, bundleName))
            return false;

    return true;
}

bool unpackIntoStaging(const MemoryBlock& archive, const File& installFolder, const File& staging,
                       const String& bundleName)
{
    if (!installFolder.createDirectory().wasOk() || !staging.createDirectory().wasOk())
        return false;

    try
    {
        return unpackAll(archive, staging, bundleName);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Two renames put the complete new bundle in place; between them the old one waits whole under its
// set-aside name, which settle() puts back. Only after that is it removed, under a leftover name.
bool swapIn(const File& fresh, const File& bundle)
{
    const auto setAside = setAsideFor(bundle);
    const bool hadBundle = DiskItems::isPresent(bundle);

    if (hadBundle && !DiskItems::rename(bundle, setAside))
        return false;

    if (!DiskItems::rename(fresh, bundle))
    {
        if (hadBundle)
            DiskItems::rename(setAside, bundle);

        return false;
    }

    // An old file that cannot go after all (a host opened it meanwhile) stays as a leftover; the new
    // bundle is in place all the same.
    discard(setAside, bundle);
    return true;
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

    const BundleLock lock(bundle, lockWaitMillis);

    if (!lock.isHeld() || !settleLeftovers(bundle))
        return false;

    const auto fresh = staging.getChildFile(bundleName);
    const bool ready = unpackIntoStaging(*copy, installFolder, staging, bundleName)
                       && DiskItems::isPresent(fresh) && canRemove(bundle);
    copy.reset();

    const bool swapped = ready && swapIn(fresh, bundle);
    discard(staging, bundle);
    return swapped;
}

bool BundleInstaller::uninstall(const File& bundle)
{
    if (bundle == File())
        return false;

    const BundleLock lock(bundle, lockWaitMillis);

    if (!lock.isHeld() || !settleLeftovers(bundle) || !canRemove(bundle))
        return false;

    return discard(bundle, bundle);
}

void BundleInstaller::settle(const File& bundle)
{
    if (bundle == File())
        return;

    const BundleLock lock(bundle, 0);

    if (lock.isHeld())
        settleLeftovers(bundle);
}
