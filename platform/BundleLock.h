#pragma once

#include "platform/OpenFolder.h"

// Held by one process at a time for one install folder, so that two copies of the installer never work
// on a bundle there at once. It belongs to the folder itself, not to how its path is spelled: a link to
// the folder and the folder meet the same lock. The operating system releases it when the process ends,
// however it ends, and nothing of it stays on disk, so nobody can leave anything behind that blocks a
// later run.
class BundleLock
{
public:
    // Waits up to waitMillis for the lock (0: only tries once).
    BundleLock(const OpenFolder& installFolder, int waitMillis);
    ~BundleLock();

    bool isHeld() const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle;

    JUCE_DECLARE_NON_COPYABLE(BundleLock)
};
