/*
 * Clicks the main window's CHANGES side button and checks how the changelog panel it opens is
 * hosted: a child of the window, visible, always on top and covering the whole window at a scale
 * unit taken from its size. One test opens the panel, closes it with its own X and opens it again;
 * the other resizes the window while the panel is open.
 */
#include <gtest/gtest.h>

#include "app/MainComponent.h"
#include "panels/panel_changelog.h"
#include "tests/TempWinePrefix.h"

using namespace juce;

namespace
{
// Side button 5 is the one labelled CHANGES, which the first test asserts before relying on the
// index.
void clickChanges(MainComponent& main)
{
    main.buttonClicked(main.sideButtons[5].get());
}
} // namespace

TEST(ChangelogHosting, ChangesOpensAFreshPanelOverTheWholeWindow)
{
    TempWinePrefix prefix;
    MainComponent main;
    ASSERT_EQ(main.sideButtons[5]->getName(), "CHANGES");
    EXPECT_EQ(main.changelogPanel, nullptr);

    clickChanges(main);
    auto* first = main.changelogPanel.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParentComponent(), &main);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isAlwaysOnTop());
    EXPECT_FLOAT_EQ(first->u, 6.0f);
    EXPECT_EQ(first->getBounds(), Rectangle<int>(0, 0, 600, 600));
    EXPECT_EQ(first->title(), "CHANGELOG - NIMBRAL2");
    EXPECT_EQ(first->lines.size(), 24);
    EXPECT_EQ(first->content->blocks.size(), 24);

    // Closed with its X, the panel leaves the window but stays in its slot until the next click.
    first->viewport->setViewPosition(0, 200);
    first->buttonClicked(first->closeButton.get());
    EXPECT_EQ(first->getParentComponent(), nullptr);
    EXPECT_EQ(main.changelogPanel.get(), first);

    // The next click puts the same slot's panel back, scrolled to its top and as the window's last
    // child, so it draws above every other child.
    clickChanges(main);
    EXPECT_EQ(main.changelogPanel->getParentComponent(), &main);
    EXPECT_EQ(main.changelogPanel->viewport->getViewPositionY(), 0);
    EXPECT_EQ(main.getIndexOfChildComponent(main.changelogPanel.get()), main.getNumChildComponents() - 1);
}

TEST(ChangelogHosting, EveryLayoutOfTheWindowRescalesTheOpenPanel)
{
    TempWinePrefix prefix;
    MainComponent main;
    clickChanges(main);

    main.setSize(750, 750);
    // At 750 by 750, u is 7.5, the same ratio as 6 at 600; the viewport then sits 4u in and 12u
    // down, which gives 30, 90, and 690 by 600.
    EXPECT_FLOAT_EQ(main.changelogPanel->u, 7.5f);
    EXPECT_EQ(main.changelogPanel->getBounds(), Rectangle<int>(0, 0, 750, 750));
    EXPECT_EQ(main.changelogPanel->viewport->getBounds(), Rectangle<int>(30, 90, 690, 600));
    EXPECT_FLOAT_EQ(main.changelogPanel->content->u, 7.5f);
}
