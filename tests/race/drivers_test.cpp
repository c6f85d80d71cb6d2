// The computer drivers: rubber band, corner speed, braking and following, reversing out, the police
// hunt, held racers and bumps.
#include "race_fixture.h"

#include <cmath>

TEST(ComputerDriver, RubberBandTable)
{
    struct Case {
        float gap, leadGap, s, V;
    };
    const Case cases[] = {
        {10.0f, 0.0f, 2.0f, 32.0f},   {6.31f, 0.0f, 2.0f, 32.0f},     {0.0f, 0.0f, 1.0f, 32.0f},
        {4.0f, 0.0f, 1.32f, 32.0f},   {-0.5f, -0.5f, 0.8125f, 29.9375f}, {-1.0f, -4.0f, 0.5f, 26.0f},
        {-11.0f, -12.0f, 0.5f, 10.0f},
    };
    for (const Case& c : cases) {
        float s = 0.0f, V = 0.0f;
        RubberBand(c.gap, c.leadGap, &s, &V);
        EXPECT_NEAR(s, c.s, 1e-3f) << c.gap;
        EXPECT_NEAR(V, c.V, 1e-3f) << c.gap;
    }
}

TEST(ComputerDriver, CornerSpeedTable)
{
    const float cases[][3] = {{0.1f, 32.0f, 32.0f}, {0.6f, 32.0f, 19.2f}, {-0.6f, 32.0f, 19.2f},
                              {1.2f, 32.0f, 6.4f},  {1.2f, 10.0f, 6.0f}, {0.2f, 32.0f, 32.0f}};
    for (const auto& c : cases) EXPECT_NEAR(CornerSpeed(c[0], c[1]), c[2], 1e-3f) << c[0] << " " << c[1];
}

class ComputerDriverTest : public RaceRulesTest {
protected:
    void SetUp() override
    {
        RaceRulesTest::SetUp();
        // The rivals along the route's straight start, the player far behind.
        for (int i = 0; i < MaxRaceCars; i++) {
            raceCars[i].body->SetRotation(HeadingRotation(MakeV3(1.0f, 0.0f, 0.0f)));
            raceCars[i].aimDir = MakeV3(1.0f, 0.0f, 0.0f);
        }
        Place(0, MakeV3(-500.0f, 1.0f, -500.0f));
        Place(1, RoutePoint(2));
        Place(2, RoutePoint(2) + MakeV3(0.0f, 0.0f, 300.0f));
        Place(3, RoutePoint(2) + MakeV3(0.0f, 0.0f, 600.0f));
    }
    static RaceCar& Rival() { return raceCars[1]; }
    static void Update(int car, float vx)
    {
        SetVelocity(car, MakeV3(vx, 0.0f, 0.0f));
        raceCars[car].UpdateAi(1.0f);
    }
};

TEST_F(ComputerDriverTest, LevelWithTheLeaderDrivesFlatOutAndBrakesAboveItsTarget)
{
    raceCars[0].progress = 2.0f;
    Rival().aiPathIndex = 2;
    Rival().aiLookAheadIndex = 3;
    Update(1, 5.0f);
    EXPECT_EQ(Rival().gear, 1);
    EXPECT_FLOAT_EQ(Rival().driveForce, 160.0f);   // s = 2 with enginePower 0.75: every gear gives 160
    EXPECT_TRUE(std::isfinite(Rival().steerInput));
    EXPECT_LE(std::fabs(Rival().steerInput), kSteerLock);

    // 33 m/s forwards on a gentle bend with the target speed at 32: b = -130.
    Rival().aiLookAheadIndex = Rival().aiPathIndex + 1;
    Update(1, 33.0f);
    EXPECT_NEAR(Rival().driveForce, -130.0f, 1.0f);
    EXPECT_EQ(Rival().brakeLights, 1.0f);
}

