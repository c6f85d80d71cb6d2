// Rigid bodies: resting on the terrain, inertia, Set calls, active and inactive, controllers, creation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/physics/fixture.h"

namespace {

// Advances in steps of 0.05 s with 4 sub-steps of 0.0125 s each. The step count is truncated, so 4
// s gives 80 steps, while a remainder shorter than 0.05 s is dropped.
void RunFor(neSimulator* sim, float seconds) {
  for (int i = 0; i < (int)(seconds / 0.05f); i++) sim->Advance(0.05f, 4);
}

}  // namespace

// Covers flat ground at, above and below zero, with a wide, a long and a tall box, so that neither
// a fixed ground height nor one shape can pass by luck.
TEST(PhysicsBody, BoxDroppedOnTerrainRestsAtHalfHeight) {
  struct Case { float sx, sy, sz, mass, ground; };
  const Case cases[] = {{2.0f, 1.0f, 2.0f, 10.0f, 0.0f}, {6.5f, 1.4f, 2.9f, 100.0f, 3.0f}, {0.8f, 2.0f, 0.8f, 5.0f, -2.0f}};
  for (const Case& c : cases) {
    neSimulator* sim = MakeRaceSimulator();
    MakeFlatTerrain(sim, 40.0f, 4.0f, c.ground);
    // The centre starts half a height plus 1 m above the ground, which leaves a 1 m fall. The
    // second case starts at 3 + 0.7 + 1 = 4.7 and must settle at 3.7.
    neRigidBody* box = MakeBox(sim, MakeV3(c.sx, c.sy, c.sz), c.mass, MakeV3(1.0f, c.ground + c.sy / 2 + 1.0f, -1.0f));
    RunFor(sim, 4.0f);
    EXPECT_NEAR(box->GetPos().Y(), c.ground + c.sy / 2, 0.03f) << c.sx;
    EXPECT_LT(box->GetVelocity().Length(), 0.05) << c.sx;
    EXPECT_NEAR(box->GetPos().X(), 1.0f, 0.05f);
    EXPECT_NEAR(box->GetRotationM3()[1].Y(), 1.0f, 1e-3f);  // still upright
    neSimulator::DestroySimulator(sim);
  }
}

// The expected value on all three axes is 2/3 of the mass times the largest side squared, not the
// textbook box formula. For the first case that is 100 * 4.875 * 4.875 * 2/3 = 1584.375. In the
// last case the height is the largest side, so the width can't simply be assumed.
TEST(PhysicsBody, BoxInertiaIsIsotropicFromLargestSide) {
  struct Case { float w, h, d, mass, expect; };
  const Case cases[] = {{4.875f, 1.125f, 2.175f, 100.0f, 1584.375f},
                        {7.6f, 3.2f, 2.9f, 200.0f, 7701.333f},
                        {9.5f, 3.9f, 2.9f, 200.0f, 12033.333f},
                        {0.3f, 17.3f, 0.3f, 10.0f, 1995.267f}};
  for (const Case& c : cases) {
    neV3 i = neBoxInertiaTensor(MakeV3(c.w, c.h, c.d), c.mass);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(i[k], c.expect, c.expect * 1e-6f) << c.w;
  }
  // The mass set after the inertia leaves it alone; angular momentum is I times the angular velocity.
  neSimulator* sim = neSimulator::CreateSimulator(neSimulatorSizeInfo());
  neRigidBody* body = sim->CreateRigidBody();
  body->SetInertiaTensor(neBoxInertiaTensor(MakeV3(4.875f, 1.125f, 2.175f), 100.0f));
  body->SetMass(100.0f);
  EXPECT_FLOAT_EQ(body->GetInertiaTensor().X(), 1584.375f);
  // Halving the mass must not rescale the tensor. Code that changes a body's mass and wants
  // matching inertia has to set both.
  body->SetMass(50.0f);
  EXPECT_FLOAT_EQ(body->GetInertiaTensor().Y(), 1584.375f);
  body->SetAngularMomentum(MakeV3(0.0f, 800.0f, 0.0f));
  EXPECT_NEAR(body->GetAngularVelocity().Y(), 800.0f / 1584.375f, 1e-6f);
  neSimulator::DestroySimulator(sim);
}

