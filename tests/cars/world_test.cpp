// The physics world's life over many races, and the start grids of the generated routes.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>

#include "car_world.h"

namespace {

using cartest::StepRace;

TEST(PhysicsWorldLife, CreatedAndDestroyedRepeatedlyLeavesNothing)
{
    InitGameTables();
    dt100.store(100.0f * cartest::kStepSeconds);
    worldPropCount = 0;
    cityTraffic = 0;
    racePath[0].position.Set(0, 1.0f, 0);
    racePath[1].position.Set(0, 1.0f, 30.0f);
    size_t afterWarmUp = 0;
    for (int race = 0; race < 12; race++) {
        for (int c = 0; c < MaxRaceCars; c++) raceCars[c].model = (race + c) % 18;
        physicsModel = cartest::MakeGroundModel(8, 25.0f, 0.0f);
        CreatePhysicsWorld();
        ASSERT_NE(physicsSimulator, nullptr);
        EXPECT_EQ(physicsModel, nullptr);  // the terrain took what it needed and the model is gone
        EXPECT_EQ(physicsSimulator->GetRigidBodyCount(), 4);
        StepRace(30);
        DestroyPhysicsWorld();
        EXPECT_EQ(physicsSimulator, nullptr);
        for (const RaceCar& car : raceCars) EXPECT_EQ(car.body, nullptr);
        if (race == 1) afterWarmUp = mallinfo2().uordblks;
    }
    // Allocator bookkeeping may move a little; a world's worth of memory (well over 100 KB) may not.
    const size_t now = mallinfo2().uordblks;
    EXPECT_LT(now, afterWarmUp + 64 * 1024);
    DestroyPhysicsWorld();  // with no world: nothing happens
    EXPECT_EQ(physicsSimulator, nullptr);
}

TEST(PhysicsWorldLife, CoincidentFirstRoutePointsStillFaceSomewhere)
{
    InitGameTables();
    worldPropCount = 0;
    racePath[0].position.Set(5, 1.0f, 5);
    racePath[1].position.Set(5, 3.0f, 5);  // straight above: no horizontal direction
    physicsModel = cartest::MakeGroundModel(2, 50.0f, 0.0f);
    CreatePhysicsWorld();
    for (int c = 0; c < MaxRaceCars; c++) {
        neV3 p = raceCars[c].body->GetPos();
        EXPECT_TRUE(std::isfinite(p.X()) && std::isfinite(p.Z()));
        EXPECT_NEAR(raceCars[c].body->GetRotationM3()[0].X(), 1.0f, 1e-6f);
    }
    DestroyPhysicsWorld();
}

// On the generated data: the four cars of every route's grid come to rest on their wheels on the
// road, apart, with nothing touching them.
TEST(GeneratedStartGrids, FourCarsComeToRestOnEveryRoute)
{
    const char* terrain = "base/world/models/physic.sbm";
    if (!std::filesystem::exists(terrain) || !std::filesystem::exists("base/world/races/1.ai"))
        GTEST_SKIP() << "no generated base/ in " << std::filesystem::current_path();
    InitGameTables();
    dt100.store(100.0f * cartest::kStepSeconds);
    worldPropCount = 0;
    cityTraffic = 0;
    for (int race = kFirstRaceNumber; race <= kLastRaceNumber; race++) {
        SCOPED_TRACE(testing::Message() << "route " << race);
        ASSERT_TRUE(LoadRacePath(race));
        for (int c = 0; c < MaxRaceCars; c++) raceCars[c].model = (race + 5 * c) % 17;
        physicsModel = new Ms3dModel();
        ASSERT_TRUE(physicsModel->Load(terrain));
        CreatePhysicsWorld();
        StepRace(4 * 60);
        for (int c = 0; c < MaxRaceCars; c++) {
            SCOPED_TRACE(c);
            const RaceCar& car = raceCars[c];
            EXPECT_LT(VecLength(car.body->GetVelocity()), 0.05f);
            EXPECT_GT(car.body->GetRotationM3()[1].Y(), 0.98f);
            for (int w = 0; w < 4; w++) {
                EXPECT_GT(car.wheelDrop[w], 0.85f) << "wheel " << w;  // on the ground, springs loaded
                EXPECT_LT(car.wheelDrop[w], 1.2f) << "wheel " << w;
            }
            EXPECT_EQ(car.contactFlag, 0.0f) << "the body touches a wall, a kerb or another car";
            for (int o = c + 1; o < MaxRaceCars; o++)
                EXPECT_GT(VecDistance(car.body->GetPos(), raceCars[o].body->GetPos()), 5.0f);
        }
        DestroyPhysicsWorld();
        for (RaceCar& car : raceCars) car.contactFlag = 0.0f;
    }
}

}  // namespace
