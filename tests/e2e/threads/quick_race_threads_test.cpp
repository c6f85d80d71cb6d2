// The quick-race journey (pause, continue, restart, exit) on the real two threads, run also under
// ThreadSanitizer: the whole game's hand-over from the menus through race loads and unloads.
#include <gtest/gtest.h>

#include "../inprocess.h"

namespace journey {
namespace {

TEST(JourneyThreads, QuickRacePausedContinuedRestartedAndExited)
{
    std::string reason;
    if (!CanRun(&reason)) GTEST_SKIP() << reason;
    RunOptions options;
    options.folder = "05_quick_race_threads";
    options.journeys = {"05_quick_race", "quit_from_menu"};
    const Outcome o = RunInProcess(options);
    std::printf("%s", Summary(o).c_str());
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(HoldsInOrder(o.Screens(), {ScreenQuickRace, ScreenRace, ScreenPause, ScreenRace, ScreenPause,
                                           ScreenRestartRace, ScreenRace, ScreenPause, ScreenExitRace,
                                           ScreenQuickRace}))
        << ScreensText(o.Screens());
}

}  // namespace
}  // namespace journey