// Each value is read back without an Advance in between, for an active and an inactive body. Both
// bodies share one simulator and one place, which does no harm as no step is ever run.
TEST(PhysicsBody, SetCallsReadBackAtOnce) {
  neSimulator* sim = MakeRaceSimulator();
  for (bool active : {true, false}) {
    neRigidBody* body = MakeBox(sim, MakeV3(1.0f, 2.0f, 3.0f), 4.0f, MakeV3(0.0f, 0.0f, 0.0f));
    // Three different inertias make a mixed-up axis visible: ignoring the rotation would give a
    // spin of (2, 0.5, 0) instead of (1, 1, 0).
    body->SetInertiaTensor(MakeV3(2.0f, 4.0f, 8.0f));
    body->Active(active);
    neM3 r;
    r.RotateXYZ(MakeV3(0.0f, 0.0f, (float)M_PI / 2));  // body x -> world y, body y -> world -x
    body->SetPos(MakeV3(5.0f, 6.0f, 7.0f));
    body->SetRotation(r);
    body->SetVelocity(MakeV3(1.0f, -2.0f, 3.0f));
    // Momentum is given in world axes, and the spin is derived from it through the current
    // rotation, so the rotation is set first.
    body->SetAngularMomentum(MakeV3(4.0f, 2.0f, 0.0f));
    EXPECT_EQ(body->GetPos().Y(), 6.0f);
    EXPECT_NEAR(body->GetRotationM3()[0].Y(), 1.0f, 1e-6f);
    EXPECT_EQ(body->GetVelocity().Z(), 3.0f);
    neV3 l = body->GetAngularMomentum();
    EXPECT_NEAR(l.X(), 4.0f, 1e-5f);
    EXPECT_NEAR(l.Y(), 2.0f, 1e-5f);
    // World x is body -y (inertia 4), world y is body x (inertia 2): the spin is (1, 1, 0).
    neV3 w = body->GetAngularVelocity();
    EXPECT_NEAR(w.X(), 1.0f, 1e-5f);
    EXPECT_NEAR(w.Y(), 1.0f, 1e-5f);
    // v + w x r with r = (0, 0, 2): (1, -2, 3) + (2, -2, 0).
    neV3 p = body->GetVelocityAtPoint(MakeV3(0.0f, 0.0f, 2.0f));
    // The point passed in is an offset from the body's position in world axes, not a world
    // position: the body stands at (5, 6, 7), yet r is just (0, 0, 2).
    EXPECT_NEAR(p.X(), 3.0f, 1e-5f);
    EXPECT_NEAR(p.Y(), -4.0f, 1e-5f);
    EXPECT_NEAR(p.Z(), 3.0f, 1e-5f);
    EXPECT_EQ(body->Active(), active);  // posing never changes activity
    // Non-finite values are refused.
    body->SetPos(MakeV3(NAN, 0.0f, 0.0f));
    // A refused call leaves the earlier value in place, so the 5 and the 1 set above must still be
    // there.
    body->SetVelocity(MakeV3(INFINITY, 0.0f, 0.0f));
    EXPECT_EQ(body->GetPos().X(), 5.0f);
    EXPECT_EQ(body->GetVelocity().X(), 1.0f);
  }
  neSimulator::DestroySimulator(sim);
}

TEST(PhysicsBody, SetPosBeforeAdvanceMovesTheStartOfTheStep) {
  neSimulator* sim = MakeRaceSimulator();
  MakeFlatTerrain(sim, 200.0f, 10.0f, 0.0f);
  neRigidBody* box = MakeBox(sim, MakeV3(2.0f, 1.0f, 2.0f), 10.0f, MakeV3(0.0f, 0.5f, 0.0f));
  // Lets the box settle on the ground first, so the move has to work on a body that already has a
  // history of contact.
  RunFor(sim, 0.5f);
  box->SetPos(MakeV3(50.0f, 10.0f, 0.0f));
  box->SetVelocity(MakeV3(0.0f, 0.0f, 0.0f));
  sim->Advance(0.01f, 1);
  EXPECT_NEAR(box->GetPos().X(), 50.0f, 1e-4f);
  // Velocity is updated before position: one 0.01 s step gives 9.81 * 0.01 = 0.0981 m/s, then a
  // drop of 0.0981 * 0.01 = 0.000981 m. The tolerance is tight enough to reject a step that moves
  // first (no drop) or uses the exact half of that distance.
  EXPECT_NEAR(box->GetPos().Y(), 10.0f - 9.81f * 0.0001f, 1e-4f);
  neSimulator::DestroySimulator(sim);
}

