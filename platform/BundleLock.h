#pragma once

#include <juce_core/juce_core.h>

// Held by one process at a time for one bundle path, so that two copies of the installer never work on
// the same bundle at once. The operating system releases it when the process ends, however it ends, so
// an attempt cut short never blocks a later one. It lives outside every folder that hosts scan.
class BundleLock
{
public:
    // Waits up to waitMillis for the lock (0: only tries once).
    BundleLock(const juce::File& bundle, int waitMillis);
    ~BundleLock();

    bool isHeld() const;

    // The file that carries the lock where the lock is a file (none where it is not).
    static juce::File lockFileFor(const juce::File& bundle);

private:
    struct Handle;
    std::unique_ptr<Handle> handle;

    JUCE_DECLARE_NON_COPYABLE(BundleLock)
};
