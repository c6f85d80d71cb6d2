// A race car's body as CreateBody builds it: geometries, sensors, mass, inertia, owner, pose, reset.
#include <gtest/gtest.h>

#include "car_world.h"
#include "shell/random.h"

namespace {

using cartest::CarWorld;

// The x positions expected for the front and rear axles of one car model.
struct BodyCase {
    int model;
    float frontX;
    float rearX;
};

class CarBody : public CarWorld, public ::testing::WithParamInterface<BodyCase> {
    void SetUp() override
    {
        // The model must be set before the base SetUp, which copies it into every car and then
        // creates the bodies.
        model = GetParam().model;
        CarWorld::SetUp();
    }
};

TEST_P(CarBody, GeometriesSensorsAndMass)
{
    const BodyCase& c = GetParam();
    neRigidBody* body = raceCars[0].body;
    ASSERT_NE(body, nullptr);

    // One box, then the four wheel spheres in wheel order.
    const float wheelX[4] = {c.frontX, c.frontX, c.rearX, c.rearX};
    // Wheels 0 and 1 are the front pair and 2 and 3 the rear; even numbers lie on the +z side.
    const float wheelZ[4] = {1.25f, -1.25f, 1.25f, -1.25f};
    neGeometry* g = body->BeginIterateGeometry();
    ASSERT_NE(g, nullptr);
    neV3 size;
    // The size query doubles as a type check, since the first geometry has to be the box.
    ASSERT_TRUE(g->GetBoxSize(size));
    EXPECT_FLOAT_EQ(size.X(), 6.5f);
    EXPECT_FLOAT_EQ(size.Y(), 1.4f);
    EXPECT_FLOAT_EQ(size.Z(), 2.9f);
    EXPECT_FLOAT_EQ(g->GetTransform().pos.Y(), 0.05f);
    EXPECT_EQ(g->GetMaterialIndex(), MaterialChassis);
    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        g = body->GetNextGeometry(g);
        ASSERT_NE(g, nullptr);
        float diameter = 0.0f;
        ASSERT_TRUE(g->GetSphereDiameter(diameter));
        EXPECT_FLOAT_EQ(diameter, 0.4f);
        EXPECT_EQ(g->GetMaterialIndex(), MaterialWheel);
        neV3 p = g->GetTransform().pos;
        EXPECT_NEAR(p.X(), wheelX[w], 1e-4f);
        // The sphere's radius is 0.2, so its lowest point is 0.85 below the body's origin. At the
        // starting height of 1.2 that leaves 0.35 of air under the wheels.
        EXPECT_FLOAT_EQ(p.Y(), -0.65f);
        EXPECT_FLOAT_EQ(p.Z(), wheelZ[w]);
    }
    EXPECT_EQ(body->GetNextGeometry(g), nullptr);

    // The counter lives outside the loop so that the total can be checked afterwards.
    int w = 0;
    for (neSensor* s = body->BeginIterateSensor(); s; s = body->GetNextSensor(), w++) {
        SCOPED_TRACE(w);
        // Stops before a fifth sensor could index past the four expected positions.
        ASSERT_LT(w, 4);
        neV3 p = s->GetLinePos();
        EXPECT_NEAR(p.X(), wheelX[w], 1e-4f);
        // The ray starts at -0.25 and runs one unit down to -1.25, which is 0.4 below the wheel
        // sphere. From a starting height of 1.2 it ends 0.05 under flat ground, so it already
        // reaches the road.
        EXPECT_FLOAT_EQ(p.Y(), -0.25f);
        EXPECT_FLOAT_EQ(p.Z(), wheelZ[w]);
        neV3 line = s->GetLineVector();
        EXPECT_EQ(line.X(), 0.0f);
        EXPECT_EQ(line.Y(), -1.0f);
        EXPECT_EQ(line.Z(), 0.0f);
    }
    EXPECT_EQ(w, 4);

