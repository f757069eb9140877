#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The licence panel: the agreement in a word-wrapped, scrolling editor below the title. The editor stays
// editable so that the text can be selected and copied; what is typed lives only in this instance.
class panel_eula : public juce::Component, public juce::Button::Listener
{
public:
    explicit panel_eula(juce::String licenceText);
    ~panel_eula() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Its only button is the close button.
    void buttonClicked(juce::Button* button) override;

    float u = 9.0f; // set by the owner before it gives the panel its bounds
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<juce::TextButton> closeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(panel_eula)
};
