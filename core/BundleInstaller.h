#pragma once

#include <juce_core/juce_core.h>

// Puts one format's bundle in place from its zip archive, or removes it: whole or not at all. A host
// must never find a mix of old and new files, so the archive is unpacked into a staging folder beside
// the bundle, and only a complete copy replaces the old bundle.
//
// Every step on disk leaves a state that settle() turns into the wholly old or the wholly new bundle:
// `<bundle>.vel-staging` is never more than an unfinished copy, `<bundle>.vel-old` is always a whole old
// bundle (set aside while the new one moves in), and whatever is to be removed is first renamed to a
// `<bundle>.vel-left-*` name of its own, so that part of it is never taken for a bundle again.
class BundleInstaller
{
public:
    // Replaces (or creates) installFolder/bundleName with the archive's content; the install folder is
    // created when missing. False when the new bundle is not in place, in which case a previous bundle
    // is left exactly as it was and nothing of the attempt remains.
    static bool install(const juce::File& installFolder, const juce::String& bundleName, const void* archive,
                        size_t archiveSize);

    // Removes the bundle. False when anything of it is left; a bundle that cannot be removed completely is
    // left untouched where that can be told in advance.
    static bool uninstall(const juce::File& bundle);

    // Finishes what an install or uninstall cut short (a kill, a power loss) left beside the bundle.
    // Does nothing while another process works on this bundle.
    static void settle(const juce::File& bundle);

    // How long an install or uninstall waits for another process working on the same bundle.
    static constexpr int lockWaitMillis = 3000;
};
