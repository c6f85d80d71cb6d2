// The two police races loaded by the worker: in a pursuit the police car catches up with a player who
// gets away and then stops, and arrests him; in a police chase the player's police car holds the three
// racers one after the other, which ends the race before any lap limit.
#include "races/races_test.h"

using namespace races;

namespace {

float DistanceToPolice(const FrameCopies& f) { return FlatDistance(MatrixPos(f.carMatrix[0]), MatrixPos(f.carMatrix[3])); }

TEST(PoliceRace, PursuitArrestsAPlayerWhoStops)
{
    RACES_REQUIRE_GAME();
    for (int race : {3, 11}) {
        RaceSetup setup;
        setup.race = race;
        setup.kind = RaceKindPursuit;
        setup.car = 2;
        setup.seed = 300 + race;
        ASSERT_TRUE(LoadAndStartRace(setup));
        EXPECT_TRUE(IsPoliceModel(raceCars[3].model)) << "car 3 is model " << raceCars[3].model;

        // Get away for half a minute, then stop and wait.
        RaceRun run;
        run.RunUntil(30.0f + 4.0f, [] { return raceOver.load() != 0; });
        ASSERT_EQ(raceOver.load(), 0) << "race " << race << ": arrested while still driving away";
        const float gap = DistanceToPolice(run.copies);
        const float stoppedAt = Seconds(run.copies.status[0].raceTime);
        const float meterAtStop = run.copies.status[0].arrestMeter;
        run.driver.mode = TestDriver::Mode::Stop;
        float meterBefore = 0.0f;
        bool meterFell = false;
        run.RunUntil(240.0f, [&] {
            meterFell |= run.copies.status[0].arrestMeter < meterBefore;
            meterBefore = run.copies.status[0].arrestMeter;
            return raceOver.load() != 0;
        });
        ASSERT_EQ(raceOver.load(), 1) << "race " << race << ": no arrest; meter " << run.copies.status[0].arrestMeter
                                      << ", police " << DistanceToPolice(run.copies) << " m away";
        EXPECT_GE(raceStatusDraw[0].arrestMeter, kArrestFull);
        EXPECT_FALSE(meterFell);
        EXPECT_LT(DistanceToPolice(run.copies), kPursuitDistance);
        EXPECT_LT(raceStatusDraw[0].lap, kRaceLaps);
        EXPECT_TRUE(run.log.finite);
        const float arrestedAt = Seconds(raceStatusDraw[0].raceTime);
        std::printf("race %d: stopped at %.1f s with the police %.0f m away and the meter at %.1f, arrested at "
                    "%.1f s\n", race, stoppedAt, gap, meterAtStop, arrestedAt);
        // 100 / 0.03 units: 33.3 s within reach in all, part of it perhaps while still driving.
        EXPECT_LT(meterAtStop, kArrestFull);
        EXPECT_GE(arrestedAt, 33.0f);
        EXPECT_GT(arrestedAt, stoppedAt);
        ASSERT_TRUE(UnloadRace());
    }
}

TEST(PoliceRace, ChasePoliceCarHoldsTheThreeRacers)
{
    RACES_REQUIRE_GAME();
    // Episode 8 of the police-chase mode and the career's chase race 24.
    for (int race : {8, 24}) {
        RaceSetup setup;
        setup.race = race;
        setup.kind = RaceKindChase;
        setup.mode = race == 8 ? GameModePoliceChase : GameModeCareer;
        setup.car = race == 8 ? 16 : 15;
        setup.seed = 400 + race;
        ASSERT_TRUE(LoadAndStartRace(setup));
        EXPECT_EQ(raceCars[0].model, setup.car);
        EXPECT_FLOAT_EQ(enginePower, setup.mode == GameModeCareer ? 0.75f : 1.0f);

        RaceRun run;
        run.driver.mode = TestDriver::Mode::Hunt;
        float heldAt[MaxRaceCars] = {};
        run.RunUntil(900.0f, [&] {
            for (int j = 1; j < MaxRaceCars; j++)
                if (heldAt[j] == 0.0f && run.copies.status[j].arrestMeter >= kArrestFull)
                    heldAt[j] = Seconds(run.copies.status[0].raceTime);
            return raceOver.load() != 0;
        });
        ASSERT_EQ(raceOver.load(), 1) << "race " << race << ": meters " << raceStatusDraw[1].arrestMeter << " "
                                      << raceStatusDraw[2].arrestMeter << " " << raceStatusDraw[3].arrestMeter;
        EXPECT_EQ(raceStatusDraw[0].arrestedCount, 3);
        EXPECT_LT(run.log.lapsCompleted[0], kRaceLaps) << "ended by the laps, not by the holds";
        for (int j = 1; j < MaxRaceCars; j++) EXPECT_GE(raceStatusDraw[j].arrestMeter, kArrestFull);
        EXPECT_TRUE(run.log.finite);
        std::printf("race %d: racers held at %.1f, %.1f and %.1f s; race over at %.1f s\n", race, heldAt[1],
                    heldAt[2], heldAt[3], Seconds(raceStatusDraw[0].raceTime));
        ASSERT_TRUE(UnloadRace());
    }
}

}  // namespace
