#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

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
