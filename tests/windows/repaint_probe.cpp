// repaint_probe: a window that changes colour, red to green, on each mouse click through the usual
// repaint(), so a screenshot shows whether changes after the first frame reach the screen. With the
// argument --without-flush it leaves out the Wine repaint flush, to show what that flush is for.
#include "platform/window/WineRepaints.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace juce;

namespace
{
class Swatch : public Component
{
public:
    Swatch() { setSize(200, 200); }

    void paint(Graphics& g) override { g.fillAll(clicked ? Colours::lime : Colours::red); }
    void mouseDown(const MouseEvent&) override
    {
        clicked = !clicked;
        repaint();
    }

private:
    bool clicked = false;
};

class ProbeWindow : public DocumentWindow
{
public:
    ProbeWindow() : DocumentWindow("repaint_probe", Colours::black, DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(new Swatch(), true);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }

    void closeButtonPressed() override { JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class RepaintProbe : public JUCEApplication
{
public:
    const String getApplicationName() override { return "repaint_probe"; }
    const String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const String& commandLine) override
    {
        if (!commandLine.contains("--without-flush"))
            WineRepaints::flushWhenUnderWine();

        window = std::make_unique<ProbeWindow>();
    }

    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<ProbeWindow> window;
};
} // namespace

START_JUCE_APPLICATION(RepaintProbe)
