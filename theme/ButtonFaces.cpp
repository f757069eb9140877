#include "theme/ButtonFaces.h"

#include "theme/Palette.h"

using namespace juce;

namespace
{
// A press dragged off its button and released elsewhere changes no state of the button, so the button
// asks for no repaint, and its owner's face would stay in the pressed colour it was last painted in. The
// release repaints the button's area, so the owner paints the face anew from the button's state.
class RepaintOnRelease : public MouseListener
{
public:
    void mouseUp(const MouseEvent& event) override { event.eventComponent->repaint(); }
};

RepaintOnRelease repaintOnRelease;
} // namespace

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
    slot->addMouseListener(&repaintOnRelease, false);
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
