// text_probe: draws the main screen in its three views (boxes, success, failure) and with each of its
// four panels open, as the program draws them, at 600 and at 900 pixels. Writes each picture as a PNG
// into the folder given as its argument and prints, for every text of the table below, the ink box
// found where the layout puts that text:
//     <side> <view> <text> <x> <y> <width> <height>
// (all four -1 when no ink is there). Built for both systems, so a script can run the Linux program and
// the Windows one under Wine and hold their lines side by side: the texts must come out the same size
// at the same place. The machine is the Wine prefix: WINEPREFIX off Windows, the prefix Wine runs in on
// it. Nothing of ours may be installed there when it starts; it installs into the default folders.
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/MainComponent.h"

#include <cstdio>
#include <map>

using namespace juce;

namespace
{
// Where a text lies, in units of the main screen (100 units a side), wide enough for the text to grow
// and with nothing else drawn in it.
struct TextPlace
{
    const char* view;
    const char* text;
    float x, y, width, height;
};

// clang-format off
const TextPlace places[] = {
    {"boxes",     "title",               3.5f,  8.0f, 75.0f,  8.7f},
    {"boxes",     "version line",        3.5f, 16.8f, 60.0f,  3.4f},
    {"boxes",     "PLUGIN MANAGER",     74.5f,  1.2f, 25.0f,  2.9f},
    {"boxes",     "installer version",  74.5f,  4.2f, 10.0f,  2.0f},
    {"boxes",     "FORMATS",             3.5f, 21.5f, 40.0f,  5.2f},
    {"boxes",     "SELECT ALL",         77.5f, 22.5f, 18.0f,  4.0f},
    {"boxes",     "VST3 name",          15.0f, 31.0f, 30.0f,  3.8f},
    {"boxes",     "VST3 status",        15.0f, 35.2f, 30.0f,  3.6f},
    {"boxes",     "CLAP name",          62.0f, 31.0f, 30.0f,  3.8f},
    {"boxes",     "CLAP status",        62.0f, 35.2f, 30.0f,  3.6f},
    {"boxes",     "AAX name",           15.0f, 43.0f, 30.0f,  3.8f},
    {"boxes",     "AAX status",         15.0f, 47.2f, 30.0f,  3.6f},
    {"boxes",     "EXTRAS",              3.5f, 65.5f, 40.0f,  5.2f},
    {"boxes",     "EULA",                4.5f, 74.3f, 15.0f,  3.4f},
    {"boxes",     "WEBSITE",            21.5f, 74.3f, 15.0f,  3.4f},
    {"boxes",     "SETTINGS",           38.5f, 74.3f, 15.0f,  3.4f},
    {"boxes",     "MANUAL",              4.5f, 79.3f, 15.0f,  3.4f},
    {"boxes",     "SUPPORT",            21.5f, 79.3f, 15.0f,  3.4f},
    {"boxes",     "CHANGES",            38.5f, 79.3f, 15.0f,  3.4f},
    {"boxes",     "INSTALL",            84.0f, 84.0f, 14.0f,  3.5f},
    {"boxes",     "help line",          10.0f, 89.5f, 80.0f,  4.0f},
    {"success",   "SUCCESS!",            4.0f, 55.0f, 92.0f, 11.0f},
    {"success",   "INSTALL",            84.0f, 84.0f, 14.0f,  3.5f},
    {"failure",   "CLAP FAILED",         4.0f, 55.0f, 92.0f, 11.0f},
    {"eula",      "title",               3.5f,  1.5f, 60.0f,  5.0f},
    {"eula",      "X",                  90.8f,  4.3f,  2.4f,  2.4f},
    {"eula",      "first paragraph",     4.5f, 12.0f, 89.0f, 13.5f},
    {"support",   "X",                  90.8f,  4.3f,  2.4f,  2.4f},
    {"support",   "DISCORD",             9.5f,  9.5f, 50.0f,  5.0f},
    {"support",   "Discord text",       21.5f, 14.5f, 70.0f, 14.0f},
    {"support",   "E-MAIL",              9.5f, 29.5f, 50.0f,  5.0f},
    {"support",   "e-mail text",        21.5f, 34.5f, 70.0f, 14.0f},
    {"support",   "about heading",       9.5f, 60.0f, 80.0f,  4.5f},
    {"support",   "about text",          9.5f, 65.0f, 85.0f, 15.0f},
    {"support",   "rights notice",       9.5f, 85.0f, 80.0f,  5.0f},
    {"settings",  "title",               3.5f,  1.5f, 60.0f,  5.0f},
    {"settings",  "X",                  90.8f,  4.3f,  2.4f,  2.4f},
    {"settings",  "VST3 label",          3.5f, 16.3f, 17.0f,  4.4f},
    {"settings",  "VST3 path",          22.4f, 16.4f, 55.2f,  4.2f},
    {"settings",  "VST3 BROWSE",        80.4f, 16.4f, 15.2f,  4.2f},
    {"settings",  "CLAP label",          3.5f, 22.8f, 17.0f,  4.4f},
    {"settings",  "CLAP path",          22.4f, 22.9f, 55.2f,  4.2f},
    {"settings",  "CLAP BROWSE",        80.4f, 22.9f, 15.2f,  4.2f},
    {"settings",  "AAX label",           3.5f, 29.3f, 17.0f,  4.4f},
    {"settings",  "AAX path",           22.4f, 29.4f, 55.2f,  4.2f},
    {"settings",  "AAX BROWSE",         80.4f, 29.4f, 15.2f,  4.2f},
    {"settings",  "note",                3.5f, 49.5f, 93.0f, 12.0f},
    {"changelog", "title",               3.5f,  1.5f, 60.0f,  5.0f},
    {"changelog", "X",                  90.8f,  4.3f,  2.4f,  2.4f},
    {"changelog", "v2.3.0",              4.0f, 14.0f, 20.0f,  5.0f},
    {"changelog", "first bullet",        4.0f, 19.8f, 89.0f,  5.8f},
};
// clang-format on

const int sides[] = {600, 900};

// The colour that most pixels of an area have: the background the text stands on.
Colour mostCommonColour(const Image& image, Rectangle<int> area)
{
    std::map<uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).getARGB()];

    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second)
            best = it;
    return Colour(best->first);
}

