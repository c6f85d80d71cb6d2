// The player's driving: the pedal state machine, brake and reverse, nitro, steering and the keys.
#include "race_fixture.h"

#include <cmath>

// Drives car 0 through UpdatePlayer with held keys and a forced speed, then reads back gear,
// force, lights and steering. An update of 1 is a hundredth of a second and the simulator is never
// stepped, so the resulting force cannot change the speed and the car stays where it was placed.
// State carries over between updates, so the order of key presses and updates within a test
// matters.
class PlayerDrivingTest : public RaceRulesTest {
protected:
    void SetUp() override
    {
        RaceRulesTest::SetUp();
        // Point 5 is about 35 m from point 0, outside its 22.5 m reach, so driving updates count
        // no start pass.
        Place(0, RoutePoint(5));
        raceCars[0].body->SetRotation(HeadingRotation(MakeV3(1.0f, 0.0f, 0.0f)));
    }
    static RaceCar& Car() { return raceCars[0]; }
    // One update with the body moving at vx along +x.
    static void Update(float vx)
    {
        SetVelocity(0, MakeV3(vx, 0.0f, 0.0f));
        Car().UpdatePlayer(1.0f);
    }
};

TEST_F(PlayerDrivingTest, AccelerateFromNeutralPausesAtTheGearChange)
{
    Hold(2, true);
    Car().gear = 0;
    Car().driveForce = 0.0f;
    Update(0.5f);
    EXPECT_EQ(Car().gear, 1);
    EXPECT_FLOAT_EQ(playerShiftTimer, kPlayerShiftPause);
    EXPECT_EQ(Car().driveForce, 0.0f);   // the previous force stays in the update of the change
    EXPECT_NEAR(engineVolume, 0.67f, 1e-5f);
    int coasting = 0;
    // The count includes the update in which force returns, so about 25 is a quarter of a second;
    // the cap of 100 ends the loop if force never comes.
    while (Car().driveForce == 0.0f && coasting < 100) {
        Update(0.5f);
        coasting++;
    }
    EXPECT_NEAR(coasting, 25, 1);
    EXPECT_FLOAT_EQ(Car().driveForce, 160.0f);
    EXPECT_EQ(Car().brakeLights, 0.0f);
    const float volume = engineVolume;
    Update(0.5f);
    EXPECT_GT(engineVolume, volume);
}

TEST_F(PlayerDrivingTest, BrakeForceAgainstTheMotion)
{
    struct Case {
        float vx, force;
    };
    // Force opposes the motion at 150 and fades near standstill: 0.25 m/s gives half of it, 75,
    // and 0 gives none, so a stopped car is not pushed backwards.
    const Case cases[] = {{5.0f, -150.0f}, {-5.0f, 150.0f}, {0.25f, -75.0f}, {0.0f, 0.0f}};
    Hold(3, true);
    for (const Case& c : cases) {
        Car().reverseEngaged = 0;
        Update(c.vx);
        EXPECT_FLOAT_EQ(Car().driveForce, c.force) << c.vx;
        EXPECT_EQ(Car().brakeLights, 1.0f);
        EXPECT_EQ(Car().braking, 1);
    }
}

TEST_F(PlayerDrivingTest, ReverseByBrakingToAStopReleasingAndBrakingAgain)
{
    Car().gear = 2;
    Hold(3, true);
    Update(0.5f);
    Hold(3, false);
    Update(0.5f);   // coasting below 1 m/s after braking arms reverse
    EXPECT_EQ(Car().reverseEngaged, 1);
    Hold(3, true);
    Update(0.5f);
    EXPECT_EQ(Car().gear, -1);
    EXPECT_FLOAT_EQ(playerShiftTimer, kPlayerShiftPause);
    EXPECT_EQ(Car().brakeLights, 1.0f);   // the shift pause still brakes
    // Thirty updates outlast the shift pause of about 25, so the reverse force is read after it
    // has set in.
    for (int u = 0; u < 30; u++) Update(-0.5f);
    EXPECT_FLOAT_EQ(Car().driveForce, -135.0f);
    EXPECT_EQ(Car().reverseLights, 1.0f);
    EXPECT_EQ(Car().brakeLights, 0.0f);
    Hold(4, true);
    Update(-0.5f);
    EXPECT_FLOAT_EQ(Car().driveForce, -135.0f * 1.35f);
    Hold(4, false);
    Update(-12.0f);   // beyond 10 m/s reversing brakes instead
    EXPECT_FLOAT_EQ(Car().driveForce, 150.0f);

    Hold(3, false);
    Hold(2, true);
    Update(-0.5f);
    EXPECT_EQ(Car().gear, 1);
    EXPECT_EQ(Car().reverseEngaged, 0);
    EXPECT_EQ(Car().braking, 0);
}

TEST_F(PlayerDrivingTest, NitroBurnsFiveSecondsThenBlocksUntilCool)
{
    Hold(4, true);
    int exhaustedAt = -1, usableAt = -1;
    bool burnedWhileBlocked = false;
    for (int u = 1; u <= 1600; u++) {
        if (u == 600) Hold(4, false);
        if (u == 700) Hold(4, true);   // pressed again while still blocked
        Update(20.0f);
        if (exhaustedAt < 0 && Car().nitroExhausted) exhaustedAt = u;
        // This runs before usableAt is set, so the update that lifts the block must not burn
        // either.
        if (exhaustedAt > 0 && u > exhaustedAt && usableAt < 0 && Car().exhaustFactor > 1.0f) burnedWhileBlocked = true;
        if (exhaustedAt > 0 && usableAt < 0 && !Car().nitroExhausted) usableAt = u;
    }
    EXPECT_NEAR(exhaustedAt, 500, 2);
    EXPECT_NEAR(usableAt - exhaustedAt, 1000, 3);
    EXPECT_FALSE(burnedWhileBlocked);
    EXPECT_LE(Car().nitro, kNitroFull);
}

TEST_F(PlayerDrivingTest, SteeringRampsToLockLeftWinsAndLettingGoCentres)
{
    Hold(0, true);
    int units = 0;
    while (Car().steerInput < kSteerLock && units < 200) {
        Update(10.0f);
        units++;
    }
    EXPECT_NEAR(units, 78, 2);
    EXPECT_FLOAT_EQ(Car().steerInput, kSteerLock);
    Hold(1, true);
    Update(10.0f);
    EXPECT_FLOAT_EQ(Car().steerInput, kSteerLock);   // both keys: left
    Hold(0, false);
    Update(10.0f);
    EXPECT_LT(Car().steerInput, 0.0f);               // right resets the left lock first
    Hold(1, false);
    // One update is enough to centre; there is no ramp back.
    Update(10.0f);
    EXPECT_EQ(Car().steerInput, 0.0f);
}

TEST_F(PlayerDrivingTest, KeyCodesOutsideTheTableAreNeverHeld)
{
    const int32_t codes[] = {0, -5, 256, 1000, 0x7fffffff};
    // Key 0 is marked as down, so the false result for code 0 shows that the code itself is
    // refused, not that the key is up.
    keyDown[0].store(1);
    for (int32_t code : codes) {
        keyBindings[2] = code;
        EXPECT_FALSE(DrivingKeyHeld(2)) << code;
    }
    keyBindings[2] = 255;
    keyDown[255].store(1);
    EXPECT_TRUE(DrivingKeyHeld(2));
    EXPECT_FALSE(DrivingKeyHeld(-1));
    EXPECT_FALSE(DrivingKeyHeld(kKeyBindingCount));
}
