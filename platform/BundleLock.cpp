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

// A named mutex keyed on the install folder's identity (its volume and its file index), so that every
// spelling of the folder (another case, a short name, a second drive letter, a junction) meets the same
// lock. No file is left behind, and a mutex abandoned by a process that died counts as free.
struct BundleLock::Handle
{
    HANDLE mutex = nullptr;
    bool held = false;
};

namespace
{
// Across sessions where the system allows it (an elevated copy and a plain one), in this session where not.
HANDLE mutexFor(const OpenFolder::Identity& identity)
{
    const auto name = "vel_installer-folder-" + String::toHexString((int64) identity.device) + "-"
                      + String::toHexString((int64) identity.item);

    for (const auto* scope : {"Global\\", "Local\\"})
        if (auto* mutex = CreateMutexW(nullptr, FALSE, (scope + name).toWideCharPointer()))
            return mutex;

    return nullptr;
}
} // namespace

BundleLock::BundleLock(const OpenFolder& installFolder, int waitMillis) : handle(std::make_unique<Handle>())
{
    OpenFolder::Identity identity;

    if (!installFolder.identify(identity) || (handle->mutex = mutexFor(identity)) == nullptr)
        return;

    const auto result = WaitForSingleObject(handle->mutex, (DWORD) jmax(0, waitMillis));
    handle->held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

BundleLock::~BundleLock()
{
    if (handle->held)
        ReleaseMutex(handle->mutex);

    if (handle->mutex != nullptr)
        CloseHandle(handle->mutex);
}

bool BundleLock::isHeld() const
{
    return handle->held;
}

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
