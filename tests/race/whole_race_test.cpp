// Whole races on the generated base/ with a fixed frame clock: circuit and speed-trap races driven by
// the test driver, the three rivals on every route, a pursuit arrest and a chase with three holds.
#include <gtest/gtest.h>

#include "race_harness.h"

#include <cstdio>

using namespace racetest;

namespace {

constexpr int kCountdownSteps = 60;
constexpr int kRaceStepBudget = 40000;   // 22 minutes of 30 Hz frames

class WholeRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveGeneratedBase()) GTEST_SKIP() << "no generated base/ in " << std::filesystem::current_path();
        const int32_t keys[kKeyBindingCount] = {0x25, 0x27, 0x26, 0x28, 0x20};
        for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = keys[k];
    }
    void TearDown() override
    {
        if (loaded) UnloadHeadlessRace();
    }
    void Load(int race, int kind, float power)
    {
        ASSERT_TRUE(LoadHeadlessRace(race, kind, power));
        loaded = true;
    }
    bool loaded = false;
};

}  // namespace

// The player's car finishes four laps with places and best laps on a few routes of either direction.
TEST_F(WholeRace, CircuitRaceFinishesWithFourLaps)
{
    for (int race : {1, 2, 13}) {
        SCOPED_TRACE(testing::Message() << "route " << race);
        Load(race, RaceKindCircle, 0.75f);
        TestDriver driver;
        RaceLog log = RunRace(driver, kRaceStepBudget, kCountdownSteps, [] { return raceOver.load() != 0; });
        EXPECT_TRUE(log.finite);
        ASSERT_EQ(raceOver.load(), 1) << "after " << log.steps << " steps";
        const RaceCar& player = raceCars[0];
        EXPECT_EQ(player.lap, kRaceLaps);
        EXPECT_EQ(log.lapsCompleted[0], kRaceLaps);
        EXPECT_GT(Seconds(player.bestLap), 10.0f);
        EXPECT_LE(Seconds(player.bestLap) * kRaceLaps, Seconds(player.raceTime) + 0.5f);
        int places[5] = {};
        for (int c = 0; c < MaxRaceCars; c++) {
            ASSERT_GE(raceCars[c].place, 1);
            ASSERT_LE(raceCars[c].place, 4);
            places[raceCars[c].place]++;
            EXPECT_EQ(raceStatusStep[c].place, raceCars[c].place);
        }
        std::printf("route %d: player %.2f s, best lap %.2f s, place %d, recoveries %d, steps %d\n", race,
                    Seconds(player.raceTime), Seconds(player.bestLap), player.place, log.playerRecoveries, log.steps);
        UnloadHeadlessRace();
        loaded = false;
    }
}

// A speed-trap race: every checkpoint scores the car's speed; the race still ends with four laps.
TEST_F(WholeRace, SpeedTrapRaceScoresEveryCheckpoint)
{
    Load(1, RaceKindSpeed, 0.75f);
    TestDriver driver;
    RaceLog log = RunRace(driver, kRaceStepBudget, kCountdownSteps, [] { return raceOver.load() != 0; });
    EXPECT_TRUE(log.finite);
    ASSERT_EQ(raceOver.load(), 1);
    int checkpoints = 0;
    for (int i = 1; i <= racePathLastIndex; i++) checkpoints += IsCheckpointKind(racePath[i].kind);
    const RaceCar& player = raceCars[0];
    EXPECT_EQ(player.trapCount, 1 + kRaceLaps * (checkpoints + 1));   // the start pass scores 0
    EXPECT_GT(player.trapBest, TrapScore(15.0f, false));
    EXPECT_EQ(player.trapAverage, player.trapSum / player.trapCount);
    EXPECT_LE(player.trapAverage, player.trapBest);
    for (int c = 1; c < MaxRaceCars; c++) EXPECT_GT(raceCars[c].trapCount, checkpoints) << "rival " << c;
    EXPECT_EQ(raceStatusStep[0].trapBest, player.trapBest);
    std::printf("speed trap: best %d, average %d over %d traps\n", player.trapBest, player.trapAverage, player.trapCount);
}

