#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/window/FolderDialog.h"

// Tells the owner that a format's folder was chosen: the settings key, then the folder's full path.
using PathChangedCallback = std::function<void(const juce::String& key, const juce::String& path)>;

// The settings panel: per format, the install folder as the settings file holds it and a BROWSE button
// that opens the system's folder chooser. A chosen folder is shown, written into the settings file and
// reported through the callback, so that the main window uses it at once.
class panel_settings : public juce::Component, public juce::Button::Listener
{
public:
    struct FormatRow
    {
        juce::String name; // row label and part of the chooser's title
        juce::String key;  // the settings file's attribute and the key handed to onPathChanged
    };

    static const juce::String note;

    panel_settings(const juce::File& settingsFile, PathChangedCallback onPathChanged);
    ~panel_settings() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // "X" closes the panel; "BROWSE" and a row number open the chooser for that row.
    void buttonClicked(juce::Button* button) override;

    // What the chooser returned for a row once its dialog closed; an empty file is a cancelled chooser
    // and changes nothing. A folder that the settings file cannot name exactly changes nothing either,
    // but the panel says why.
    void folderChosen(int row, const juce::File& result);

    // Why a chosen folder cannot go into the settings file, in a short line for the panel; empty when
    // it can. The file holds Windows paths, which every installer of the maker reads, on Windows too:
    // the folder must come back as itself from its Windows path, and no name in it may end in a blank
    // or a dot, which Windows drops.
    static juce::String refusalOf(const juce::File& folder);

    static juce::String chooserTitle(const juce::String& formatName);

    // Where the panel draws its texts, from the unit and the current bounds of the children.
    juce::Rectangle<float> labelArea(int row) const;
    juce::Rectangle<int> noteArea() const;
    juce::Rectangle<int> refusalArea() const;

    float u = 9.0f; // set by the owner before it gives the panel its bounds
    juce::File settingsFile;
    PathChangedCallback onPathChanged;
    juce::Array<FormatRow> formats;
    std::vector<std::unique_ptr<juce::TextEditor>> pathEditors;
    std::vector<std::unique_ptr<juce::TextButton>> browseButtons;
    std::unique_ptr<FolderDialog> chooser;       // the latest; destroying it closes a dialog still open
    std::unique_ptr<juce::Component> inputBlock; // held while the dialog is open
    std::unique_ptr<juce::TextButton> closeButton;
    juce::String refusal; // why the latest chosen folder was not taken; empty once one is

private:
    void browse(int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(panel_settings)
};
