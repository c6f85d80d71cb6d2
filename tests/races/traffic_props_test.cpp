// A whole race with the city traffic at its highest level: the traffic drives along the route for the
// whole race and never stands on it for long, the player's car knocks road-side props over on its way,
// and the three rivals still finish.
#include "races/races_test.h"

using namespace races;

namespace {

// Up to `count` props that stand close beside the route, spread along the first lap, for the driver
// to aim at.
void ChooseRoadsideProps(TestDriver& driver, int count)
{
    int lastRoutePoint = -100;
    for (int i = 0; i < worldPropCount && driver.targetCount < count; i++) {
        const neV3 p = worldProps[i].position;
        int nearest = 0;
        float best = 1e30f;
        for (int k = 0; k < RoutePoints(); k++) {
            const float d = FlatDistance(p, racePath[k].position);
            if (d < best) best = d, nearest = k;
        }
        if (best > 14.0f || nearest < 20 || nearest - lastRoutePoint < 15) continue;
        driver.targets[driver.targetCount++] = p;
        lastRoutePoint = nearest;
    }
}

class TrafficRace : public ::testing::TestWithParam<int> {};

TEST_P(TrafficRace, TrafficDrivesTheRoutePropsFallAndRivalsFinish)
{
    RACES_REQUIRE_GAME();
    RaceSetup setup;
    setup.race = GetParam();
    setup.car = 4;
    setup.traffic = 2;
    setup.seed = 200 + setup.race;
    setup.sound = false;  // many prop impacts: with sound their slot search would follow the wall clock
    ASSERT_TRUE(LoadAndStartRace(setup));
    ASSERT_EQ(trafficCarCount, 4);
    ASSERT_GT(worldPropCount, 0);

    RaceRun run;
    const RaceLog& log = run.log;
    ChooseRoadsideProps(run.driver, 6);
    ASSERT_GT(run.driver.targetCount, 0) << "no prop beside route " << setup.race;
    // The player waits 40 points before the line until the rivals are through.
    run.driver.holdBackPoint = kRaceLaps * racePathLastIndex - 40.0f;
    run.driver.released = false;
    const bool rivalsDone = run.RunUntil(1500.0f, [&] { return log.Finished(1) && log.Finished(2) && log.Finished(3); });
    run.driver.released = true;
    run.RunUntil(300.0f, [] { return raceOver.load() != 0; });
    EXPECT_TRUE(rivalsDone) << "rival laps: " << log.lapsCompleted[1] << " " << log.lapsCompleted[2] << " "
                            << log.lapsCompleted[3];
    EXPECT_EQ(raceOver.load(), 1);
    EXPECT_TRUE(log.finite);

    for (int k = 0; k < trafficCarCount; k++) {
        std::printf("route %d traffic %d: %.0f m driven, %d placements, %.1f m farthest from the route line, "
                    "longest stop %.1f s\n",
                    setup.race, k, log.trafficDriven[k], log.trafficPlacements[k], log.trafficMaxRouteDistance[k],
                    log.trafficLongestStop[k]);
        EXPECT_GT(log.trafficPlacements[k], 0) << "traffic car " << k << " never placed";
        // Driving in its lane beside the route line, not off into the city, and never parked on it.
        EXPECT_GT(log.trafficDriven[k], 1000.0f) << "traffic car " << k;
        EXPECT_LT(log.trafficMaxRouteDistance[k], 20.0f) << "traffic car " << k;
        EXPECT_LT(log.trafficLongestStop[k], 20.0f) << "traffic car " << k;
    }
    std::printf("route %d: %d props knocked over of %d aimed at; rival laps %s | %s | %s\n", setup.race,
                log.propsKnocked, run.driver.targetCount, LapsText(log, 1).c_str(), LapsText(log, 2).c_str(),
                LapsText(log, 3).c_str());
    EXPECT_GT(log.propsKnocked, 0);
    ASSERT_TRUE(UnloadRace());
}

INSTANTIATE_TEST_SUITE_P(Routes, TrafficRace, ::testing::Values(1, 6, 12));

}  // namespace
