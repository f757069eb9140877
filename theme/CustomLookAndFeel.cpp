/*
 * Gives the framework's widgets the application's look: one embedded typeface for all text,
 * palette colours set once in the constructor, and pill-shaped combo boxes whose text size follows
 * their height. The combo box label takes its font from getComboBoxFont, so the two stay in step.
 */
#include "theme/CustomLookAndFeel.h"

#include "BinaryData.h"
#include "theme/Palette.h"

using namespace juce;

CustomLookAndFeel::CustomLookAndFeel()
{
    // Built once from the embedded bytes, then handed to every font request by getTypefaceForFont.
    regularTypeface = Typeface::createSystemTypefaceFor(BinaryData::Quicksand_Regular_ttf,
                                                        (size_t) BinaryData::Quicksand_Regular_ttfSize);

    setColour(PopupMenu::backgroundColourId, Palette::background);
    setColour(PopupMenu::highlightedBackgroundColourId, Palette::active.withAlpha(0.5f));
    setColour(PopupMenu::textColourId, Palette::heading);
    setColour(PopupMenu::highlightedTextColourId, Palette::heading);
    setColour(AlertWindow::backgroundColourId, Palette::background);
    setColour(AlertWindow::textColourId, Palette::text);
    setColour(PropertyComponent::labelTextColourId, Palette::active.withAlpha(0.5f));
    setColour(ScrollBar::thumbColourId, Palette::text);
    setColour(ResizableWindow::backgroundColourId, Palette::background);
    setColour(TextEditor::backgroundColourId, Palette::background);
    setColour(ListBox::backgroundColourId, Palette::background);
    setColour(TextButton::buttonColourId, Palette::background);
    setColour(Label::textColourId, Palette::heading);
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

Typeface::Ptr CustomLookAndFeel::getTypefaceForFont(const Font&)
{
    // One face for everything: bold, italic and monospaced requests included.
    return regularTypeface;
}

Font CustomLookAndFeel::getPopupMenuFont()
{
    Font font;
    // Size 30 at full horizontal scale, with 0.1 extra kerning.
    font.setSizeAndStyle(30.0f, Font::plain, 1.0f, 0.1f);
    return font;
}

void CustomLookAndFeel::drawComboBox(Graphics& g, int width, int height, bool, int, int, int, int, ComboBox&)
{
    g.setColour(Palette::ink);
    // A corner size of half the height makes both ends round: a 40-pixel-high box gets 20-pixel
    // corners. The press state and arrow area are ignored, so no arrow is drawn.
    g.fillRoundedRectangle(0.0f, 0.0f, (float) width, (float) height, (float) height * 0.5f);
}

Font CustomLookAndFeel::getComboBoxFont(ComboBox& box)
{
    // Text is 70 percent of the box height, so a 40-pixel box gets 28-pixel text.
    return Font((float) box.getHeight() * 0.7f, Font::plain);
}

void CustomLookAndFeel::positionComboBoxText(ComboBox& box, Label& label)
{
    label.setBounds(1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
    label.setJustificationType(Justification::centred);
    // Re-setting the same text closes an editor that is open on the label, as the framework's own does.
    label.setText(label.getText(), dontSendNotification);
}
