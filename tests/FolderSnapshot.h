#pragma once

#include <juce_core/juce_core.h>
#include <map>

// Everything below a folder: each item's path relative to the folder, with a file's bytes or the mark
// "<folder>" for a folder. Two equal snapshots mean a byte-identical tree.
using FolderSnapshot = std::map<juce::String, juce::MemoryBlock>;

FolderSnapshot snapshotOf(const juce::File& root);

// The entries of a zip archive in the same form, with '\' read as '/' and folders without their
// trailing separator.
FolderSnapshot snapshotOfArchive(const void* data, size_t size);
