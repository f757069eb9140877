#include "platform/BundleLock.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace juce;

#if JUCE_WINDOWS

// WINDOWS-HALF

#else

// flock on a descriptor of the install folder itself: every path to the folder meets the same lock, it
// needs no file anywhere, and it dies with the process that held it.
struct BundleLock::Handle
{
    int fd = -1;
    bool held = false;
};

BundleLock::BundleLock(const OpenFolder& installFolder, int waitMillis) : handle(std::make_unique<Handle>())
{
    if (!installFolder.isOpen())
        return;

    // A descriptor of its own: a lock belongs to one open of the folder, and the folder's own
    // descriptor is shared by everything that works in it.
    handle->fd = openat((int) installFolder.nativeHandle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (handle->fd < 0)
        return;

    const auto giveUpAt = Time::getMillisecondCounter() + (uint32) jmax(0, waitMillis);

    for (;;)
    {
        if (flock(handle->fd, LOCK_EX | LOCK_NB) == 0)
        {
            handle->held = true;
            return;
        }

        if ((errno != EWOULDBLOCK && errno != EINTR) || Time::getMillisecondCounter() >= giveUpAt)
            return;

        Thread::sleep(10);
    }
}

BundleLock::~BundleLock()
{
    if (handle->fd >= 0)
        close(handle->fd);
}

bool BundleLock::isHeld() const
{
    return handle->held;
}

#endif