// Checks the inactive prop against gravity, collision, its controller and a sensor, then activates
// the same body and expects all four to work.
TEST(PhysicsBody, InactiveBodyTakesNoPart) {
  neSimulator* sim = MakeRaceSimulator();
  MakeFlatTerrain(sim, 40.0f, 4.0f, 0.0f);
  CountingController counter;
  // A standing prop-like box and an active box dropped onto it.
  neRigidBody* prop = MakeBox(sim, MakeV3(2.0f, 2.0f, 2.0f), 5.0f, MakeV3(0.0f, 5.0f, 0.0f), 2);
  prop->AddController(&counter, 0);
  prop->Active(false);
  prop->SetPos(MakeV3(0.0f, 1.0f, 0.0f));  // posed after deactivation, stays inactive
  neRigidBody* faller = MakeBox(sim, MakeV3(1.0f, 1.0f, 1.0f), 1.0f, MakeV3(0.0f, 4.0f, 0.0f));
  // A sensor on a third body looks down through the prop.
  neRigidBody* probe = sim->CreateRigidBody();
  probe->GravityEnable(false);
  // At 0.6 off the centre the line misses the falling box, which reaches only 0.5 to each side,
  // but passes through the prop, which reaches 1.0.
  probe->SetPos(MakeV3(0.6f, 10.0f, 0.6f));
  neSensor* s = probe->AddSensor();
  s->SetLineSensor(MakeV3(0.0f, 0.0f, 0.0f), MakeV3(0.0f, -20.0f, 0.0f));
  RunFor(sim, 3.0f);
  EXPECT_FALSE(prop->Active());
  EXPECT_EQ(prop->GetPos().Y(), 1.0f);
  EXPECT_EQ(counter.calls, 0);
  EXPECT_NEAR(faller->GetPos().Y(), 0.5f, 0.03f);  // through the prop to the ground
  EXPECT_NEAR(s->GetDetectDepth(), 10.0f, 1e-3f);  // the prop is not sensed
  // A depth with no body means that the line met the terrain.
  EXPECT_EQ(s->GetDetectRigidBody(), nullptr);
  // Active again: it is sensed, collides and falls under gravity onto the ground.
  faller->SetPos(MakeV3(8.0f, 0.5f, 8.0f));
  prop->Active(true);
  prop->SetPos(MakeV3(0.0f, 1.5f, 0.0f));
  sim->Advance(0.01f, 1);
  EXPECT_EQ(s->GetDetectRigidBody(), prop);
  // Depth is the length of line left beyond the hit, not the distance to it. The prop's top is at
  // 1.5 + 1 = 2.5, which is 7.5 below the sensor, so 12.5 of the 20 remain. The earlier ground hit
  // can't show this, as it lies exactly halfway.
  EXPECT_NEAR(s->GetDetectDepth(), 20.0f - 7.5f, 1e-3f);
  // One sub-step, so one call; the 3 s spent inactive added none.
  EXPECT_EQ(counter.calls, 1);
  RunFor(sim, 2.0f);
  EXPECT_NEAR(prop->GetPos().Y(), 1.0f, 0.03f);
  neSimulator::DestroySimulator(sim);
}

