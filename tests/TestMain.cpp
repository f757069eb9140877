#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One framework initialiser for the whole test process; listing the tests needs none.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
