// The race car record: constructor values, the spare records and the heading rule.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/racecar.h"

namespace {

TEST(RaceCarRecord, ConstructorValues)
{
    RaceCar car;
    EXPECT_EQ(car.index, -1);
    EXPECT_EQ(car.nitro, 100.0f);
    EXPECT_EQ(car.headlightLevel, 1.0f);
    EXPECT_EQ(car.exhaustFactor, 1.0f);
    EXPECT_EQ(car.remoteNitroFactor, 1.0f);
    // The phase is checked as a range from 0 up to but not including 2, because no single starting
    // value is promised.
    EXPECT_GE(car.revPhase, 0.0f);
    EXPECT_LT(car.revPhase, 2.0f);
    EXPECT_EQ(car.body, nullptr);
    EXPECT_EQ(car.place, 0);
    EXPECT_EQ(car.crashCooldown, 0.0f);
    EXPECT_EQ(car.velocity.X(), 0.0f);
    EXPECT_EQ(car.bodyRotation[0].X(), 0.0f);
    EXPECT_EQ(car.fxState.fxCrashEvent, 0);
}

TEST(RaceCarRecord, EightRecordsAllUnused)
{
    ASSERT_EQ(sizeof(raceCars) / sizeof(raceCars[0]), 8u);
    // Starts after the racing cars, whose records other tests in the same process may have used.
    for (int i = MaxRaceCars; i < kRaceCarRecords; i++) {
        EXPECT_EQ(raceCars[i].index, -1);
        EXPECT_EQ(raceCars[i].body, nullptr);
    }
}

// The body's +x axis (column 0 of the rotation) must point along the horizontal heading.
TEST(RaceCarRecord, HeadingToRotation)
{
    struct Case {
        neV3 heading;
        float yaw;
    };
    const float pi = 3.14159265f;
    // The expected yaw is atan2(-z, x): (3, 5, -3) gives atan2(3, 3) = pi / 4. Straight back must
    // come out as +pi, although -pi would mean the same direction.
    const Case cases[] = {
        {MakeV3(1, 0, 0), 0.0f},
        {MakeV3(0, 0, 1), -pi / 2},
        {MakeV3(0, 0, -1), pi / 2},
        {MakeV3(-1, 0, 0), pi},
        {MakeV3(3, 5, -3), pi / 4},  // the vertical part does not count
        {MakeV3(1, 0, 0.0001f), -0.0001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading.X() << "," << c.heading.Y() << "," << c.heading.Z());
        EXPECT_NEAR(HeadingYaw(c.heading), c.yaw, 1e-5f);
        neM3 r = HeadingRotation(c.heading);
        // The expected axis is the heading with its height dropped and its length made 1, so (3,
        // 5, -3) becomes about (0.707, 0, -0.707).
        neV3 flat = MakeV3(c.heading.X(), 0, c.heading.Z());
        flat.Normalize();
        EXPECT_NEAR(r[0].X(), flat.X(), 1e-5f);
        EXPECT_NEAR(r[0].Y(), 0.0f, 1e-6f);
        EXPECT_NEAR(r[0].Z(), flat.Z(), 1e-5f);
        EXPECT_NEAR(r[1].Y(), 1.0f, 1e-6f);  // stays upright
    }
    // Exact equality is meant here: a heading along +x must give the identity without any rounding
    // error.
    neM3 identity = HeadingRotation(MakeV3(1, 0, 0));
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++) EXPECT_EQ(identity[col][row], col == row ? 1.0f : 0.0f);
}

}  // namespace
