#include "core/BundleInstaller.h"

#include "core/ZipDirectory.h"
#include "platform/BundleLock.h"
#include "platform/OpenFolder.h"

#include <zlib.h>

using namespace juce;

namespace
{
using Name = OpenFolder::Name;

// The names beside the bundle that only the installer uses.
struct WorkingNames
{
    Name bundle, staging, setAside, leftoverPrefix;

    explicit WorkingNames(const String& bundleName)
        : bundle(OpenFolder::nameOf(bundleName)), staging(OpenFolder::nameOf(bundleName + ".vel-staging")),
          setAside(OpenFolder::nameOf(bundleName + ".vel-old")),
          leftoverPrefix(OpenFolder::nameOf(bundleName + ".vel-left-"))
    {
    }

    bool isLeftover(const Name& name) const
    {
        return name.compare(0, leftoverPrefix.size(), leftoverPrefix) == 0;
    }
};

Name freeLeftoverName(const OpenFolder& folder, const WorkingNames& names)
{
    for (;;)
    {
        const auto name = names.leftoverPrefix
                          + OpenFolder::nameOf(String::toHexString(Random::getSystemRandom().nextInt64()));

        if (folder.kindOf(name) == OpenFolder::Kind::missing)
            return name;
    }
}

// Removes an item that is no longer wanted. What cannot be removed stays under a leftover name, where
// it never stands in the way of the bundle, and later runs try again. False when something stays.
bool discard(const OpenFolder& folder, const Name& item, const WorkingNames& names)
{
    if (folder.kindOf(item) == OpenFolder::Kind::missing)
        return true;

    auto doomed = item;

    if (!names.isLeftover(item))
    {
        const auto leftover = freeLeftoverName(folder, names);

        if (folder.rename(item, folder, leftover))
            doomed = leftover;
    }

    return folder.removeAll(doomed);
}

// A set-aside copy with no bundle in place is the only whole copy: it goes back (an install cut short
// before the new bundle moved in). Beside a bundle it is an old one that is no longer needed. A staging
// folder is never complete, and leftovers are retried. False only when the bundle cannot be put back.
bool settleLeftovers(const OpenFolder& folder, const WorkingNames& names)
{
    const auto bundleKind = folder.kindOf(names.bundle);

    // Without knowing whether a bundle is in place, the set-aside copy may be the only whole one.
    if (bundleKind == OpenFolder::Kind::unknown)
        return false;

    bool settled = true;

    if (folder.isPresent(names.setAside))
    {
        if (bundleKind == OpenFolder::Kind::missing)
            settled = folder.rename(names.setAside, folder, names.bundle);
        else
            discard(folder, names.setAside, names);
    }

    discard(folder, names.staging, names);

    std::vector<Name> inside;
    folder.list(inside);

    for (const auto& name : inside)
        if (names.isLeftover(name))
            folder.removeAll(name);

    return settled && folder.kindOf(names.setAside) == OpenFolder::Kind::missing;
}

// An entry may only create the bundle and what lies inside it: every path element a plain name that
// means the same on every system (no "..", no drive, no share, no stream, no control character).
bool isSafeEntryPath(const StringArray& elements, const String& bundleName)
{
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

// The folder inside, made when missing; never a link, never another device.
OpenFolder folderInside(const OpenFolder& folder, const Name& name)
{
    auto inside = folder.openFolder(name);

    if (!inside.isOpen() && folder.kindOf(name) == OpenFolder::Kind::missing)
        inside = folder.createFolder(name);

    return inside;
}

// The folder at these elements below the root, each made when missing.
OpenFolder folderBelow(const OpenFolder& root, const StringArray& elements)
{
    OpenFolder current;

    for (const auto& element : elements)
    {
        current = folderInside(current.isOpen() ? current : root, OpenFolder::nameOf(element));

        if (!current.isOpen())
            break;
    }

    return current;
}

// Copies an entry's bytes, checking every write and the data against what the archive declares: the
// framework's own unpacking misses a write that fails or falls short after the file was opened (a full
// disk, a size limit), and it does not check CRC-32 at all. Never writes more than the declared size.
bool copyChecked(InputStream& in, OpenFolder::NewFile& out, const ZipDirectory::Entry& declared)
{
    constexpr int bufferSize = 65536;
    HeapBlock<char> buffer(bufferSize);
    auto crc = ::crc32(0L, nullptr, 0);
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

        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(buffer.get()), (uInt) count);
    }

    return written == declared.size && (uint32) crc == declared.crc;
}

