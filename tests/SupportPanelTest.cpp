#include <gtest/gtest.h>

#include <cstdlib>

#include "core/SupportMail.h"
#include "panels/panel_support.h"
#include "tests/PixelChecks.h"
#include "theme/CustomLookAndFeel.h"
#include "theme/Palette.h"

using namespace juce;

namespace
{
// Draws with the program's typeface for as long as it lives, as the running installer does.
struct ProgramLookAndFeel
{
    ProgramLookAndFeel() { LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }
    ~ProgramLookAndFeel() { LookAndFeel::setDefaultLookAndFeel(nullptr); }
    CustomLookAndFeel lookAndFeel;
};

void layOut(panel_support& panel, float u, int side)
{
    panel.u = u;
    panel.setBounds(0, 0, side, side);
}

// Pixels of an area whose colour is close to the one given.
int countClose(const Image& image, Rectangle<int> area, Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += closeTo(image.getPixelAt(x, y), colour) ? 1 : 0;
    return count;
}

// The smallest rectangle around every pixel of an area that differs from the background.
Rectangle<int> drawnExtent(const Image& image, Rectangle<int> area)
{
    Rectangle<int> extent;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getARGB() != Palette::background.getARGB())
                extent = extent.isEmpty() ? Rectangle<int>(x, y, 1, 1) : extent.getUnion({x, y, 1, 1});
    return extent;
}

// Stands in for the desktop's URL handler: a script named xdg-open, first on PATH, that writes each
// address it is given as one line of a file.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        auto script = folder.getFile().getChildFile("xdg-open");
        folder.getFile().createDirectory();
        script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record().getFullPathName() + "'\n",
                               false, false, "\n");
        script.setExecutePermission(true);

        previousPath = String(std::getenv("PATH"));
        setenv("PATH", (folder.getFile().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    ~RecordingOpener()
    {
        setenv("PATH", previousPath.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }

    // The handler runs in a process of its own, so its lines arrive a little later.
    StringArray waitForLines(int count) const
    {
        for (int tries = 0; tries < 100 && lines().size() < count; ++tries)
            Thread::sleep(50);

        Thread::sleep(200); // time for a line too many to show up
        return lines();
    }

    StringArray lines() const
    {
        auto all = StringArray::fromLines(record().loadFileAsString());
        all.removeEmptyStrings();
        return all;
    }

private:
    File record() const { return folder.getFile().getChildFile("opened.txt"); }

    TemporaryFile folder;
    String previousPath;
};
} // namespace

TEST(SupportPanel, StartsWithTheUnitNineNoProductAndThreeInvisibleButtons)
{
    panel_support panel;

    EXPECT_FLOAT_EQ(panel.u, 9.0f);
    EXPECT_TRUE(panel.productName.isEmpty());
    EXPECT_TRUE(panel.productVersion.isEmpty());
    EXPECT_NE(panel.chatIcon, nullptr);
    EXPECT_NE(panel.mailIcon, nullptr);

    ASSERT_EQ(panel.getNumChildComponents(), 3);
    const TextButton* inOrder[] = {panel.closeButton.get(), panel.discordButton.get(),
                                   panel.mailButton.get()};
    const char* names[] = {"X", "DISCORD", "MAIL"};

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(panel.getChildComponent(i), inOrder[i]);
        EXPECT_EQ(inOrder[i]->getName(), names[i]);
        EXPECT_EQ(inOrder[i]->getButtonText(), "");
        EXPECT_EQ(inOrder[i]->getAlpha(), 0.0f);
        EXPECT_TRUE(inOrder[i]->isVisible());
    }
}

