// World props: placement, bodies per type, waking, falling, freezing and going back to rest.
#include "world_fixture.h"

#include <cmath>
#include <memory>

#include "assets/model.h"
#include "physics/physics.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"

namespace {

// Checks the life of world props by moving one car near and away from them on a flat ground and
// reading the global prop records after each update. PropWorld owns the simulator and fills
// worldProps by hand through AddProps. A test then places the car, calls Step, which advances the
// physics and then updates the props, and looks at flags, gravity and body positions. The
// PlacementTest cases need no simulator: they write a small model to disk, load it and check the
// records that PlaceWorldProps makes from its triangles.
neV3 V(float x, float y, float z) { return MakeV3(x, y, z); }

// A simulator with a flat ground and props of the given types standing along the x axis, 100 m apart.
class PropWorld : public ::testing::Test {
protected:
    // The car starts at (5000, 5000), thousands of metres from the row of props along x, so
    // nothing wakes until a test moves it.
    void SetUp() override {
        simulator = neSimulator::CreateSimulator(neSimulatorSizeInfo());
        simulator->SetMaterial(MaterialGround, 0.8f, 0.25f);
        simulator->SetMaterial(MaterialProp, 0.2f, 0.85f);
        neV3 ground[4] = {V(-2000, 0, -2000), V(2000, 0, -2000), V(2000, 0, 2000), V(-2000, 0, 2000)};
        neTriangle tris[2];
        // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way, so
        // their normals both point up.
        tris[0].indices[0] = 0, tris[0].indices[1] = 2, tris[0].indices[2] = 1;
        tris[1].indices[0] = 0, tris[1].indices[1] = 3, tris[1].indices[2] = 2;
        neTriangleMesh mesh;
        mesh.vertices = ground;
        mesh.vertexCount = 4;
        mesh.triangles = tris;
        mesh.triangleCount = 2;
        simulator->SetTerrainMesh(&mesh);
        raceCars[0].body = nullptr;
        PlaceCar(5000, 5000);
        worldPropCount = 0;
    }
    void TearDown() override {
        neSimulator::DestroySimulator(simulator);
        // The records are globals and outlive the simulator that owned the bodies, so their
        // pointers are cleared before the next test can follow them.
        for (WorldProp& p : worldProps)
            for (neRigidBody*& b : p.bodies) b = nullptr;
        worldPropCount = 0;
    }
    // Props placed by hand as the placement would, then given their bodies.
    void AddProps(std::initializer_list<int> types, float yaw = 0.0f) {
        // The index continues from worldPropCount, so a second call extends the row: the third
        // prop stands at x = 200 whichever call added it.
        for (int type : types) {
            WorldProp& p = worldProps[worldPropCount];
            // Resets the record, which may still hold flags from an earlier test.
            p = WorldProp();
            p.type = type;
            p.partCount = propPartCounts[type];
            p.position = V(100.0f * worldPropCount, 0.0f, 0.0f);
            p.rotation = PropYawRotation(std::cos(yaw), -std::sin(yaw));
            p.impactSoundGate = 10.0f;
            p.CreateBodies(simulator, worldPropCount);
            ++worldPropCount;
        }
    }
    void PlaceCar(float x, float z) { raceCars[0].bodyPos = V(x, 1.0f, z); }
    // Physics runs before the update, so a prop woken by this update is first simulated as awake
    // in the next Step. dt100 is in hundredths of a second: the default 2 matches the 0.02 s of
    // physics, and other values change only the update's clock.
    void Step(int n = 1, float dt100 = 2.0f) {
        for (int i = 0; i < n; ++i) {
            simulator->Advance(0.02f, 4);
            UpdateWorldProps(dt100);
        }
    }
    neSimulator* simulator = nullptr;
};

float Distance(const neV3& a, const neV3& b) { return float((a - b).Length()); }

}  // namespace

TEST(PropTable, BodiesPerTypeAndTheirTotals)
{
    const int expected[kPropTypeCount] = {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 1, 1, 1, 1, 4, 4, 1, 1, 0};
    for (int t = 0; t < kPropTypeCount; ++t) EXPECT_EQ(PropBodyCount(t), expected[t]) << "type " << t;
    // 23 is the first number past the table and -1 the one before it; both must give 0 bodies.
    EXPECT_EQ(PropBodyCount(23), 0);
    EXPECT_EQ(PropBodyCount(-1), 0);
}

