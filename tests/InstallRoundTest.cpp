/*
 * A table test of InstallRound::run and failedFormats. A fake handler records the format indices
 * it is called with and fails those the case marks. Each case checks four things: the handler
 * calls in order, a per-format outcome of notHandled, succeeded or failed, the selection cleared
 * in place, and the names of the failed formats in table order.
 */
#include <gtest/gtest.h>

#include "core/InstallRound.h"

#include <vector>

using namespace juce;
using InstallRound::Outcome;

namespace
{
// Short names keep the outcome columns of the table aligned.
constexpr auto none = Outcome::notHandled;
constexpr auto done = Outcome::succeeded;
constexpr auto fail = Outcome::failed;
} // namespace

// Every selection against formats that succeed or fail: only selected formats are handled, each once and
// in the table's order; a failing format that is not selected changes nothing; every selection is
// cleared; the failed ones are named in the table's order.
TEST(InstallRound, HandlesTheSelectedFormatsOnceEachAndNamesTheFailedOnes)
{
    // fails takes effect only for indices the handler is called with. handled lists the calls in
    // order, and outcomes and selected are indexed like the format table.
    const struct
    {
        const char* label;
        InstallRound::Selection selected;
        std::array<bool, PluginFormat::count> fails;
        std::vector<int> handled;
        InstallRound::Outcomes outcomes;
        StringArray failed;
    } cases[] = {
        {"nothing selected", {false, false, false}, {true, true, true}, {}, {none, none, none}, {}},
        {"all, all done", {true, true, true}, {false, false, false}, {0, 1, 2}, {done, done, done}, {}},
        {"all, CLAP fails",
         {true, true, true},
         {false, true, false},
         {0, 1, 2},
         {done, fail, done},
         {"CLAP"}},
        {"all fail",
         {true, true, true},
         {true, true, true},
         {0, 1, 2},
         {fail, fail, fail},
         {"VST3", "CLAP", "AAX"}},
        {"VST3 and AAX, both fail",
         {true, false, true},
         {true, false, true},
         {0, 2},
         {fail, none, fail},
         {"VST3", "AAX"}},
        {"only CLAP, the others would fail",
         {false, true, false},
         {true, false, true},
         {1},
         {none, done, none},
         {}},
        {"only AAX, it fails", {false, false, true}, {true, true, true}, {2}, {none, none, fail}, {"AAX"}},
        {"VST3 and CLAP, VST3 fails",
         {true, true, false},
         {true, false, false},
         {0, 1},
         {fail, done, none},
         {"VST3"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A copy, because run takes the selection by reference and clears it.
        auto selected = c.selected;
        std::vector<int> handled;

        const auto outcomes = InstallRound::run(selected,
                                                [&](int index)
                                                {
                                                    handled.push_back(index);
                                                    // The handler returns true for success, so a format
                                                    // marked as failing returns false.
                                                    return !c.fails[(size_t) index];
                                                });

        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(outcomes, c.outcomes);
        // Cleared even when nothing was selected or everything failed.
        EXPECT_EQ(selected, InstallRound::Selection({false, false, false}));
        EXPECT_EQ(InstallRound::failedFormats(outcomes), c.failed);
    }
}
