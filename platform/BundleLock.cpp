#include "platform/BundleLock.h"

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace juce;

namespace
{
// One name per bundle path, short and free of separators whatever the path holds.
String lockNameFor(const File& bundle, bool caseSensitivePaths)
{
    auto path = bundle.getFullPathName();

    if (!caseSensitivePaths)
        path = path.toLowerCase();

    return "vel_installer-bundle-" + String::toHexString(path.hashCode64());
}
} // namespace

#if JUCE_WINDOWS

// A named mutex: no file is left behind, and one abandoned by a process that died counts as free.
struct BundleLock::Handle
{
    InterProcessLock lock;
    bool held = false;

    explicit Handle(const String& name) : lock(name) {}
};

BundleLock::BundleLock(const File& bundle, int waitMillis)
    : handle(std::make_unique<Handle>(lockNameFor(bundle, false)))
{
    handle->held = handle->lock.enter(waitMillis);
}

BundleLock::~BundleLock()
{
    if (handle->held)
        handle->lock.exit();
}

bool BundleLock::isHeld() const
{
    return handle->held;
}

#else

// flock on a file in the machine's shared temporary folder; the lock dies with its process. The holder
// removes the file when done, so a waiter that locked a file no longer at its path tries again with the
// current one. It is opened read-only so that every user can lock a file that another user created.
struct BundleLock::Handle
{
    String path;
    int fd = -1;
    bool held = false;
};

namespace
{
bool isStillAtItsPath(int fd, const String& path)
{
    struct stat opened = {}, named = {};
    return fstat(fd, &opened) == 0 && lstat(path.toRawUTF8(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}
} // namespace

BundleLock::BundleLock(const File& bundle, int waitMillis) : handle(std::make_unique<Handle>())
{
    File folder("/var/tmp");

    if (!folder.isDirectory())
        folder = File("/tmp");

    handle->path = folder.getChildFile(lockNameFor(bundle, true) + ".lock").getFullPathName();
    const auto giveUpAt = Time::getMillisecondCounter() + (uint32) jmax(0, waitMillis);

    for (;;)
    {
        handle->fd = open(handle->path.toRawUTF8(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);

        if (handle->fd < 0)
            return;

        if (flock(handle->fd, LOCK_EX | LOCK_NB) == 0)
        {
            if (isStillAtItsPath(handle->fd, handle->path))
            {
                handle->held = true;
                return;
            }
        }
        else if (errno != EWOULDBLOCK && errno != EINTR)
        {
            close(handle->fd);
            handle->fd = -1;
            return;
        }

        close(handle->fd);
        handle->fd = -1;

        if (Time::getMillisecondCounter() >= giveUpAt)
            return;

        Thread::sleep(10);
    }
}

BundleLock::~BundleLock()
{
    if (handle->held)
        unlink(handle->path.toRawUTF8());

    if (handle->fd >= 0)
        close(handle->fd);
}

bool BundleLock::isHeld() const
{
    return handle->held;
}

#endif
