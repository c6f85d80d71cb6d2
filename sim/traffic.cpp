// Traffic cars: bodies, the lane-following driver, the chassis controller and the traffic manager.
#include "sim/traffic.h"

#include <algorithm>
#include <cmath>

#include "assets/route.h"
#include "frontend/career.h"
#include "physics/physics.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "shell/vecmath.h"
#include "sim/physworld.h"
#include "sim/racecar.h"
#include "sim/rules.h"

// Traffic cars are driven in three stages that pass their results through fields of the car.
// Update aims at a lane point beside the race route and sets steer and driveForce; during the
// physics advance the controller callback hands the body to ControlChassis, which turns those
// fields into spring, damper, grip and drive forces. After the advance UpdateTraffic measures the
// distance to the player, feeds the engine sound and moves a car that has fallen far behind to a
// route point nearer the player. The body comes from CreateBody; without one the updates leave a
// car alone.
TrafficCar trafficCars[kTrafficCarRecords];
TrafficCarControllerCallback trafficCarController;
int32_t nearestTrafficCar = 0;
int32_t engineTrafficCar = 0;
float cityEngineFade = 0.0f;
int32_t hornSoundIndex = 0;
const neV3 trafficSensorOffsets[kTrafficWheels] = {
    MakeV3(2.2f, -0.25f, 1.35f), MakeV3(2.2f, -0.25f, -1.35f),
    MakeV3(-2.2f, -0.25f, 1.35f), MakeV3(-2.2f, -0.25f, -1.35f)};

namespace {

constexpr float kTrafficMass = 200.0f;
constexpr float kWheelBaseScale = 0.77f / 1.67f;  // axle table distances to sensor x
constexpr float kSensorReach = 1.25f;
constexpr float kSpringStiffness[2] = {3000.0f, 4000.0f};  // front, rear
constexpr float kDamping = 500.0f;
constexpr float kSpringDeadZone = 0.15f;
constexpr float kGrip = 300.0f;
constexpr float kSpinPerMetre = 0.706858f;
constexpr float kRightTurn = -1.5707f;
constexpr float kDriveForce = 120.0f;

struct TrafficBodyShape {
  neV3 boxSize;
  neV3 boxCentre;
};
const TrafficBodyShape kBodyShapes[kTrafficBodyTypeCount] = {
    {MakeV3(7.6f, 3.2f, 2.9f), MakeV3(-0.4f, 1.2f, 0.0f)},
    {MakeV3(9.5f, 3.9f, 2.9f), MakeV3(-0.5f, 1.55f, 0.0f)},
};

// Clamps an out-of-range model to the nearest type, because the result indexes both kBodyShapes
// and trafficAxleTable.
int BodyType(int model) { return std::clamp(model, 0, kTrafficBodyTypeCount - 1); }

// Removes the part of v along a; this only works when a has unit length.
neV3 RemoveAlong(const neV3& v, const neV3& a) { return v - a * v.Dot(a); }

neV3 Normalized(neV3 v)
{
  v.Normalize();
  return v;
}

neV3 Flat(const neV3& v) { return MakeV3(v.X(), 0.0f, v.Z()); }

// A route index brought into 0..racePathLastIndex.
int WrapPathIndex(int i)
{
  const int n = racePathLastIndex + 1;
  // An empty route (last index -1) gives 0 and avoids a modulo by zero. PathPoint would still read
  // entry 0, so Update and UpdateTraffic return before they use it.
  if (n <= 0) return 0;
  // The % operator keeps the sign of i, hence the second modulo: with n = 100, -1 gives -1, then
  // 99, then 99.
  return ((i % n) + n) % n;
}

const neV3& PathPoint(int i) { return racePath[WrapPathIndex(i)].position; }

// The horizontal direction from a to b, turned to its right and normalised: the lane offset.
neV3 RightOf(const neV3& a, const neV3& b)
{
  neV3 d = Normalized(b - a);
  RotateAboutY(&d, kRightTurn);
  return d;
}

}  // namespace

