// Sensors, the collision table and the collision callback.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/physics/fixture.h"

namespace {

// Runs the physics library on small simulators built by the fixture and checks what its line
// sensors detect, how the collision table steers impulses and reports, and what the callback is
// told. Record is handed to a simulator as its callback and appends to file-level lists while
// Advance runs; the tests read those lists afterwards. The lists outlive a test, so one that
// counts or indexes reports has to call ClearReports before it starts. Reports hold pointers to
// bodies and geometries, so they are read before DestroySimulator.
std::vector<neCollisionInfo> reports;
int subStep = 0;  // counted by a controller, so reports can be told apart per sub-step
// Runs parallel to reports: entry i is the value of subStep when reports[i] arrived. The two must
// grow and be cleared together, or the indices stop matching.
std::vector<int> reportSubStep;

void Record(neCollisionInfo& info) {
  reports.push_back(info);
  reportSubStep.push_back(subStep);
}

// Added to one body as a controller, so a call per sub-step makes subStep the number of the
// current sub-step. It counts from 1, since the increment comes before that sub-step's reports.
struct SubStepCounter : neRigidBodyControllerCallback {
  void RigidBodyControllerCallback(neRigidBodyController*, float) override { subStep++; }
};

void ClearReports() {
  reports.clear();
  reportSubStep.clear();
  subStep = 0;
}

}  // namespace

TEST(PhysicsSensor, LineOverPlaneGivesDepthNormalAndPointAndSkipsItsOwnBody) {
  // Both windings must give the same answers. With clockwise set the triangles' own normals face
  // down, yet the sensor still has to report a normal of +1 in y.
  for (bool clockwise : {false, true}) {
    neSimulator* sim = MakeRaceSimulator();
    MakeFlatTerrain(sim, 40.0f, 4.0f, 2.0f, clockwise);
    // Body at height 3.5 with a 1 m box around it; the line starts above the box and passes through it.
    neRigidBody* body = MakeBox(sim, MakeV3(1.0f, 1.0f, 1.0f), 1.0f, MakeV3(1.0f, 3.5f, 1.0f));
    // Without gravity the body keeps its height, so the line ends can be worked out by hand.
    body->GravityEnable(false);
    neM3 yaw;
    yaw.RotateXYZ(MakeV3(0.0f, 0.7f, 0.0f));
    body->SetRotation(yaw);
    neSensor* through = body->AddSensor();
    // The second vector is the extent of the line, not its end point: it starts at 3.5 + 1 = 4.5
    // and ends at 4.5 - 3 = 1.5. On the way it crosses the body's own box from 4 to 3; a hit there
    // would give a depth of 2.5 instead of 0.5.
    through->SetLineSensor(MakeV3(0.0f, 1.0f, 0.0f), MakeV3(0.0f, -3.0f, 0.0f));
    neSensor* wheel = body->AddSensor();
    wheel->SetLineSensor(MakeV3(2.0f, -0.25f, 1.25f), MakeV3(0.0f, -1.0f, 0.0f));
    neSensor* shortLine = body->AddSensor();
    shortLine->SetLineSensor(MakeV3(0.0f, -0.6f, 0.0f), MakeV3(0.0f, -0.5f, 0.0f));
    sim->Advance(0.001f, 1);
    // From 4.5 down to 1.5: meets the ground at 2, 0.5 beyond it.
    EXPECT_NEAR(through->GetDetectDepth(), 0.5f, 1e-4f);
    EXPECT_NEAR(through->GetDetectNormal().Y(), 1.0f, 1e-5f) << clockwise;
    EXPECT_NEAR(through->GetDetectContactPoint().Y(), 2.0f, 1e-4f);
    // Terrain is not a rigid body, so a ground hit leaves this null.
    EXPECT_EQ(through->GetDetectRigidBody(), nullptr);
    // From 3.25 to 2.25: nothing. From 2.9 to 2.4: nothing.
    EXPECT_EQ(wheel->GetDetectDepth(), 0.0f);
    EXPECT_EQ(shortLine->GetDetectDepth(), 0.0f);
    // Lower the body by 1.2: the wheel line now runs from 2.05 to 1.05.
    body->SetPos(MakeV3(1.0f, 2.3f, 1.0f));
    // The sensor results are refreshed by Advance, so moving the body needs another step before
    // they are read.
    sim->Advance(0.001f, 1);
    EXPECT_NEAR(wheel->GetDetectDepth(), 0.95f, 1e-4f);
    // The yaw leaves the line vertical, so the hit has the x and z of the line's start. The offset
    // must go through the full transform, because the yaw turns its x and z.
    neV3 expect = body->GetTransform() * MakeV3(2.0f, -0.25f, 1.25f);
    neV3 point = wheel->GetDetectContactPoint();
    EXPECT_NEAR(point.X(), expect.X(), 1e-3f);
    EXPECT_NEAR(point.Y(), 2.0f, 1e-4f);
    EXPECT_NEAR(point.Z(), expect.Z(), 1e-3f);
    EXPECT_NEAR(wheel->GetDetectNormal().Y(), 1.0f, 1e-5f);
    // Sensors iterate in the order added.
    EXPECT_EQ(body->BeginIterateSensor(), through);
    EXPECT_EQ(body->GetNextSensor(), wheel);
    EXPECT_EQ(body->GetNextSensor(), shortLine);
    EXPECT_EQ(body->GetNextSensor(), nullptr);
    neSimulator::DestroySimulator(sim);
  }
}

