#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What of a component has reached the screen. Every repaint that the component or one of its children
// asks for marks its area; reading the mirror first paints the marked areas into an image that keeps
// everything else as it was, as the screen does. A face that no repaint reached stays stale here just as
// it stays stale in front of the user.
class ScreenMirror : private juce::CachedComponentImage
{
public:
    // The component owns the mirror from here on, as it owns any cached image.
    static ScreenMirror& attachTo(juce::Component& component)
    {
        auto* mirror = new ScreenMirror(component);
        component.setCachedComponentImage(mirror);
        return *mirror;
    }

    juce::Colour shownAt(juce::Point<int> at)
    {
        if (!marked.isEmpty())
        {
            juce::Graphics g(image);
            g.reduceClipRegion(marked);
            owner.paintEntireComponent(g, true);
            marked.clear();
        }

        return image.getPixelAt(at.x, at.y);
    }

private:
    explicit ScreenMirror(juce::Component& component)
        : owner(component), image(juce::Image::RGB, juce::jmax(1, component.getWidth()),
                                  juce::jmax(1, component.getHeight()), true)
    {
        marked.add(owner.getLocalBounds());
    }

    // A window paints its content itself; this only runs should the component ever sit inside another.
    void paint(juce::Graphics& g) override { owner.paintEntireComponent(g, true); }

    bool invalidateAll() override
    {
        marked.add(owner.getLocalBounds());
        return true;
    }

    bool invalidate(const juce::Rectangle<int>& area) override
    {
        marked.add(area);
        return true;
    }

    void releaseResources() override {}

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> marked;
};