TEST(SupportPanel, LayoutFollowsTheUnit)
{
    struct Case
    {
        float u;
        Rectangle<int> close, discord, discordText, mail, mailText, aboutText;
        Point<int> rightsNotice;
    };
    // At 7.25 halves go to the even neighbour: 10u = 72.5 gives 72, 70u = 507.5 gives 508.
    const Case cases[] = {
        {6.0f,
         {528, 9, 48, 48},
         {60, 90, 60, 60},
         {132, 90, 420, 180},
         {60, 210, 60, 60},
         {132, 210, 420, 180},
         {60, 390, 480, 180},
         {60, 528}},
        {7.25f,
         {638, 11, 58, 58},
         {72, 109, 72, 72},
         {159, 109, 508, 218},
         {72, 254, 72, 72},
         {159, 254, 508, 218},
         {72, 471, 580, 218},
         {72, 638}},
    };

    for (const auto& c : cases)
    {
        panel_support panel;
        layOut(panel, c.u, roundToInt(100.0f * c.u));

        EXPECT_EQ(panel.closeButton->getBounds(), c.close) << c.u;
        EXPECT_EQ(panel.discordButton->getBounds(), c.discord) << c.u;
        EXPECT_EQ(panel.mailButton->getBounds(), c.mail) << c.u;
        EXPECT_EQ(panel_support::textBesideButton(panel.discordButton->getBounds(), c.u), c.discordText)
            << c.u;
        EXPECT_EQ(panel_support::textBesideButton(panel.mailButton->getBounds(), c.u), c.mailText) << c.u;
        EXPECT_EQ(panel_support::aboutTextArea(c.u), c.aboutText) << c.u;
        EXPECT_EQ(panel_support::rightsNoticeStart(c.u), c.rightsNotice) << c.u;
    }

    EXPECT_EQ(panel_support::discordHeadingArea(6.0f), Rectangle<float>(60, 42, 480, 60));
    EXPECT_EQ(panel_support::mailHeadingArea(6.0f), Rectangle<float>(60, 162, 480, 60));
    EXPECT_EQ(panel_support::aboutHeadingArea(6.0f), Rectangle<float>(60, 342, 480, 60));
}