TEST_F(ComputerDriverTest, ReversesOutAfterThreeSecondsStuckForOneAndAHalf)
{
    raceCars[0].progress = 20.0f;
    int units = 0;
    while (!Rival().aiReversing && units < 1000) {
        Place(1, RoutePoint(2));
        Rival().aiPathIndex = 3;
        Update(1, 0.0f);
        units++;
    }
    EXPECT_NEAR(units, 301, 2);
    int reversing = 0;
    while (Rival().aiReversing && reversing < 1000) {
        Update(1, 0.0f);
        reversing++;
        EXPECT_EQ(Rival().gear, -1);
        EXPECT_FLOAT_EQ(std::fabs(Rival().steerInput), kSteerLock);
        if (!Rival().aiReversing) break;
        EXPECT_FLOAT_EQ(Rival().driveForce, -160.0f);
        EXPECT_EQ(Rival().reverseLights, 1.0f);
    }
    EXPECT_NEAR(reversing, 150, 2);
    EXPECT_EQ(Rival().aiReverseTimer, 0.0f);
    // The update that ends the reversing already brakes (standing, the brake force is 0).
    EXPECT_EQ(Rival().brakeLights, 1.0f);
    EXPECT_EQ(Rival().reverseLights, 0.0f);
    EXPECT_FLOAT_EQ(Rival().driveForce, 0.0f);
}

TEST_F(ComputerDriverTest, CloseCarAheadIsFollowed)
{
    // Car 1 with cars 2 and 3 3 m ahead: the follow force at Dc = 3 with R = 30 is -9 v.
    raceCars[0].progress = 30.0f;
    Rival().progress = 20.0f;
    Rival().aiPathIndex = 20;
    Rival().aiLookAheadIndex = 21;
    const neV3 at = RoutePoint(20);
    Place(1, at);
    Place(2, at + MakeV3(3.0f, 0.0f, 0.0f));
    Place(3, at + MakeV3(3.0f, 0.0f, 0.0f));
    Update(1, 10.0f);
    // R = 30 from progress 13.33 on; the follow force replaces the gear force.
    EXPECT_NEAR(Rival().driveForce, -90.0f, 0.01f);
    EXPECT_EQ(Rival().brakeLights, 1.0f);

    // Behind it the same car is not followed: the keeping of distance looks only ahead.
    Place(2, at + MakeV3(-3.0f, 0.0f, 0.0f));
    Place(3, at + MakeV3(-3.0f, 0.0f, 0.0f));
    Update(1, 10.0f);
    EXPECT_GT(Rival().driveForce, 0.0f);
}

TEST_F(ComputerDriverTest, PoliceHuntsThePlayerOnceItHasCaughtUp)
{
    career.raceKind = RaceKindPursuit;
    RaceCar& police = raceCars[3];
    police.model = 15;
    police.aiPathIndex = 10;
    police.aiLookAheadIndex = 11;
    Place(3, RoutePoint(10));
    // The player off to the police car's left, beyond the route.
    Place(0, RoutePoint(10) + MakeV3(0.0f, 0.0f, -60.0f));
    raceCars[0].trapCount = 50;
    Update(3, 10.0f);
    EXPECT_EQ(police.trapCount, 10);
    const float routeSteer = police.steerInput;
    raceCars[0].trapCount = 10;
    Update(3, 10.0f);
    EXPECT_GT(police.steerInput, routeSteer + 0.3f);   // turned hard toward the player
}

TEST_F(ComputerDriverTest, HeldRacerPullsOverAndABumpCoasts)
{
    career.raceKind = RaceKindChase;
    raceCars[2].arrestMeter = kArrestFull;
    raceCars[2].aiPathIndex = 2;
    Place(2, RoutePoint(2));
    Update(2, 5.0f);
    EXPECT_EQ(raceCars[2].driveForce, 0.0f);
    EXPECT_FLOAT_EQ(raceCars[2].steerInput, kSteerLock);

    Rival().bumpTimer = 2.0f;
    Rival().aiPathIndex = 2;
    int coasting = 0;
    while (Rival().bumpTimer > 0.0f && coasting < 1000) {
        Update(1, 5.0f);
        EXPECT_EQ(Rival().driveForce, 0.0f);
        coasting++;
    }
    EXPECT_NEAR(coasting, 200, 1);
}

TEST_F(ComputerDriverTest, DuplicateRoutePointsGiveNoNonNumbers)
{
    for (int i = 0; i < 5; i++) racePath[i].position = racePath[0].position;
    Place(1, racePath[0].position);
    Rival().aiPathIndex = 0;
    Rival().aiLookAheadIndex = 0;
    for (int u = 0; u < 10; u++) Update(1, 0.0f);
    EXPECT_TRUE(std::isfinite(Rival().steerInput));
    EXPECT_TRUE(std::isfinite(Rival().driveForce));
    Rival().aimDir = MakeV3(0.0f, 0.0f, 0.0f);
    Update(1, 0.0f);
    EXPECT_TRUE(std::isfinite(Rival().steerInput));
    EXPECT_TRUE(std::isfinite(Rival().driveForce));
}
