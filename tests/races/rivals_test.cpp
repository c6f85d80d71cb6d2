// The three rivals finish four laps on every one of the 30 routes, with the race's props standing:
// the player races them and waits before the line until all three are through, so the finish cannot
// cut their race short. Each route prints its slowest lap and the times a rival had to back out.
#include "races/races_test.h"

using namespace races;

namespace {

class RivalsOnRoute : public ::testing::TestWithParam<int> {};

TEST_P(RivalsOnRoute, ThreeRivalsFinishFourLaps)
{
    RACES_REQUIRE_GAME();
    RaceSetup setup;
    setup.race = GetParam();
    setup.car = setup.race % 15;
    setup.seed = 500 + setup.race;
    ASSERT_TRUE(LoadAndStartRace(setup));

    RaceRun run;
    const RaceLog& log = run.log;
    run.driver.holdBackPoint = kRaceLaps * racePathLastIndex - 40.0f;
    run.driver.released = false;
    // Budget: four laps at 5 m/s on average.
    const float budget = 4.0f * 7.0f * RoutePoints() / 5.0f;
    run.RunUntil(budget, [&] { return log.Finished(1) && log.Finished(2) && log.Finished(3); });
    run.driver.released = true;
    run.RunUntil(300.0f, [] { return raceOver.load() != 0; });

    float slowest = 0.0f, stall = 0.0f;
    int reversed = 0;
    for (int c = 1; c < MaxRaceCars; c++) {
        EXPECT_TRUE(log.Finished(c)) << "rival " << c << " laps " << LapsText(log, c) << ", progress "
                                     << raceCars[c].progress << ", longest stall " << log.longestStall[c] << " s";
        slowest = std::max(slowest, log.slowestLap[c]);
        stall = std::max(stall, log.longestStall[c]);
        reversed += log.reverseEpisodes[c];
    }
    EXPECT_EQ(raceOver.load(), 1) << "the player did not finish after the rivals";
    EXPECT_TRUE(log.finite);
    std::printf("route %2d (%d points): rival laps %s | %s | %s; slowest lap %.1f s, longest stall %.1f s, "
                "%d reversing episodes, player recoveries %d\n",
                setup.race, RoutePoints(), LapsText(log, 1).c_str(), LapsText(log, 2).c_str(),
                LapsText(log, 3).c_str(), slowest, stall, reversed, log.playerRecoveries);
    ASSERT_TRUE(UnloadRace());
}

INSTANTIATE_TEST_SUITE_P(Routes, RivalsOnRoute, ::testing::Range(kFirstRaceNumber, kLastRaceNumber + 1));

}  // namespace