TEST(SupportPanel, AboutTextNamesTheInstallerVersionAndRightsNoticeIsOneLineOfOurs)
{
    EXPECT_EQ(
        panel_support::aboutText("1.3.0"),
        "The Velmora Plugin Manager v1.3.0 cross-platform installater. \nFeel free to drop us a line if "
        "you have any suggestions or questions concerning its use.");

    const auto notice = panel_support::rightsNotice();
    EXPECT_TRUE(notice.startsWith(String(CharPointer_UTF8("\xc2\xa9 ")))) << notice;
    EXPECT_TRUE(notice.containsOnly(String(CharPointer_UTF8("\xc2\xa9"))
                                    + " -.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
        << notice;
    EXPECT_TRUE(notice.contains("Velmora")) << notice;
    EXPECT_EQ(notice.indexOfAnyOf("\r\n"), -1);

    StringArray years;
    years.addTokens(notice.substring(2).upToFirstOccurrenceOf(" ", false, false), "-", {});
    ASSERT_EQ(years.size(), 2) << notice;
    EXPECT_LT(years[0].getIntValue(), years[1].getIntValue()) << notice;
    EXPECT_GE(years[0].getIntValue(), 2000) << notice;
}

TEST(SupportPanel, PaintsFacesIconsHeadingsAndTextsWhereTheLayoutPutsThem)
{
    ProgramLookAndFeel lookAndFeel;
    panel_support panel;
    layOut(panel, 6.0f, 600);
    const auto image = render(panel);

    const auto idleFace = over(Palette::text.withAlpha(0.5f), Palette::background);
    const Colour envelopeTone(29, 29, 27);

    EXPECT_EQ(image.getPixelAt(300, 595).getARGB(), Palette::background.getARGB());

    // Faces behind the icons in the idle shade; the icons keep 2u away from every edge of their face.
    for (const auto& face : {Rectangle<int>(60, 90, 60, 60), Rectangle<int>(60, 210, 60, 60)})
    {
        int notFace = 0;
        const auto band = face.reduced(3);
        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < band.getRight(); ++x)
                if (!face.reduced(12).contains(x, y) && !closeTo(image.getPixelAt(x, y), idleFace))
                    ++notFace;

        EXPECT_EQ(notFace, 0) << face.toString();
    }

    // The chat logo is recoloured to ink; the envelope keeps its own dark tone.
    EXPECT_GT(countClose(image, {72, 102, 36, 36}, Palette::ink), 100);
    EXPECT_GT(countClose(image, {72, 222, 36, 36}, envelopeTone), 100);
    EXPECT_LT(countClose(image, {72, 222, 36, 36}, Palette::ink), 10);

    // Headings: bright text from the left of their areas, centred on their middle line (the button
    // faces begin 48 pixels down, so only the part above them is searched).
    for (const auto& area : {Rectangle<int>(60, 42, 480, 48), Rectangle<int>(60, 162, 480, 48)})
    {
        const auto extent = drawnExtent(image, area.withLeft(area.getX() - 8));
        EXPECT_GE(countClose(image, area, Palette::heading), 20);
        EXPECT_NEAR(extent.getX(), 60, 4);
        EXPECT_NEAR(extent.getCentreY(), area.getY() + 30, 4) << extent.toString();
    }

    // Texts beside the buttons and the about section, in the text colour, from the left of their areas
    // (searched down to the next heading or the rights notice).
    const Rectangle<int> textAreas[] = {
        {132, 90, 420, 72}, {132, 210, 420, 132}, {60, 342, 480, 48}, {60, 390, 480, 120}};
    for (const auto& area : textAreas)
    {
        const auto extent = drawnExtent(image, area.withLeft(area.getX() - 8));
        EXPECT_FALSE(extent.isEmpty()) << area.toString();
        EXPECT_NEAR(extent.getX(), area.getX(), 4) << area.toString();
        EXPECT_GT(countClose(image, area, Palette::text), 0) << area.toString();
        EXPECT_EQ(countClose(image, area, Palette::heading), 0) << area.toString();
    }

    // The rights notice stands on its baseline at y 528, from x 60; only descenders go below it.
    const auto notice = drawnExtent(image, {0, 500, 600, 60});
    EXPECT_NEAR(notice.getX(), 60, 3);
    EXPECT_NEAR(notice.getY(), 528 - 13, 3);
    EXPECT_LE(notice.getBottom(), 528 + 5);
    EXPECT_TRUE(drawnExtent(image, {0, 529, 600, 30}).getWidth() < 200);

    // The rights notice is the last thing on the panel.
    EXPECT_TRUE(drawnExtent(image, {0, 540, 600, 60}).isEmpty());
}

TEST(SupportPanel, DiscordAndMailHandTheirAddressesToTheSystemAtEveryClickAndStayOpen)
{
    RecordingOpener opener;
    Component window;
    window.setBounds(0, 0, 600, 600);
    panel_support panel;
    window.addAndMakeVisible(panel);
    panel.productName = "Nimbral2";
    panel.productVersion = "2.3.0";
    layOut(panel, 6.0f, 600);

    panel.buttonClicked(panel.discordButton.get());
    panel.buttonClicked(panel.discordButton.get());
    const auto links = opener.waitForLines(2);
    EXPECT_EQ(links, StringArray({"https://discord.velmora.example/invite/velmora",
                                  "https://discord.velmora.example/invite/velmora"}));
    EXPECT_EQ(panel.getParentComponent(), &window);

    const auto system = SupportMail::currentSystem();
    const auto mail =
        "mailto:support@velmora.example?subject=Nimbral2%20help&body=Product%3A%20Nimbral2%202.3.0%0A"
        "Operating%20System%3A%20"
        + SupportMail::escape(system.operatingSystem) + "%0ADevice%3A%20" + SupportMail::escape(system.device)
        + "%0ACPU%3A%20" + SupportMail::escape(system.cpu)
        + "%0A%0AYour%20problem%2C%20and%20the%20steps%20to%20recreate%20it%2C%20if%20possible%3A%0A";

    panel.buttonClicked(panel.mailButton.get());
    panel.buttonClicked(panel.mailButton.get());
    const auto all = opener.waitForLines(4);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[2], mail);
    EXPECT_EQ(all[3], mail);
    EXPECT_EQ(panel.getParentComponent(), &window);
    EXPECT_TRUE(panel.isVisible());
}

TEST(SupportPanel, CloseTakesItOffItsParentAndOtherNamesDoNothing)
{
    RecordingOpener opener;
    Component window;
    panel_support panel;
    window.addAndMakeVisible(panel);

    TextButton stranger;
    for (const auto* name : {"mail", "Discord", "", "X "})
    {
        stranger.setName(name);
        panel.buttonClicked(&stranger);
    }
    EXPECT_EQ(panel.getParentComponent(), &window);
    Thread::sleep(500);
    EXPECT_TRUE(opener.lines().isEmpty());

    panel.buttonClicked(panel.closeButton.get());
    EXPECT_EQ(panel.getParentComponent(), nullptr);
    EXPECT_EQ(window.getNumChildComponents(), 0);
}