TEST(PhysicsBody, ControllersRunOncePerSubStepAndTheirForceReplacesTheLast) {
  neSimulator* sim = MakeRaceSimulator();
  CountingController counter;
  neRigidBody* body = sim->CreateRigidBody();
  body->SetMass(2.0f);
  body->GravityEnable(false);
  neRigidBodyController* c = body->AddController(&counter, 0);
  EXPECT_EQ(c->GetRigidBody(), body);
  counter.force = MakeV3(4.0f, 0.0f, 0.0f);
  // Four sub-steps of 0.1 / 4 = 0.025 s, with one controller call in each.
  sim->Advance(0.1f, 4);
  EXPECT_EQ(counter.calls, 4);
  EXPECT_FLOAT_EQ(counter.lastStep, 0.025f);
  EXPECT_NEAR(body->GetVelocity().X(), 0.2f, 1e-5f);  // 4 N on 2 kg for 0.1 s
  counter.force = MakeV3(0.0f, 0.0f, 0.0f);
  sim->Advance(0.1f, 4);
  // Had the old 4 N stayed in force, the speed would have reached 0.4.
  EXPECT_NEAR(body->GetVelocity().X(), 0.2f, 1e-5f);  // replaced, not added
  EXPECT_EQ(body->GetPos().Y(), 0.0f);                  // gravity off
  body->GravityEnable(true);
  sim->Advance(0.1f, 4);
  EXPECT_NEAR(body->GetVelocity().Y(), -0.981f, 1e-4f);
  // Three advances of 4 sub-steps each.
  EXPECT_EQ(counter.calls, 12);
  neSimulator::DestroySimulator(sim);
}

TEST(PhysicsBody, ControllerTorqueChangesAngularMomentum) {
  struct Torque : neRigidBodyControllerCallback {
    void RigidBodyControllerCallback(neRigidBodyController* c, float) override {
      c->SetControllerTorque(MakeV3(0.0f, 100.0f, 0.0f));
    }
  } torque;
  neSimulator* sim = MakeRaceSimulator();
  neRigidBody* body = sim->CreateRigidBody();
  body->GravityEnable(false);
  // Equal inertia on all axes keeps the spin parallel to the momentum, so a single division gives
  // the expected value.
  body->SetInertiaTensor(MakeV3(50.0f, 50.0f, 50.0f));
  body->SetMass(10.0f);
  body->AddController(&torque, 0);
  sim->Advance(0.5f, 4);
  // Torque times time: 100 * 0.5 = 50, and divided by the inertia of 50 that is 1 rad/s. The
  // callback sets the same torque in every sub-step, and the result shows that it isn't summed
  // across them.
  EXPECT_NEAR(body->GetAngularMomentum().Y(), 50.0f, 1e-3f);
  EXPECT_NEAR(body->GetAngularVelocity().Y(), 1.0f, 1e-5f);
  neSimulator::DestroySimulator(sim);
}

// The size hints are no limits: with all of them zero, 300 bodies, 1500 geometries and 300 sensors
// must still be created.
TEST(PhysicsBody, CreationNeverFailsWhateverTheHints) {
  neSimulatorSizeInfo tiny;
  tiny.rigidBodiesCount = 0;
  tiny.geometriesCount = 0;
  tiny.sensorsCount = 0;
  tiny.controllersCount = 0;
  neSimulator* sim = neSimulator::CreateSimulator(tiny);
  ASSERT_NE(sim, nullptr);
  std::vector<neRigidBody*> bodies;
  for (int i = 0; i < 300; i++) {
    neRigidBody* b = sim->CreateRigidBody();
    ASSERT_NE(b, nullptr);
    for (int g = 0; g < 5; g++) {
      neGeometry* geometry = b->AddGeometry();
      ASSERT_NE(geometry, nullptr);
      geometry->SetBoxSize(1.0f, 1.0f, 1.0f);
      // The index doubles as a mark of the order of adding, which the iteration below reads back.
      geometry->SetMaterialIndex(g);
    }
    ASSERT_NE(b->AddSensor(), nullptr);
    // Unit boxes placed 3 apart never touch, so the one Advance runs without contacts between
    // bodies.
    b->SetPos(MakeV3(3.0f * i, 0.0f, 0.0f));
    bodies.push_back(b);
  }
  EXPECT_EQ(sim->GetRigidBodyCount(), 300);
  sim->Advance(0.05f, 4);
  // Geometries iterate in the order added with their materials.
  int n = 0;
  for (neGeometry* g = bodies[7]->BeginIterateGeometry(); g; g = bodies[7]->GetNextGeometry(g)) {
    EXPECT_EQ(g->GetMaterialIndex(), n);
    EXPECT_EQ(g->GetRigidBody(), bodies[7]);
    n++;
  }
  // The checks inside the loop would also pass if iteration ended early, so the count is checked
  // too.
  EXPECT_EQ(n, 5);
  neSimulator::DestroySimulator(sim);
}
