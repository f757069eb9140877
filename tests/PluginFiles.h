/*
 * Patches a plug-in binary on disk: it loads it whole, finds the first fixed version block and
 * rewrites its file version, returning false when reading, finding or writing fails.
 */
#pragma once

#include <cstring>
#include <juce_core/juce_core.h>

// Rewrites the file version in a plug-in file's fixed version block, leaving the product version.
inline bool setFileVersion(const juce::File& plugin, juce::uint16 a, juce::uint16 b, juce::uint16 c,
                           juce::uint16 d)
{
    juce::MemoryBlock bytes;
    if (!plugin.loadFileAsData(bytes))
        return false;

    const juce::uint8 signature[] = {0xBD, 0x04, 0xEF, 0xFE};
    auto* data = static_cast<juce::uint8*>(bytes.getData());

    for (size_t i = 0; i + 16 <= bytes.getSize(); ++i)
        if (std::memcmp(data + i, signature, 4) == 0)
        {
            // Each 32-bit word holds two parts, stored low byte first: version 2.3 puts bytes 03
            // 00 02 00 at offset 8.
            const juce::uint32 ms = ((juce::uint32) a << 16) | b, ls = ((juce::uint32) c << 16) | d;
            for (int k = 0; k < 4; ++k)
            {
                data[i + 8 + (size_t) k] = (juce::uint8)(ms >> (8 * k));
                data[i + 12 + (size_t) k] = (juce::uint8)(ls >> (8 * k));
            }
            return plugin.replaceWithData(bytes.getData(), bytes.getSize());
        }

    return false;
}
