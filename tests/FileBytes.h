#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>

// A file's bytes as the tests compare them, byte for byte.
inline std::string bytesOf(const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return {static_cast<const char*>(data.getData()), data.getSize()};
}

// Writes exactly these bytes, making the folder when needed; a test fails when it cannot. Unlike
// File::replaceWithData, which deletes the file when given no bytes, this leaves an empty file.
inline void writeBytes(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);

    if (!out.openedOk() || !out.write(bytes.data(), bytes.size()))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
}
