#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/CornerGrip.h"

// The application object that the framework drives: one main window, any number of copies at once,
// the command line ignored, and a close request on the window as the only way to end.
class vel_installerApplication : public juce::JUCEApplication
{
public:
    vel_installerApplication() = default;
    ~vel_installerApplication() override = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow(juce::String name);
        void closeButtonPressed() override;
        void resized() override;

    protected:
        void moved() override;

    private:
        void fitLimitsToDisplay();

        std::unique_ptr<CornerGrip> cornerGrip;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