TEST_F(PropWorld, BodiesStandInactiveAtTheirRestPlaces)
{
    // One prop per type makes the prop index equal the type, and the yaw of 0.7 makes an offset
    // that was not turned show up as a wrong place.
    for (int t = 0; t < kPropTypeCount; ++t) AddProps({t}, 0.7f);
    for (int i = 0; i < worldPropCount; ++i) {
        const WorldProp& p = worldProps[i];
        SCOPED_TRACE(p.type);
        ASSERT_EQ(p.bodyCount, PropBodyCount(p.type));
        EXPECT_EQ(p.index, i);
        EXPECT_EQ(p.awake, 0);
        EXPECT_EQ(p.impactSoundGate, 10.0f);
        int part = 0;
        // Consecutive parts form one body up to the part with endsBody set, and that closing part
        // carries the body's mass and offset. The part counter runs on across bodies, so each body
        // starts where the last one ended.
        for (int b = 0; b < p.bodyCount; ++b) {
            while (!propShapes[p.type][part].endsBody) ++part;
            const PropPartShape& closing = propShapes[p.type][part++];
            neRigidBody* body = p.bodies[b];
            ASSERT_NE(body, nullptr);
            EXPECT_FALSE(body->Active());
            EXPECT_EQ(body->GetOwnerKind(), OwnerKindId(BodyOwnerKind::Prop));
            // The owner index packs prop and body into one number: body 3 of prop 12 gives 123.
            // This needs fewer than ten bodies per prop.
            EXPECT_EQ(body->GetOwnerIndex(), i * 10 + b);
            EXPECT_FLOAT_EQ(body->GetMass(), closing.mass);
            const neV3 rest = p.position + p.rotation * closing.bodyOffset;
            EXPECT_LT(Distance(body->GetPos(), rest), 1e-4f);
            EXPECT_LT(Distance(body->GetRotationM3()[0], p.rotation[0]), 1e-5f);
        }
        for (int b = p.bodyCount; b < kMaxPropBodies; ++b) EXPECT_EQ(p.bodies[b], nullptr);
    }
    // The isotropic box inertia of the tall pole of type 0: 2/3 * 10 * 17.3^2.
    EXPECT_NEAR(worldProps[0].bodies[0]->GetInertiaTensor().Y(), 1995.27f, 0.01f);
    // A prop turned by 0.7 rad keeps its offsets turned: the arm of type 0 lies 3.78 m along its heading.
    EXPECT_NEAR(worldProps[0].bodyOffsets[1].X(), 3.78f * std::cos(0.7f), 1e-4f);
    // With yaw 0.7 the offset is about (2.89, -2.44) in x and z: a positive yaw turns the heading
    // towards -z.
    EXPECT_NEAR(worldProps[0].bodyOffsets[1].Z(), -3.78f * std::sin(0.7f), 1e-4f);
}

TEST_F(PropWorld, WakesOnlyStrictlyWithinTenMetres)
{
    AddProps({17, 17});
    PlaceCar(worldProps[0].position.X() + 10.0f, 0.0f);
    Step();
    EXPECT_EQ(worldProps[0].awake, 0);
    // The car is 1 m above the prop's origin, yet the square is 100 and not 101, so height does
    // not count in the distance.
    EXPECT_FLOAT_EQ(worldProps[0].distanceSq, 100.0f);
    PlaceCar(worldProps[0].position.X() + 9.9f, 0.0f);
    Step();
    EXPECT_EQ(worldProps[0].awake, 1);
    EXPECT_TRUE(worldProps[0].bodies[0]->Active());
    // A woken body can be hit but has no gravity yet, so a prop that nobody touches stays
    // standing.
    EXPECT_FALSE(worldProps[0].bodies[0]->GravityEnable());
    EXPECT_EQ(worldProps[1].awake, 0);
}

TEST_F(PropWorld, AnUntouchedPropFreezesThenRestsOnceTheCarLeaves)
{
    AddProps({15});
    WorldProp& p = worldProps[0];
    const neV3 rest = p.bodies[0]->GetPos();
    PlaceCar(3.0f, 0.0f);
    Step(20);
    ASSERT_EQ(p.awake, 1);
    EXPECT_LT(Distance(p.bodies[0]->GetPos(), rest), 1e-3f);   // stands without gravity
    // Waking at 10 and letting go at 15 leaves a gap, so a car hovering around one distance does
    // not switch the prop on and off.
    PlaceCar(12.0f, 0.0f);   // between 10 and 15: nothing changes
    Step(3);
    EXPECT_EQ(p.awake, 1);
    EXPECT_EQ(p.frozen, 0);
    PlaceCar(16.0f, 0.0f);
    // Going to rest takes two updates: this one sets frozen while the prop is still awake, the
    // next one puts the body back and makes it inactive.
    Step();
    EXPECT_EQ(p.frozen, 1);
    EXPECT_EQ(p.awake, 1);
    Step();
    EXPECT_EQ(p.awake, 0);
    EXPECT_FALSE(p.bodies[0]->Active());
    EXPECT_LT(Distance(p.bodies[0]->GetPos(), rest), 1e-4f);
}