// Both old components are read before either is written, since each new one needs both. With
// kRightTurn, (1, 0, 0) becomes about (0, 0, 1), so +z lies to the right of a car facing +x.
void RotateAboutY(neV3* v, float angle)
{
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float x = v->X();
  const float z = v->Z();
  v->X() = c * x + s * z;
  v->Z() = c * z - s * x;
}

TrafficCar::TrafficCar() = default;

TrafficCar::~TrafficCar()
{
  driveForce = 0.0f;
}

// One callback object serves every traffic body, so the owner kind and index stored by CreateBody
// select the record.
void TrafficCarControllerCallback::RigidBodyControllerCallback(neRigidBodyController* controller, float)
{
  neRigidBody* rigidBody = controller->GetRigidBody();
  if (rigidBody->GetOwnerKind() != OwnerKindId(BodyOwnerKind::TrafficCar)) return;
  const int i = rigidBody->GetOwnerIndex();
  if (i >= 0 && i < kTrafficCarRecords) trafficCars[i].ControlChassis(controller);
}

void TrafficCar::CreateBody(neSimulator* sim, const neV3& pos)
{
  const int type = BodyType(model);
  const TrafficBodyShape& shape = kBodyShapes[type];
  const AxleRecord& axles = trafficAxleTable[type];
  // The index comes from pointer arithmetic, so CreateBody may only be called on an element of
  // trafficCars.
  const int self = static_cast<int>(this - trafficCars);

  neRigidBody* b = sim->CreateRigidBody();
  b->SetSleepingParameter(0.01f);
  b->SetMass(kTrafficMass);

  neGeometry* box = b->AddGeometry();
  box->SetBoxSize(shape.boxSize);
  neT3 local;
  local.SetIdentity();
  local.pos = shape.boxCentre;
  box->SetTransform(local);
  box->SetMaterialIndex(MaterialChassis);
  b->UpdateBoundingInfo();

  // Wheels 0 and 1 are the front pair, 2 and 3 the rear; ControlChassis relies on the sensor
  // iteration giving that order. The table of offsets supplies only y and z here, as x comes from
  // the axle table.
  for (int wheel = 0; wheel < kTrafficWheels; ++wheel) {
    const float x = wheel < 2 ? axles.frontAxleX * kWheelBaseScale : -axles.rearAxleX * kWheelBaseScale;
    neSensor* sensor = b->AddSensor();
    sensor->SetLineSensor(MakeV3(x, trafficSensorOffsets[wheel].Y(), trafficSensorOffsets[wheel].Z()),
                          MakeV3(0.0f, -1.0f, 0.0f));
  }

  b->AddController(&trafficCarController, 0);
  b->UpdateBoundingInfo();
  b->SetInertiaTensor(neBoxInertiaTensor(shape.boxSize, kTrafficMass));
  b->SetMass(kTrafficMass);
  b->SetUserData(MakeBodyOwner(BodyOwnerKind::TrafficCar, self));
  b->SetOwner(OwnerKindId(BodyOwnerKind::TrafficCar), self);
  b->SetCollisionID(BodyCollisionId);
  body = b;
  b->SetPos(pos);
}

// Moves the car at rest, clearing its velocity and spin. The route fields are left alone, so the
// caller sets direction and pathIndex itself.
void TrafficCar::Place(neV3 pos, neV3 direction)
{
  if (!body) return;
  body->SetVelocity(neV3());
  body->SetAngularMomentum(neV3());
  // A zero direction keeps the rotation the car has.
  if (Flat(direction).LengthSq() >= neZeroLengthSq) body->SetRotation(HeadingRotation(direction));
  pos.Y() += 0.5f;
  body->SetPos(pos);
  variant = GameRand() % 2;
}