TEST(PhysicsSensor, SensesOtherBodiesWithTheNormalFacingTheLine) {
  neSimulator* sim = MakeRaceSimulator();
  // Has no geometry: this body only carries the sensor.
  neRigidBody* probe = sim->CreateRigidBody();
  probe->GravityEnable(false);
  neSensor* s = probe->AddSensor();
  s->SetLineSensor(MakeV3(-5.0f, 0.0f, 0.0f), MakeV3(10.0f, 0.0f, 0.0f));
  neRigidBody* wall = MakeBox(sim, MakeV3(2.0f, 2.0f, 2.0f), 1.0f, MakeV3(2.0f, 0.0f, 0.0f));
  wall->GravityEnable(false);
  sim->Advance(0.001f, 1);
  // The wall is a 2 m cube centred on x = 2, so its near face is at x = 1 with its normal toward
  // -x, back along the line.
  EXPECT_EQ(s->GetDetectRigidBody(), wall);
  EXPECT_NEAR(s->GetDetectDepth(), 4.0f, 1e-3f);  // meets x = 1 on a line from -5 to 5
  EXPECT_NEAR(s->GetDetectNormal().X(), -1.0f, 1e-4f);
  neSimulator::DestroySimulator(sim);
}

TEST(PhysicsCollision, TableDecidesImpulseAndReport) {
  struct Case { neResponseBitFlag response; bool rests; bool reported; };
  // Each row pairs a response with its two independent effects: the impulse bit decides whether
  // the box rests, the callback bit whether Record is called.
  const Case cases[] = {{RESPONSE_IGNORE, false, false},
                        {RESPONSE_IMPULSE, true, false},
                        {RESPONSE_CALLBACK, false, true},
                        {RESPONSE_IMPULSE_CALLBACK, true, true}};
  for (const Case& c : cases) {
    ClearReports();
    neSimulator* sim = MakeRaceSimulator();
    MakeFlatTerrain(sim, 40.0f, 4.0f, 0.0f);
    sim->GetCollisionTable()->Set(0, neTerrainCollisionId, c.response);
    // Reads the entry back with the two IDs swapped, so the table has to be symmetric.
    EXPECT_EQ(sim->GetCollisionTable()->Get(neTerrainCollisionId, 0), c.response);
    sim->SetCollisionCallback(Record);
    neRigidBody* box = MakeBox(sim, MakeV3(1.0f, 1.0f, 1.0f), 1.0f, MakeV3(0.0f, 1.0f, 0.0f));
    box->SetCollisionID(0);
    // Covers 1.5 s. A box that gets no impulse falls about 0.5 * 9.81 * 1.5 * 1.5 = 11 m, far
    // below the -1 limit, while a resting one has its centre half a box above the ground.
    for (int i = 0; i < 30; i++) sim->Advance(0.05f, 4);
    if (c.rests) EXPECT_NEAR(box->GetPos().Y(), 0.5f, 0.03f) << c.response;
    else EXPECT_LT(box->GetPos().Y(), -1.0f) << c.response;
    EXPECT_EQ(!reports.empty(), c.reported) << c.response;
    neSimulator::DestroySimulator(sim);
  }
}

