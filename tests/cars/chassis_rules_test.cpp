// The chassis rules that need no body: sideways grip, the drag terms and their rounding, places.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "shell/vecmath.h"
#include "sim/chassis.h"
#include "sim/racecar.h"

namespace {

// Below a slide of 1 both axles grip with 230 * sqrt(slide), so 0.5 gives about 162.6. From
// exactly 1 upwards the grip is constant, 250 in front and 230 at the rear, so the front steps up
// at the boundary.
TEST(ChassisGrip, SlidingSpeedTable)
{
    struct Case {
        float slide;
        bool front;
        float grip;
    } cases[] = {
        {0.0f, true, 0.0f},
        {0.0f, false, 0.0f},
        {0.5f, true, 230.0f * std::sqrt(0.5f)},
        {0.5f, false, 230.0f * std::sqrt(0.5f)},
        {0.9999f, true, 230.0f * std::sqrt(0.9999f)},
        {1.0f, true, 250.0f},
        {1.0f, false, 230.0f},
        {25.0f, true, 250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slide << (c.front ? " front" : " rear"));
        EXPECT_FLOAT_EQ(SideGrip(c.slide, c.front), c.grip);
    }
}

// The rounded length L of the unit vector: above, at or below 1.
int Rounding(const neV3& v)
{
    // Normalize works in place, so a copy keeps the caller's vector intact.
    neV3 u = v;
    u.Normalize();
    float q = u.LengthSq();
    // The exact comparison is intended: the three classes differ only in the last bits of the
    // squared length.
    return q > 1.0f ? 1 : (q < 1.0f ? -1 : 0);
}

neV3 RandomDirection(std::mt19937& rng, float speed)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    neV3 v;
    // Points outside the unit ball are drawn again, which makes all directions equally likely.
    // Very short vectors are dropped too, before they are normalised.
    do v.Set(d(rng), d(rng), d(rng));
    while (v.LengthSq() < 0.01f || v.LengthSq() > 1.0f);
    v.Normalize();
    return v * speed;
}

TEST(ChassisDrag, AtThirtyTheRoundingPicksTheTerms)
{
    std::mt19937 rng(11);
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 2000; i++) {
        neV3 v = RandomDirection(rng, 30.0f);
        int kind = Rounding(v);
        float drag = VecLength(ChassisDrag(v));
        // The drag always opposes the motion.
        EXPECT_LT(ChassisDrag(v).Dot(v), 0.0f);
        // The speed is measured again because scaling a rounded unit vector gives only roughly 30.
        float s = VecLength(v);
        switch (kind) {
            case 0: EXPECT_NEAR(drag, 0.12f * s, 0.01f); break;                                   // 3.6
            // At 30 this is 0.004 * 30^3.5 = 591.5 plus 3.6 for the linear term.
            case 1: EXPECT_NEAR(drag, 0.004f * std::pow(s, 3.5f) + 0.12f * s, 0.5f); break;      // ~595
            case -1: EXPECT_NEAR(drag, 100.0f, 0.01f); break;                                    // ~100
        }
        seen[kind + 1] = true;
    }
    // Without this check a rounding class that never came up would pass untested.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(ChassisDrag, SharesOfTheThreeRoundings)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> speed(0.5f, 60.0f);
    int counts[3] = {0, 0, 0};
    const int n = 100000;
    // With 100000 samples the random spread of a share is below 0.002, so the 0.02 tolerance
    // leaves room for other random sequences but not for a change in how Normalize rounds.
    for (int i = 0; i < n; i++) counts[Rounding(RandomDirection(rng, speed(rng))) + 1]++;
    EXPECT_NEAR(counts[1] / double(n), 0.48, 0.02);  // L exactly 1
    EXPECT_NEAR(counts[2] / double(n), 0.19, 0.02);  // above 1
    EXPECT_NEAR(counts[0] / double(n), 0.33, 0.02);  // below 1
}

TEST(ChassisDrag, NoDragAtRest)
{
    // The longest of these is about 0.0009, and each must give exactly zero, not merely a small
    // drag.
    const neV3 cases[] = {MakeV3(0, 0, 0), MakeV3(0.0005f, 0, 0), MakeV3(0, -0.0009f, 0.0001f)};
    for (const neV3& v : cases) {
        neV3 d = ChassisDrag(v);
        EXPECT_EQ(d.X(), 0.0f);
        EXPECT_EQ(d.Y(), 0.0f);
        EXPECT_EQ(d.Z(), 0.0f);
    }
}

TEST(ChassisPlace, StrictlyLowerProgressCounts)
{
    // The place is 4 minus the number of cars with strictly lower progress. In the third row both
    // cars at 5 have two cars below them and share place 2; in the last row nobody is first.
    struct Case {
        float progress[4];
        int place[4];
    } cases[] = {
        {{0, 0, 0, 0}, {4, 4, 4, 4}},
        {{4, 3, 2, 1}, {1, 2, 3, 4}},
        {{5, 5, 1, 2}, {2, 2, 4, 3}},  // equal progress shares the worse place
        {{1, 9, 9, 9}, {4, 3, 3, 3}},
    };
    float saved[4];
    // The car records are global, so their progress is saved here and put back at the end.
    for (int c = 0; c < 4; c++) saved[c] = raceCars[c].progress;
    for (const Case& k : cases) {
        // All four values are set before the first query, because each place depends on every
        // car's progress.
        for (int c = 0; c < 4; c++) raceCars[c].progress = k.progress[c];
        for (int c = 0; c < 4; c++) EXPECT_EQ(RacePlace(c), k.place[c]) << "car " << c;
    }
    for (int c = 0; c < 4; c++) raceCars[c].progress = saved[c];
}

}  // namespace
