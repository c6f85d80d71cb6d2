// Race rules: clocks, places, reach, laps and best laps, speed traps, the arrest meter and the chase
// holds, the start hold, finish braking, recovery and the route search's bounds.
#include "race_fixture.h"

#include <cmath>

// Checks the race rules by setting cars and race state by hand and calling the rule functions, or
// the player's whole update, directly. The simulator is never stepped, so a car moves only when a
// test places it or recovery does, and a dt of 1 is a hundredth of a second. Laps depend on order:
// a car passes just the checkpoint it is heading for, which then sets the next one. The player's
// last pass raises the race-over flag, which clocks, progress, braking and recovery depend on.
TEST(RaceClock, HundredthsCarryAndDropTheExcess)
{
    struct Case {
        int m, s;
        float h, dt;
        int wantM, wantS;
        float wantH;
    };
    const Case cases[] = {
        {0, 0, 99.5f, 1.7f, 0, 1, 0.0f},     // the 1.2 beyond 100 is dropped
        {0, 59, 99.0f, 1.5f, 1, 0, 0.0f},    // seconds past 59 roll into a minute
        {2, 10, 40.0f, 1.6f, 2, 10, 41.6f},
        {0, 0, 0.0f, 0.0f, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        int m = c.m, s = c.s;
        float h = c.h;
        AdvanceClock(m, s, h, c.dt);
        EXPECT_EQ(m, c.wantM);
        EXPECT_EQ(s, c.wantS);
        EXPECT_FLOAT_EQ(h, c.wantH);
    }
    // The key is minutes x 10000 + seconds x 100 + hundredths, so keys sort as the times do.
    EXPECT_LT(TimeKey(1, 2, 3.0f), TimeKey(1, 3, 0.0f));
    EXPECT_FLOAT_EQ(TimeKey(1, 2, 3.0f), 10203.0f);
}

TEST_F(RaceRulesTest, ClocksStopInCountdownAfterFinishAndForComputerCarsPastTheLastLap)
{
    RaceCar& player = raceCars[0];
    RaceCar& rival = raceCars[1];
    RunRaceClocks(player, 5.0f, RaceDriver::Player);
    EXPECT_FLOAT_EQ(player.raceTime.hundredths, 5.0f);
    EXPECT_FLOAT_EQ(player.lapTime.hundredths, 5.0f);

    // raceOver stays 0 when a computer car finishes, so its clock has to stop on the lap count
    // instead.
    rival.lap = raceLaps + 1;
    RunRaceClocks(rival, 5.0f, RaceDriver::Computer);
    EXPECT_FLOAT_EQ(rival.raceTime.hundredths, 0.0f);
    player.lap = raceLaps + 1;   // a human car's clock does not look at the lap
    RunRaceClocks(player, 5.0f, RaceDriver::Player);
    EXPECT_FLOAT_EQ(player.raceTime.hundredths, 10.0f);

    raceCountdown = 1;
    RunRaceClocks(player, 5.0f, RaceDriver::Player);
    raceCountdown = 0;
    raceOver = 1;
    RunRaceClocks(player, 5.0f, RaceDriver::Player);
    EXPECT_FLOAT_EQ(player.raceTime.hundredths, 10.0f);
}

// The place is the number of cars whose progress is at least the car's own, itself included. With
// 5, 3, 3, 1 both cars on 3 count three such cars and are third, and nobody is second.
TEST(RacePlace, FromProgressWithTiesTakingTheWorsePlace)
{
    struct Case {
        float progress[4];
        int places[4];
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {4, 4, 4, 4}},
        {{5, 3, 3, 1}, {1, 3, 3, 4}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
        {{7, 7, 2, 9}, {3, 3, 4, 1}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 4; i++) EXPECT_EQ(PlaceFromProgress(c.progress, i), c.places[i]) << "car " << i;
}

TEST(SpeedTrap, ScoresOfPlayerAndComputer)
{
    struct Case {
        float v;
        int player, computer;
    };
    // The score rises faster than the speed: going from 10 to 40 takes it from 66 to 344. A
    // computer car scores slightly more at the higher speeds, 347 against 344 at 40.
    const Case cases[] = {{0, 0, 0}, {10, 66, 66}, {30, 238, 240}, {40, 344, 347}};
    for (const Case& c : cases) {
        EXPECT_EQ(TrapScore(c.v, false), c.player) << c.v;
        EXPECT_EQ(TrapScore(c.v, true), c.computer) << c.v;
    }
}

TEST_F(RaceRulesTest, ReachIsStrictlyInsideTheRadius)
{
    RaceCar& car = raceCars[0];
    const neV3 p0 = RoutePoint(0);
    // Point 0 lies at x = z = 0 with the circle on its +z side, so moving to -z takes the car away
    // from the other points too and tests point 0 alone.
    Place(0, p0 + MakeV3(0.0f, 0.0f, -22.5f));
    EXPECT_FALSE(CarReachesPoint(car, 0));
    EXPECT_FALSE(FindRoutePosition(car));

    Place(0, p0 + MakeV3(0.0f, 0.0f, -22.25f));
    EXPECT_TRUE(CarReachesPoint(car, 0));
    ASSERT_TRUE(FindRoutePosition(car));
    EXPECT_EQ(car.pathPoint, 0);
    // The fraction is the depth inside the radius over the radius: (22.5 - 22.25) / 22.5, about
    // 0.011.
    EXPECT_NEAR(car.pathFraction, 0.25f / 22.5f, 1e-5f);
}

// The player's car driven point by point along the route through its updates, lap times set by dt.
TEST_F(RaceRulesTest, FourLapsEndAtTheFifthPassOfTheStartLine)
{
    RaceCar& car = raceCars[0];
    const int L = racePathLastIndex;
    // Laps are numbered from 1, so the first entry is never read.
    const float lapDt[5] = {1.0f, 1.0f, 2.0f, 0.5f, 1.0f};   // hundredths per update in each lap
    int checkpointKinds = 0;
    for (int i = 1; i <= L; i++) checkpointKinds += IsCheckpointKind(racePath[i].kind);

    Place(0, RoutePoint(0));
    car.UpdatePlayer(1.0f);
    EXPECT_EQ(car.lap, 1);
    EXPECT_EQ(car.nextCheckpoint, 25);
    EXPECT_EQ(car.fxState.fxCheckpoint, 1);

    float lastProgress = car.progress;
    RaceTime laps[4];
    for (int lap = 1; lap <= 4; lap++) {
        // The last step, 200, wraps to point 0. Each later lap begins at step 197 of the one
        // before, so three of its updates still use the previous dt: the third lap takes about 3 x
        // 2 + 197 x 0.5 = 104 hundredths.
        for (int i = 1; i <= L + 1; i++) {
            Place(0, RoutePoint(i) + MakeV3(0.0f, 0.0f, 3.0f));
            car.UpdatePlayer(lapDt[lap]);
            ASSERT_GE(car.progress, lastProgress);
            lastProgress = car.progress;
            // The line counts from 22.5 m before it, three points out.
            if (i < L - 3) {
                ASSERT_EQ(raceOver.load(), 0) << "lap " << lap << " point " << i;
            }
        }
        laps[lap - 1] = car.bestLap;
        EXPECT_EQ(car.lap, std::min(lap + 1, raceLaps));
    }
    // The first lap becomes the best lap though the best starts at 0; a slower lap keeps it; a faster
    // one replaces it.
    auto key = [](const RaceTime& t) { return TimeKey(t.minutes, t.seconds, t.hundredths); };
    EXPECT_NEAR(key(laps[0]), 197.0f, 0.01f);        // 197 updates of 1 hundredth to the line
    EXPECT_EQ(key(laps[1]), key(laps[0]));             // the slower second lap keeps it
    EXPECT_LT(key(laps[2]), key(laps[1]));             // the fast third lap replaces it
    EXPECT_EQ(key(laps[3]), key(laps[2]));

    EXPECT_EQ(raceOver.load(), 1);
    EXPECT_EQ(car.lap, raceLaps);
    EXPECT_EQ(racePhaseTimer.load(), 0.0f);
    EXPECT_EQ(netHostState.load(), kNetStateRaceOver);
    // The start pass counts one, then each lap adds its seven checkpoints, 25 to 175, and the
    // line: 1 + 4 x 8 = 33.
    EXPECT_EQ(car.checkpointsPassed, 1 + 4 * (checkpointKinds + 1));
    // The progress freezes after the finish.
    const float frozen = car.progress;
    Place(0, RoutePoint(3));
    car.UpdatePlayer(1.0f);
    EXPECT_EQ(car.progress, frozen);
}

TEST_F(RaceRulesTest, SkippingACheckpointCountsNoLap)
{
    RaceCar& car = raceCars[0];
    Place(0, RoutePoint(0));
    TestCheckpoint(car, RaceDriver::Player);   // the start pass
    ASSERT_EQ(car.lap, 1);
    Place(0, RoutePoint(25));
    TestCheckpoint(car, RaceDriver::Player);
    ASSERT_EQ(car.nextCheckpoint, 50);
    Place(0, RoutePoint(0));                    // cut straight back to the line
    TestCheckpoint(car, RaceDriver::Player);
    // Only the awaited checkpoint, 50, is tested, so standing on the line neither adds a lap nor
    // changes what is awaited.
    EXPECT_EQ(car.lap, 1);
    EXPECT_EQ(car.nextCheckpoint, 50);
    EXPECT_EQ(car.fxState.fxCheckpoint, 0);
}

TEST_F(RaceRulesTest, ComputerLapsNeverEndTheRace)
{
    RaceCar& rival = raceCars[1];
    rival.lap = raceLaps;
    rival.nextCheckpoint = 0;
    Place(1, RoutePoint(0));
    TestCheckpoint(rival, RaceDriver::Computer);
    // Unlike the player's, this count goes past raceLaps; RunRaceClocks relies on that to stop the
    // car's clock.
    EXPECT_EQ(rival.lap, raceLaps + 1);
    EXPECT_EQ(raceOver.load(), 0);
}

TEST_F(RaceRulesTest, SpeedTrapTotalsAtEveryCheckpointIncludingTheStart)
{
    career.raceKind = RaceKindSpeed;
    RaceCar& car = raceCars[0];
    RaceCar& rival = raceCars[1];
    const struct {
        int point;
        float v;
    } traps[] = {{0, 0.0f}, {25, 30.0f}, {50, 40.0f}};
    // The points come in checkpoint order because each pass sets the next one awaited. Speed is
    // written into the car directly, since TestCheckpoint is called without the update that would
    // read it from the body.
    for (const auto& t : traps) {
        Place(0, RoutePoint(t.point));
        Place(1, RoutePoint(t.point));
        SetSpeed(0, t.v);
        SetSpeed(1, t.v);
        TestCheckpoint(car, RaceDriver::Player);
        TestCheckpoint(rival, RaceDriver::Computer);
    }
    EXPECT_EQ(car.trapCount, 3);
    EXPECT_EQ(car.trapBest, 344);
    EXPECT_EQ(car.trapSum, 0 + 238 + 344);
    // The start pass scores 0 but still counts as a trap, which pulls the average down: 582 / 3 =
    // 194, not 291.
    EXPECT_EQ(car.trapAverage, (238 + 344) / 3);
    EXPECT_EQ(rival.trapSum, 0 + 240 + 347);

    // Integer average: 200 and 201 give 200.
    float v = 0.0f;
    while (TrapScore(v, false) < 201) v += 0.001f;
    // A speed step could jump over 201, and the average below needs exactly that score: (200 +
    // 201) / 2 = 200.5, cut to 200.
    ASSERT_EQ(TrapScore(v, false), 201);
    car.trapSum = 200;
    car.trapCount = 1;
    car.nextCheckpoint = 75;
    Place(0, RoutePoint(75));
    SetSpeed(0, v);
    TestCheckpoint(car, RaceDriver::Player);
    EXPECT_EQ(car.trapAverage, 200);

    // No scores outside a speed race.
    career.raceKind = RaceKindCircle;
    const int before = rival.trapCount;
    // The car stands on the checkpoint it awaits, so the race kind alone withholds the score.
    Place(1, RoutePoint(rival.nextCheckpoint));
    TestCheckpoint(rival, RaceDriver::Computer);
    EXPECT_EQ(rival.trapCount, before);
}

TEST_F(RaceRulesTest, PursuitMeterRisesNearThePoliceAndNeverFalls)
{
    career.raceKind = RaceKindPursuit;
    RaceCar& player = raceCars[0];
    const neV3 at = MakeV3(0.0f, 1.0f, 0.0f);
    Place(0, at);

    Place(3, at + MakeV3(20.0f, 0.0f, 0.0f));   // exactly 20: outside
    ApplyPursuitAndChase(1.0f);
    EXPECT_EQ(player.arrestMeter, 0.0f);

    Place(3, at + MakeV3(19.0f, 0.0f, 0.0f));
    // 2000 updates give 60, so each adds 0.03; the remaining 40 then need about 1334 more, a
    // little over 13 seconds.
    for (int u = 0; u < 2000; u++) ApplyPursuitAndChase(1.0f);
    EXPECT_NEAR(player.arrestMeter, 60.0f, 0.01f);
    Place(3, at + MakeV3(40.0f, 0.0f, 0.0f));
    for (int u = 0; u < 500; u++) ApplyPursuitAndChase(1.0f);
    EXPECT_NEAR(player.arrestMeter, 60.0f, 0.01f);
    Place(3, at + MakeV3(19.0f, 0.0f, 0.0f));
    int units = 0;
    while (!raceOver.load() && units < 2000) {
        ApplyPursuitAndChase(1.0f);
        units++;
    }
    EXPECT_NEAR(units, 1334, 2);
    EXPECT_GE(player.arrestMeter, kArrestFull);
    EXPECT_EQ(racePhaseTimer.load(), 0.0f);
}

TEST_F(RaceRulesTest, ChaseEndsTheUpdateAfterTheThirdHold)
{
    career.raceKind = RaceKindChase;
    const neV3 at = MakeV3(0.0f, 1.0f, 0.0f);
    Place(0, at);
    int heldAt[4] = {0, 0, 0, 0};
    int unit = 0;
    for (int racer = 1; racer <= 3; racer++) {
        Place(racer, at + MakeV3(9.0f, 0.0f, 0.0f));
        // unit runs on across all three racers, so the cap of 10000 is for the whole chase. Each
        // racer fills alone, in about 1250 updates or 12.5 seconds.
        while (raceCars[racer].arrestMeter < kArrestFull && unit < 10000) {
            ApplyPursuitAndChase(1.0f);
            unit++;
        }
        heldAt[racer] = unit;
        EXPECT_NEAR(raceCars[racer].arrestMeter, kArrestFull, 0.1f);
        Place(racer, at + MakeV3(500.0f, 0.0f, 100.0f * racer));   // drive the held racer away
        if (racer < 3) {
            EXPECT_EQ(raceOver.load(), 0);
        }
    }
    EXPECT_NEAR(heldAt[1], 1250, 2);
    EXPECT_NEAR(heldAt[2] - heldAt[1], 1250, 2);
    EXPECT_EQ(raceOver.load(), 0);   // the count is taken before the third hold's increment
    EXPECT_EQ(raceCars[0].arrestedCount, 2);
    const float held = raceCars[3].arrestMeter;
    Place(3, at + MakeV3(9.0f, 0.0f, 0.0f));
    // This update finds three full meters when it counts, so it ends the race without a further
    // hold.
    ApplyPursuitAndChase(1.0f);
    EXPECT_EQ(raceOver.load(), 1);
    EXPECT_EQ(raceCars[0].arrestedCount, 3);
    EXPECT_EQ(raceCars[3].arrestMeter, held);   // a held meter is not raised further
}

TEST_F(RaceRulesTest, StartHoldKeepsTheCarStillAndRevsTheEngine)
{
    raceCountdown = 1;
    RaceCar& car = raceCars[0];
    Place(0, RoutePoint(0));
    Hold(2, true);
    float rpm = 0.0f;
    for (int u = 0; u < 100; u++) {
        // The speed is put back before each update, so every one of them has to zero it again, not
        // just the first.
        SetVelocity(0, MakeV3(3.0f, 0.0f, 0.0f));
        car.UpdatePlayer(1.0f);
        EXPECT_EQ(car.body->GetVelocity().LengthSq(), 0.0f);
        EXPECT_FLOAT_EQ(car.driveForce, 0.01f);
        EXPECT_EQ(car.brakeLights, 1.0f);
        EXPECT_GE(car.rpm, rpm);
        rpm = car.rpm;
    }
    EXPECT_EQ(car.gear, 1);
    EXPECT_GT(car.rpm, 4000.0f);
    EXPECT_EQ(car.lap, 0);   // no checkpoint test in the countdown
    EXPECT_FLOAT_EQ(car.raceTime.hundredths, 0.0f);
}

TEST_F(RaceRulesTest, FinishBrakingAgainstTheMotionAndTheArrestedCarRollsOut)
{
    raceOver = 1;
    RaceCar& car = raceCars[0];
    car.body->SetRotation(HeadingRotation(MakeV3(1.0f, 0.0f, 0.0f)));
    struct Case {
        float vx;
        float force;
    };
    const Case cases[] = {{10.0f, -200.0f}, {-10.0f, 200.0f}, {0.25f, -100.0f}, {-0.25f, 100.0f}};
    for (const Case& c : cases) {
        SetSpeed(0, std::fabs(c.vx));
        // SetSpeed has just stored a positive velocity, so the signed one must be written after
        // it; its sign decides which way the force acts.
        car.velocity = MakeV3(c.vx, 0.0f, 0.0f);
        car.steerInput = 0.5f;
        ApplyFinishBraking(car, true);
        EXPECT_FLOAT_EQ(car.driveForce, c.force) << c.vx;
        EXPECT_EQ(car.steerInput, 0.0f);
        EXPECT_EQ(car.brakeLights, 1.0f);
    }

    career.raceKind = RaceKindPursuit;
    car.arrestMeter = kArrestFull;
    Place(0, RoutePoint(0));
    SetVelocity(0, MakeV3(10.0f, 0.0f, 0.0f));
    // The last case left a force of 100, so the 0 must come from this update: with a full meter in
    // a pursuit the finish braking is not applied although the race is over.
    car.UpdatePlayer(1.0f);
    EXPECT_EQ(car.driveForce, 0.0f);
    EXPECT_EQ(car.steerInput, 0.0f);
}

TEST_F(RaceRulesTest, RecoveryPutsTheCarFourPointsBackFacingAlongTheRoute)
{
    const int L = racePathLastIndex;
    RaceCar& car = raceCars[0];
    struct Case {
        int last, at, toward;
    };
    // Recovery goes back by 4: 10 gives 6 and 4 gives 0. A negative result is taken from the last
    // index L, 199, so 2 - 4 = -2 gives 197.
    const Case cases[] = {{2, L - 2, L - 1}, {10, 6, 7}, {4, 0, 1}};
    for (const Case& c : cases) {
        car.lastPathPoint = c.last;
        SetVelocity(0, MakeV3(5.0f, 2.0f, 0.0f));
        RecoverToRoute(car);
        neV3 pos = car.body->GetPos();
        neV3 want = RoutePoint(c.at) + MakeV3(0.0f, 1.0f, 0.0f);
        EXPECT_NEAR(pos[0], want[0], 1e-3f);
        EXPECT_NEAR(pos[1], want[1], 1e-3f);
        EXPECT_NEAR(pos[2], want[2], 1e-3f);
        neV3 along = RoutePoint(c.toward) - RoutePoint(c.at);
        along.Normalize();
        neV3 forward = car.body->GetTransform().rot.M[0];
        EXPECT_GT(forward.Dot(along), 0.9999f) << c.last;
        EXPECT_NEAR(forward[1], 0.0f, 1e-6f);
        EXPECT_EQ(car.body->GetVelocity().LengthSq(), 0.0f);
        EXPECT_EQ(car.respawnCooldown, 1.0f);
    }
}

TEST_F(RaceRulesTest, RecoveryTriggersOnDistanceAndOnTheRoofButNotAfterTheFinish)
{
    RaceCar& car = raceCars[0];
    car.lastPathPoint = 30;
    float timer = 0.0f;

    // The distance is measured from lastPathPoint, and the limit lies between 69 and 71 m.
    Place(0, RoutePoint(30) + MakeV3(0.0f, 0.0f, 69.0f));
    UpdateRecovery(car, timer, 1.0f, false);
    EXPECT_EQ(car.respawnCooldown, 0.0f);
    Place(0, RoutePoint(30) + MakeV3(0.0f, 0.0f, 71.0f));
    UpdateRecovery(car, timer, 1.0f, false);
    EXPECT_EQ(car.respawnCooldown, 1.0f);

    // On its roof for two seconds.
    neM3 upsideDown;
    upsideDown.RotateXYZ(MakeV3(3.1415927f, 0.0f, 0.0f));
    Place(0, RoutePoint(30));
    car.body->SetRotation(upsideDown);
    int units = 0;
    // M[1][1] is the height part of the car's up axis, -1 on its roof. Nothing but the recovery
    // can turn the body here, so the end of the loop marks it.
    while (car.body->GetTransform().rot.M[1][1] < 0.3f && units < 400) {
        UpdateRecovery(car, timer, 1.0f, false);
        units++;
    }
    EXPECT_NEAR(units, 201, 1);
    EXPECT_EQ(timer, 0.0f);

    // The player's car is left alone after the finish; a remote car is not.
    raceOver = 1;
    car.respawnCooldown = 0.0f;
    Place(0, RoutePoint(30) + MakeV3(0.0f, 0.0f, 100.0f));
    UpdateRecovery(car, timer, 1.0f, false);
    EXPECT_EQ(car.respawnCooldown, 0.0f);
    UpdateRecovery(car, timer, 1.0f, true);
    EXPECT_EQ(car.respawnCooldown, 1.0f);
}

TEST_F(RaceRulesTest, RouteSearchIsBoundedAndNeverCrossesTheStartLine)
{
    RaceCar& car = raceCars[0];
    // A route without checkpoints and a car far from every point: the search ends, nothing changes.
    MakeCircleRoute(50, 7.0f, 0, 0);
    car.pathPoint = 7;
    car.pathFraction = 0.5f;
    car.nextCheckpoint = 0;
    Place(0, MakeV3(5000.0f, 1.0f, 5000.0f));
    EXPECT_FALSE(FindRoutePosition(car));
    EXPECT_EQ(car.pathPoint, 7);
    EXPECT_EQ(car.pathFraction, 0.5f);

    // Point 0 of an ordinary kind: a car near the route's last point while heading for the first
    // checkpoint is not taken a lap ahead.
    MakeCircleRoute(200, 7.0f, 25, 0);
    car.pathPoint = 0;
    car.nextCheckpoint = 25;
    car.lap = 1;
    car.progress = 0.5f;
    // Point 0 is 28 m away and also out of reach, so every point in reach lies outside the stretch
    // from 0 to 25 and the search has to fail.
    Place(0, RoutePoint(racePathLastIndex - 3));   // within reach of the last point, not of point 1
    EXPECT_FALSE(FindRoutePosition(car));
    EXPECT_EQ(car.pathPoint, 0);
    UpdateHumanProgress(car, true);
    EXPECT_LT(car.progress, 1.0f);

    // Inside the segment the furthest point within reach is found.
    Place(0, RoutePoint(10));
    // Points 7 to 13 are all within 22.5 m, and the search takes the last of them, not the
    // nearest, 10; point 14 is 28 m away.
    ASSERT_TRUE(FindRoutePosition(car));
    EXPECT_EQ(car.pathPoint, 13);   // points 7 m apart: 13 is 21 m ahead
}

TEST(RouteIndex, WrapIsARealModulo)
{
    MakeCircleRoute(10, 7.0f, 5);
    // The language's % keeps the sign, -1 % 10 being -1, so negatives need lifting by the route's
    // length; -10 must still give 0 and not 10.
    const int cases[][2] = {{0, 0}, {9, 9}, {10, 0}, {-1, 9}, {-10, 0}, {-11, 9}, {25, 5}, {-25, 5}};
    for (const auto& c : cases) EXPECT_EQ(WrapRouteIndex(c[0]), c[1]) << c[0];
}
