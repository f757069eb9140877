#pragma once

#include <array>
#include <juce_core/juce_core.h>

#include "core/PluginFormat.h"

// The settings file that every installer of the maker shares: an XML document, despite its extension,
// whose root holds one attribute per plug-in format with that format's install folder as a Windows path.
// Folders are indexed like PluginFormat::all(). Failures are silent by design: the installer keeps
// working with the folders it has, and a file that cannot be read or written is left as it is.
class SettingsFile
{
public:
    static constexpr const char* fileName = "PluginManagerSettings.txt";
    static const juce::String note;

    static juce::File locate(const juce::File& makerFolder);

    // Start-up: removes what a writer stopped before it finished left beside the file (its temporary
    // files, once they are a minute old), then reads the folders from the file when it exists as a file,
    // otherwise creates the file from `folders`.
    static void loadOrCreate(const juce::File& settingsFile,
                             std::array<juce::File, PluginFormat::count>& folders);

    // Takes each format's folder from the file and creates any that are missing (a folder on a drive the
    // machine does not have is the empty file, so none). False, with `folders` untouched, when the file
    // does not parse; it is read as SettingsDocument::load reads it, as every reader of the file must.
    static bool read(const juce::File& settingsFile, std::array<juce::File, PluginFormat::count>& folders);

    // Writes a new file holding `folders`, creating the maker folder when needed.
    static bool create(const juce::File& settingsFile,
                       const std::array<juce::File, PluginFormat::count>& folders);

    // Sets one format's folder in an existing file and writes the whole document back. False, writing
    // nothing, when the file does not parse.
    static bool rewrite(const juce::File& settingsFile, const juce::String& key, const juce::File& folder);
};