    neV3 inertia = body->GetInertiaTensor();
    // The inertia is the same about all three axes. A uniform box of this size and mass would give
    // about 86, 422 and 368, so these values are not simply those of the chassis box.
    EXPECT_FLOAT_EQ(inertia.X(), 1584.375f);
    EXPECT_FLOAT_EQ(inertia.Y(), 1584.375f);
    EXPECT_FLOAT_EQ(inertia.Z(), 1584.375f);
    EXPECT_FLOAT_EQ(body->GetMass(), 100.0f);
    EXPECT_FLOAT_EQ(body->GetSleepingParameter(), 0.01f);
    EXPECT_EQ(body->GetCollisionID(), BodyCollisionId);
    EXPECT_EQ(body->GetOwnerKind(), OwnerKindId(BodyOwnerKind::RaceCar));
    EXPECT_EQ(body->GetOwnerIndex(), 0);
}

// Models 0 and 5 have axles at equal distances front and rear, with different lengths. Model 17 is
// uneven, 2.16937 ahead and 1.82126 behind, so swapped or mirrored axles would show.
INSTANTIATE_TEST_SUITE_P(Models, CarBody,
                         ::testing::Values(BodyCase{0, 1.93653f, -1.93653f}, BodyCase{5, 2.01030f, -2.01030f},
                                           BodyCase{17, 2.16937f, -1.82126f}));

TEST_F(CarWorld, GridPlacesFourCarsAlongTheRoute)
{
    // Route along +x: the cars' left is -z. Car 0 10 behind on the right, then 5 apart, alternating.
    const float expect[4][2] = {{-10.0f, 3.0f}, {-5.0f, -3.0f}, {0.0f, 3.0f}, {5.0f, -3.0f}};
    for (int c = 0; c < MaxRaceCars; c++) {
        SCOPED_TRACE(c);
        const RaceCar& car = raceCars[c];
        ASSERT_NE(car.body, nullptr);
        neV3 p = car.body->GetPos();
        EXPECT_FLOAT_EQ(p.X(), expect[c][0]);
        EXPECT_FLOAT_EQ(p.Y(), 1.2f);
        EXPECT_FLOAT_EQ(p.Z(), expect[c][1]);
        neM3 r = car.body->GetRotationM3();
        // Row 0 of the rotation is the car's forward axis in the world, so it must point along the
        // route.
        EXPECT_NEAR(r[0].X(), 1.0f, 1e-6f);
        EXPECT_EQ(car.index, c);
        EXPECT_EQ(car.gridIndex, c);
        // Every car starts in place 4, whatever its grid slot.
        EXPECT_EQ(car.place, 4);
        EXPECT_EQ(car.body->GetOwnerIndex(), c);
    }
    // The records past the racing cars must stay unused: index -1 and no body.
    for (int c = MaxRaceCars; c < kRaceCarRecords; c++) {
        EXPECT_EQ(raceCars[c].index, -1);
        EXPECT_EQ(raceCars[c].body, nullptr);
    }
}

TEST(CarBodyHeading, RotationFollowsTheHeading)
{
    InitGameTables();
    const neV3 gravity = MakeV3(0, -9.81f, 0);
    // A bare simulator is enough here, because CreateBody takes the position and heading directly
    // and needs no route or ground.
    neSimulator* sim = neSimulator::CreateSimulator(neSimulatorSizeInfo{}, nullptr, &gravity);
    struct Case {
        neV3 heading;
    } cases[] = {{MakeV3(1, 0, 0)}, {MakeV3(0, 0, 1)}, {MakeV3(0, 0, -1)}, {MakeV3(-3, 0, 4)}};
    for (const Case& c : cases) {
        RaceCar& car = raceCars[0];
        car.CreateBody(sim, MakeV3(1, 2, 3), c.heading);
        neM3 r = car.body->GetRotationM3();
        // The last heading has length 5 and must come out as (-0.6, 0, 0.8), so CreateBody has to
        // accept a heading that is not normalised.
        neV3 h = c.heading;
        h.Normalize();
        EXPECT_NEAR(r[0].X(), h.X(), 1e-5f);
        EXPECT_NEAR(r[0].Z(), h.Z(), 1e-5f);
        EXPECT_NEAR(r[1].Y(), 1.0f, 1e-6f);
        neV3 p = car.body->GetPos();
        // The height is used exactly as passed in; CreateBody adds no lift of its own.
        EXPECT_FLOAT_EQ(p.Y(), 2.0f);
    }
    neSimulator::DestroySimulator(sim);
    // The car records are global and outlive the simulator, so the pointer is cleared to keep
    // later tests from using a destroyed body.
    raceCars[0].body = nullptr;
}