// The rivals finish their four laps on every route without getting stuck for good.
class RivalsOnEveryRoute : public WholeRace, public ::testing::WithParamInterface<int> {};

TEST_P(RivalsOnEveryRoute, ThreeRivalsFinish)
{
    const int race = GetParam();
    Load(race, RaceKindCircle, 0.75f);
    TestDriver driver;
    auto rivalsDone = [] {
        for (int c = 1; c < MaxRaceCars; c++)
            if (raceCars[c].lap <= kRaceLaps) return false;
        return true;
    };
    // The player trails a little so the race does not end before the rivals are home.
    driver.cornerSpeed = 12.0f;
    RaceLog log = RunRace(driver, kRaceStepBudget, kCountdownSteps,
                          [&] { return rivalsDone() || raceOver.load() != 0; });
    EXPECT_TRUE(log.finite);
    for (int c = 1; c < MaxRaceCars; c++)
        EXPECT_GE(log.lapsCompleted[c], kRaceLaps) << "rival " << c << " lap " << raceCars[c].lap << " at point "
                                                   << raceCars[c].aiPathIndex << " after " << log.steps << " steps";
    std::printf("route %d: slowest lap %.2f s, rival reversals %d %d %d, player recoveries %d, steps %d\n", race,
                log.slowestLap, log.reverseEpisodes[1], log.reverseEpisodes[2], log.reverseEpisodes[3],
                log.playerRecoveries, log.steps);
}

INSTANTIATE_TEST_SUITE_P(Routes, RivalsOnEveryRoute, ::testing::Range(kFirstRaceNumber, kLastRaceNumber + 1));

// The player drives off, then stops; the police car catches up and arrests it.
TEST_F(WholeRace, PursuitPoliceArrestsAPlayerWhoStops)
{
    Load(3, RaceKindPursuit, 0.75f);
    TestDriver driver;
    RunRace(driver, 400, kCountdownSteps, [] { return false; });   // about 13 s of driving
    ASSERT_EQ(raceOver.load(), 0) << "arrested while still driving";
    const float meter = raceCars[0].arrestMeter;
    driver.mode = TestDriver::Mode::Stop;
    RaceLog log = RunRace(driver, kRaceStepBudget, -1, [] { return raceOver.load() != 0; });
    EXPECT_TRUE(log.finite);
    ASSERT_EQ(raceOver.load(), 1);
    EXPECT_GE(raceCars[0].arrestMeter, kArrestFull);
    EXPECT_LT(raceCars[0].lap, kRaceLaps);
    std::printf("pursuit: meter %.1f when the player stopped, arrested after %d more steps\n", meter, log.steps);
}

// The player's police car crawls along the route at 3 m/s; the racers, held back by the rubber band
// while they lead it by more than ten points, lap round, run up behind it and are held one by one.
TEST_F(WholeRace, ChaseEndsWithThreeRacersHeld)
{
    Load(1, RaceKindChase, 1.0f);
    TestDriver driver;
    driver.topSpeed = 3.0f;
    RaceLog log = RunRace(driver, kRaceStepBudget, kCountdownSteps, [] { return raceOver.load() != 0; });
    EXPECT_TRUE(log.finite);
    ASSERT_EQ(raceOver.load(), 1) << "meters " << raceCars[1].arrestMeter << " " << raceCars[2].arrestMeter << " "
                                  << raceCars[3].arrestMeter;
    EXPECT_EQ(raceCars[0].arrestedCount, 3);
    EXPECT_LT(log.lapsCompleted[0], kRaceLaps) << "the chase must end by the holds, not by the laps";
    for (int j = 1; j < MaxRaceCars; j++) EXPECT_GE(raceCars[j].arrestMeter, kArrestFull);
    std::printf("chase: three held after %d steps\n", log.steps);
}
