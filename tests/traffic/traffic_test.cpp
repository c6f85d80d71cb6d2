// Traffic cars: the driver's decisions, the re-placement ahead of the player, and a car driving a
// closed route on flat ground through the real physics layer.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/route.h"
#include "frontend/career.h"
#include "physics/physics.h"
#include "shell/random.h"
#include "shell/shell.h"
#include "shell/vecmath.h"
#include "sim/physworld.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/traffic.h"

namespace {

// A flat ground of two triangles, 4 km across, with the game's materials.
neSimulator* MakeFlatWorld()
{
  neSimulatorSizeInfo size;
  neSimulator* sim = neSimulator::CreateSimulator(size);
  sim->SetMaterial(MaterialGround, 0.5f, 0.0f);
  sim->SetMaterial(MaterialChassis, 0.4f, 0.1f);
  neV3 vertices[4] = {MakeV3(-2000, 0, -2000), MakeV3(2000, 0, -2000), MakeV3(2000, 0, 2000), MakeV3(-2000, 0, 2000)};
  neTriangle triangles[2];
  triangles[0].indices[0] = 0, triangles[0].indices[1] = 2, triangles[0].indices[2] = 1;
  triangles[1].indices[0] = 0, triangles[1].indices[1] = 3, triangles[1].indices[2] = 2;
  neTriangleMesh mesh;
  mesh.vertices = vertices;
  mesh.vertexCount = 4;
  mesh.triangles = triangles;
  mesh.triangleCount = 2;
  sim->SetTerrainMesh(&mesh);
  return sim;
}

// A closed route of points 7 m apart around a circle of the given radius, counter-clockwise seen from
// above (turning left along the route).
void MakeCircleRoute(float radius)
{
  const int points = static_cast<int>(2.0f * 3.14159265f * radius / 7.0f);
  for (int i = 0; i < points; ++i) {
    const float a = 2.0f * 3.14159265f * i / points;
    racePath[i].position = MakeV3(radius * std::cos(a), 0.3f, -radius * std::sin(a));
    racePath[i].kind = i == 0 ? 1 : 0;
  }
  racePathLastIndex = points - 1;
}

// A straight route along +x, points 7 m apart from x = 0.
void MakeStraightRoute(int points)
{
  for (int i = 0; i < points; ++i) {
    racePath[i].position = MakeV3(7.0f * i, 0.3f, 0.0f);
    racePath[i].kind = 0;
  }
  racePathLastIndex = points - 1;
}

class Traffic : public ::testing::Test {
 protected:
  void SetUp() override
  {
    InitGameTables();
    SeedGameRand(7);
    dt100 = 1.0f;
    raceCountdown = 0;
    raceOver = 0;
    sim = MakeFlatWorld();
    player = sim->CreateRigidBody();
    player->Active(false);
    raceCars[0].body = player;
    raceCars[0].nextCheckpoint = 0;
    for (int i = 0; i < kTrafficCarRecords; ++i) {
      trafficCars[i] = TrafficCar();
      trafficCars[i].model = i % 2;
      trafficCars[i].CreateBody(sim, MakeV3(0.0f, -10000.0f, 0.0f));
      trafficCars[i].farAway = 1;
    }
  }
  void TearDown() override
  {
    neSimulator::DestroySimulator(sim);
    raceCars[0].body = nullptr;
    for (TrafficCar& car : trafficCars) car.body = nullptr;
    trafficCarCount = 0;
  }

  // Car 0 at the origin facing +x, standing, heading for route point 1 whose lane target lies `angle`
  // radians to the left of the car's nose, 20 m ahead of its front point.
  void AimAt(float angle, float speed)
  {
    TrafficCar& car = trafficCars[0];
    car.Place(MakeV3(0.0f, 0.0f, 0.0f), MakeV3(1.0f, 0.0f, 0.0f));
    car.body->SetPos(MakeV3(0.0f, 1.0f, 0.0f));
    car.body->SetVelocity(MakeV3(speed, 0.0f, 0.0f));
    const float frontX = trafficAxleTable[0].frontAxleX * 0.77f / 1.67f;
    const neV3 target = MakeV3(frontX + 20.0f * std::cos(angle), 0.3f, -20.0f * std::sin(angle));
    racePath[1].position = target - MakeV3(0.0f, 0.0f, 8.0f);  // travel along +x: the lane lies at +z
    racePath[0].position = racePath[1].position - MakeV3(7.0f, 0.0f, 0.0f);
    racePath[2].position = racePath[1].position + MakeV3(7.0f, 0.0f, 0.0f);
    racePathLastIndex = 2;
    car.pathIndex = 1;
    car.direction = 0;
  }

