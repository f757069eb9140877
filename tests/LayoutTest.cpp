/*
 * Checks that MainComponent places its controls on a grid whose unit u is one hundredth of the
 * window's width. Each table row gives a width and the bounds expected for every control. The
 * tests resize one component through those rows and compare the bounds, the status label's font
 * height (3u) and its typeface. Further tests show that the height has no say and that hidden
 * buttons are still placed.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "tests/TempWinePrefix.h"

using namespace juce;

namespace
{
using R = Rectangle<int>;

// Expected bounds for one width. Each number is a multiple of u rounded on its own: for example,
// install at width 600 is 86u, 73.5u, 10u, 10u = (516, 441, 60, 60).
struct Layout
{
    int width;
    float u;
    std::array<R, 6> sideButtons; // EULA, MANUAL, WEBSITE, SUPPORT, SETTINGS, CHANGES
    R install, selectAll;
    std::array<R, 3> formats; // VST3, CLAP, AAX
    R statusLabel;
    float labelFontHeight;
};

const Layout layouts[] = {
    {600,
     6.0f,
     {R(24, 444, 96, 24), R(24, 474, 96, 24), R(126, 444, 96, 24), R(126, 474, 96, 24), R(228, 444, 96, 24),
      R(228, 474, 96, 24)},
     R(516, 441, 60, 60),
     R(462, 132, 114, 30),
     {R(24, 180, 270, 60), R(306, 180, 270, 60), R(24, 252, 270, 60)},
     R(24, 540, 552, 18),
     18.0f},
    // Exact halves go to the even neighbour.
    {750,
     7.5f,
     {R(30, 555, 120, 30), R(30, 592, 120, 30), R(158, 555, 120, 30), R(158, 592, 120, 30),
      R(285, 555, 120, 30), R(285, 592, 120, 30)},
     R(645, 551, 75, 75),
     R(578, 165, 142, 38),
     {R(30, 225, 338, 75), R(382, 225, 338, 75), R(30, 315, 338, 75)},
     R(30, 675, 690, 22),
     22.5f},
    // Single precision: u is 5.98999977, and each number is rounded on its own.
    {599,
     5.99f,
     {R(24, 443, 96, 24), R(24, 473, 96, 24), R(126, 443, 96, 24), R(126, 473, 96, 24), R(228, 443, 96, 24),
      R(228, 473, 96, 24)},
     R(515, 440, 60, 60),
     R(461, 132, 114, 30),
     {R(24, 180, 270, 60), R(305, 180, 270, 60), R(24, 252, 270, 60)},
     R(24, 539, 551, 18),
     17.97f},
};
} // namespace

TEST(Layout, EveryControlSitsOnTheUnitGrid)
{
    TempWinePrefix prefix;
    MainComponent main;

    for (const auto& expected : layouts)
    {
        // One component is reused through all rows, which checks that each resize lays everything
        // out again and not only the first.
        main.setSize(expected.width, expected.width);
        SCOPED_TRACE("width " + std::to_string(expected.width));

        EXPECT_FLOAT_EQ(main.u, expected.u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(main.sideButtons[i]->getBounds(), expected.sideButtons[i])
                << main.sideButtons[i]->getName();
        EXPECT_EQ(main.installButton->getBounds(), expected.install);
        EXPECT_EQ(main.selectAllButton->getBounds(), expected.selectAll);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(main.formatButtons[i]->getBounds(), expected.formats[i])
                << main.formatButtons[i]->getName();
        EXPECT_EQ(main.statusLabel->getBounds(), expected.statusLabel);
        EXPECT_FLOAT_EQ(main.statusLabel->getFont().getHeight(), expected.labelFontHeight);
        EXPECT_EQ(main.statusLabel->getFont().getTypefacePtr().get(), main.lookAndFeel.regularTypeface.get());
    }
}

TEST(Layout, OnlyTheWidthSetsTheUnit)
{
    TempWinePrefix prefix;
    MainComponent main;

    // A height of 400 leaves u at 750 / 100. The install button keeps its place from the 750
    // square even though its y of 551 lies below the bottom edge.
    main.setSize(750, 400);
    EXPECT_FLOAT_EQ(main.u, 7.5f);
    EXPECT_EQ(main.installButton->getBounds(), R(645, 551, 75, 75));
}

TEST(Layout, HiddenButtonsStillReceiveTheirBounds)
{
    TempWinePrefix prefix;
    MainComponent main;

    // The buttons are hidden before the resize, so the bounds checked below can only come from the
    // layout pass, which must place controls whatever their visibility.
    for (auto* button : {main.installButton.get(), main.selectAllButton.get(), main.formatButtons[1].get()})
        button->setVisible(false);

    main.setSize(750, 750);
    EXPECT_EQ(main.installButton->getBounds(), R(645, 551, 75, 75));
    EXPECT_EQ(main.selectAllButton->getBounds(), R(578, 165, 142, 38));
    EXPECT_EQ(main.formatButtons[1]->getBounds(), R(382, 225, 338, 75));
}
