/*
 * Checks CustomLookAndFeel: its embedded regular typeface, that every font request resolves to
 * that one face, the popup-menu and combo-box fonts, the colour entries it writes over the
 * LookAndFeel_V4 scheme, and how drawComboBox paints. Tests that make it the framework default
 * clear the typeface cache before and after. They also reset the default to null at the end, so
 * fonts resolved under another default are not reused and later tests start clean.
 */
#include <gtest/gtest.h>

#include "theme/CustomLookAndFeel.h"
#include "theme/Palette.h"

using namespace juce;

TEST(LookAndFeel, LoadsTheEmbeddedRegularFace)
{
    CustomLookAndFeel laf;
    // ASSERT stops the test here when the face failed to load, before the name checks dereference
    // it.
    ASSERT_NE(laf.regularTypeface, nullptr);
    EXPECT_EQ(laf.regularTypeface->getName(), "Quicksand");
    EXPECT_EQ(laf.regularTypeface->getStyle(), "Regular");
}

// Bold, italic, underlined, serif, monospaced and unknown-family requests all come back as the one
// regular face, so style flags and family names never pick another face.
TEST(LookAndFeel, EveryFontRequestGetsTheRegularFace)
{
    CustomLookAndFeel laf;
    const Font fonts[] = {
        Font(14.0f),
        Font(14.0f, Font::bold),
        Font(14.0f, Font::italic),
        Font(30.0f, Font::bold | Font::italic),
        Font(Font::getDefaultMonospacedFontName(), 12.0f, Font::plain),
        Font(Font::getDefaultSerifFontName(), 20.0f, Font::bold),
        Font("Some Family Nobody Has", 9.0f, Font::underlined),
    };

    for (const auto& font : fonts)
        EXPECT_EQ(laf.getTypefaceForFont(font).get(), laf.regularTypeface.get()) << font.toString();
}

// These fonts are never handed to laf directly. They resolve their typeface through the framework,
// which consults laf only because it is the default.
TEST(LookAndFeel, FontsResolvedByTheFrameworkUseTheRegularFaceOnceItIsTheDefault)
{
    CustomLookAndFeel laf;
    LookAndFeel::setDefaultLookAndFeel(&laf);
    Typeface::clearTypefaceCache();

    const Font bold(Font::getDefaultMonospacedFontName(), 16.0f, Font::bold);
    const Font italic(18.0f, Font::italic);
    EXPECT_EQ(bold.getTypefacePtr().get(), laf.regularTypeface.get());
    EXPECT_EQ(italic.getTypefacePtr().get(), laf.regularTypeface.get());

    LookAndFeel::setDefaultLookAndFeel(nullptr);
    Typeface::clearTypefaceCache();
}

TEST(LookAndFeel, PopupMenuFontIsLargeAndSpaced)
{
    CustomLookAndFeel laf;
    LookAndFeel::setDefaultLookAndFeel(&laf);
    Typeface::clearTypefaceCache();

    const auto font = laf.getPopupMenuFont();
    EXPECT_FLOAT_EQ(font.getHeight(), 30.0f);
    EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.1f);
    EXPECT_FLOAT_EQ(font.getHorizontalScale(), 1.0f);
    EXPECT_EQ(font.getStyleFlags(), Font::plain);
    EXPECT_EQ(font.getTypefacePtr().get(), laf.regularTypeface.get());

    LookAndFeel::setDefaultLookAndFeel(nullptr);
    Typeface::clearTypefaceCache();
}

TEST(LookAndFeel, WritesPaletteColoursIntoTheFrameworkEntries)
{
    CustomLookAndFeel laf;
    const struct
    {
        int id;
        Colour colour;
    } entries[] = {
        {PopupMenu::backgroundColourId, Palette::background},
        {PopupMenu::highlightedBackgroundColourId, Colour(0x8086CF7A)},
        {PopupMenu::textColourId, Palette::heading},
        {PopupMenu::highlightedTextColourId, Palette::heading},
        {AlertWindow::backgroundColourId, Palette::background},
        {AlertWindow::textColourId, Palette::text},
        {PropertyComponent::labelTextColourId, Colour(0x8086CF7A)},
        {ScrollBar::thumbColourId, Palette::text},
        {ResizableWindow::backgroundColourId, Palette::background},
        {TextEditor::backgroundColourId, Palette::background},
        {ListBox::backgroundColourId, Palette::background},
        {TextButton::buttonColourId, Palette::background},
        {Label::textColourId, Palette::heading},
    };

    for (const auto& entry : entries)
        EXPECT_EQ(laf.findColour(entry.id), entry.colour) << std::hex << entry.id;

    // Entries it does not set keep the base scheme.
    EXPECT_EQ(laf.findColour(Slider::thumbColourId), LookAndFeel_V4().findColour(Slider::thumbColourId));
}

namespace
{
// Paints a fresh combo box of the given size into a transparent ARGB image, with the button area
// covering the whole box, so any pixel left at alpha 0 was not painted.
Image drawComboBoxImage(CustomLookAndFeel& laf, int width, int height, bool pressed)
{
    Image image(Image::ARGB, width, height, true);
    Graphics g(image);
    ComboBox box;
    box.setSize(width, height);
    laf.drawComboBox(g, width, height, pressed, 0, 0, width, height, box);
    return image;
}
} // namespace

TEST(LookAndFeel, ComboBoxIsAPlainInkBodyWithFullyRoundedEnds)
{
    CustomLookAndFeel laf;

    for (const bool pressed : {false, true})
    {
        const auto image = drawComboBoxImage(laf, 100, 24, pressed);

        for (const auto point :
             {Point<int>(50, 12), Point<int>(12, 2), Point<int>(88, 21), Point<int>(3, 12)})
            EXPECT_EQ(image.getPixelAt(point.x, point.y), Palette::ink) << point.toString();

        // Corner size is half the height: the corners stay empty, and so does the arrow's usual place.
        for (const auto point : {Point<int>(0, 0), Point<int>(99, 0), Point<int>(0, 23), Point<int>(99, 23)})
            EXPECT_EQ(image.getPixelAt(point.x, point.y).getAlpha(), 0) << point.toString();

        // Every fully opaque pixel must be ink, so no arrow, outline or text was painted in
        // another colour. The partly transparent edge pixels of the rounded ends are not checked.
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 24; ++y)
            {
                const auto pixel = image.getPixelAt(x, y);
                if (pixel.getAlpha() == 255)
                {
                    EXPECT_EQ(pixel, Palette::ink) << x << "," << y;
                }
            }
    }
}

TEST(LookAndFeel, ComboBoxTextFillsTheBoxAndIsCentred)
{
    CustomLookAndFeel laf;
    ComboBox box;

    box.setSize(100, 40);
    // The font height is 0.7 of the box height: 40 gives 28 and 100 gives 70.
    EXPECT_FLOAT_EQ(laf.getComboBoxFont(box).getHeight(), 28.0f);
    box.setSize(100, 100);
    EXPECT_FLOAT_EQ(laf.getComboBoxFont(box).getHeight(), 70.0f);

    box.setSize(120, 30);
    Label label;
    label.setText("Nimbral2", dontSendNotification);
    // A 120 by 30 box puts the label at (1, 1) with height 30 - 2 = 28 and the full width of 120,
    // and sets its font to 0.7 × 30 = 21.
    laf.positionComboBoxText(box, label);

    EXPECT_EQ(label.getBounds(), Rectangle<int>(1, 1, 120, 28));
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 21.0f);
    EXPECT_EQ(label.getJustificationType(), Justification(Justification::centred));
    EXPECT_EQ(label.getText(), "Nimbral2");
}