  neSimulator* sim = nullptr;
  neRigidBody* player = nullptr;
};

TEST_F(Traffic, TheDriverSignalsSlowsAndSteersByTheHeadingError)
{
  struct Case {
    float angle;
    float speed;
    float drive;
    float steer;
    bool left;
    bool right;
  } cases[] = {
      {0.3f, 6.0f, 120.0f, 0.225f, true, false},    // cruises at 8
      {0.5f, 6.0f, -120.0f, 0.375f, true, false},   // slows to 4: brakes while moving forward
      {-0.3f, 0.0f, 120.0f, -0.225f, false, true},
      {0.1f, 0.0f, 120.0f, 0.075f, false, false},
      {1.2f, 0.0f, 120.0f, 0.7f, true, false},      // steering held at 0.7
  };
  for (const Case& c : cases) {
    TrafficCar& car = trafficCars[0];
    car.leftSignal = car.rightSignal = 0.0f;
    AimAt(c.angle, c.speed);
    car.Update(1.0f);
    EXPECT_FLOAT_EQ(car.driveForce, c.drive) << c.angle;
    EXPECT_NEAR(car.steer, c.steer, 1e-4f) << c.angle;
    EXPECT_EQ(car.leftSignal > 0.0f, c.left) << c.angle;
    EXPECT_EQ(car.rightSignal > 0.0f, c.right) << c.angle;
  }
}

TEST_F(Traffic, AStuckCarBacksOutForHalfItsWaitThenDrivesOn)
{
  TrafficCar& car = trafficCars[0];
  AimAt(0.0f, 0.0f);
  int waited = 0;
  while (!car.reversing && waited < 1000) {
    car.Update(1.0f);
    ++waited;
  }
  EXPECT_NEAR(waited, 301, 1);  // 0.01 per unit: above 3 after three seconds
  int reversed = 0;
  while (car.reversing && reversed < 1000) {
    EXPECT_FLOAT_EQ(car.driveForce, -120.0f);
    car.Update(1.0f);
    ++reversed;
  }
  EXPECT_NEAR(reversed, 150, 2);  // 0.02 per unit from 3: a second and a half
  // The update in which the backing out ends already drives forward again.
  EXPECT_FLOAT_EQ(car.driveForce, 120.0f);
}

TEST_F(Traffic, AStoppedCarIsNotStuckDuringTheCountdown)
{
  TrafficCar& car = trafficCars[0];
  AimAt(0.0f, 0.0f);
  raceCountdown = 1;
  for (int i = 0; i < 1000; ++i) car.Update(1.0f);
  EXPECT_FALSE(car.reversing);
  EXPECT_FLOAT_EQ(car.stuckTimer, 0.0f);
}

TEST_F(Traffic, TheHornKeepsItsSoundWhileAFastPlayerIsCloseAndRestsFiveSecondsAfter)
{
  TrafficCar& car = trafficCars[0];
  AimAt(0.0f, 0.0f);
  player->SetPos(MakeV3(10.0f, 1.0f, 0.0f));
  player->SetVelocity(MakeV3(20.0f, 0.0f, 0.0f));
  car.Update(1.0f);
  const int horn = hornSoundIndex;
  for (int i = 0; i < 200; ++i) {
    car.Update(1.0f);
    EXPECT_EQ(hornSoundIndex, horn);
    EXPECT_GT(car.hornCooldown, 0.99f);
  }
  player->SetVelocity(MakeV3(14.0f, 0.0f, 0.0f));  // no longer fast
  int rest = 0;
  while (car.hornCooldown > 0.0f && rest < 1000) {
    car.Update(1.0f);
    ++rest;
  }
  EXPECT_NEAR(rest, 500, 2);
  EXPECT_GT(car.flashTimer, 0.0f);  // faster than 10 within 70: the headlights flash
}

TEST_F(Traffic, AFarCarIsPlacedAheadOfThePlayerOnlyWhereThePlaceIsClear)
{
  MakeStraightRoute(140);  // 0 to 973 m
  trafficCarCount = 2;
  player->SetPos(MakeV3(0.0f, 1.0f, 0.0f));
  // Car 1 stands where every candidate point (190 to 240 m ahead) is within 80 m of it.
  trafficCars[1].Place(MakeV3(215.0f, 0.0f, 8.0f), MakeV3(1.0f, 0.0f, 0.0f));
  trafficCars[0].Place(MakeV3(-900.0f, 0.0f, 0.0f), MakeV3(1.0f, 0.0f, 0.0f));
  UpdateTraffic();
  EXPECT_TRUE(trafficCars[0].farAway);
  EXPECT_LT(trafficCars[0].body->GetPos().X(), -800.0f);

  trafficCars[1].Place(MakeV3(-900.0f, 0.0f, 300.0f), MakeV3(1.0f, 0.0f, 0.0f));
  UpdateTraffic();  // one car per call: car 0 first
  const neV3 placed = trafficCars[0].body->GetPos();
  EXPECT_FALSE(trafficCars[0].farAway);
  EXPECT_GT(placed.X(), 190.0f);
  EXPECT_LT(placed.X(), 240.0f);
  EXPECT_NEAR(std::fabs(placed.Z()), 8.0f, 1e-3f);  // in the lane right of its travel direction
  // Its lane lies to the right of the way it drives, and it heads for the next point that way.
  const int ahead = trafficCars[0].direction == 0 ? 1 : -1;
  EXPECT_FLOAT_EQ(placed.Z(), ahead > 0 ? 8.0f : -8.0f);
  EXPECT_TRUE(trafficCars[1].farAway);
  UpdateTraffic();  // car 1's candidate is now within 80 m of car 0
  EXPECT_TRUE(trafficCars[1].farAway);
}

TEST_F(Traffic, ACarDrivesAClosedRouteInItsLane)
{
  MakeCircleRoute(150.0f);
  trafficCarCount = 1;
  TrafficCar& car = trafficCars[0];
  // Placed in the lane, driving along the route, player far off so nothing else happens.
  const neV3 p0 = racePath[0].position, p1 = racePath[1].position;
  neV3 right = p1 - p0;
  right.Normalize();
  RotateAboutY(&right, -1.5707f);
  car.Place(p0 + right * 8.0f, p1 - p0);
  car.pathIndex = 1;
  car.direction = 0;
  player->SetPos(MakeV3(0.0f, 1.0f, 0.0f));

  const int steps = 3000;  // 30 s of 10 ms steps
  int passed = 0;
  int last = car.pathIndex;
  float worstLane = 0.0f;
  for (int i = 0; i < steps; ++i) {
    car.Update(1.0f);
    sim->Advance(0.025f, 4);
    if (car.pathIndex != last) ++passed;
    last = car.pathIndex;
    if (i > 300) {
      const neV3 p = car.body->GetPos();
      const float r = std::sqrt(p.X() * p.X() + p.Z() * p.Z());
      worstLane = std::max(worstLane, std::fabs(r - 158.0f));
    }
  }
  RecordProperty("pointsPassed", passed);
  RecordProperty("worstLaneMillimetres", static_cast<int>(worstLane * 1000));
  const neV3 up = car.body->GetRotationM3()[1];
  EXPECT_GT(up.Y(), 0.9f);            // on its wheels
  EXPECT_GT(passed, 25);              // at least ~7 m/s * 30 s / 7 m would be 30 points
  EXPECT_LT(worstLane, 4.0f);         // stays near the lane 8 m outside the route line
  EXPECT_FALSE(car.reversing);
}

}  // namespace
