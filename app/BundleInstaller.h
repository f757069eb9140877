#pragma once

#include <juce_core/juce_core.h>

// Puts one format's bundle in place from its zip archive, or removes it: whole or not at all. A host
// must never find a mix of old and new files, so the archive is unpacked into a staging folder beside
// the bundle, and only a complete copy replaces the old bundle.
class BundleInstaller
{
public:
    // Replaces (or creates) installFolder/bundleName with the archive's content; the install folder is
    // created when missing. False when anything failed, in which case a previous bundle is left exactly
    // as it was and nothing of the attempt remains.
    static bool install(const juce::File& installFolder, const juce::String& bundleName, const void* archive,
                        size_t archiveSize);

    // Removes the bundle. False when anything of it is left; a bundle that cannot be removed completely is
    // left untouched where that can be told in advance.
    static bool uninstall(const juce::File& bundle);
};