void TrafficCar::Update(float step)
{
  if (!body || racePathLastIndex < 0) return;
  const RaceCar& player = raceCars[0];
  const AxleRecord& axles = trafficAxleTable[BodyType(model)];

  // 1. Speed and the angle between motion and heading.
  driveForce = 0.0f;
  const neT3 T = body->GetTransform();
  const neV3 F = T.rot[0];
  const neV3 P = T.pos;
  const neV3 v = body->GetVelocity();
  const float s = VecLength(v);
  const float phi = HeadingDelta(v, F);

  // 2. The lane target, 8 m to the right of the route point the car heads for.
  const neV3 Ff = Normalized(Flat(F));
  const neV3 front = P + Ff * (axles.frontAxleX * kWheelBaseScale);
  // Direction 0 follows rising indices, so the point behind is one lower. As the offset is to the
  // right of travel, the two directions use opposite sides: on a route along +x, direction 0
  // drives at +z and direction 1 at -z.
  const int behind = direction == 0 ? pathIndex - 1 : pathIndex + 1;
  const neV3 target = PathPoint(pathIndex) + RightOf(PathPoint(behind), PathPoint(pathIndex)) * kTrafficLaneOffset;

  // 3. Heading error, positive to the left.
  float h = HeadingDelta(Ff, Flat(target - front));
  // A non-finite angle would spread through steer into the wheel forces, so it counts as straight
  // ahead.
  if (!std::isfinite(h)) h = 0.0f;

  // 4. Indicators and headlights.
  if (h > 0.2f) {
    leftSignal = 1.0f;
    rightSignal = 0.0f;
  } else if (h < -0.2f) {
    leftSignal = 0.0f;
    rightSignal = 1.0f;
  }
  // A signal outlasts the turn: from 1 it takes 200 units of step to run out.
  if (leftSignal > 0.0f) leftSignal -= 0.005f * step;
  if (rightSignal > 0.0f) rightSignal -= 0.005f * step;
  blinkPhase += 0.14f * step;
  const float blink = 0.5f * std::sin(blinkPhase) + 0.5f;
  leftLamp = leftSignal > 0.0f ? blink : 0.0f;
  rightLamp = rightSignal > 0.0f ? blink : 0.0f;
  headlightLevel = flashTimer > 0.0f ? std::sin(1.5f * blinkPhase) : 1.0f;

  // 5. The horn at a fast player close by.
  const neV3 D = player.body ? player.body->GetPos() - P : neV3();
  // Without a player body the distance is 0 but so is the speed, so neither the horn nor the flash
  // starts.
  const neV3 W = player.body ? player.body->GetVelocity() : neV3();
  const float playerDistance = VecLength(D);
  const float playerSpeed = VecLength(W);
  if (playerDistance < 25.0f && playerSpeed > 15.0f) {
    // The cooldown is refilled in each update with the player in range, so a new horn is picked
    // only after about 500 units without that.
    if (hornCooldown <= 0.0f) hornSoundIndex = GameRand() % kSignalSoundCount;
    hornCooldown = 1.0f;
    const neV3 relative = W - v;
    for (SoundSource& horn : signalSounds)
      horn.SetPositionVelocity(P.X(), P.Y(), P.Z(), relative.X(), relative.Y(), relative.Z());
    if (soundOn && !signalSounds[hornSoundIndex].IsPlaying()) signalSounds[hornSoundIndex].Play();
  }

  // 6. Headlight flash, and the timers.
  if (playerDistance < 70.0f && playerSpeed > 10.0f) flashTimer = 1.0f;
  if (hornCooldown > 0.0f) hornCooldown -= 0.002f * step;
  if (flashTimer > 0.0f) flashTimer -= 0.01f * step;

  // 7. Cruising speed.
  const float cruise = std::fabs(h) > 0.4f ? 4.0f : 8.0f;

  // 8. Route progress.
  if (VecDistance(front, target) < 7.5f) pathIndex = WrapPathIndex(direction == 0 ? pathIndex + 1 : pathIndex - 1);

  // 9. Stuck: nearly stopped outside the countdown and after the finish.
  if (s < 1.0f && !reversing && !raceCountdown && !raceOver) {
    // It takes over 300 units of standing still to pass 3. Backing out drains the same timer twice
    // as fast, so it lasts about 150 units.
    stuckTimer += 0.01f * step;
    if (stuckTimer > 3.0f) reversing = 1;
  }
  if (s >= 1.0f && !reversing) stuckTimer = 0.0f;

  // 10. Backing out at full lock, away from the target.
  if (reversing) {
    driveForce = -kDriveForce;
    // The sign is turned against the heading error, and 0.75 * 1.4 = 1.05 exceeds the steering
    // limit, which gives full lock of 0.7.
    h = h < 0.0f ? 1.4f : -1.4f;
    stuckTimer -= 0.02f * step;
    if (stuckTimer <= 0.0f) {
      reversing = 0;
      stuckTimer = 0.0f;
    }
  }
  // 11. Speed control, also in the update whose backing out has just ended.
  if (!reversing) {
    if (s < cruise) {
      driveForce = kDriveForce;
    } else {
      // Above cruising speed the force opposes the motion: backwards when the car rolls forwards,
      // forwards when it rolls backwards.
      driveForce = std::fabs(phi) < 1.570796f ? -kDriveForce : kDriveForce;
      if (s < 1.0f) driveForce *= std::sqrt(s);
    }
  }

  // 12. Steering.
  steer = std::clamp(0.75f * h, -0.7f, 0.7f);
}

