#pragma once

#include <juce_core/juce_core.h>

// The CRC-32 of zip archives (the reflected polynomial 0xEDB88320), eight bytes at a step, so that
// checking every unpacked byte costs little next to inflating it.
class Crc32
{
public:
    void update(const void* data, size_t size);
    juce::uint32 value() const { return ~state; }

private:
    juce::uint32 state = 0xFFFFFFFFu;
};
