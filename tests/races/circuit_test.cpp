// Whole circuit and speed-trap races loaded by the worker from the generated base/: the player's car,
// driven by the bound keys, finishes four laps; laps, best laps, race times and places agree; the
// race unloads back to the garage.
#include "races/races_test.h"

using namespace races;

namespace {

struct CircuitCase {
    int race;
    int mode;
    int kind;
    int car;
};

void PrintTo(const CircuitCase& c, std::ostream* os) { *os << "race " << c.race << " mode " << c.mode << " kind " << c.kind; }

class CircuitRace : public ::testing::TestWithParam<CircuitCase> {};

TEST_P(CircuitRace, PlayerFinishesFourLapsWithPlacesAndBestLap)
{
    RACES_REQUIRE_GAME();
    const CircuitCase& c = GetParam();
    RaceSetup setup;
    setup.race = c.race;
    setup.mode = c.mode;
    setup.kind = c.kind;
    setup.car = c.car;
    setup.seed = 100 + c.race;
    ASSERT_TRUE(LoadAndStartRace(setup));
    EXPECT_EQ(career.raceKind, c.kind);
    EXPECT_EQ(raceCountdown.load(), 1);
    if (c.mode == GameModeCareer) {
        EXPECT_FLOAT_EQ(enginePower, 0.75f);
    }

    RaceRun run;
    const RaceLog& log = run.log;
    run.RunUntil(1500.0f, [] { return raceOver.load() != 0; });
    ASSERT_EQ(raceOver.load(), 1) << "no finish after " << log.steps << " steps, player lap " << raceCars[0].lap;
    EXPECT_TRUE(log.finite);

    // Ended by the player's fifth pass of the start line: four laps, the counter left at 4.
    const RaceCarStatus& player = raceStatusDraw[0];
    EXPECT_EQ(player.lap, kRaceLaps);
    ASSERT_EQ(log.lapsCompleted[0], kRaceLaps) << LapsText(log, 0);
    const float fastest = *std::min_element(log.lapSeconds[0], log.lapSeconds[0] + kRaceLaps);
    float sum = 0.0f;
    for (float lap : log.lapSeconds[0]) sum += lap;
    EXPECT_NEAR(Seconds(player.bestLap), fastest, 0.1f) << LapsText(log, 0);
    EXPECT_NEAR(Seconds(player.raceTime), sum, 0.2f);
    EXPECT_GT(fastest, 10.0f);

    // Places from progress: every car 1 to 4, and a car ahead on progress never placed behind.
    for (int i = 0; i < MaxRaceCars; i++) {
        ASSERT_GE(player.place, 1);
        EXPECT_GE(raceStatusDraw[i].place, 1);
        EXPECT_LE(raceStatusDraw[i].place, 4);
        for (int j = 0; j < MaxRaceCars; j++) {
            if (raceStatusDraw[i].progress > raceStatusDraw[j].progress) {
                EXPECT_LT(raceStatusDraw[i].place, raceStatusDraw[j].place) << "cars " << i << " and " << j;
            }
        }
    }
    if (c.kind == RaceKindSpeed) {
        // Every checkpoint scored: the best score is at least the average, both above zero.
        EXPECT_GT(player.trapCount, 0);
        EXPECT_GT(player.trapAverage, 0);
        EXPECT_GE(player.trapBest, player.trapAverage);
    }
    // The tyre marks and smoke reach the frame's draw copies, and the puffs age there.
    EXPECT_GT(log.strongestMark, 0.0f);
    EXPECT_GT(log.livePuffs, 0);
    EXPECT_GT(log.oldestPuff, 0.1f);
    EXPECT_LT(log.oldestPuff, 1.0f);
    std::printf("race %d: player laps %s, best %.2f s, place %d; rival laps %s | %s | %s\n", c.race,
                LapsText(log, 0).c_str(), Seconds(player.bestLap), player.place, LapsText(log, 1).c_str(),
                LapsText(log, 2).c_str(), LapsText(log, 3).c_str());

    // The finish banners' five seconds, then the unload: the garage is back, the world is gone.
    run.RunUntil(5.0f, [] { return false; });
    ASSERT_TRUE(UnloadRace());
    EXPECT_EQ(physicsSimulator, nullptr);
    EXPECT_EQ(mainRoadModel, nullptr);
    EXPECT_NE(garageModel, nullptr);
    EXPECT_EQ(raceSceneLoaded, 0);
}

// The quick race's circuit routes and a speed-trap route, a career race at the career's power.
INSTANTIATE_TEST_SUITE_P(Routes, CircuitRace,
                         ::testing::Values(CircuitCase{1, GameModeQuickRace, RaceKindCircle, 3},
                                           CircuitCase{5, GameModeQuickRace, RaceKindCircle, 8},
                                           CircuitCase{9, GameModeQuickRace, RaceKindCircle, 12},
                                           CircuitCase{13, GameModeQuickRace, RaceKindCircle, 0},
                                           CircuitCase{2, GameModeQuickRace, RaceKindSpeed, 5},
                                           CircuitCase{17, GameModeCareer, RaceKindCircle, 0}));

}  // namespace