TEST(PhysicsCollision, ReportsEachGeometryPairOncePerSubStep) {
  ClearReports();
  neSimulator* sim = MakeRaceSimulator();
  MakeFlatTerrain(sim, 40.0f, 4.0f, 0.0f);
  sim->GetCollisionTable()->Set(0, -1, RESPONSE_IMPULSE_CALLBACK);
  sim->SetCollisionCallback(Record);
  // A box with two spheres under it: all three rest on the ground, the box with four corner points.
  neRigidBody* body = sim->CreateRigidBody();
  neGeometry* box = body->AddGeometry();
  box->SetBoxSize(2.0f, 0.5f, 1.0f);
  box->SetMaterialIndex(1);
  neT3 place;
  place.SetIdentity();
  // The spheres have radius 0.25, equal to the box's half height, and sit at its centre height.
  // All three geometries therefore touch the ground when the body is at y = 0.25.
  for (float x : {-1.5f, 1.5f}) {
    neGeometry* wheel = body->AddGeometry();
    wheel->SetSphereDiameter(0.5f);
    place.pos = MakeV3(x, 0.0f, 0.0f);
    wheel->SetTransform(place);
    wheel->SetMaterialIndex(3);
  }
  body->UpdateBoundingInfo();
  body->SetInertiaTensor(neBoxInertiaTensor(MakeV3(3.5f, 0.5f, 1.0f), 10.0f));
  body->SetMass(10.0f);
  body->SetPos(MakeV3(0.0f, 0.4f, 0.0f));
  SubStepCounter counter;
  body->AddController(&counter, 0);
  for (int i = 0; i < 40; i++) sim->Advance(0.05f, 4);
  EXPECT_NEAR(body->GetPos().Y(), 0.25f, 0.03f);
  // Drops the reports gathered while the body settled and restarts the numbering, so what follows
  // covers exactly one Advance.
  ClearReports();
  sim->Advance(0.05f, 4);
  EXPECT_EQ(subStep, 4);
  // 3 geometries times 4 sub-steps. The box's four corner points count as one report; one per
  // point would give 24.
  ASSERT_EQ(reports.size(), 12u);
  for (size_t i = 0; i < reports.size(); i++) {
    const neCollisionInfo& r = reports[i];
    // Three reports belong to each sub-step: indices 0 to 2 give 1, and 9 to 11 give 4.
    EXPECT_EQ(reportSubStep[i], (int)i / 3 + 1);
    EXPECT_EQ(r.bodyA, body);
    EXPECT_EQ(r.typeA, NE_RIGID_BODY);
    EXPECT_EQ(r.bodyB, nullptr);
    EXPECT_EQ(r.typeB, NE_TERRAIN);
    EXPECT_EQ(r.materialIdB, 0);
    EXPECT_EQ(r.geometryA->GetMaterialIndex(), r.materialIdA);
    EXPECT_NEAR(r.bodyContactPointA.Y(), -0.25f, 0.03f);
    EXPECT_NEAR(r.worldContactPointB.Y(), 0.0f, 0.03f);
    EXPECT_NEAR(r.collisionNormal.Y(), 1.0f, 1e-3f);
    EXPECT_LT(r.relativeVelocity.Length(), 0.1);
  }
  // Within a sub-step the reports follow the order in which the geometries were added: the box,
  // then the sphere at -1.5, then the one at 1.5.
  EXPECT_EQ(reports[0].materialIdA, 1);
  EXPECT_EQ(reports[1].materialIdA, 3);
  EXPECT_EQ(reports[2].materialIdA, 3);
  EXPECT_NEAR(reports[1].bodyContactPointA.X(), -1.5f, 0.03f);
  neSimulator::DestroySimulator(sim);
}

