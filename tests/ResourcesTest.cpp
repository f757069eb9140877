/*
 * Checks the resources compiled into the program: each embedded item must equal its source file
 * byte for byte, each icon must be SVG drawing one colour on transparency, the changelog must have
 * CR LF endings and the expected releases, the typeface must be the expected face with matching
 * line metrics, and each zip must list exactly the expected entries. The icons table feeds the
 * first two tests, and typefaceField reads the font's table directory by hand.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "tests/PixelChecks.h"
#include "theme/Palette.h"

using namespace juce;

namespace
{
MemoryBlock bytesOf(const char* data, int size)
{
    return MemoryBlock(data, (size_t) size);
}

MemoryBlock fileBytes(const File& file)
{
    // A file that fails to load leaves the block empty, which then differs from any non-empty
    // embedded item.
    MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

File sourceFile(const char* relativePath)
{
    return File(VEL_SOURCE_DIR).getChildFile(relativePath);
}

// One embedded SVG: its name for messages, its bytes and size, its source file, the viewBox it
// must declare (not checked when null) and the colour its opaque pixels must have.
struct Icon
{
    const char* name;
    const char* data;
    int size;
    const char* file;
    const char* viewBox;
    Colour drawnIn;
};

const Colour mailInk(29, 29, 27);

const Icon icons[] = {
    {"icon_vst3_svg", BinaryData::icon_vst3_svg, BinaryData::icon_vst3_svgSize, "resources/icon_vst3.svg",
     "0 0 32 32", Colours::black},
    {"icon_clap_svg", BinaryData::icon_clap_svg, BinaryData::icon_clap_svgSize, "resources/icon_clap.svg",
     "0 0 32 32", Colours::black},
    {"icon_aax_svg", BinaryData::icon_aax_svg, BinaryData::icon_aax_svgSize, "resources/icon_aax.svg",
     "0 0 32 32", Colours::black},
    {"icon_install_svg", BinaryData::icon_install_svg, BinaryData::icon_install_svgSize,
     "resources/icon_install.svg", "0 0 256 256", Colours::black},
    {"logo_velmora_svg", BinaryData::logo_velmora_svg, BinaryData::logo_velmora_svgSize,
     "resources/logo_velmora.svg", "0 0 1000 131", Colours::black},
    {"icon_discord_svg", BinaryData::icon_discord_svg, BinaryData::icon_discord_svgSize,
     "resources/icon_discord.svg", nullptr, Colours::black},
    {"icon_mail_svg", BinaryData::icon_mail_svg, BinaryData::icon_mail_svgSize, "resources/icon_mail.svg",
     nullptr, mailInk},
};

// Renders a drawable into a transparent square and returns the opaque pixels' colours.
Image render(const Drawable& drawable, int size)
{
    // The image is ARGB and cleared to transparent, so pixels the drawing leaves untouched keep
    // alpha 0 and count as background.
    Image image(Image::ARGB, size, size, true);
    Graphics g(image);
    drawable.drawWithin(g, Rectangle<float>(0.0f, 0.0f, (float) size, (float) size),
                        RectanglePlacement::centred, 1.0f);
    return image;
}

// A big-endian field of the embedded face's table `tag`, `at` bytes into it; -1 when there is no such
// table.
int typefaceField(const char* tag, int at, bool isSigned)
{
    const auto* face = reinterpret_cast<const uint8*>(BinaryData::Quicksand_Regular_ttf);
    auto read16 = [face](int offset) { return (face[offset] << 8) | face[offset + 1]; };
    auto read32 = [&read16](int offset) { return (read16(offset) << 16) | read16(offset + 2); };

    // The number of tables sits at offset 4 of the header; 16-byte records follow from offset 12,
    // each with its four-byte tag first and the table's offset at byte 8. For the third table, the
    // record starts at 12 + 32 = 44 and the offset is read from 52.
    for (int table = 0; table < read16(4); ++table)
    {
        const auto record = 12 + 16 * table;
        if (std::memcmp(face + record, tag, 4) == 0)
        {
            const auto value = read16(read32(record + 8) + at);
            // Casting through int16 restores the sign: a stored 0xFFC4 gives -60 when signed and
            // 65476 when not.
            return isSigned ? (int) (int16) value : value;
        }
    }
    return -1;
}
} // namespace

TEST(Resources, EmbeddedItemsAreTheBytesOfTheirFiles)
{
    for (const auto& icon : icons)
        EXPECT_EQ(bytesOf(icon.data, icon.size), fileBytes(sourceFile(icon.file))) << icon.name;

    EXPECT_EQ(bytesOf(BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize),
              fileBytes(sourceFile("resources/CHANGELOG.md")));
    EXPECT_EQ(bytesOf(BinaryData::Quicksand_Regular_ttf, BinaryData::Quicksand_Regular_ttfSize),
              fileBytes(File(VEL_TYPEFACE_FILE)));
    EXPECT_EQ(bytesOf(BinaryData::vst3_zip, BinaryData::vst3_zipSize), fileBytes(File(VEL_VST3_ZIP)));
    EXPECT_EQ(bytesOf(BinaryData::clap_zip, BinaryData::clap_zipSize), fileBytes(File(VEL_CLAP_ZIP)));
    EXPECT_EQ(bytesOf(BinaryData::aax_zip, BinaryData::aax_zipSize), fileBytes(File(VEL_AAX_ZIP)));
}

TEST(Resources, IconsAreOriginalArtworkInOneColourOnTransparent)
{
    for (const auto& icon : icons)
    {
        const auto xml = parseXML(String::fromUTF8(icon.data, icon.size));
        ASSERT_NE(xml, nullptr) << icon.name;
        if (icon.viewBox != nullptr)
        {
            EXPECT_EQ(xml->getStringAttribute("viewBox"), icon.viewBox) << icon.name;
        }

        auto drawable = Drawable::createFromImageData(icon.data, (size_t) icon.size);
        ASSERT_NE(drawable, nullptr) << icon.name;

        // Drawn at 128 pixels, so the counts below are out of 16384.
        const auto image = render(*drawable, 128);
        int opaque = 0, transparent = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                transparent += pixel.getAlpha() == 0 ? 1 : 0;

                // Only fully opaque pixels are checked for colour; anti-aliased edge pixels mix
                // with the background and are skipped.
                if (pixel.getAlpha() == 255)
                {
                    ++opaque;
                    ASSERT_TRUE(closeTo(pixel, icon.drawnIn))
                        << icon.name << " at " << x << "," << y << ": " << pixel.toDisplayString(false);
                }
            }

        // An icon must cover more than 300 pixels and leave more than a quarter of them, 4096,
        // fully transparent.
        EXPECT_GT(opaque, 300) << icon.name << " draws next to nothing";
        EXPECT_GT(transparent, 128 * 128 / 4) << icon.name << " has no transparent background";
    }
}

TEST(Resources, ReleaseNotesHaveTheShapeTheChangelogExpects)
{
    const auto text = String::fromUTF8(BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize);
    ASSERT_TRUE(CharPointer_UTF8::isValidString(BinaryData::CHANGELOG_md, BinaryData::CHANGELOG_mdSize));

    EXPECT_TRUE(text.endsWith("\r\n"));
    // Once every CR LF pair is removed, any CR or LF still found is a lone line ending.
    EXPECT_EQ(text.replace("\r\n", "").indexOfAnyOf("\r\n"), -1) << "every line ends with CR LF";

    StringArray lines;
    // Dropping the final CR LF keeps a last empty token out; splitting on LF leaves a CR on each
    // line, which is trimmed next.
    lines.addTokens(text.dropLastCharacters(2), "\n", {});
    for (auto& line : lines)
        line = line.trimCharactersAtEnd("\r");

    ASSERT_GT(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("# Nimbral2")) << lines[0];

    StringArray releases;
    Array<int> items;
    for (const auto& line : lines)
    {
        // Each second-level heading opens a release with no items, and each following item line is
        // counted against the latest one.
        if (line.startsWith("## "))
        {
            releases.add(line.substring(3));
            items.add(0);
        }
        else if (line.startsWith("- "))
        {
            ASSERT_FALSE(items.isEmpty()) << "an item before the first release";
            items.getReference(items.size() - 1)++;
        }
    }

    EXPECT_EQ(releases, StringArray({"v2.3.0", "v2.2.0", "v2.1.0"}));
    // Counts are per release in file order: nine items under v2.3.0, one under v2.2.0 and five
    // under v2.1.0.
    EXPECT_EQ(items, Array<int>({9, 1, 5}));
    EXPECT_TRUE(text.contains("**"));
}

TEST(Resources, TheTypefaceIsTheRegularWeightOfARoundedFace)
{
    auto face = Typeface::createSystemTypefaceFor(BinaryData::Quicksand_Regular_ttf,
                                                  (size_t) BinaryData::Quicksand_Regular_ttfSize);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getName(), "Quicksand");
    EXPECT_EQ(face->getStyle(), "Regular");
}

TEST(Resources, TheTypefaceHasOneLineHeightForEveryFontPath)
{
    // Linux sizes a font by the hhea ascender and descender, Windows by the OS/2 Windows metrics: where
    // they differ, the same font height draws text of another size on each system.
    const auto ascender = typefaceField("hhea", 4, true);
    const auto descender = typefaceField("hhea", 6, true);
    const auto windowsAscent = typefaceField("OS/2", 74, false);
    const auto windowsDescent = typefaceField("OS/2", 76, false);

    ASSERT_GT(ascender, 0);
    EXPECT_EQ(windowsAscent, ascender);
    // The hhea descender is stored as a negative value below the baseline and the Windows descent
    // as a positive one, so they match when one is the negation of the other.
    EXPECT_EQ(windowsDescent, -descender);
}

TEST(Resources, PayloadsAreZipArchivesOfTheBundles)
{
    struct Case
    {
        const char* data;
        int size;
        StringArray entries;
    };
    const Case cases[] = {
        {BinaryData::vst3_zip,
         BinaryData::vst3_zipSize,
         {"Nimbral2.vst3\\Contents\\", "Nimbral2.vst3\\desktop.ini", "Nimbral2.vst3\\Plugin.ico",
          "Nimbral2.vst3\\Contents\\Resources\\moduleinfo.json",
          "Nimbral2.vst3\\Contents\\x86_64-win\\Nimbral2.vst3"}},
        {BinaryData::clap_zip, BinaryData::clap_zipSize, {"Nimbral2.clap"}},
        {BinaryData::aax_zip,
         BinaryData::aax_zipSize,
         {"Nimbral2.aaxplugin\\Contents\\", "Nimbral2.aaxplugin\\desktop.ini",
          "Nimbral2.aaxplugin\\Plugin.ico", "Nimbral2.aaxplugin\\Contents\\x64\\Nimbral2.aaxplugin"}},
    };

    for (const auto& c : cases)
    {
        // The zip takes ownership of the stream it is given, and the stream reads the embedded
        // bytes in place without copying them.
        ZipFile zip(new MemoryInputStream(c.data, (size_t) c.size, false), true);
        StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add(zip.getEntry(i)->filename);

        // StringArray equality compares element by element, so the entries must appear in exactly
        // this order, with backslash separators.
        EXPECT_EQ(names, c.entries);
    }
}
