#include "app/vel_installerApplication.h"

#include "app/CornerGrip.h"
#include "app/MainComponent.h"
#include "app/WindowLimits.h"
#include "core/InstallerVersion.h"
#include "platform/window/SquareWindow.h"
#include "platform/window/WineRepaints.h"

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
    // minimum; the maximum follows the window's display (fitLimitsToDisplay).
    const int drawable = WindowLimits::drawableSide(Desktop::getInstance().getDisplays().displays);
    setResizeLimits(0, 0, drawable, drawable);
    getConstrainer()->setFixedAspectRatio(1.0);

    // The framework's own grip stays hidden under the system's title bar: ours goes over the painted one.
    cornerGrip = std::make_unique<CornerGrip>(*this);
    Component::addAndMakeVisible(*cornerGrip);
    cornerGrip->parentSizeChanged();

    centreWithSize(getWidth(), getHeight());
    addToDesktop();
    SquareWindow::keepSquare(*this);
    fitLimitsToDisplay();
    setVisible(true);
}

void vel_installerApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    fitLimitsToDisplay();
}

void vel_installerApplication::MainWindow::moved()
{
    DocumentWindow::moved();
    fitLimitsToDisplay();
}

// The largest square client area whose window fits the work area of its display, and that the drawing
// can hold. The framework reads the constrainer's limits as the size of the whole window, frame and all
// (the system's frame drag and, on X11, the window manager's size hints), so the frame is added back.
// The limits are only set, not applied: a window that is larger already is not shrunk here.
void vel_installerApplication::MainWindow::fitLimitsToDisplay()
{
    auto* sizeLimits = getConstrainer();

    if (sizeLimits == nullptr)
        return;

    const int drawable = WindowLimits::drawableSide(Desktop::getInstance().getDisplays().displays);
    const auto room = WindowLimits::clientRoomOf(*this);
    const int side = room ? WindowLimits::largestSquareSide(*room, drawable) : drawable;
    const auto frame = WindowLimits::frameOf(*this);
    sizeLimits->setSizeLimits(0, 0, side + frame.getLeftAndRight(), side + frame.getTopAndBottom());
}

void vel_installerApplication::MainWindow::closeButtonPressed()
{
    JUCEApplication::getInstance()->systemRequestedQuit();
}