TEST_F(PropWorld, AKnockedOverPostFallsAndKeepsSimulatingUntilLeftFarBehind)
{
    AddProps({2});   // a sign on a thin post
    WorldProp& p = worldProps[0];
    const neV3 rest = p.bodies[0]->GetPos();
    PlaceCar(5.0f, 0.0f);
    Step();
    ASSERT_EQ(p.awake, 1);
    // A hit: the post is pushed sideways and turns over.
    p.bodies[0]->SetVelocity(V(3.0f, 0.0f, 0.0f));
    // Negative momentum about z tips the top towards +x, the same way as the push.
    p.bodies[0]->SetAngularMomentum(V(0.0f, 0.0f, -30.0f));
    Step(10);
    // Once the body has moved, its flag is set and gravity is switched on, so from here it really
    // falls.
    EXPECT_EQ(p.bodyFlags[0], 1);
    EXPECT_TRUE(p.bodies[0]->GravityEnable());
    Step(150);
    const neV3 lying = p.bodies[0]->GetPos();
    EXPECT_LT(lying.Y(), rest.Y() - 0.5f);
    // Row 1 is the body's own up axis; a Y below 0.5 means it leans more than 60 degrees.
    EXPECT_LT(p.bodies[0]->GetRotationM3()[1].Y(), 0.5f);   // lying, no longer upright
    PlaceCar(lying.X() + 20.0f, lying.Z());
    Step(5);
    EXPECT_EQ(p.frozen, 0);   // farther than 15 from the prop, but within 50 of its fallen body
    EXPECT_TRUE(p.bodies[0]->GravityEnable());
    PlaceCar(lying.X() + 60.0f, lying.Z());
    Step();
    EXPECT_EQ(p.frozen, 1);
    EXPECT_FALSE(p.bodies[0]->GravityEnable());
    Step();
    EXPECT_EQ(p.awake, 0);
    EXPECT_LT(Distance(p.bodies[0]->GetPos(), rest), 1e-4f);   // stands again for the next lap
    // Leftover velocity would make the prop move off by itself at its next waking.
    EXPECT_LT(Distance(p.bodies[0]->GetVelocity(), V(0, 0, 0)), 1e-6f);
}

TEST_F(PropWorld, ASleepingPropIsNotMovedByABodyPassingThroughIt)
{
    AddProps({15});
    const neV3 rest = worldProps[0].bodies[0]->GetPos();
    neRigidBody* rock = simulator->CreateRigidBody();
    rock->AddGeometry()->SetBoxSize(1, 1, 1);
    rock->SetMass(50.0f);
    rock->SetPos(V(0.0f, 5.0f, 0.0f));
    for (int i = 0; i < 100; ++i) simulator->Advance(0.02f, 4);   // the car is far: no update wakes it
    EXPECT_LT(Distance(worldProps[0].bodies[0]->GetPos(), rest), 1e-6f);
    // A 1 m cube lying on the ground has its centre at 0.5, so a centre below 1 shows that the
    // prop did not hold it up.
    EXPECT_LT(rock->GetPos().Y(), 1.0f);   // fell through the inactive prop to the ground
}

TEST_F(PropWorld, TheGateRechargesWhileAwakeAndIsFullOnWaking)
{
    AddProps({17});
    WorldProp& p = worldProps[0];
    PlaceCar(2.0f, 0.0f);
    // Zero time passes in the update, so the gate shows its value on waking with no recharge mixed
    // in.
    Step(1, 0.0f);
    ASSERT_EQ(p.awake, 1);
    EXPECT_EQ(p.impactSoundGate, 10.0f);
    p.impactSoundGate = 0.0f;   // an impact sound played
    // 25 hundredths of a second add 0.25, so the gate counts in seconds.
    Step(1, 25.0f);
    EXPECT_NEAR(p.impactSoundGate, 0.25f, 1e-6f);
    Step(1, 25.0f);
    EXPECT_NEAR(p.impactSoundGate, 0.5f, 1e-6f);
}

TEST_F(PropWorld, TheNetworkListKeepsFortyNineEntriesAndOverwritesTheLast)
{
    for (int i = 0; i < 60; ++i) AddProps({17});
    // Only the records are moved to within 0.59 m of the car; the bodies stay 100 m apart and so
    // cannot push each other.
    for (int i = 0; i < 60; ++i) worldProps[i].position = V(float(i) * 0.01f, 0, 0);
    AddProps({22});   // no bodies: never woken nor listed
    worldProps[60].position = V(0, 0, 0);
    PlaceCar(0.0f, 0.0f);
    Step(1);
    EXPECT_EQ(worldProps[60].awake, 0);
    Step(1);
    for (int e = 0; e < 49; ++e) EXPECT_EQ(propNetList[e].propIndex, e);
    // Props 49 to 59 all land in the last slot, each replacing the one before, so 59 remains.
    EXPECT_EQ(propNetList[49].propIndex, 59);
}