// The pixels of an area that clearly stand out from its background. Anti-aliased fringes fainter than
// a quarter of full contrast are left out, so that a box measures the letters' bodies.
Rectangle<int> inkBox(const Image& image, Rectangle<int> area)
{
    const auto background = mostCommonColour(image, area);
    Rectangle<int> ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            const auto spread = std::max({std::abs(pixel.getRed() - background.getRed()),
                                          std::abs(pixel.getGreen() - background.getGreen()),
                                          std::abs(pixel.getBlue() - background.getBlue())});
            if (spread > 40)
                ink = ink.isEmpty() ? Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
        }
    return ink;
}

Rectangle<int> unitArea(float u, const TextPlace& place)
{
    return Rectangle<float>(place.x * u, place.y * u, place.width * u, place.height * u)
        .getSmallestIntegerContainer();
}

Image render(Component& component)
{
    Image image(Image::RGB, component.getWidth(), component.getHeight(), true);
    Graphics g(image);
    component.paintEntireComponent(g, false);
    return image;
}

void report(const File& folder, const String& view, MainComponent& main)
{
    for (const int side : sides)
    {
        main.setSize(side, side);
        const auto image = render(main);
        const auto name = view + "_" + String(side) + ".png";
        folder.getChildFile(name).deleteFile();
        FileOutputStream stream(folder.getChildFile(name));
        PNGImageFormat().writeImageToStream(image, stream);

        for (const auto& place : places)
        {
            if (view != place.view)
                continue;
            auto ink = inkBox(image, unitArea(main.u, place));
            if (ink.isEmpty())
                ink = {-1, -1, -1, -1};
            const auto text = String(place.text).replace(" ", "_");
            std::printf("%d %s %s %d %d %d %d\n", side, place.view, text.toRawUTF8(), ink.getX(), ink.getY(),
                        ink.getWidth(), ink.getHeight());
        }
    }
}

Button* sideButton(MainComponent& main, const String& name)
{
    for (auto& button : main.sideButtons)
        if (button->getName() == name)
            return button.get();
    return nullptr;
}

void reportPanel(const File& folder, const String& view, const String& buttonName)
{
    MainComponent main;
    main.buttonClicked(sideButton(main, buttonName));
    report(folder, view, main);
}

void reportResult(const File& folder, const String& view, int format, bool folderIsAFile)
{
    MainComponent main;
    const auto target = main.installFolders[(size_t) format];
    if (folderIsAFile)
    {
        target.getParentDirectory().createDirectory();
        target.replaceWithText("a file where the folder belongs");
    }
    main.selected = {};
    main.selected[(size_t) format] = true;
    main.buttonClicked(main.installButton.get());
    report(folder, view, main);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: text_probe OUTPUT_FOLDER\n");
        return 2;
    }

    ScopedJuceInitialiser_GUI framework;
    const File folder(String::fromUTF8(argv[1])); // a full path, from the test script
    folder.createDirectory();

    {
        MainComponent main;
        report(folder, "boxes", main);
    }
    reportPanel(folder, "eula", "EULA");
    reportPanel(folder, "support", "SUPPORT");
    reportPanel(folder, "settings", "SETTINGS");
    reportPanel(folder, "changelog", "CHANGES");
    reportResult(folder, "success", 0, false);
    reportResult(folder, "failure", 1, true);
    return 0;
}
