#include "app/vel_installerApplication.h"

#include "app/CornerGrip.h"
#include "app/MainComponent.h"
#include "app/WindowLimits.h"
#include "core/InstallerVersion.h"
#include "platform/SquareWindow.h"
#include "platform/WineRepaints.h"

using namespace juce;

const String vel_installerApplication::getApplicationName()
{
    return "vel_installer";
}

const String vel_installerApplication::getApplicationVersion()
{
    return installerVersion();
}

bool vel_installerApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void vel_installerApplication::initialise(const String&)
{
    WineRepaints::flushWhenUnderWine();
    mainWindow = std::make_unique<MainWindow>(getApplicationName());
}

void vel_installerApplication::shutdown()
{
    mainWindow = nullptr;
}

void vel_installerApplication::anotherInstanceStarted(const String&) {}

void vel_installerApplication::systemRequestedQuit()
{
    quit();
}

vel_installerApplication::MainWindow::MainWindow(String name)
    : DocumentWindow(
        name, Desktop::getInstance().getDefaultLookAndFeel().findColour(ResizableWindow::backgroundColourId),
        DocumentWindow::allButtons, false)
{
    // The window goes onto the desktop only once it is complete: while it is there, switching to the
    // native title bar and making it resizable each build a new native window and bring it to the front,
    // which shows a small empty window for a moment before the real one.
    setUsingNativeTitleBar(true);
    setContentOwned(new MainComponent(), true);
    setResizable(true, true);

    // The framework creates the window's constrainer only together with size limits. There is no
    // minimum; the maximum is what the drawing can hold.
    const int largest = WindowLimits::largestSide(Desktop::getInstance().getDisplays().displays);
    setResizeLimits(0, 0, largest, largest);
    getConstrainer()->setFixedAspectRatio(1.0);

    // The framework's own grip stays hidden under the system's title bar: ours goes over the painted one.
    cornerGrip = std::make_unique<CornerGrip>(*this);
    Component::addAndMakeVisible(*cornerGrip);
    cornerGrip->parentSizeChanged();

    centreWithSize(getWidth(), getHeight());
    addToDesktop();
    SquareWindow::keepSquare(*this);
    setVisible(true);
}

void vel_installerApplication::MainWindow::closeButtonPressed()
{
    JUCEApplication::getInstance()->systemRequestedQuit();
}
