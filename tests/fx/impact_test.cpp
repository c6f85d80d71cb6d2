// Impact sparks without GL: sub-steps, launches per sub-step, life, alpha and flight, a car at rest.
#include <gtest/gtest.h>

#include <cmath>

#include "render/particles.h"
#include "shell/random.h"

namespace {

int InFlight(const ImpactParticles& p)
{
    int n = 0;
    for (int i = 0; i < p.count; i++) n += p.alive[i];
    return n;
}

neV3 V(float x, float y, float z) { return MakeV3(x, y, z); }

// Sparks as Init leaves them, launching with this life scale.
void Ready(ImpactParticles& p, float rate)
{
    p.Init(nullptr);
    p.enabled = 1;
    p.rate = rate;
}

}  // namespace

TEST(ImpactParticles, SubStepsAndLaunchesPerSubStep)
{
    struct Case {
        float step;
        int subSteps;
    };
    const Case cases[] = {{0.0f, 1}, {1.5f, 1}, {2.5f, 2}, {10.0f, 5}, {100.0f, 5}, {-20.0f, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ImpactSubSteps(c.step), c.subSteps) << c.step;
        if (c.step <= 0.0f) continue;
        // After Init every spark is spent in the first sub-step; then at most 7 launch per sub-step.
        SeedGameRand(3);
        ImpactParticles p;
        Ready(p, 1.0f);
        p.Update(c.step, V(0, 0, 0), V(1, 0, 0));
        EXPECT_LE(InFlight(p), kImpactLaunchesPerSubStep * c.subSteps) << c.step;
        EXPECT_GE(InFlight(p), kImpactLaunchesPerSubStep) << c.step;
    }

    // Step 0: nothing ages, so the sparks of Init stay in flight and none launches.
    ImpactParticles still;
    Ready(still, 1.0f);
    still.Update(0.0f, V(0, 0, 0), V(1, 0, 0));
    EXPECT_EQ(InFlight(still), kImpactSparkCount);
    for (int i = 0; i < kImpactSparkCount; i++) EXPECT_EQ(still.age[i], 0.0f);

    // Disabled: nothing launches.
    ImpactParticles off;
    off.Init(nullptr);
    off.Update(5.0f, V(0, 0, 0), V(1, 0, 0));
    EXPECT_EQ(InFlight(off), 0);
}

TEST(ImpactParticles, SparksFlyBackFromTheSourceAndFadeLinearlyOverTheirLife)
{
    SeedGameRand(11);
    ImpactParticles p;
    Ready(p, 1.0f);
    const neV3 source = V(10.0f, 2.0f, -4.0f);
    p.Update(1.0f, source, V(1, 0, 0));   // one sub-step: 7 launches
    p.enabled = 0;
    int launched[kImpactLaunchesPerSubStep];
    int n = 0;
    for (int i = 0; i < kImpactSparkCount; i++) {
        if (!p.alive[i]) continue;
        ASSERT_LT(n, kImpactLaunchesPerSubStep);
        launched[n++] = i;
        EXPECT_EQ(p.size[i], 0.35f);
        EXPECT_LT(std::fabs(p.startPosition[i].X() - 10.0f), 0.51f);
        EXPECT_LT(std::fabs(p.startPosition[i].Y() - 2.0f), 0.51f);
        EXPECT_LT(std::fabs(p.startPosition[i].Z() + 4.0f), 0.51f);
        // Against the direction of travel, 6 to 8.45 m/s, with a sideways and upward spread below 0.38.
        EXPECT_LE(p.launchVelocity[i].X(), -6.0f);
        EXPECT_GE(p.launchVelocity[i].X(), -8.46f);
        EXPECT_LT(std::fabs(p.launchVelocity[i].Y()), 0.38f);
        EXPECT_LT(std::fabs(p.launchVelocity[i].Z()), 0.38f);
        EXPECT_GE(p.life[i], 0.0f);
        EXPECT_LT(p.life[i], 1.0f);
    }
    ASSERT_EQ(n, kImpactLaunchesPerSubStep);

    // Each update of step 2 (one sub-step) takes 0.02 s of life; alpha equals the life left.
    float life[kImpactLaunchesPerSubStep];
    for (int k = 0; k < n; k++) life[k] = p.life[launched[k]];
    for (int u = 1; u <= 10; u++) {
        p.Update(2.0f, source, V(1, 0, 0));
        for (int k = 0; k < n; k++) {
            const int i = launched[k];
            const float left = life[k] - 0.02f * float(u);
            if (left < -1e-4f) {
                EXPECT_EQ(p.alive[i], 0);
                continue;
            }
            if (left < 1e-4f) continue;   // ends about now
            EXPECT_EQ(p.alive[i], 1);
            EXPECT_NEAR(p.life[i], left, 1e-4f);
            EXPECT_EQ(p.alpha[i], p.life[i]);
            const float age = 0.02f * float(u);
            EXPECT_NEAR(p.age[i], age, 1e-5f);
            EXPECT_NEAR(p.size[i], 0.35f + 0.01f * float(u), 1e-5f);
            EXPECT_NEAR(p.position[i].X(), p.startPosition[i].X() + p.launchVelocity[i].X() * age, 1e-4f);
        }
    }
}

TEST(ImpactParticles, RateZeroShowsNothingAndACarAtRestKeepsItsSparksAtTheirStart)
{
    SeedGameRand(5);
    ImpactParticles p;
    Ready(p, 0.0f);
    for (int u = 0; u < 30; u++) {
        p.Update(10.0f, V(0, 0, 0), V(0, 0, 1));
        for (int i = 0; i < kImpactSparkCount; i++) {
            if (p.alive[i]) {
                EXPECT_LE(p.alpha[i], 0.0f);
            }
        }
    }

    ImpactParticles rest;
    Ready(rest, 1.0f);
    for (int u = 0; u < 5; u++) {
        rest.Update(10.0f, V(1, 2, 3), V(0, 0, 0));
        for (int i = 0; i < kImpactSparkCount; i++) {
            if (!rest.alive[i] || rest.age[i] == 0.0f) continue;
            EXPECT_EQ(rest.launchVelocity[i].X(), 0.0f);
            EXPECT_TRUE(std::isfinite(rest.position[i].X()) && std::isfinite(rest.position[i].Y()) &&
                        std::isfinite(rest.position[i].Z()));
            EXPECT_EQ(rest.position[i].X(), rest.startPosition[i].X());
            EXPECT_EQ(rest.position[i].Y(), rest.startPosition[i].Y());
            EXPECT_EQ(rest.position[i].Z(), rest.startPosition[i].Z());
        }
    }

    // Sparks of an earlier contact keep flying from their own start when the source moves.
    ImpactParticles moved;
    Ready(moved, 1.0f);
    moved.Update(1.0f, V(0, 0, 0), V(1, 0, 0));
    moved.Update(1.0f, V(50, 0, 0), V(1, 0, 0));
    int near0 = 0, near50 = 0;
    for (int i = 0; i < kImpactSparkCount; i++) {
        if (!moved.alive[i]) continue;
        if (std::fabs(moved.startPosition[i].X()) < 1.0f) near0++;
        if (std::fabs(moved.startPosition[i].X() - 50.0f) < 1.0f) near50++;
    }
    EXPECT_GT(near0, 0);
    EXPECT_EQ(near50, kImpactLaunchesPerSubStep);
}