TEST(PhysicsCollision, TwoBoxesReportMaterialsFramesAndRelativeVelocity) {
  ClearReports();
  neSimulator* sim = MakeRaceSimulator();
  sim->GetCollisionTable()->Set(0, 0, RESPONSE_IMPULSE_CALLBACK);
  sim->SetCollisionCallback(Record);
  neRigidBody* a = MakeBox(sim, MakeV3(1.0f, 1.0f, 1.0f), 1.0f, MakeV3(0.0f, 0.0f, 0.0f), 1);
  // The half sizes add up to 1 while the centres are 0.995 apart in x, so the boxes overlap by 5
  // mm from the start and a single step is enough for a contact.
  neRigidBody* b = MakeBox(sim, MakeV3(1.0f, 1.0f, 1.0f), 1.0f, MakeV3(0.995f, 0.1f, 0.0f), 2);
  a->GravityEnable(false);
  b->GravityEnable(false);
  neM3 turn;
  turn.RotateXYZ(MakeV3(0.0f, (float)M_PI, 0.0f));  // B faces back: its -x face is its local +x
  b->SetRotation(turn);
  a->SetVelocity(MakeV3(2.0f, 0.0f, 0.0f));
  sim->Advance(0.005f, 1);
  ASSERT_EQ(reports.size(), 1u);
  const neCollisionInfo& r = reports[0];
  EXPECT_EQ(r.bodyA, a);
  EXPECT_EQ(r.bodyB, b);
  EXPECT_EQ(r.materialIdA, 1);
  EXPECT_EQ(r.materialIdB, 2);
  EXPECT_NEAR(r.bodyContactPointA.X(), 0.5f, 0.01f);
  EXPECT_NEAR(r.bodyContactPointB.X(), 0.5f, 0.01f);
  // This is A's velocity minus B's as it was before the impulse: 2 - 0, although B is already
  // moving by the time the test reads it.
  EXPECT_NEAR(r.relativeVelocity.X(), 2.0f, 1e-3f);
  EXPECT_NEAR(r.collisionNormal.X(), -1.0f, 1e-3f);  // from B toward A
  // The impulse pushed them apart: B now moves away along +x.
  EXPECT_GT(b->GetVelocity().X(), 0.5f);
  neSimulator::DestroySimulator(sim);
}

