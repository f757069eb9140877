/*
 * Drawing and layout helpers shared by the panels, all scaled by the unit u passed in. A panel
 * calls paintBackgroundAndTitle then paintCloseButton from paint, places its button with
 * closeButtonBounds, and calls close from its click handler.
 */
#include "panels/PanelShape.h"

#include "theme/Palette.h"
#include "theme/Units.h"

using namespace juce;

namespace PanelShape
{
void paintBackgroundAndTitle(Graphics& g, float u, const String& title)
{
    g.fillAll(Palette::background);

    if (title.isEmpty())
        return;

    g.setColour(Palette::heading);
    g.setFont(4.0f * u);
    g.drawSingleLineText(title, (int) (4.0f * u), (int) (6.0f * u), Justification::left);
}

Rectangle<int> closeButtonBounds(float u)
{
    return Units::bounds(u, 88.0f, 1.5f, 8.0f, 8.0f);
}

void paintCloseButton(Graphics& g, const Button& closeButton, float u)
{
    const auto b = closeButton.getBounds().toFloat();
    // The ring is inset 2u on each side, so at u = 9 a 72-pixel button gives a 36-pixel ring; jmax
    // keeps a button narrower than 4u from giving a negative size.
    const Rectangle<float> ring(b.getX() + 2.0f * u, b.getY() + 2.0f * u, jmax(0.0f, b.getWidth() - 4.0f * u),
                                jmax(0.0f, b.getHeight() - 4.0f * u));

    g.setColour(closeButton.isMouseOver(false) ? Palette::text : Palette::text.withAlpha(0.5f));
    g.drawEllipse(ring, 0.25f * u);
    g.setFont(3.0f * u);
    g.drawText("X", ring, Justification::centred, true);
}

void close(Component& panel)
{
    auto* parent = panel.getParentComponent();

    if (parent == nullptr)
        return;

    const int index = parent->getIndexOfChildComponent(&panel);

    if (index >= 0)
        parent->removeChildComponent(index);
}
} // namespace PanelShape