// Sums the forces of the wheels in ground contact, and their torques about the body position, in
// world space, then adds drag to the force.
void TrafficCar::ControlChassis(neRigidBodyController* controller)
{
  neRigidBody* car = controller->GetRigidBody();
  const float dt = dt100;

  const neT3 T = car->GetTransform();
  const neV3 P = T.pos;
  const neV3 F = T.rot[0];
  neM3 turn;
  turn.RotateXYZ(MakeV3(0.0f, steer, 0.0f));
  frontWheelDir = turn * F;

  neV3 force;
  neV3 torque;
  int wheel = 0;
  for (neSensor* sensor = car->BeginIterateSensor(); sensor && wheel < kTrafficWheels;
       sensor = car->GetNextSensor(), ++wheel) {
    const bool front = wheel < 2;
    const float d = sensor->GetDetectDepth();
    // Set before the contact test, so a wheel with depth 0 hangs at the full 1.25; a depth of 0.4
    // gives 0.85.
    wheelDrop[wheel] = kSensorReach - d;
    if (d <= 0.0f) continue;
    const neV3 n = sensor->GetDetectNormal();
    const neV3 C = sensor->GetDetectContactPoint();
    const neV3 r = T * sensor->GetLinePos() - P;

    // The first 0.15 of depth gives no spring force, though damping and grip already act. A front
    // depth of 0.4 leaves 0.25, a force of 750.
    const float e = std::max(d - kSpringDeadZone, 0.0f);
    const neV3 spring = n * (kSpringStiffness[front ? 0 : 1] * e);
    force += spring;
    torque += r.Cross(spring);

    const neV3 v = car->GetVelocityAtPoint(r);
    const float sigma = AbsF(HeadingDelta(v, frontWheelDir)) < 1.570796f ? 1.0f : -1.0f;

    // Positive while the wheel moves into the surface, pushing the car out; negative while it
    // moves away, holding it back.
    const neV3 damper = n * (kDamping * v.Dot(-n));
    force += damper;
    torque += r.Cross(damper);

    // Sliding velocity: across the steered direction in front, across the car's axis at the rear.
    const neV3 rollDir = front ? frontWheelDir : Normalized(F);
    const neV3 w = RemoveAlong(RemoveAlong(v, n), rollDir);
    wheelSpin[wheel] -= AbsF(v.Dot(rollDir)) * kSpinPerMetre * sigma * dt;

    const float l = VecLength(w);
    // Grip and drive act at the contact point, not at the sensor mount used for the spring, so
    // their torque includes the lever arm down to the road.
    const neV3 R = C - P;
    if (l > 0.0f) {
      // Grip fades with the sliding speed instead of switching direction at full size around zero:
      // 0.25 gives 150, and from 1 upwards it stays at 300.
      const float size = l < 1.0f ? kGrip * std::sqrt(l) : kGrip;
      const neV3 grip = Normalized(w) * -size;
      force += grip;
      torque += R.Cross(grip);
    }
    if (!front) {
      // The force is applied per rear wheel in contact: 120 gives 240 with both down and nothing
      // with both in the air.
      const neV3 drive = Normalized(F) * driveForce;
      force += drive;
      torque += R.Cross(drive);
    }
  }

  // Drag, chosen by the speed itself.
  const neV3 V = car->GetVelocity();
  const float s = VecLength(V);
  const neV3 u = Normalized(V);
  // Above 1 both terms add up: at speed 4 they are 0.512 and 0.48. Below 1 the quadratic term
  // takes over, 50 at speed 0.5, and brings a coasting car to rest.
  if (s > 1.0f) force -= u * (0.004f * std::pow(s, 3.5f));
  if (s >= 1.0f)
    force -= u * (0.12f * s);
  else
    force -= u * (200.0f * s * s);

  controller->SetControllerForce(force);
  controller->SetControllerTorque(torque);
}