TEST(PhysicsCollision, FrictionlessWheelSlidesAndTerrainCopySurvives) {
  neSimulator* sim = MakeRaceSimulator();
  {
    // The caller's arrays are overwritten right after the set; one bad triangle is dropped.
    std::vector<neV3> v = {MakeV3(-50, 0, -50), MakeV3(-50, 0, 50), MakeV3(50, 0, -50), MakeV3(50, 0, 50)};
    std::vector<neTriangle> t(3);
    t[0].indices[0] = 0; t[0].indices[1] = 1; t[0].indices[2] = 2;
    t[1].indices[0] = 1; t[1].indices[1] = 3; t[1].indices[2] = 2;
    // Index 9 lies outside the four vertices, so this triangle must be left out and the count
    // stays at 2.
    t[2].indices[0] = 1; t[2].indices[1] = 3; t[2].indices[2] = 9;
    neTriangleMesh mesh{v.data(), 4, t.data(), 3};
    sim->SetTerrainMesh(&mesh);
    // The arrays are spoiled and then freed at the end of this block. The later steps work only if
    // the simulator took its own copy of the mesh.
    for (auto& p : v) p = MakeV3(NAN, NAN, NAN);
  }
  EXPECT_EQ(sim->GetTerrainTriangleCount(), 2);
  neRigidBody* sphere = sim->CreateRigidBody();
  neGeometry* g = sphere->AddGeometry();
  g->SetSphereDiameter(1.0f);
  g->SetMaterialIndex(3);
  sphere->SetInertiaTensor(MakeV3(1e6f, 1e6f, 1e6f));  // hardly turns: only friction could stop it
  sphere->SetMass(1.0f);
  sphere->SetPos(MakeV3(0.0f, 0.5f, 0.0f));
  sphere->SetVelocity(MakeV3(5.0f, 0.0f, 0.0f));
  // Ten metres away in z, so the box and the sphere slide side by side without meeting.
  neRigidBody* box = MakeBox(sim, MakeV3(1.0f, 1.0f, 1.0f), 1.0f, MakeV3(0.0f, 0.5f, 10.0f), 1);
  box->SetVelocity(MakeV3(5.0f, 0.0f, 0.0f));
  for (int i = 0; i < 30; i++) sim->Advance(0.05f, 4);
  EXPECT_NEAR(sphere->GetPos().Y(), 0.5f, 0.03f);
  EXPECT_NEAR(sphere->GetVelocity().X(), 5.0f, 0.05f);  // friction sqrt(0 * 0.8) = 0
  EXPECT_LT(box->GetVelocity().X(), 0.1f);              // friction sqrt(0.25 * 0.8) stops it in 1.1 s
  // Stopping distance v * v / (2 * mu * g), with mu = sqrt(0.25 * 0.8) = 0.447: 25 / 8.77 is about
  // 2.85 m.
  EXPECT_NEAR(box->GetPos().X(), 5.0f * 5.0f / (2 * 0.447f * 9.81f), 0.4f);
  neSimulator::DestroySimulator(sim);
}

TEST(PhysicsCollision, TerrainTrianglesCarryTheirOwnMaterial) {
  ClearReports();
  neSimulator* sim = MakeRaceSimulator();
  std::vector<neV3> v = {MakeV3(-50, 0, -50), MakeV3(-50, 0, 50), MakeV3(50, 0, -50), MakeV3(50, 0, 50)};
  std::vector<neTriangle> t(2);
  t[0].indices[0] = 0; t[0].indices[1] = 1; t[0].indices[2] = 2;
  t[1].indices[0] = 1; t[1].indices[1] = 3; t[1].indices[2] = 2;
  // Material 3 has friction 0, so the pair's friction is sqrt(0.25 * 0) = 0. On material 0 the
  // same box would stop after about 0.7 s, within the 1 s simulated here, so the speed check shows
  // that the triangles' material is used.
  t[0].materialID = t[1].materialID = 3;  // friction-free ground
  neTriangleMesh mesh{v.data(), 4, t.data(), 2};
  sim->SetTerrainMesh(&mesh);
  sim->GetCollisionTable()->Set(0, -1, RESPONSE_IMPULSE_CALLBACK);
  sim->SetCollisionCallback(Record);
  neRigidBody* box = MakeBox(sim, MakeV3(1.0f, 1.0f, 1.0f), 1.0f, MakeV3(0.0f, 0.5f, 0.0f), 1);
  box->SetVelocity(MakeV3(3.0f, 0.0f, 0.0f));
  for (int i = 0; i < 20; i++) sim->Advance(0.05f, 4);
  EXPECT_NEAR(box->GetVelocity().X(), 3.0f, 0.05f);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().materialIdA, 1);
  EXPECT_EQ(reports.back().materialIdB, 3);
  neSimulator::DestroySimulator(sim);
}
