#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// The window's resize grip, an invisible component over the three dots that the main screen paints in
// its bottom-right corner. The framework hides its own grip while the system draws the title bar; this
// one stays, and resizes the window's client area through the window's constrainer, so the window stays
// square and within its limits, and with its frame within the work area of its display.
class CornerGrip : public juce::Component
{
public:
    explicit CornerGrip(juce::ResizableWindow& window);

    // The square of the painted dots in a client area of the given size, out to the corner: 4 u wide,
    // where u is a hundredth of the width.
    static juce::Rectangle<int> boundsIn(juce::Rectangle<int> client);

    // The client area that a drag by (dx, dy) from `start` asks for, square as the constrainer makes it
    // and grown no further than the bottom-right corner of `room`, the area that the client may fill
    // (when a display is known). A client already past that corner is not made smaller by a drag that
    // asks it to grow.
    static juce::Rectangle<int> draggedBounds(juce::ComponentBoundsConstrainer& constrainer,
                                              juce::Rectangle<int> start, juce::Point<int> by,
                                              std::optional<juce::Rectangle<int>> room);

    void parentSizeChanged() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    juce::ResizableWindow& window;
    juce::Rectangle<int> boundsAtPress;
    std::optional<juce::Rectangle<int>> roomAtPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CornerGrip)
};
