// Exhaust emission without GL: what the driving code leaves in a car record reaches the emitters through
// the snapshot; plume speed and size by the nitro factor; outlets under a car matrix; sparks of car 0.
#include <gtest/gtest.h>

#include <cmath>

#include "render/exhaust.h"
#include "render/particles.h"
#include "shell/random.h"
#include "sim/drivetrain.h"
#include "sim/racecar.h"
#include "sim/simstep.h"

namespace {

class Exhaust : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LoadParticleEffects(), 0);   // the generated base/ of the build folder
        for (int i = 0; i < MaxRaceCars; i++) {
            RaceCar& car = raceCars[i];
            car.model = i;
            car.exhaustFactor = 1.0f;
            car.backfire = 0.0f;
            car.skidLevel = car.wheelspinLevel = 0.0f;
            car.crashGain = 0.0f;
            car.contactPoint.SetZero();
            car.velocityStep.SetZero();
            car.fxState = RaceCarFx{};
            raceCarMatrixSteps[i]->SetIdentity();
        }
        stepDt100 = 1.6f;
    }
    void TearDown() override { stepDt100 = 0.0f; }
};

int Visible(const ParticleEmitter& e)
{
    int n = 0;
    for (int i = 0; i < e.count; i++) n += e.alpha[i] > 0.0f ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(Exhaust, CarValuesBecomeTheEmittersStrengthColourAndPlumeSpeed)
{
    struct Case {
        const char* what;
        bool gearChange;
        float nitro;           // nitro factor of the driving update
        float exhaustFactor;
        float fireAlpha, smokeAlpha;
        float fireColour[3];
        float speed;           // backwards speed the plumes respawn with
    };
    const Case cases[] = {
        {"cruising", false, 1.0f, 1.0f, 0.0f, 0.0f, {1.0f, 0.25f, 0.0f}, 120.0f},
        {"gear change", true, 1.0f, 1.0f, 0.5f, 2.0f, {1.0f, 0.25f, 0.0f}, 120.0f},
        {"nitro", false, 2.0f, 2.0f, 1.0f, 0.0f, {0.1f, 0.9f, 0.2f}, 240.0f},
        {"remote nitro on the host", false, 1.5f, 3.0f, 1.0f, 0.0f, {0.1f, 0.9f, 0.2f}, 240.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        RaceCar& car = raceCars[1];
        car.exhaustFactor = c.exhaustFactor;
        car.backfire = c.gearChange ? BackfireAtGearChange(0.0f, false, 0.0f) : 0.0f;
        ApplyCarEffects(car, c.nitro);
        // The car faces +z: forward is column 0 of its matrix.
        raceCarMatrixStep1.Set(0, 0, -1, 5,  0, 1, 0, 0,  1, 0, 0, 9,  0, 0, 0, 1);

        TakeExhaustSnapshot();
        const ParticleEmitter& fire = exhaustFireEmitters[1];
        const ParticleEmitter& smoke = exhaustSmokeEmitters[1];
        EXPECT_EQ(fire.respawn, 1);
        EXPECT_EQ(smoke.respawn, 1);
        EXPECT_FLOAT_EQ(fire.initialAlpha, c.fireAlpha);
        EXPECT_FLOAT_EQ(smoke.initialAlpha, c.smokeAlpha);
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(fire.colour[k], c.fireColour[k]);
        EXPECT_EQ(exhaustCarsDraw[1].exhaustFactor, c.exhaustFactor);
        EXPECT_EQ(exhaustFrameStep, 1.6f);

        AdvanceCarExhaust();
        EXPECT_EQ(Visible(fire), c.fireAlpha > 0.0f ? fire.count : 0);
        EXPECT_EQ(Visible(smoke), c.smokeAlpha > 0.0f ? smoke.count : 0);
        // Every particle respawned at the first update (the file's strength 0): its launch velocity is
        // the backward base plus the file's spread (fire: 0..10 - 5 per axis).
        for (int i = 0; i < fire.count; i++) {
            EXPECT_LE(std::fabs(fire.velZ[i] + c.speed), 5.0f) << i;
            EXPECT_LE(std::fabs(fire.velX[i]), 5.0f) << i;
        }
        // A car left idle lets the plumes of the others untouched: car 2 had no emission at all.
        EXPECT_EQ(Visible(exhaustFireEmitters[2]), 0);
    }
}

TEST_F(Exhaust, PlumeBaseVelocityAndOutletsFollowTheCarMatrix)
{
    Matrix4 m;   // identity: forward is +x
    struct Case {
        float factor;
        float speed;
    };
    for (const Case& c : {Case{1.0f, 120.0f}, Case{2.0f, 240.0f}, Case{3.0f, 240.0f}, Case{0.5f, 60.0f}}) {
        const neV3 b = ExhaustBaseVelocity(m, c.factor);
        EXPECT_FLOAT_EQ(b.X(), -c.speed) << c.factor;
        EXPECT_EQ(b.Y(), 0.0f);
        EXPECT_EQ(b.Z(), 0.0f);
    }
    // A scaled forward column still gives a unit direction.
    Matrix4 scaled;
    scaled.m[0] = 0.0f, scaled.m[1] = 0.0f, scaled.m[2] = 4.0f;
    EXPECT_FLOAT_EQ(ExhaustBaseVelocity(scaled, 1.0f).Z(), -120.0f);

    Vec3 p;
    ASSERT_TRUE(ExhaustOutletPoint(5, 0, m, p));
    EXPECT_FLOAT_EQ(p.x, -3.077f);
    EXPECT_FLOAT_EQ(p.y, -0.682f);
    EXPECT_FLOAT_EQ(p.z, -0.395f);
    ASSERT_TRUE(ExhaustOutletPoint(5, 1, m, p));
    EXPECT_FLOAT_EQ(p.z, 0.395f);
    ASSERT_TRUE(ExhaustOutletPoint(16, 1, m, p));
    EXPECT_FLOAT_EQ(p.x, -3.17f);

    // Turned a quarter about y and moved: car-space x maps to world -z.
    Matrix4 turned;
    turned.Set(0, 0, 1, 100,  0, 1, 0, 1,  -1, 0, 0, -50,  0, 0, 0, 1);
    ASSERT_TRUE(ExhaustOutletPoint(0, 1, turned, p));
    EXPECT_FLOAT_EQ(p.x, 100.0f + 1.112f);
    EXPECT_FLOAT_EQ(p.y, 1.0f - 0.682f);
    EXPECT_FLOAT_EQ(p.z, -50.0f + 3.093f);

    for (int model : {17, -1, 1000}) EXPECT_FALSE(ExhaustOutletPoint(model, 0, m, p)) << model;
}

TEST_F(Exhaust, OnlyCarZeroLaunchesSparksFromItsContactPointWhileItsCrashGainLasts)
{
    SeedGameRand(9);
    RaceCar& player = raceCars[0];
    player.contactPoint.Set(2.0f, 0.5f, 0.0f);
    player.crashGain = 0.8f;
    player.velocityStep.Set(0.0f, 0.0f, 20.0f);
    raceCarMatrixStep0.Set(1, 0, 0, 30,  0, 1, 0, 0,  0, 0, 1, -10,  0, 0, 0, 1);
    raceCars[1].contactPoint.Set(500.0f, 0.0f, 0.0f);
    raceCars[1].crashGain = 1.0f;

    TakeExhaustSnapshot();
    AdvanceCarExhaust();
    EXPECT_EQ(impactParticles.enabled, 1);
    EXPECT_EQ(impactParticles.rate, 0.8f);
    int launched = 0;
    for (int i = 0; i < kImpactSparkCount; i++) {
        if (!impactParticles.alive[i]) continue;
        launched++;
        EXPECT_LT(std::fabs(impactParticles.startPosition[i].X() - 32.0f), 0.51f);
        EXPECT_LT(std::fabs(impactParticles.startPosition[i].Y() - 0.5f), 0.51f);
        EXPECT_LT(std::fabs(impactParticles.startPosition[i].Z() + 10.0f), 0.51f);
        EXPECT_LT(impactParticles.launchVelocity[i].Z(), -5.5f);   // thrown back against the travel
    }
    EXPECT_EQ(launched, kImpactLaunchesPerSubStep);

    // The crash gain falls to 0: sparks launched now have no life and nothing more shows.
    player.crashGain = 0.0f;
    TakeExhaustSnapshot();
    for (int f = 0; f < 120; f++) AdvanceCarExhaust();
    for (int i = 0; i < kImpactSparkCount; i++) {
        if (impactParticles.alive[i]) {
            EXPECT_LE(impactParticles.alpha[i], 0.0f);
        }
    }
}

TEST_F(Exhaust, TheSnapshotAloneHandsOverTheDrivingValues)
{
    RaceCar& car = raceCars[2];
    car.skidLevel = 0.4f;
    car.wheelspinLevel = 0.8f;
    car.backfire = 2.0f;
    ApplyCarEffects(car, 1.0f);
    // Nothing changes before the snapshot: the worker may still be writing the record.
    EXPECT_EQ(exhaustFireEmitters[2].initialAlpha, 0.0f);
    EXPECT_EQ(wheelDustEmitters[2].initialAlpha, 0.0f);
    TakeExhaustSnapshot();
    EXPECT_EQ(wheelDustEmitters[2].respawn, 1);
    EXPECT_FLOAT_EQ(wheelDustEmitters[2].initialAlpha, 0.4f);
    EXPECT_EQ(wheelDustEmitters[10].respawn, 1);
    EXPECT_FLOAT_EQ(wheelDustEmitters[10].initialAlpha, 1.0f);
    EXPECT_FLOAT_EQ(exhaustFireEmitters[2].initialAlpha, 0.5f);

    // Values written after the snapshot wait for the next one.
    car.exhaustFactor = 2.0f;
    car.backfire = 0.0f;
    ApplyCarEffects(car, 1.0f);
    EXPECT_EQ(exhaustCarsDraw[2].exhaustFactor, 1.0f);
    EXPECT_FLOAT_EQ(exhaustSmokeEmitters[2].initialAlpha, 2.0f);
}
