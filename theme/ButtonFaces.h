#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Every clickable area is an invisible TextButton whose owner paints its face. These free functions are
// shared by the main screen and the panels, which have no common base.
namespace ButtonFaces
{
// Makes an invisible button and adds it to its owner: no text, a component name to dispatch on, alpha 0
// and the owner as listener. Its bounds come from the owner's layout.
void createInvisibleButton(juce::Component& owner, juce::Button::Listener& listener,
                           std::unique_ptr<juce::TextButton>& slot, const juce::String& name);

// The usual face colour, tested on the button alone: active while pressed, text at 0.75 while the mouse
// is over it, text at 0.5 otherwise.
juce::Colour faceColour(const juce::Button& button);

// The same rule with other shades for hover and rest; a face without a hover shade passes one colour twice.
juce::Colour faceColour(const juce::Button& button, juce::Colour overColour, juce::Colour restColour);

// The usual face: faceColour over the button's bounds with rounded corners.
void paintFace(juce::Graphics& g, const juce::Button& button, float cornerSize);
} // namespace ButtonFaces
