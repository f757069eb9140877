#include "platform/RegularFile.h"

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace juce;

#if JUCE_WINDOWS

// Named pipes and devices live outside the file system's folders on Windows, so the framework's own
// check for a file is enough there.
RegularFile::RegularFile(const File& file)
{
    if (!file.existsAsFile())
        return;

    stream = std::make_unique<FileInputStream>(file);

    if (stream->openedOk() && stream->getTotalLength() > 0)
        fileSize = std::uint64_t(stream->getTotalLength());
}

RegularFile::~RegularFile() = default;

bool RegularFile::readAt(std::uint64_t offset, void* dest, std::size_t size) const
{
    if (fileSize == 0 || offset > fileSize || size > fileSize - offset || !stream->setPosition(int64(offset)))
        return false;

    return stream->read(dest, int(size)) == int(size);
}

#else

// The check before the open keeps a FIFO from being opened at all; the open itself does not wait, so a
// file swapped for one of those in between is refused by the check of what was opened.
RegularFile::RegularFile(const File& file)
{
    const auto path = file.getFullPathName().toStdString();
    struct stat info = {};

    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;

    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (descriptor >= 0 && ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        fileSize = std::uint64_t(info.st_size);
}

RegularFile::~RegularFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool RegularFile::readAt(std::uint64_t offset, void* dest, std::size_t size) const
{
    if (fileSize == 0)
        return false;

    auto* bytes = static_cast<char*>(dest);

    while (size > 0)
    {
        if (offset > std::uint64_t(std::numeric_limits<off_t>::max()))
            return false;

        const auto done = ::pread(descriptor, bytes, size, off_t(offset));

        if (done < 0 && errno == EINTR)
            continue;

        if (done <= 0) // an error, or the file became shorter
            return false;

        bytes += done;
        offset += std::uint64_t(done);
        size -= std::size_t(done);
    }

    return true;
}

#endif

MemoryBlock RegularFile::readAll(std::size_t maxBytes) const
{
    if (fileSize == 0 || fileSize > maxBytes)
        return {};

    MemoryBlock content((size_t) fileSize);

    if (!readAt(0, content.getData(), content.getSize()))
        return {};

    return content;
}

MemoryBlock RegularFile::readUpTo(const File& file, std::size_t maxBytes)
{
    return RegularFile(file).readAll(maxBytes);
}
