#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The SUPPORT panel: where to get help (the maker's Discord and the support e-mail) and what this
// installer is. It has no title; its buttons open the invite link and a pre-filled support e-mail.
class panel_support : public juce::Component, public juce::Button::Listener
{
public:
    panel_support();
    ~panel_support() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void buttonClicked(juce::Button* button) override;

    inline static const juce::String discordInviteUrl = "https://discord.velmora.example/invite/velmora";
    inline static const juce::String supportMailAddress = "support@velmora.example";

    // Where things sit for a unit u, so the layout can be checked without painting.
    static juce::Rectangle<int> discordButtonBounds(float u);
    static juce::Rectangle<int> mailButtonBounds(float u);
    static juce::Rectangle<int> textBesideButton(juce::Rectangle<int> button, float u);
    static juce::Rectangle<float> discordHeadingArea(float u);
    static juce::Rectangle<float> mailHeadingArea(float u);
    static juce::Rectangle<float> aboutHeadingArea(float u);
    static juce::Rectangle<int> aboutTextArea(float u);
    static juce::Point<int> rightsNoticeStart(float u);

    // The about text with the installer's own version; its line feed starts the second sentence's line.
    static juce::String aboutText(const juce::String& installerVersion);
    static juce::String rightsNotice();

    float u = 9.0f;
    juce::String productName;
    juce::String productVersion;

    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::TextButton> mailButton;
    std::unique_ptr<juce::TextButton> discordButton;

    std::unique_ptr<juce::Drawable> chatIcon;
    std::unique_ptr<juce::Drawable> mailIcon;

private:
    void paintHelpSection(juce::Graphics& g, const juce::String& heading, juce::Rectangle<float> headingArea,
                          const juce::Button& button, const juce::Drawable* icon, const juce::String& text);
    void paintAbout(juce::Graphics& g);
    void sendSupportMail();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(panel_support)
};
