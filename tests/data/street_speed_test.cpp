// A car at full throttle held straight along the first street of generated routes: the streets do not
// run along the world axes, so the chassis drag gives the car its ordinary top speed there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "assets/model.h"
#include "assets/route.h"
#include "assets/scene.h"
#include "frontend/career.h"
#include "physics/physics.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/vecmath.h"
#include "sim/drivetrain.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"

namespace {

constexpr float kStepSeconds = 1.0f / 60.0f;

// One race step of physics: the driving code's copy of the velocity, then 2.5 x the step in four sub-steps.
void StepRace()
{
    for (RaceCar& car : raceCars)
        if (car.body) {
            car.velocity = car.body->GetVelocity();
            car.speed = VecLength(car.velocity);
        }
    physicsSimulator->Advance(2.5f * kStepSeconds, 4);
}

struct StreetRun {
    float top = 0;        // highest one-second mean speed, m/s
    float distance = 0;   // metres driven before the street ended or the car touched something
    float seconds = 0;
};

// Car 0 from the grid of `race`, the other three parked behind the grid, full throttle with the player's
// gearbox at power 1.0 and the wheel held straight, until the car touches anything, leaves the road's
// height (a kerb or the street's end) or `seconds` pass.
StreetRun DriveFirstStreet(int race, int seconds)
{
    StreetRun run;
    if (!LoadRacePath(race))
        return run;
    InitGameTables();
    dt100.store(100.0f * kStepSeconds);
    worldPropCount = 0;
    cityTraffic = 0;
    for (int c = 0; c < MaxRaceCars; c++)
        raceCars[c].model = 0;
    physicsModel = new Ms3dModel();
    if (!physicsModel->Load("base/world/models/physic.sbm"))
        return run;
    CreatePhysicsWorld();
    neV3 d = racePath[1].position - racePath[0].position;
    d.Y() = 0.0f;
    d.Normalize();
    for (int c = 1; c < MaxRaceCars; c++) {
        raceCars[c].body->SetPos(racePath[0].position - d * (20.0f + 8.0f * c) + MakeV3(0.0f, 0.1f, 0.0f));
        raceCars[c].body->SetVelocity(MakeV3(0, 0, 0));
    }
    for (int i = 0; i < 60; i++)
        StepRace();
    RaceCar& car = raceCars[0];
    car.contactFlag = 0.0f;
    const neV3 start = car.body->GetPos();
    const float road = racePath[0].position.Y() - 1.0f;  // route points ride 1 m above the road
    auto onTheRoad = [&] {
        const float y = car.body->GetPos().Y() - road;
        return car.contactFlag == 0.0f && y > 0.85f && y < 1.05f;
    };
    bool left = false;
    for (int s = 0; s < seconds && !left; s++) {
        float mean = 0;
        for (int i = 0; i < 60 && !left; i++) {
            bool changed = false;
            car.gear = AutoGearbox(car.gear, car.speed, &changed);
            car.throttle = 1.0f;
            car.steerInput = 0.0f;
            car.driveForce = GearForce(car.gear, 1.35f, 1.0f);
            StepRace();
            mean += car.speed / 60;
            left = !onTheRoad();
        }
        if (left)
            break;
        run.top = std::max(run.top, mean);
        run.distance = VecLength(car.body->GetPos() - start);
        run.seconds = float(s + 1);
    }
    DestroyPhysicsWorld();
    for (RaceCar& car : raceCars) {
        car.contactFlag = 0.0f;
        car.driveForce = 0.0f;
        car.throttle = 0.0f;
        car.gear = 0;
    }
    return run;
}

TEST(GeneratedStreets, FullThrottleStraightOnTheFirstStreetTopsOutAtTheCarsTopSpeed)
{
    ASSERT_EQ(chdir(VT_BUILD_DIR), 0);
    if (!std::filesystem::exists("base/world/models/physic.sbm"))
        GTEST_SKIP() << "no generated base/ in " << VT_BUILD_DIR;
    for (int race : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "route " << race);
        StreetRun run = DriveFirstStreet(race, 40);
        std::printf("route %d: top %.1f m/s after %.0f m in %.0f s\n", race, run.top, run.distance, run.seconds);
        EXPECT_GT(run.distance, 600.0f);  // a long straight run with nothing touched
        EXPECT_GT(run.top, 33.0f);        // well into fifth gear
        EXPECT_LT(run.top, 40.0f);        // and no faster than in any general direction
    }
}

}  // namespace
