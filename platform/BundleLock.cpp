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

File BundleLock::lockFileFor(const File&)
{
    return {};
}

#else

// flock on a file in the machine's shared temporary folder, so that copies run by different users (an
// elevated one and a plain one) exclude each other as well; the lock dies with its process. The holder
// removes the file when done, so a waiter that locked a file no longer at its path tries again with the
// current one. A file another user left (a killed run; the sticky folder lets only its owner remove it)
// is opened read-only and without O_CREAT, which protected_regular refuses for another user's file, so
// every user can still lock it. A name that is not a plain file (a link, a pipe, a folder someone
// placed there) fails the lock at once; a file that someone holds locked for good makes every attempt
// give up after its bounded wait.
struct BundleLock::Handle
{
    String path;
    int fd = -1;
    bool held = false;
};

namespace
{
// The existing lock file, or a new one when there is none; -1 when the name cannot serve as a lock file.
int openLockFile(const String& path)
{
    for (;;)
    {
        // Non-blocking, so that a pipe placed at the name never stalls the open.
        const int fd = open(path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd >= 0)
        {
            struct stat info = {};

            if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
                return fd;

            close(fd);
            return -1;
        }

        if (errno != ENOENT)
            return -1;

        const int created =
            open(path.toRawUTF8(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

        // Readable for every user whatever the umask, since it may outlive this process.
        if (created >= 0)
        {
            fchmod(created, 0644);
            return created;
        }

        // Another process created it first: open that one.
        if (errno != EEXIST)
            return -1;
    }
}

bool isStillAtItsPath(int fd, const String& path)
{
    struct stat opened = {}, named = {};
    return fstat(fd, &opened) == 0 && lstat(path.toRawUTF8(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}
} // namespace

File BundleLock::lockFileFor(const File& bundle)
{
    File folder("/var/tmp");

    if (!folder.isDirectory())
        folder = File("/tmp");

    return folder.getChildFile(lockNameFor(bundle, true) + ".lock");
}

BundleLock::BundleLock(const File& bundle, int waitMillis) : handle(std::make_unique<Handle>())
{
    handle->path = lockFileFor(bundle).getFullPathName();
    const auto giveUpAt = Time::getMillisecondCounter() + (uint32) jmax(0, waitMillis);

    for (;;)
    {
        handle->fd = openLockFile(handle->path);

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
