// Cars driven by the chassis controller on the real physics layer over flat ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "car_world.h"
#include "shell/vecmath.h"
#include "sim/chassis.h"

namespace {

using cartest::CarWorld;
using cartest::StepRace;

constexpr int kStepsPerSecond = 60;  // race steps of 1/60 s, physics at 2.5 times that

float Yaw(const RaceCar& car)
{
    neM3 r = car.body->GetRotationM3();
    return std::atan2(-r[0].Z(), r[0].X());
}

TEST_F(CarWorld, DroppedCarsSettleLevelWithoutDriftOrYaw)
{
    neV3 start[4];
    for (int c = 0; c < 4; c++) start[c] = raceCars[c].body->GetPos();
    StepRace(6 * kStepsPerSecond);
    for (int c = 0; c < 4; c++) {
        SCOPED_TRACE(c);
        const RaceCar& car = raceCars[c];
        neV3 p = car.body->GetPos();
        EXPECT_NEAR(p.Y(), 1.0f, 0.05f);
        EXPECT_NEAR(p.X(), start[c].X(), 0.02f);
        EXPECT_NEAR(p.Z(), start[c].Z(), 0.02f);
        EXPECT_NEAR(Yaw(car), 0.0f, 0.002f);
        EXPECT_LT(VecLength(car.body->GetVelocity()), 0.02f);
        neM3 r = car.body->GetRotationM3();
        EXPECT_GT(r[1].Y(), 0.999f);  // level, nose at most a little down
        for (int w = 0; w < 4; w++) {
            EXPECT_GT(car.wheelDrop[w], 0.95f);  // every wheel on the ground, springs compressed
            EXPECT_LT(car.wheelDrop[w], 1.10f);
        }
        EXPECT_EQ(car.contactFlag, 0.0f);  // rides on the springs: neither box nor wheel touches ground
        EXPECT_FLOAT_EQ(car.aimDir.X(), 1.0f);
    }
}

// One sub-step from rest at a set height: the springs push only beyond the 0.15 dead zone of the
// sensor depth (1.25 - height over flat ground), front 2000 and rear 3000 per metre per wheel.
TEST_F(CarWorld, SpringsActBeyondTheDeadZoneOnly)
{
    ParkOtherCars();
    RaceCar& car = raceCars[0];
    struct Case {
        float height;
        float accelerationY;
    } cases[] = {
        {3.0f, -9.81f},                                 // in the air
        {1.15f, -9.81f},                                // depth 0.1: inside the dead zone
        {1.05f, (0.05f * 10000.0f) / 100.0f - 9.81f},   // depth 0.2
        {0.95f, (0.15f * 10000.0f) / 100.0f - 9.81f},   // depth 0.3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        for (int w = 0; w < 4; w++) car.markActive[w] = 1;
        car.body->SetRotation(HeadingRotation(MakeV3(1, 0, 0)));
        car.body->SetPos(MakeV3(0.0f, c.height, 3.0f));
        car.body->SetVelocity(MakeV3(0, 0, 0));
        car.body->SetAngularMomentum(MakeV3(0, 0, 0));
        const float dt = 0.005f;
        physicsSimulator->Advance(dt, 1);
        EXPECT_NEAR(car.body->GetVelocity().Y() / dt, c.accelerationY, 0.05f);
        EXPECT_NEAR(car.body->GetVelocity().X(), 0.0f, 1e-4f);
        EXPECT_NEAR(car.body->GetAngularVelocity().Z(), 0.0f, 0.01f);
        for (int w = 0; w < 4; w++) {
            EXPECT_NEAR(car.wheelDrop[w], c.height > 2.0f ? 1.25f : c.height, 1e-4f);
            if (c.height > 2.0f) {
                EXPECT_EQ(car.markActive[w], 0);  // a wheel in the air lays no mark
            }
        }
    }
}

// An airborne car feels only gravity and drag.
TEST_F(CarWorld, AirborneCarGetsOnlyDrag)
{
    ParkOtherCars();
    RaceCar& car = raceCars[0];
    car.body->SetPos(MakeV3(0.0f, 50.0f, 3.0f));
    const neV3 v = MakeV3(30.0f, 0.0f, 4.0f);
    car.body->SetVelocity(v);
    const float dt = 0.005f;
    physicsSimulator->Advance(dt, 1);
    const neV3 expect = v + (ChassisDrag(v) * (1.0f / 100.0f) + MakeV3(0, -9.81f, 0)) * dt;
    const neV3 got = car.body->GetVelocity();
    EXPECT_NEAR(got.X(), expect.X(), 1e-3f);
    EXPECT_NEAR(got.Y(), expect.Y(), 1e-3f);
    EXPECT_NEAR(got.Z(), expect.Z(), 1e-3f);
    EXPECT_NEAR(VecLength(car.body->GetAngularVelocity()), 0.0f, 1e-5f);
}

// The automatic gearbox and the forward gear forces of the player's car at power factor 1.
int Gearbox(int gear, float v)
{
    if (gear <= 0) gear = 1;
    if (v >= 10.0f && gear < 2) gear = 2;
    if (v >= 16.5f && gear < 3) gear = 3;
    if (v >= 23.3f && gear < 4) gear = 4;
    if (v >= 28.3f && gear < 5) gear = 5;
    if (v < 9.0f && gear > 1) gear = 1;
    if (v < 14.5f && gear > 2) gear = 2;
    if (v < 20.3f && gear > 3) gear = 3;
    if (v < 24.3f && gear > 4) gear = 4;
    return gear;
}
float GearForce(int gear, float power)
{
    const float k[6] = {0, 170, 145, 120, 100, 90};
    float f = k[gear] * power * 1.35f;
    return f < 160.0f ? f : 160.0f;
}

// Full throttle with the player's gearbox at power 1.0 on a straight, until the speed stops rising.
class TopSpeed : public CarWorld, public ::testing::WithParamInterface<float> {
    void SetUp() override
    {
        heading = GetParam();
        CarWorld::SetUp();
    }
};

TEST_P(TopSpeed, FullThrottleReachesASteadyTopSpeed)
{
    ParkOtherCars();
    StepRace(kStepsPerSecond);
    RaceCar& car = raceCars[0];
    const neV3 start = car.body->GetPos();
    float perSecond[25] = {};
    for (float& mean : perSecond) {
        for (int i = 0; i < kStepsPerSecond; i++) {
            car.gear = Gearbox(car.gear, car.speed);
            car.throttle = 1.0f;
            car.driveForce = GearForce(car.gear, 1.0f);
            StepRace();
            mean += car.speed / kStepsPerSecond;
        }
    }
    const float top = perSecond[24];
    const neV3 moved = car.body->GetPos() - start;
    std::printf("heading %.2f: top speed at power 1.0 %.2f m/s (%.0f km/h), gear %d, %.0f m\n", GetParam(), top,
                top * 3.6f, car.gear, VecLength(moved));
    EXPECT_GT(top, 28.3f);  // well into fifth gear
    EXPECT_EQ(car.gear, 5);
    EXPECT_NEAR(perSecond[20], top, 0.5f);  // steady over the last seconds
    // Straight on along the heading, on its wheels.
    EXPECT_NEAR(std::atan2(-moved.Z(), moved.X()), GetParam(), 0.01f);
    EXPECT_NEAR(Yaw(car), GetParam(), 0.02f);
    EXPECT_NEAR(car.body->GetPos().Y(), 0.95f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Headings, TopSpeed, ::testing::Values(0.5236f, -2.0f));

TEST_F(CarWorld, PositiveSteerTurnsLeft)
{
    ParkOtherCars();
    RaceCar& car = raceCars[0];
    StepRace(kStepsPerSecond);
    car.body->SetVelocity(MakeV3(15.0f, 0.0f, 0.0f));
    const neV3 f0 = car.body->GetRotationM3()[0];
    const float z0 = car.body->GetPos().Z();
    car.steerInput = 0.3f;
    car.driveForce = 60.0f;
    StepRace(kStepsPerSecond / 2);
    const neV3 f1 = car.body->GetRotationM3()[0];
    EXPECT_GT(HeadingDelta(f0, f1), 0.3f);            // turned toward -z, the car's left
    EXPECT_LT(HeadingDelta(f0, f1), 1.0f);
    EXPECT_LT(car.body->GetPos().Z(), z0 - 1.0f);
    EXPECT_GT(car.body->GetRotationM3()[1].Y(), 0.95f);  // still on its wheels
    EXPECT_NEAR(car.steerAngle, 0.3f, 0.021f);

    car.steerInput = -0.3f;
    const neV3 f2 = car.body->GetRotationM3()[0];
    StepRace(kStepsPerSecond / 2);
    EXPECT_LT(HeadingDelta(f2, car.body->GetRotationM3()[0]), -0.1f);
}

TEST_F(CarWorld, BrakingStopsTheCar)
{
    ParkOtherCars();
    RaceCar& car = raceCars[0];
    StepRace(kStepsPerSecond);
    car.body->SetVelocity(MakeV3(20.0f, 0.0f, 0.0f));
    StepRace();
    int steps = 0;
    while (car.speed > 0.5f && steps < 20 * kStepsPerSecond) {
        car.driveForce = car.body->GetVelocity().X() > 0.0f ? -160.0f : 0.0f;
        StepRace();
        steps++;
    }
    EXPECT_LT(steps, 6 * kStepsPerSecond);
    car.driveForce = 0.0f;
    const float stopX = car.body->GetPos().X();
    StepRace(3 * kStepsPerSecond);
    EXPECT_LT(car.speed, 0.05f);
    EXPECT_NEAR(car.body->GetPos().X(), stopX, 0.5f);  // stays stopped
    EXPECT_NEAR(car.body->GetPos().Z(), 3.0f, 0.5f);
}

TEST_F(CarWorld, ControllerRefreshesTheCarsCopies)
{
    RaceCar& car = raceCars[2];
    car.steerInput = 0.5f;
    car.velocity.Set(40.0f, 0, 0);  // the driving code's copy drives the speed effect
    raceCars[0].progress = 3.0f;
    raceCars[1].progress = 1.0f;
    car.crashCooldown = 0.0f;
    physicsSimulator->Advance(2.5f * cartest::kStepSeconds, 4);
    const float dt = 100.0f * cartest::kStepSeconds;
    EXPECT_NEAR(car.crashCooldown, 4 * 0.005f * dt, 1e-5f);
    EXPECT_NEAR(car.steerAngle, 4 * 0.02f * dt, 1e-5f);
    EXPECT_NEAR(car.speedBlend, 4 * 0.005f * dt, 1e-5f);
    EXPECT_EQ(raceCars[0].place, 1);
    EXPECT_EQ(raceCars[1].place, 2);
    EXPECT_EQ(car.place, 4);  // shares the last place with car 3
    EXPECT_EQ(raceCars[3].place, 4);
    EXPECT_LT(VecDistance(car.bodyPos, car.body->GetPos()), 0.05f);  // copied at the last sub-step's start
    // Front wheel direction: forward turned to the left by the steering.
    EXPECT_NEAR(car.frontWheelDir.X(), std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(car.frontWheelDir.Z(), -std::sin(0.5f), 1e-4f);
    for (int c = 0; c < 4; c++) raceCars[c].progress = 0.0f;
}

}  // namespace