TEST(CarBodyReset, CreateBodyResetsThePerRaceState)
{
    InitGameTables();
    RaceCar& car = raceCars[1];
    // Every field gets a value that differs from its reset value, so one that CreateBody forgets
    // is caught below.
    car.nitro = 55.0f;
    car.nitroExhausted = 1;
    car.nitroGlowDraw = 0.5f;
    car.speedBlendDraw = 0.5f;
    car.progress = 12.0f;
    car.exhaustFactor = 2.0f;
    car.skidLevel = car.wheelspinLevel = 0.5f;
    car.trapBest = car.trapSum = car.trapCount = car.trapAverage = car.arrestedCount = 3;
    car.arrestMeter = 50.0f;
    car.lap = 3;  // the world creation resets this one, not CreateBody
    for (int w = 0; w < 4; w++) {
        car.skidHead[w] = car.skidHeadStep[w] = car.skidHeadDraw[w] = car.smokeHead[w] = 7;
        car.markActive[w] = car.smokeActive[w] = 1;
    }
    const neV3 gravity = MakeV3(0, -9.81f, 0);
    neSimulator* sim = neSimulator::CreateSimulator(neSimulatorSizeInfo{}, nullptr, &gravity);
    // The generator is run once to learn its second number, then seeded again so that CreateBody
    // sees the same sequence.
    SeedGameRand(7);
    GameRand();
    const int second = GameRand();
    SeedGameRand(7);
    car.CreateBody(sim, MakeV3(0, 1, 0), MakeV3(1, 0, 0));
    // The phase comes from the second draw: a draw of 350 gives 150 * 0.01 + 1 = 2.5. Adding or
    // removing a random draw ahead of it in CreateBody would break this.
    EXPECT_FLOAT_EQ(car.revPhase, (second % 200) * 0.01f + 1.0f);
    EXPECT_EQ(car.nitro, 0.0f);
    EXPECT_EQ(car.nitroExhausted, 0);
    EXPECT_EQ(car.nitroGlowDraw, 0.0f);
    EXPECT_EQ(car.speedBlendDraw, 0.0f);
    EXPECT_EQ(car.progress, 0.0f);
    // The exhaust factor is the one value here that goes back to 1 instead of 0.
    EXPECT_EQ(car.exhaustFactor, 1.0f);
    EXPECT_EQ(car.skidLevel + car.wheelspinLevel, 0.0f);
    EXPECT_EQ(car.trapBest + car.trapSum + car.trapCount + car.trapAverage + car.arrestedCount, 0);
    EXPECT_EQ(car.arrestMeter, 0.0f);
    EXPECT_EQ(car.lap, 3);
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(car.skidHead[w] + car.skidHeadStep[w] + car.skidHeadDraw[w] + car.smokeHead[w], 0);
        EXPECT_EQ(car.markActive[w] + car.smokeActive[w], 0);
    }
    neSimulator::DestroySimulator(sim);
    car.body = nullptr;
    // CreateBody leaves the lap alone, so the test has to clear it itself.
    car.lap = 0;
}

}  // namespace
