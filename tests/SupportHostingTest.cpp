/*
 * Checks that clicking SUPPORT on the main screen hosts a support panel over the whole of it,
 * filled with the product's name and version, and laid out to the main component's size. Closing
 * the panel with its X only detaches it. The next SUPPORT click destroys that held panel and adds
 * a new one in front. Each test builds a TempWinePrefix before the MainComponent, so the main
 * screen works in a scratch Wine folder.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "panels/panel_support.h"
#include "tests/TempWinePrefix.h"

using namespace juce;

namespace
{
void clickSupport(MainComponent& main)
{
    // Index 3 is the SUPPORT button, as the first test asserts before relying on this helper.
    main.buttonClicked(main.sideButtons[3].get());
}
} // namespace

TEST(SupportHosting, SupportOpensAFreshPanelOverTheWholeMainComponentWithTheProduct)
{
    TempWinePrefix prefix;
    MainComponent main;
    ASSERT_EQ(main.sideButtons[3]->getName(), "SUPPORT");
    EXPECT_EQ(main.supportPanel, nullptr);

    clickSupport(main);
    ASSERT_NE(main.supportPanel, nullptr);
    auto& panel = *main.supportPanel;
    EXPECT_EQ(panel.getParentComponent(), &main);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.isAlwaysOnTop());
    // At a 600-pixel side the unit is 600 / 100 = 6, so the Discord face sits at 10u, 15u with a
    // 10u square: (60, 90, 60, 60).
    EXPECT_EQ(panel.getBounds(), Rectangle<int>(0, 0, 600, 600));
    EXPECT_FLOAT_EQ(panel.u, 6.0f);
    EXPECT_EQ(panel.productName, "Nimbral2");
    EXPECT_EQ(panel.productVersion, "2.3.0");
    EXPECT_EQ(panel.discordButton->getBounds(), Rectangle<int>(60, 90, 60, 60));

    // Closed with its X, it leaves the screen but stays held until SUPPORT is clicked again.
    Component::SafePointer<panel_support> first(&panel);
    panel.buttonClicked(panel.closeButton.get());
    EXPECT_EQ(first->getParentComponent(), nullptr);
    EXPECT_NE(first.getComponent(), nullptr);

    clickSupport(main);
    // The second click replaces the held panel, deleting the old one, and the SafePointer sees it
    // go.
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_EQ(main.supportPanel->getParentComponent(), &main);
    // The new panel is the last child, so it is drawn above every other child.
    EXPECT_EQ(main.getIndexOfChildComponent(main.supportPanel.get()), main.getNumChildComponents() - 1);
}

TEST(SupportHosting, AnOpenPanelFollowsTheMainComponentsSize)
{
    TempWinePrefix prefix;
    MainComponent main;
    clickSupport(main);

    main.setSize(750, 750);
    EXPECT_FLOAT_EQ(main.supportPanel->u, 7.5f);
    EXPECT_EQ(main.supportPanel->getBounds(), Rectangle<int>(0, 0, 750, 750));
    // At 750 pixels u is 7.5; the mail face starts 35u = 262.5 down, which rounds to the even
    // neighbour 262.
    EXPECT_EQ(main.supportPanel->mailButton->getBounds(), Rectangle<int>(75, 262, 75, 75));
    EXPECT_TRUE(main.supportPanel->isAlwaysOnTop());
}
