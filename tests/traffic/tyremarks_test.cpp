// Tyre marks and smoke: what the emission lays down for one wheel, the rings, and the puffs' ageing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/shell.h"
#include "sim/racecar.h"
#include "sim/tyremarks.h"

namespace {

const neV3 kUp = MakeV3(0.0f, 1.0f, 0.0f);
const neV3 kForward = MakeV3(1.0f, 0.0f, 0.0f);
const neV3 kSide = MakeV3(0.0f, 0.0f, 1.0f);

class TyreEffects : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dt100 = 1.0f;
    car.index = 1;
    car.skidLevel = 1.0f;
    car.wheelspinLevel = 0.0f;
    car.gear = 1;
    for (int w = 0; w < kCarWheels; ++w) {
      car.skidHead[w] = 0;
      car.smokeHead[w] = 0;
      car.markActive[w] = 0;
      car.smokeActive[w] = 0;
    }
    for (auto& wheel : tyreMarks[1])
      for (TyreMarkQuad& q : wheel) q = TyreMarkQuad();
    for (auto& wheel : tyreSmoke[1])
      for (SmokePuff& p : wheel) p = SmokePuff();
    PublishTyreEffects();
    SnapshotTyreEffects();
  }

  // One sub-step of wheel w at x along the road, moving along +x at speed.
  void Emit(int w, float x, float speed, float spinRatio = 0.0f)
  {
    car.EmitTyreEffects(w, MakeV3(x, 0.0f, 0.0f), kUp, MakeV3(speed, 0.0f, 0.0f), kForward, kUp, kSide, spinRatio);
  }

  RaceCar car;
};

TEST_F(TyreEffects, AWheelSkiddingOnTheSpotLaysNoMark)
{
  Emit(0, 0.0f, 3.0f);
  Emit(0, 0.2f, 3.0f);
  EXPECT_TRUE(car.markActive[0]);
  EXPECT_EQ(car.skidHead[0], 0);
  Emit(0, 1.2f, 3.0f);
  EXPECT_EQ(car.skidHead[0], 1);
}

TEST_F(TyreEffects, AJumpOfThirtyLaysTwentySegments)
{
  Emit(0, 0.0f, 3.0f);
  Emit(0, 30.0f, 3.0f);
  ASSERT_EQ(car.skidHead[0], 20);
  for (int j = 0; j < 20; ++j) {
    const TyreMarkQuad& q = tyreMarks[1][0][j];
    EXPECT_NEAR(q.newLeft.X() - q.oldLeft.X(), 1.5f, 1e-4f) << j;
    EXPECT_NEAR(q.newRight.X() - q.oldRight.X(), 1.5f, 1e-4f) << j;
  }
  // The mark is 0.5 wide, across the motion, and fades in from the start.
  const TyreMarkQuad& first = tyreMarks[1][0][0];
  EXPECT_NEAR(std::fabs(first.newLeft.Z() - first.newRight.Z()), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(first.oldAlpha, 0.0f);
  EXPECT_FLOAT_EQ(tyreMarks[1][0][19].newAlpha, 0.5f);  // front wheel: min(skid, 0.5) at full speed factor
}

TEST_F(TyreEffects, OpacityFollowsTheContactSpeed)
{
  struct Case {
    float speed;
    float alpha;
  } cases[] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.5f, 0.25f}, {2.0f, 0.5f}, {10.0f, 0.5f}};
  for (const Case& c : cases) {
    SetUp();
    car.markActive[0] = 1;  // a mark already under way, to read the opacity laid whatever it is
    car.markCentre[0] = MakeV3(0.0f, 0.05f, 0.0f);
    car.markAlpha[0] = 0.0f;
    Emit(0, 2.0f, c.speed);
    EXPECT_NEAR(car.markAlpha[0], c.alpha, 1e-6f) << c.speed;
  }
}

