// The race car records, their construction and the heading rule.
#include "sim/racecar.h"

#include <cmath>

#include "frontend/career.h"
#include "physics/physics.h"
#include "shell/random.h"
#include "sim/physworld.h"

// Holds the race car records and builds their physics bodies. RaceCar::CreateBody joins a chassis
// box, wheel spheres and downward sensors into one body, tags it with the record's index and
// resets the car's race values; model must be set before, because it decides the axle positions.
// One shared controller callback uses that tag to hand each body's sub-step to its car's
// ControlChassis. HeadingYaw and HeadingRotation turn a direction into a rotation about the
// vertical axis.
RaceCar raceCars[kRaceCarRecords];

const neV3 wheelSensorOffsets[kCarWheels] = {
    {{2.2f, -0.25f, 1.25f, 0.0f}},
    {{2.2f, -0.25f, -1.25f, 0.0f}},
    {{-2.2f, -0.25f, 1.25f, 0.0f}},
    {{-2.2f, -0.25f, -1.25f, 0.0f}},
};

namespace {

// Routes every sub-step of a race car's body to its chassis.
class RaceCarControllerCallback : public neRigidBodyControllerCallback {
 public:
    void RigidBodyControllerCallback(neRigidBodyController* controller, float) override
    {
        neRigidBody* body = controller->GetRigidBody();
        if (body->GetOwnerKind() != OwnerKindId(BodyOwnerKind::RaceCar)) return;
        int car = body->GetOwnerIndex();
        // The pointer comparison rejects a body whose record holds a different body or none, so a
        // car's chassis is driven only through its current body.
        if (car < 0 || car >= MaxRaceCars || raceCars[car].body != body) return;
        raceCars[car].ControlChassis(controller);
    }
};

RaceCarControllerCallback raceCarController;

constexpr float kChassisMass = 100.0f;
constexpr float kWheelDiameter = 0.4f;
constexpr float kWheelY = -0.65f;
constexpr float kAxleScale = 0.77f / 1.67f;  // model units of the axle table to metres

}  // namespace

RaceCar::RaceCar()
{
    index = -1;
    nitro = 100.0f;
    headlightLevel = 1.0f;
    exhaustFactor = 1.0f;
    remoteNitroFactor = 1.0f;
    revPhase = static_cast<float>(GameRand() % 200) * 0.01f;
}

RaceCar::~RaceCar()
{
    index = -1;
    driveForce = 0.0f;
    steerInput = 0.0f;
    slipRatio = 0.0f;
    for (float& spin : wheelSpin) spin = 0.0f;
    aiPathIndex = 0;
    aiLookAheadIndex = 0;
    model = 0;
    crashCooldown = 0.0f;
    lap = 0;
    nextCheckpoint = 0;
    checkpointsPassed = 0;
}

float CarWheelX(int model, int wheel)
{
    if (model < 0) model = 0;
    if (model >= kCarModelCount) model = kCarModelCount - 1;
    const AxleRecord& axles = carAxleTable[model];
    // Wheels 0 and 1 are the front pair on +x; the rear distance is negated to lie on -x.
    return wheel < 2 ? axles.frontAxleX * kAxleScale : -axles.rearAxleX * kAxleScale;
}

void RaceCar::CreateBody(neSimulator* sim, const neV3& pos, const neV3& heading)
{
    neRigidBody* car = sim->CreateRigidBody();
    car->SetSleepingParameter(0.01f);

    neT3 place;
    place.SetIdentity();
    neGeometry* box = car->AddGeometry();
    box->SetBoxSize(6.5f, 1.4f, 2.9f);
    place.pos.Set(0.0f, 0.05f, 0.0f);
    box->SetTransform(place);
    box->SetMaterialIndex(MaterialChassis);

    for (int wheel = 0; wheel < kCarWheels; wheel++) {
        neGeometry* sphere = car->AddGeometry();
        sphere->SetSphereDiameter(kWheelDiameter);
        // With radius 0.2 at height -0.65 the spheres reach down to -0.85, which is 0.2 below the
        // underside of the chassis box.
        place.pos.Set(CarWheelX(model, wheel), kWheelY, wheelSensorOffsets[wheel].Z());
        sphere->SetTransform(place);
        sphere->SetMaterialIndex(MaterialWheel);
    }
    car->UpdateBoundingInfo();

    for (int wheel = 0; wheel < kCarWheels; wheel++) {
        neSensor* sensor = car->AddSensor();
        // The line starts at height -0.25 and runs 1 down to -1.25, which is 0.4 below the lowest
        // point of the wheel sphere.
        sensor->SetLineSensor(MakeV3(CarWheelX(model, wheel), wheelSensorOffsets[wheel].Y(), wheelSensorOffsets[wheel].Z()),
                              MakeV3(0.0f, -1.0f, 0.0f));
    }

    car->AddController(&raceCarController, 0);

    // The inertia is taken from a box of 0.75 x (6.5, 1.5, 2.9).
    car->UpdateBoundingInfo();
    car->SetInertiaTensor(neBoxInertiaTensor(4.875f, 1.125f, 2.175f, kChassisMass));
    car->SetMass(kChassisMass);

    int record = -1;
    for (int i = 0; i < kRaceCarRecords; i++)
        if (&raceCars[i] == this) record = i;
    car->SetOwner(OwnerKindId(BodyOwnerKind::RaceCar), record);
    car->SetCollisionID(BodyCollisionId);
    body = car;

    car->SetRotation(HeadingRotation(heading));
    car->SetPos(pos);

    nitro = 0.0f;
    nitroExhausted = 0;
    nitroGlowDraw = 0.0f;
    speedBlendDraw = 0.0f;
    progress = 0.0f;
    // This draw is discarded but still moves the random sequence on; removing it would change
    // revPhase and the numbers drawn after it.
    GameRand();
    revPhase = static_cast<float>(GameRand() % 200) * 0.01f + 1.0f;
    exhaustFactor = 1.0f;
    skidLevel = 0.0f;
    wheelspinLevel = 0.0f;
    for (int wheel = 0; wheel < kCarWheels; wheel++) {
        skidHead[wheel] = 0;
        skidHeadStep[wheel] = 0;
        skidHeadDraw[wheel] = 0;
        smokeHead[wheel] = 0;
        markActive[wheel] = 0;
        smokeActive[wheel] = 0;
    }
    trapBest = 0;
    trapSum = 0;
    trapCount = 0;
    trapAverage = 0;
    arrestMeter = 0.0f;
    arrestedCount = 0;
}

float HeadingYaw(const neV3& heading)
{
    double x = heading.X(), z = heading.Z();
    double length = std::sqrt(x * x + z * z);
    if (length <= 0.0) return 0.0f;  // no horizontal direction: keep the car facing +x
    double c = x / length;
    // Rounding could push the ratio slightly past 1, where acos returns NaN.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    double yaw = std::acos(c);
    // acos gives only the size of the angle, so z supplies the sign: +z gives -pi/2, -z gives
    // +pi/2, and straight back along -x gives +pi.
    return static_cast<float>(z > 0.0 ? -yaw : yaw);
}

neM3 HeadingRotation(const neV3& heading)
{
    neM3 rotation;
    rotation.RotateXYZ(MakeV3(0.0f, HeadingYaw(heading), 0.0f));
    return rotation;
}