TEST_F(PropWorld, TheDrawCopyFollowsTheStepCopyOnlyWhenTaken)
{
    AddProps({17, 15});
    PlaceCar(1.0f, 0.0f);
    Step();
    CopyWorldPropsDraw();
    ASSERT_EQ(propCountDraw, 2);
    EXPECT_EQ(propsDraw[0].awake, 1);
    EXPECT_EQ(propsDraw[1].awake, 0);
    EXPECT_EQ(propsDraw[1].bodyCount, 1);
    // The sleeping prop is copied too, with its transform, since it still has to be drawn.
    EXPECT_FLOAT_EQ(propsDraw[1].bodyTransforms[0].pos.X(), 100.0f);
    // 5 m/s over ten steps of 0.02 s is about 1 m, well over the 0.5 m checked below.
    worldProps[0].bodies[0]->SetVelocity(V(0.0f, 0.0f, 5.0f));
    Step(10);
    const neT3 now = worldProps[0].bodies[0]->GetTransform();
    EXPECT_GT(now.pos.Z(), propsDraw[0].bodyTransforms[0].pos.Z() + 0.5f);   // not taken yet
    CopyWorldPropsDraw();
    EXPECT_EQ(std::memcmp(&propsDraw[0].bodyTransforms[0], &now, sizeof now), 0);
}

using PlacementTest = TempFolderTest;

TEST_F(PlacementTest, OnePropPerTriangleTypedByItsGroup)
{
    Ms3dBuilder objects;
    objects.AddGroups(25);
    objects.AddTriangle(0, 10, 0.5f, 20, 0.0f, -3.0f);   // heading -z
    objects.AddTriangle(0, 30, 0, 40, 2.0f, 0.0f);       // heading +x
    objects.AddTriangle(12, -5, 0, -6, 0.0f, 0.0f);      // degenerate: second corner on the first
    objects.AddTriangle(24, 1, 1, 1);                    // group beyond the prop types
    objects.WriteTo("objects.sbm");
    Ms3dModel model;
    ASSERT_TRUE(model.Load("objects.sbm"));
    model.PlaceWorldProps();
    ASSERT_EQ(worldPropCount, 3);
    EXPECT_EQ(worldProps[0].type, 0);
    EXPECT_EQ(worldProps[0].partCount, 2);
    EXPECT_EQ(worldProps[2].type, 12);
    EXPECT_EQ(worldProps[2].partCount, 5);
    EXPECT_FLOAT_EQ(worldProps[0].position.Y(), 0.5f);
    EXPECT_FLOAT_EQ(worldProps[1].position.Z(), 40.0f);
    const neV3 ahead0 = worldProps[0].rotation[0];
    EXPECT_NEAR(ahead0.X(), 0.0f, 1e-6f);
    // The second corner lies 3 units away but the heading comes out as -1, so the direction is
    // normalised.
    EXPECT_NEAR(ahead0.Z(), -1.0f, 1e-6f);
    EXPECT_NEAR(worldProps[1].rotation[0].X(), 1.0f, 1e-6f);
    neM3 identity;
    identity.SetIdentity();
    // With both corners in one place there is no direction to normalise; the byte compare demands
    // the exact identity, not something close or NaN.
    EXPECT_EQ(std::memcmp(&worldProps[2].rotation, &identity, sizeof identity), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(worldProps[i].awake, 0);
        EXPECT_EQ(worldProps[i].impactSoundGate, 10.0f);
        // Placement fills only the records; the bodies come later from CreateBodies.
        EXPECT_EQ(worldProps[i].bodies[0], nullptr);
    }
}

TEST_F(PlacementTest, PlacementStopsAtTheLastRecord)
{
    Ms3dBuilder objects;
    objects.AddGroups(3);
    for (int i = 0; i < 1200; ++i) objects.AddTriangle(i % 3, float(i), 0, 0);
    objects.WriteTo("objects.sbm");
    Ms3dModel model;
    ASSERT_TRUE(model.Load("objects.sbm"));
    model.PlaceWorldProps();
    EXPECT_EQ(worldPropCount, kMaxWorldProps);
    // Props are taken group by group, not in file order: triangle 999 of the file is in group 0,
    // yet record 999 has type 2.
    EXPECT_EQ(worldProps[999].type, 2);   // group 0 holds 400, group 1 400, group 2 the first 200 of its 400

    Ms3dModel empty;
    // A model without triangles must reset the count, or the 1000 props of the previous model
    // would stay.
    empty.PlaceWorldProps();
    EXPECT_EQ(worldPropCount, 0);
}
