/*
 * Shows the licence text in a multi-line editor under the title, with a close button that detaches
 * the panel from its parent. paint and resized place everything by the unit u.
 */
#include "panels/panel_eula.h"

#include "panels/PanelShape.h"
#include "theme/ButtonFaces.h"
#include "theme/Palette.h"
#include "theme/Units.h"

using namespace juce;

panel_eula::panel_eula(String licenceText)
{
    u = 9.0f;

    editor = std::make_unique<TextEditor>();
    addAndMakeVisible(*editor);
    // The second argument turns on word wrap, so only vertical scrolling is needed.
    editor->setMultiLine(true, true);
    editor->setText(licenceText);

    // Also sets the colour of whatever is typed later.
    editor->applyColourToAllText(Palette::text, true);

    // Both outlines take the background colour, so the editor shows no border whether focused or
    // not.
    editor->setColour(TextEditor::outlineColourId, Palette::background);
    editor->setColour(TextEditor::focusedOutlineColourId, Palette::background);

    ButtonFaces::createInvisibleButton(*this, *this, closeButton, "X");
}

// The close button goes before the editor, in reverse order of declaration.
panel_eula::~panel_eula() = default;

void panel_eula::paint(Graphics& g)
{
    PanelShape::paintBackgroundAndTitle(g, u, "LICENSE AGREEMENT");
    PanelShape::paintCloseButton(g, *closeButton, u);
}

void panel_eula::resized()
{
    editor->setBounds(Units::bounds(u, 4.0f, 12.0f, 92.0f, 80.0f));
    closeButton->setBounds(PanelShape::closeButtonBounds(u));
}

void panel_eula::buttonClicked(Button*)
{
    PanelShape::close(*this);
}
