// Effect-file emitters without GL: ticks per step, ageing and growth, respawn and its launch values,
// the respawn flag and the emission strength.
#include <gtest/gtest.h>

#include <cmath>

#include "fx_files.h"
#include "render/particles.h"
#include "shell/random.h"

using namespace fxtest;

TEST(ParticleEmitter, TicksPerStepDoNotScaleWithTheStep)
{
    struct Case {
        float step;
        int ticks;
    };
    const Case cases[] = {{0.0f, 1}, {2.49f, 1}, {2.5f, 2}, {5.0f, 3}, {12.4f, 5}, {12.5f, 6}, {100.0f, 6},
                          {-5.0f, 1}, {NAN, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(EmitterTicks(c.step), c.ticks) << c.step;
        if (!(c.step >= 0.0f)) continue;
        // Each tick takes one fade from the alpha and adds one growth and one velocity step.
        EffectFile f = PlainEffect(3, 0.01f);
        f.sizeGrowth = 0.125f;
        f.velocityStep[1] = 0.5f;
        ParticleEmitter e;
        ASSERT_TRUE(e.ApplyEffect(f));
        e.respawn = 0;
        for (int i = 0; i < e.count; i++) e.alpha[i] = 1.0f;
        e.Update(c.step, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < e.count; i++) {
            EXPECT_NEAR(e.alpha[i], 1.0f - 0.01f * c.ticks, 1e-6f) << c.step;
            EXPECT_EQ(e.size[i], 1.0f + 0.125f * c.ticks) << c.step;
            EXPECT_EQ(e.velY[i], 0.5f * c.ticks) << c.step;
        }
    }
}

TEST(ParticleEmitter, SizeGrowsOnlyBelowTheMaximumAndMotionFollowsEnergy)
{
    EffectFile f = PlainEffect(1, 0.0f);
    f.startSize = 0.1f;
    f.maxSize = 0.35f;
    f.sizeGrowth = 0.1f;
    f.motionScale[0] = 0.5f, f.motionScale[1] = 2.0f, f.motionScale[2] = 1.0f;
    f.velocityStep[0] = 1.0f, f.velocityStep[1] = 1.0f, f.velocityStep[2] = 1.0f;
    f.energyDecrement = 0.3f;
    f.initialAlpha = 1.0f;   // the first particles start with this energy
    ParticleEmitter e;
    ASSERT_TRUE(e.ApplyEffect(f));
    e.respawn = 0;
    EXPECT_EQ(e.energy[0], 1.0f);

    // Energy 1 -> 0.7 -> 0.4 -> 0.1 -> -0.2, then it stops changing; the size stops at the first value
    // at or above the maximum.
    const float energy[] = {0.7f, 0.4f, 0.1f, -0.2f, -0.2f, -0.2f};
    const float size[] = {0.2f, 0.3f, 0.4f, 0.4f, 0.4f, 0.4f};
    float x = 0.0f, y = 0.0f;
    for (int t = 0; t < 6; t++) {
        e.Update(0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(e.energy[0], energy[t], 1e-6f) << t;
        EXPECT_NEAR(e.size[0], size[t], 1e-6f) << t;
        x += float(t + 1) * 0.5f * e.energy[0];
        y += float(t + 1) * 2.0f * e.energy[0];
        EXPECT_NEAR(e.posX[0], x, 1e-5f) << t;
        EXPECT_NEAR(e.posY[0], y, 1e-5f) << t;
    }
}

TEST(ParticleEmitter, RespawnedParticlesStartAfreshWithTheirLaunchVelocityPerAxis)
{
    SeedGameRand(7);
    EffectFile f = PlainEffect(200, 0.25f);
    f.spawnRange[0] = 11, f.spawnRange[1] = 1, f.spawnRange[2] = 3;
    f.spawnOffset[0] = 5.0f, f.spawnOffset[1] = 0.0f, f.spawnOffset[2] = 1.0f;
    f.motionScale[0] = f.motionScale[1] = f.motionScale[2] = 1.0f;
    f.startSize = 0.2f;
    f.sizeGrowth = 0.05f;
    ParticleEmitter e;
    ASSERT_TRUE(e.ApplyEffect(f));
    e.initialAlpha = 0.6f;   // the driving code's strength
    e.Update(0.0f, 100.0f, -3.0f, 7.0f);   // one tick: alpha 0 - 0.25 < 0, so every particle respawns

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < e.count; i++) {
        EXPECT_EQ(e.alpha[i], 0.6f);
        EXPECT_EQ(e.energy[i], 1.0f);
        EXPECT_EQ(e.size[i], 0.2f);
        EXPECT_EQ(e.posX[i], 0.0f);
        EXPECT_EQ(e.posY[i], 0.0f);
        EXPECT_EQ(e.posZ[i], 0.0f);
        EXPECT_EQ(e.velX[i], std::floor(e.velX[i]));
        EXPECT_GE(e.velX[i], 95.0f);
        EXPECT_LE(e.velX[i], 105.0f);
        sawLow |= e.velX[i] == 95.0f;
        sawHigh |= e.velX[i] == 105.0f;
        EXPECT_EQ(e.velY[i], -3.0f);
        EXPECT_GE(e.velZ[i], 6.0f);
        EXPECT_LE(e.velZ[i], 8.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);

    // The remaining ticks of an update go on with the new particle: two ticks move it once.
    ParticleEmitter g;
    ASSERT_TRUE(g.ApplyEffect(f));
    g.initialAlpha = 1.0f;
    g.Update(2.5f, 100.0f, -3.0f, 7.0f);
    for (int i = 0; i < g.count; i++) {
        EXPECT_EQ(g.alpha[i], 0.75f);
        EXPECT_EQ(g.posY[i], -3.0f);   // velocity times motion scale times energy 1
        EXPECT_EQ(g.size[i], 0.25f);
    }
}

TEST(ParticleEmitter, EmissionStrengthAndTheRespawnFlagDecideWhatShows)
{
    auto visible = [](const ParticleEmitter& e) {
        int n = 0;
        for (int i = 0; i < e.count; i++) n += e.alpha[i] > 0.0f ? 1 : 0;
        return n;
    };
    ParticleEmitter e;
    ASSERT_TRUE(e.ApplyEffect(PlainEffect(30, 0.05f)));

    // Strength 0 with respawn on: particles respawn at alpha 0 and are spent again at once.
    for (int f = 0; f < 20; f++) {
        e.Update(1.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(visible(e), 0);
    }
    // A gear change's puff: strength 0.5 shows at once, alpha falling by the fade every tick.
    e.initialAlpha = 0.5f;
    e.Update(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(visible(e), 30);
    e.Update(1.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < e.count; i++) EXPECT_NEAR(e.alpha[i], 0.45f, 1e-6f);

    // Respawn cleared: they fade out and stay spent, and count stays as loaded.
    e.respawn = 0;
    for (int f = 0; f < 40; f++) e.Update(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(visible(e), 0);
    for (int i = 0; i < e.count; i++) {
        EXPECT_LT(e.alpha[i], 0.0f);
        EXPECT_EQ(e.alive[i], 1);
    }
    EXPECT_EQ(e.count, 30);
    // Respawn set again: back on the next tick.
    e.respawn = 1;
    e.Update(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(visible(e), 30);
}
