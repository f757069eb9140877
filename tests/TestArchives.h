#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// Small zip archives for the bundle tests, made in memory with the framework's own writer.
inline juce::MemoryBlock zipOf(std::initializer_list<std::pair<juce::String, juce::String>> entries,
                               int compression = 9)
{
    juce::ZipFile::Builder builder;
    for (const auto& [path, content] : entries)
        builder.addEntry(new juce::MemoryInputStream(content.toRawUTF8(), content.getNumBytesAsUTF8(), true),
                         compression, path, juce::Time());

    juce::MemoryOutputStream archive;
    builder.writeToStream(archive, nullptr);
    return archive.getMemoryBlock();
}

// A small VST3 bundle of the real layout: a stored folder entry, files in and below the bundle.
inline juce::MemoryBlock bundleArchive(const juce::String& version, bool withExtraFile = false)
{
    const juce::String vst3 = "Nimbral2.vst3";

    if (withExtraFile)
        return zipOf({{vst3 + "\\Contents\\", ""},
                      {vst3 + "\\desktop.ini", "ini " + version},
                      {vst3 + "\\only in " + version + ".txt", version},
                      {vst3 + "\\Contents\\x86_64-win\\Nimbral2.vst3", "plug-in " + version}});

    return zipOf({{vst3 + "\\Contents\\", ""},
                  {vst3 + "\\desktop.ini", "ini " + version},
                  {vst3 + "\\Contents\\Resources\\moduleinfo.json", "{\"v\": \"" + version + "\"}"},
                  {vst3 + "\\Contents\\x86_64-win\\Nimbral2.vst3", "plug-in " + version}});
}

// The central directory record of the index-th entry.
inline juce::uint8* directoryEntry(juce::MemoryBlock& archive, int index)
{
    auto* bytes = static_cast<juce::uint8*>(archive.getData());
    for (size_t at = 0; at + 4 <= archive.getSize(); ++at)
        if (juce::ByteOrder::littleEndianInt(bytes + at) == 0x02014b50 && index-- == 0)
            return bytes + at;
    return nullptr;
}

inline void add32(juce::uint8* at, juce::int64 delta)
{
    const auto value = (juce::uint32)((juce::int64) juce::ByteOrder::littleEndianInt(at) + delta);
    for (int i = 0; i < 4; ++i)
        at[i] = (juce::uint8)(value >> (8 * i));
}

struct ArchiveDamage
{
    const char* label;
    std::function<void(juce::MemoryBlock&)> damage;
};

// Ways an archive can differ from what it declares, for an archive whose second entry is stored
// uncompressed and holds `content`, so that a damaged byte still unpacks without complaint.
inline std::vector<ArchiveDamage> declaredMismatches(const juce::String& content)
{
    return {
        {"a damaged byte of the data",
         [content](juce::MemoryBlock& a)
         {
             const auto* bytes = static_cast<const char*>(a.getData());
             const auto* at = std::search(bytes, bytes + a.getSize(), content.toRawUTF8(),
                                          content.toRawUTF8() + content.getNumBytesAsUTF8());
             a[(size_t) (at - bytes) + 5] ^= 0x20;
         }},
        {"a wrong CRC-32", [](juce::MemoryBlock& a) { add32(directoryEntry(a, 1) + 16, 1); }},
        {"a declared size smaller than the data",
         [](juce::MemoryBlock& a) { add32(directoryEntry(a, 1) + 24, -1); }},
        {"a declared size larger than the data",
         [](juce::MemoryBlock& a) { add32(directoryEntry(a, 1) + 24, 1); }},
    };
}
