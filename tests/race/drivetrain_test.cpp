// Gearbox, engine speed, drive force, backfire and the engine and car sound mixes.
#include <gtest/gtest.h>

#include "sim/drivetrain.h"
#include "sim/racecar.h"

// Feeds tables of inputs to the drivetrain, sound and effect functions and compares the results
// with fixed numbers, with no simulator involved. Most of these functions take the old value and a
// time in units and return the new one, so each case stands alone; the last test instead fills in
// a RaceCar and reads its effect block after each call.
TEST(Gearbox, ShiftsUpAndDownAtTheThresholds)
{
    struct Case {
        float v;
        int in, out;
        bool changed;
    };
    // Shifting up and down have separate thresholds so that the box does not hunt between gears:
    // 16.5 moves 2 up to 3, but 3 holds at 16.4 and drops only by 14.4. A single call may skip
    // gears, as from 5 to 1 at speed 5, and gears 0 and -1 go to 1.
    const Case cases[] = {
        {9.5f, 2, 2, false}, {9.5f, 1, 1, false}, {5.0f, 5, 1, true},  {30.0f, 1, 5, true},
        {0.0f, 0, 1, true},  {0.0f, -1, 1, true}, {12.0f, 5, 2, true}, {10.0f, 1, 2, true},
        {16.5f, 2, 3, true}, {16.4f, 3, 3, false}, {14.4f, 3, 2, true}, {24.2f, 5, 4, true},
        {28.3f, 4, 5, true}, {28.2f, 4, 4, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the function has to write the flag in
        // both cases; leaving it untouched fails.
        bool changed = !c.changed;
        EXPECT_EQ(AutoGearbox(c.in, c.v, &changed), c.out) << c.v << " in " << c.in;
        EXPECT_EQ(changed, c.changed) << c.v << " in " << c.in;
    }
}

TEST(Engine, TargetRpmWithTheFreeRev)
{
    struct Case {
        int gear;
        float v, throttle, want;
    };
    // In the reverse case 1650 comes from the speed, and half throttle adds half of the gap to
    // 7500: 5850 / 2 = 2925. At speed 6 in gear 1 full throttle adds nothing more, and gear 5 at
    // 40 stops at the 7500 limit.
    const Case cases[] = {
        {1, 0.0f, 1.0f, 7500.0f},  {1, 4.0f, 1.0f, 5550.0f},  {0, 20.0f, 1.0f, 1000.0f},
        {3, 20.0f, 0.0f, 6578.0f}, {5, 40.0f, 0.0f, 7500.0f}, {2, 9.0f, 1.0f, 4545.1f},
        {-1, 1.0f, 0.5f, 1650.0f + 2925.0f}, {1, 6.0f, 1.0f, 4900.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TargetRpm(c.gear, c.v, c.throttle), c.want, 0.1f) << c.gear << " " << c.v;

    // The heard speed follows 7.5 per cent of the gap per unit, from below and from above.
    EXPECT_FLOAT_EQ(FollowRpm(1000.0f, 2000.0f, 1.0f), 1075.0f);
    // Two units close 15 per cent of the gap in one linear step: 3000 - 0.15 * 1000 = 2850.
    // Compounding two single steps would give about 2855.6.
    EXPECT_FLOAT_EQ(FollowRpm(3000.0f, 2000.0f, 2.0f), 2850.0f);
}

TEST(Engine, DriveForcePerGearWithNitroAndTheCap)
{
    const float power = 0.75f * 1.35f;
    // Gear 1 would give 170 * 1.0125 = 172.1 and is capped at 160; gear 2 gives 145 * 1.0125 =
    // 146.8125.
    const float plain[5] = {160.0f, 146.8125f, 121.5f, 101.25f, 91.125f};
    // The nitro factor is applied before the cap: gear 3 reaches 121.5 * 1.35 = 164 and is held at
    // 160, while gear 4 stays under it at 136.6875.
    const float nitro[5] = {160.0f, 160.0f, 160.0f, 136.6875f, 123.01875f};
    for (int g = 1; g <= 5; g++) {
        EXPECT_NEAR(GearForce(g, power, 1.0f), plain[g - 1], 1e-3f) << g;
        EXPECT_NEAR(GearForce(g, power, 1.35f), nitro[g - 1], 1e-3f) << g;
    }
    EXPECT_FLOAT_EQ(GearForce(1, 0.5f, 1.35f), 85.0f);   // nitro never applies in gear 1
    EXPECT_FLOAT_EQ(GearForce(1, 0.7f * 1.35f, 1.0f), 160.0f);
    EXPECT_EQ(GearForce(0, 2.0f, 1.0f), 0.0f);
    EXPECT_EQ(GearForce(-1, 2.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(GearForce(2, 0.75f * 1.4f * 2.0f, 1.0f), 160.0f);
}

TEST(Engine, BackfireAtAGearChange)
{
    EXPECT_EQ(BackfireAtGearChange(0.0f, true, 7000.0f), 0.0f);
    EXPECT_EQ(BackfireAtGearChange(0.0f, true, 7001.0f), kBackfireStart);
    // A flame that is still burning keeps its level and is not started again.
    EXPECT_EQ(BackfireAtGearChange(0.475f, true, 7001.0f), 0.475f);
    // With the flag false the engine speed limit does not apply, and a remainder as small as 0.005
    // counts as burnt out.
    EXPECT_EQ(BackfireAtGearChange(0.005f, false, 1000.0f), kBackfireStart);
    EXPECT_FLOAT_EQ(DecayBackfire(0.5f, 1.0f), 0.475f);
    // Small levels drop to exactly 0, so the decay ends instead of tailing off.
    EXPECT_EQ(DecayBackfire(0.01f, 1.0f), 0.0f);
}

TEST(EngineSound, LayerWeightsAndPitches)
{
    struct Case {
        float rpm, w[3];
    };
    const Case cases[] = {{1000.0f, {1.0f, 0.0f, 0.0f}}, {4000.0f, {0.121f, 0.822f, 0.0f}}, {7500.0f, {0.0f, 0.867f, 0.707f}}};
    for (const Case& c : cases) {
        float w[3];
        EngineLayerWeights(c.rpm, w);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(w[i], c.w[i], 0.003f) << c.rpm << " layer " << i;
    }
    EXPECT_NEAR(PlayerEnginePitch(1000.0f), 0.35f, 1e-5f);
    EXPECT_NEAR(PlayerEnginePitch(7500.0f), 2.17f, 1e-4f);
    EXPECT_NEAR(RivalEnginePitch(1, 1000.0f), 0.36f, 1e-5f);
    EXPECT_NEAR(RivalEnginePitch(3, 7500.0f), 1.87f, 1e-4f);
    // Quieter engines for the rivals as the player goes faster; the player's own mix scales with loudness.
    EXPECT_GT(RivalEngineGain(0.0f, 5000.0f), RivalEngineGain(30.0f, 5000.0f));
    EXPECT_NEAR(PlayerEngineGain(0.0f, 7500.0f, 0.65f), 0.65f, 1e-5f);
    EXPECT_NEAR(PlayerEngineGain(25.0f, 1000.0f, 1.0f), 0.5f * 0.25f, 1e-5f);
}

TEST(CarSounds, WindAmbientAndSirenGains)
{
    // Columns are speed, wind gain and ambient gain. At 10 both are 0: the ambient sound has faded
    // out and the wind has yet to begin.
    const float cases[][3] = {{0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f}, {20.0f, 0.5f, 0.0f}, {30.0f, 1.0f, 0.0f}, {4.0f, 0.0f, 0.4f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(WindGain(c[0]), c[1], 1e-5f) << c[0];
        EXPECT_NEAR(AmbientGain(c[0]), c[2], 1e-5f) << c[0];
    }
    EXPECT_FLOAT_EQ(PlayerSirenGain(100.0f), 0.0f);
    EXPECT_FLOAT_EQ(PlayerSirenGain(22.5f), 0.5f);
    EXPECT_FLOAT_EQ(PlayerSirenGain(10.0f), 1.0f);
}

TEST(CarSounds, SkidLevelFromSliding)
{
    EXPECT_FLOAT_EQ(SkidFromSliding(0.5f, 0.04f, 8.0f, 1.0f), 0.525f);
    // Only the third argument differs from the call above, and the level now falls by 0.025
    // instead of rising by it.
    EXPECT_FLOAT_EQ(SkidFromSliding(0.5f, 0.04f, 7.0f, 1.0f), 0.475f);
    // This call and the next would pass 1 and 0, and must stop at those ends.
    EXPECT_FLOAT_EQ(SkidFromSliding(0.99f, 0.5f, 20.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(SkidFromSliding(0.01f, 0.0f, 20.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(HumanBrakeGlow(0.5f, 1.0f, 4.0f, 1.0f), 0.508f);
    // The glow fades at half the rate at which it builds: 0.004 down against 0.008 up per unit.
    EXPECT_FLOAT_EQ(HumanBrakeGlow(0.5f, 1.0f, 3.0f, 1.0f), 0.496f);
}

TEST(CarEffects, ExhaustFlameSmokeAndDustIntoTheEffectBlock)
{
    RaceCar car;
    car.index = 1;
    car.backfire = 2.0f;
    ApplyCarEffects(car, 1.0f);
    EXPECT_FLOAT_EQ(car.fxState.fxFireAlpha, 0.5f);
    EXPECT_FLOAT_EQ(car.fxState.fxFireColour[1], 0.25f);   // orange
    // Unlike the flame's alpha, the smoke's may exceed 1: it takes the full backfire level of 2.
    EXPECT_FLOAT_EQ(car.fxState.fxSmokeAlpha, 2.0f);
    EXPECT_EQ(car.fxState.fxFireOn, 1);
    EXPECT_EQ(car.fxState.fxSmokeOn, 1);
    EXPECT_EQ(car.fxState.fxDustA, 0);
    EXPECT_EQ(car.fxState.fxDustB, 0);

    // The backfire level is unchanged, so the new colour and alpha come from the nitro factor
    // alone.
    ApplyCarEffects(car, 1.35f);   // nitro burning: a green flame at full alpha
    EXPECT_FLOAT_EQ(car.fxState.fxFireAlpha, 1.0f);
    EXPECT_FLOAT_EQ(car.fxState.fxFireColour[0], 0.1f);
    EXPECT_FLOAT_EQ(car.fxState.fxFireColour[1], 0.9f);

    car.skidLevel = 0.6f;
    car.wheelspinLevel = 0.7f;
    ApplyCarEffects(car, 1.0f);
    ApplySkidSound(car);
    EXPECT_EQ(car.fxState.fxDustA, 1);
    EXPECT_EQ(car.fxState.fxDustB, 1);
    EXPECT_FLOAT_EQ(car.fxState.fxSkidGain, 1.0f);
}
