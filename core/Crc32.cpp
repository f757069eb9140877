/*
 * Computes the zip CRC-32 eight bytes at a time from eight lookup tables, built once on first use.
 * update can be called on any number of pieces in turn. state keeps the inverted running CRC
 * between calls, and value() undoes that inversion.
 */
#include "core/Crc32.h"

#include <array>

using namespace juce;

namespace
{
using Tables = std::array<std::array<uint32, 256>, 8>;

Tables makeTables()
{
    Tables tables{};

    for (uint32 i = 0; i < 256; ++i)
    {
        uint32 crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        tables[0][i] = crc;
    }

    // tables[t][i] is the CRC effect of byte i followed by t zero bytes. This is what lets eight
    // bytes combine in one step.
    for (uint32 i = 0; i < 256; ++i)
        for (size_t t = 1; t < 8; ++t)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];

    return tables;
}

const Tables& tables()
{
    // Built on the first call; the language makes this static's initialisation thread-safe.
    static const Tables built = makeTables();
    return built;
}
} // namespace

void Crc32::update(const void* data, size_t size)
{
    const auto& t = tables();
    auto* bytes = static_cast<const uint8*>(data);
    auto crc = state;

    for (; size >= 8; size -= 8, bytes += 8)
    {
        // The first four bytes are read little-endian and overlap the 32-bit CRC, so they are
        // mixed into it. The last four bytes index the tables directly.
        const uint32 low = crc
                           ^ ((uint32) bytes[0] | (uint32) bytes[1] << 8 | (uint32) bytes[2] << 16
                              | (uint32) bytes[3] << 24);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24]
              ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    }

    // Fewer than eight bytes remain, and these are folded in one at a time.
    for (; size > 0; --size, ++bytes)
        crc = (crc >> 8) ^ t[0][(crc ^ *bytes) & 0xFF];

    state = crc;
}
