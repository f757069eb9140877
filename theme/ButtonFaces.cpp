#include "theme/ButtonFaces.h"

#include "theme/Palette.h"

using namespace juce;

namespace ButtonFaces
{
void createInvisibleButton(Component& owner, Button::Listener& listener, std::unique_ptr<TextButton>& slot,
                           const String& name)
{
    slot = std::make_unique<TextButton>();
    owner.addAndMakeVisible(*slot);
    slot->setName(name);
    slot->setAlpha(0.0f);
    slot->addListener(&listener);
}

Colour faceColour(const Button& button)
{
    return faceColour(button, Palette::text.withAlpha(0.75f), Palette::text.withAlpha(0.5f));
}

Colour faceColour(const Button& button, Colour overColour, Colour restColour)
{
    if (button.isMouseButtonDown())
        return Palette::active;

    return button.isMouseOver(false) ? overColour : restColour;
}

void paintFace(Graphics& g, const Button& button, float cornerSize)
{
    g.setColour(faceColour(button));
    g.fillRoundedRectangle(button.getBounds().toFloat(), cornerSize);
}
} // namespace ButtonFaces