TEST_F(TyreEffects, TheRingWrapsAfterFourHundredSegments)
{
  Emit(2, 0.0f, 5.0f);
  float x = 0.0f;
  for (int i = 0; i < 25; ++i) Emit(2, x += 20.0f, 5.0f);  // 25 x 20 = 500 segments
  EXPECT_EQ(car.skidHead[2], 500 % kTyreMarkSlots);
}

TEST_F(TyreEffects, AMarkAndItsSmokeEndWhenTheSkidStops)
{
  Emit(1, 0.0f, 3.0f);
  ASSERT_TRUE(car.markActive[1]);
  ASSERT_TRUE(car.smokeActive[1]);
  car.skidLevel = 0.0f;
  Emit(1, 0.0f, 3.0f);
  EXPECT_FALSE(car.markActive[1]);
  EXPECT_FALSE(car.smokeActive[1]);
}

TEST_F(TyreEffects, RearWheelSpinningInFirstGearThrowsSmokeBackwardsBelowTwoMetresPerSecond)
{
  struct Case {
    int wheel;
    float speed;
    int gear;
    float spinRatio;
    float driftX;
  } cases[] = {
      {2, 1.5f, 1, 3.0f, -5.0f},
      {3, 1.5f, -1, 3.0f, 5.0f},
      {2, 2.0f, 1, 3.0f, 0.0f},  // full speed factor: the puffs stand
      {0, 1.5f, 1, 3.0f, 0.0f},  // front wheel
      {2, 1.5f, 1, 0.5f, 0.0f},  // rolling more than spinning
      {2, 1.5f, 1, std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const Case& c : cases) {
    SetUp();
    car.gear = c.gear;
    car.wheelspinLevel = 1.0f;
    Emit(c.wheel, 0.0f, c.speed, c.spinRatio);
    Emit(c.wheel, 3.0f, c.speed, c.spinRatio);  // 3 m on: six puffs
    ASSERT_EQ(car.smokeHead[c.wheel], 6) << c.wheel << " " << c.speed;
    const SmokePuff& puff = tyreSmoke[1][c.wheel][0];
    EXPECT_TRUE(puff.alive);
    EXPECT_FLOAT_EQ(puff.velocity.X(), c.driftX) << c.wheel << " " << c.speed << " " << c.gear;
    EXPECT_LT(std::fabs(puff.position.Z()), 0.33f);  // 0.07 in from the wheel, jitter up to 0.25
  }
}

TEST_F(TyreEffects, SmokeStandingStillPuffsByTimeAndPuffsDieAfterFourSeconds)
{
  for (int i = 0; i < 20; ++i) Emit(0, 0.0f, 3.0f);
  EXPECT_EQ(car.smokeHead[0], 1);  // 0.0025 per unit: one puff per 0.04, i.e. per 16 sub-steps
  ASSERT_TRUE(tyreSmoke[1][0][0].alive);
  AgeTyreSmoke(399.0f);
  EXPECT_TRUE(tyreSmoke[1][0][0].alive);
  AgeTyreSmoke(1.0f);
  EXPECT_FALSE(tyreSmoke[1][0][0].alive);
}

TEST_F(TyreEffects, TheDrawCopiesChangeOnlyAtPublishAndSnapshot)
{
  Emit(0, 0.0f, 3.0f);
  Emit(0, 5.0f, 3.0f);
  const float laid = tyreMarks[1][0][0].newLeft.X();
  PublishTyreEffects();
  EXPECT_FLOAT_EQ(tyreMarksStep[1][0][0].newLeft.X(), laid);
  EXPECT_FLOAT_EQ(tyreMarksDraw[1][0][0].newLeft.X(), 0.0f);
  SnapshotTyreEffects();
  EXPECT_FLOAT_EQ(tyreMarksDraw[1][0][0].newLeft.X(), laid);
  EXPECT_TRUE(tyreSmokeDraw[1][0][0].alive);
}

}  // namespace
