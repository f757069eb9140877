#pragma once

#include <array>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/FormatStatus.h"
#include "core/InstallRound.h"
#include "core/PluginFormat.h"
#include "theme/CustomLookAndFeel.h"

class panel_changelog;
class panel_eula;
class panel_settings;
class panel_support;

// The content of the main window and the centre of the installer: product data, per-format state,
// install folders, the application-wide look-and-feel, the invisible buttons of the main screen and the
// help line. Its members are the shared state of the installer core, so they are public.
class MainComponent : public juce::Component, public juce::Button::Listener
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void resized() override;

    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;

    // The settings panel's report of a newly chosen folder: key "VST3_Path", "CLAP_Path" or "AAX_Path"
    // (with case) and the folder's full path. Always repaints.
    void settingsPathChanged(const juce::String& key, const juce::String& path);

    // What the last INSTALL click did with each format.
    using Outcome = InstallRound::Outcome;

    // The names of the formats that the last INSTALL click could not fully install or remove.
    juce::StringArray failedFormats() const;

    // The status of format `index` for its box: paint asks the disk as each box is drawn.
    using StatusSource = std::function<FormatStatus(int index)>;
    FormatStatus detectStatus(int index) const;

    // The whole main screen with the statuses that `statusOf` gives. paint() passes detectStatus; the
    // benchmark passes statuses read once beforehand, to weigh the detections against the drawing.
    void paintScreen(juce::Graphics& g, const StatusSource& statusOf) const;

    int lastModifiers = 0;
    CustomLookAndFeel lookAndFeel; // declared before every child so that it outlives them
    float u = 9.0f;

    juce::String productName;
    juce::String productVersion;
    juce::String platformSuffix;

    std::array<std::unique_ptr<juce::TextButton>, 6> sideButtons;
    std::array<std::unique_ptr<juce::TextButton>, PluginFormat::count> formatButtons;
    std::unique_ptr<juce::TextButton> installButton;
    std::unique_ptr<juce::TextButton> selectAllButton;

    std::unique_ptr<panel_eula> eulaPanel;
    std::unique_ptr<panel_support> supportPanel;
    std::unique_ptr<panel_settings> settingsPanel;
    std::unique_ptr<panel_changelog> changelogPanel;

    std::unique_ptr<juce::Label> statusLabel;

    std::array<std::unique_ptr<juce::Drawable>, PluginFormat::count> formatIcons;
    std::unique_ptr<juce::Drawable> installIcon;
    std::unique_ptr<juce::Drawable> logo;

    juce::URL productPageUrl;
    juce::URL manualUrl;
    juce::File makerFolder;

    bool uninstallMode = false;
    bool installDone = false;
    std::array<bool, PluginFormat::count> selected{};
    std::array<juce::File, PluginFormat::count> installFolders;
    std::array<Outcome, PluginFormat::count> outcomes{};

private:
    void toggleFormat(int index);
    void selectAllFormats();
    void installSelectedFormats();
    bool handleFormat(int index);

    template <typename Panel>
    void hostPanel(std::unique_ptr<Panel>& slot, std::unique_ptr<Panel> fresh,
                   const std::function<void(Panel&)>& beforeBounds = nullptr);
    template <typename Panel> void fitPanel(Panel* panel);

    // The steps of paintScreen, in their order. None of them writes a member.
    void paintHeader(juce::Graphics& g) const;
    void paintSectionHeadings(juce::Graphics& g) const;
    void paintSideButtonFaces(juce::Graphics& g) const;
    void paintInstallFace(juce::Graphics& g) const;
    void paintSelectAllFace(juce::Graphics& g) const;
    void paintFormatBox(juce::Graphics& g, int index, const FormatStatus& status) const;
    void paintResult(juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
