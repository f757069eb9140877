#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The system's dialog for choosing one existing folder. Its answer comes once, on the message thread,
// when the dialog closes: the chosen folder exactly as the system names it (a trailing blank included),
// or the empty file after a cancel or when what came back names no existing folder. Destroying the
// object closes a dialog still open, and its answer never comes. The process's working folder is the
// same before, during and after the dialog.
class FolderDialog
{
public:
    using Answer = std::function<void(const juce::File& chosen)>;

    // An empty or missing initial folder opens the dialog where DialogStartFolder says.
    FolderDialog(const juce::String& title, const juce::File& initialFolder);
    ~FolderDialog();

    void launch(Answer answer);

    // Off Windows the dialog is a program of the desktop (zenity, or kdialog in a KDE session); these
    // are the arguments it is started with, the program itself first. Empty when neither is there and
    // the framework's own dialog stands in.
    juce::StringArray programArguments() const;

private:
    struct Native;

    juce::String title;
    juce::File initialFolder;
    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE(FolderDialog)
};