bool unpackFile(ZipFile& zip, int index, const ZipDirectory::Entry& declared, const OpenFolder& folder,
                const Name& name)
{
    std::unique_ptr<InputStream> in(zip.createStreamForEntry(index));

    // A later entry of the same name replaces the earlier one, as an overwriting unzip does.
    if (in == nullptr || !folder.isOpen() || !folder.removeAll(name))
        return false;

    auto out = folder.createFile(name);
    return out.isOpen() && copyChecked(*in, out, declared) && out.finish(zip.getEntry(index)->fileTime);
}

bool unpackEntry(ZipFile& zip, int index, const ZipDirectory::Entry& declared, const OpenFolder& staging,
                 const String& bundleName)
{
    const auto* entry = zip.getEntry(index);
    const auto path = entry->filename.replaceCharacter('\\', '/');
    auto elements = StringArray::fromTokens(path, "/", "");
    const bool isFolder = path.endsWithChar('/');

    if (isFolder)
        elements.remove(elements.size() - 1);

    if (entry->isSymbolicLink || entry->filename != declared.name || entry->uncompressedSize != declared.size
        || !isSafeEntryPath(elements, bundleName))
        return false;

    if (isFolder)
        return declared.size == 0 && folderBelow(staging, elements).isOpen();

    const auto fileName = OpenFolder::nameOf(elements[elements.size() - 1]);
    elements.remove(elements.size() - 1);
    if (elements.isEmpty())
        return unpackFile(zip, index, declared, staging, fileName);

    return unpackFile(zip, index, declared, folderBelow(staging, elements), fileName);
}

bool unpackAll(const MemoryBlock& archive, const OpenFolder& staging, const String& bundleName)
{
    const auto declared = ZipDirectory::read(archive.getData(), archive.getSize());
    ZipFile zip(new MemoryInputStream(archive, false), true);

    if (zip.getNumEntries() == 0 || zip.getNumEntries() != declared.size())
        return false;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (!unpackEntry(zip, i, declared.getReference(i), staging, bundleName))
            return false;

    return true;
}

bool unpackIntoStaging(const MemoryBlock& archive, const OpenFolder& staging, const String& bundleName)
{
    try
    {
        return staging.isOpen() && unpackAll(archive, staging, bundleName);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// Two renames put the complete new bundle in place; between them the old one waits whole under its
// set-aside name, which settle() puts back. Only after that is it removed, under a leftover name.
bool swapIn(const OpenFolder& folder, const OpenFolder& staging, const WorkingNames& names)
{
    const bool hadBundle = folder.isPresent(names.bundle);

    if (hadBundle && !folder.rename(names.bundle, folder, names.setAside))
        return false;

    if (!staging.rename(names.bundle, folder, names.bundle))
    {
        if (hadBundle)
            folder.rename(names.setAside, folder, names.bundle);

        return false;
    }

    // An old file that cannot go after all (a host opened it meanwhile) stays as a leftover; the new
    // bundle is in place all the same.
    discard(folder, names.setAside, names);
    return true;
}
} // namespace

bool BundleInstaller::install(const File& installFolder, const String& bundleName, const void* archive,
                              size_t archiveSize)
{
    // Without a folder the bundle's path would be the root of the drive.
    if (installFolder == File() || bundleName.isEmpty())
        return false;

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

    const auto folder = OpenFolder::openOrCreate(installFolder);
    const BundleLock lock(folder, lockWaitMillis);
    const WorkingNames names(bundleName);

    if (!lock.isHeld() || !settleLeftovers(folder, names))
        return false;

    bool swapped = false;
    {
        const auto staging = folder.createFolder(names.staging);
        const bool ready = unpackIntoStaging(*copy, staging, bundleName) && staging.isPresent(names.bundle)
                           && folder.mayRemoveAll(names.bundle);
        copy.reset();
        swapped = ready && swapIn(folder, staging, names);
    }

    discard(folder, names.staging, names);
    return swapped;
}

bool BundleInstaller::uninstall(const File& bundle)
{
    if (bundle == File())
        return false;

    const auto folder = OpenFolder::open(bundle.getParentDirectory());

    // No install folder, no bundle; but one that cannot be reached may hold it.
    if (!folder.isOpen())
        return OpenFolder::isMissingFolder(bundle.getParentDirectory());

    const BundleLock lock(folder, lockWaitMillis);
    const WorkingNames names(bundle.getFileName());

    if (!lock.isHeld() || !settleLeftovers(folder, names) || !folder.mayRemoveAll(names.bundle))
        return false;

    return discard(folder, names.bundle, names);
}

void BundleInstaller::settle(const File& bundle)
{
    if (bundle == File())
        return;

    const auto folder = OpenFolder::open(bundle.getParentDirectory());
    const BundleLock lock(folder, 0);

    if (lock.isHeld())
        settleLeftovers(folder, WorkingNames(bundle.getFileName()));
}