void UpdateTraffic()
{
  const RaceCar& player = raceCars[0];
  if (!player.body || racePathLastIndex < 1) return;
  const neV3 playerPos = player.body->GetPos();
  const float step = dt100;
  float nearest = 100000.0f;
  // Limits the pass to one move; later cars still get their distance and farAway updated.
  bool respawned = false;
  const int count = std::clamp(static_cast<int>(trafficCarCount), 0, kTrafficCarRecords);

  for (int i = 0; i < count; ++i) {
    TrafficCar& car = trafficCars[i];
    if (!car.body) continue;
    const neV3 pos = car.body->GetPos();
    const float d = VecDistance(playerPos, pos);
    car.farAway = d > kTrafficFarDistance ? 1 : 0;
    if (d < nearest) {
      nearest = d;
      nearestTrafficCar = i;
    }

    // The engine heard is that of the nearest car, faded in after a change of car.
    if (i == count - 1) {
      if (nearestTrafficCar != engineTrafficCar) {
        engineTrafficCar = nearestTrafficCar;
        cityEngineFade = 0.0f;
      }
      const TrafficCar& heard = trafficCars[engineTrafficCar];
      if (heard.body) {
        const neV3 p = heard.body->GetPos();
        const neV3 vel = heard.body->GetVelocity();
        cityEngineSound.SetPositionVelocity(p.X(), p.Y(), p.Z(), vel.X(), vel.Y(), vel.Z());
        // The pitch runs from 0.3 at rest to 0.86 at speed 8 and above.
        cityEngineSound.SetPitch(std::clamp(0.3f + 0.07f * std::min(VecLength(vel), 8.0f), 0.15f, 3.0f));
      }
      cityEngineFade = std::min(cityEngineFade + 0.033f * step, 1.0f);
      cityEngineSound.SetGain(cityEngineFade);
    }

    if (!car.farAway || respawned) continue;

    // A route point 190 to 240 m from the player, searched forward from the player's next checkpoint.
    int found = -1;
    int point = WrapPathIndex(player.nextCheckpoint);
    // Tests every sixth point, wrapping past the end of the route, for at most about one lap.
    for (int stepped = 0; stepped < racePathLastIndex; stepped += 6) {
      const float pd = VecDistance(playerPos, racePath[point].position);
      if (pd > 190.0f && pd < 240.0f) {
        found = point;
        break;
      }
      point = WrapPathIndex(point + 6);
    }
    if (found < 0) continue;
    bool clear = true;
    for (int j = 0; j < count; ++j)
      if (j != i && trafficCars[j].body &&
          VecDistance(trafficCars[j].body->GetPos(), racePath[found].position) < 80.0f)
        clear = false;
    // No other point is tried in this pass; the car waits for a later call.
    if (!clear) continue;

    car.direction = GameRand() % 2;
    const int b = WrapPathIndex(car.direction == 0 ? found - 1 : found + 1);
    const int n = WrapPathIndex(car.direction == 0 ? found + 1 : found - 1);
    const neV3 A = PathPoint(found) + RightOf(PathPoint(b), PathPoint(found)) * kTrafficLaneOffset;
    const neV3 B = PathPoint(n) + RightOf(PathPoint(found), PathPoint(n)) * kTrafficLaneOffset;
    car.Place(A, Normalized(B - A));
    // Update then steers for the same lane point B that the car was placed facing.
    car.pathIndex = n;
    car.farAway = 0;
    respawned = true;
  }
}
