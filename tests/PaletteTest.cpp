/*
 * Checks the theme's fixed colours against their ARGB words, that fromDigits ignores the case of
 * hex digits, and how withAlpha turns a float alpha into a byte while leaving the colour bytes
 * alone.
 */
#include <gtest/gtest.h>

#include "theme/Palette.h"

using juce::Colour;

TEST(Palette, ColoursAreTheOpaqueValuesOfTheirDigits)
{
    struct Case
    {
        Colour colour;
        juce::uint32 argb;
    };
    const Case cases[] = {
        {Palette::background, 0xFF111111}, {Palette::ink, 0xFF171717},      {Palette::heading, 0xFFF5F5F5},
        {Palette::text, 0xFFAAA6A6},       {Palette::active, 0xFF86CF7A},   {Palette::accent, 0xFF0094D8},
        {Palette::selection, 0xFFD3C55F},  {Palette::outdated, 0xFFE08A2A},
    };

    for (const auto& c : cases)
        EXPECT_EQ(c.colour.getARGB(), c.argb) << std::hex << c.argb;
}

TEST(Palette, DigitsOfEitherCaseGiveTheSameColour)
{
    EXPECT_EQ(Palette::fromDigits("86cf7a"), Palette::fromDigits("86CF7A"));
    EXPECT_EQ(Palette::fromDigits("0094d8"), Palette::fromDigits("0094D8"));
}

TEST(Palette, ShadesRoundExactHalvesToTheEvenByte)
{
    struct Case
    {
        float alpha;
        juce::uint8 alphaByte;
    };
    // The expected bytes are the alpha times 255, rounded with halves to even: 0.5 gives 127.5 and
    // so 0x80 (128), 0.3 gives 76.5 and so 0x4C (76), and 0.35 gives 89.25 and so 0x59. 1.5 is
    // clamped to 0xFF.
    const Case cases[] = {
        {0.1f, 0x1A},  {0.3f, 0x4C}, {0.35f, 0x59}, {0.5f, 0x80}, {0.7f, 0xB2},
        {0.75f, 0xBF}, {0.9f, 0xE6}, {1.0f, 0xFF},  {0.0f, 0x00}, {1.5f, 0xFF},
    };

    for (const auto& c : cases)
    {
        const auto shade = Palette::text.withAlpha(c.alpha);
        EXPECT_EQ(shade.getAlpha(), c.alphaByte) << "alpha " << c.alpha;
        // Masking with 0xFFFFFF drops the alpha byte, so only the red, green and blue bytes are
        // compared.
        EXPECT_EQ(shade.getARGB() & 0xFFFFFFu, Palette::text.getARGB() & 0xFFFFFFu) << "alpha " << c.alpha;
    }
}

TEST(Palette, SampleShades)
{
    EXPECT_EQ(Palette::text.withAlpha(0.3f).getARGB(), 0x4CAAA6A6u);
    EXPECT_EQ(Palette::text.withAlpha(0.5f).getARGB(), 0x80AAA6A6u);
    EXPECT_EQ(Palette::text.withAlpha(0.7f).getARGB(), 0xB2AAA6A6u);
    EXPECT_EQ(Palette::active.withAlpha(0.5f).getARGB(), 0x8086CF7Au);
    EXPECT_EQ(Palette::accent.withAlpha(0.9f).getARGB(), 0xE60094D8u);
}
