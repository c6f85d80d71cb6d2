// The race cars' chassis controller: springs, dampers, grip, drive and drag from four wheel sensors.
#include "sim/chassis.h"

#include <cmath>

#include "physics/physics.h"
#include "shell/shell.h"
#include "shell/vecmath.h"
#include "sim/racecar.h"

namespace {

float Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// v with its component along the unit vector a removed.
neV3 RemoveAlong(const neV3& v, const neV3& a)
{
    return v - a * v.Dot(a);
}

// F turned about the vertical axis by angle (RotateXYZ(0, angle, 0) times F).
neV3 TurnAboutY(const neV3& f, float angle)
{
    neM3 turn;
    turn.RotateXYZ(MakeV3(0.0f, angle, 0.0f));
    return turn * f;
}

neV3 Normalized(neV3 v)
{
    v.Normalize();
    return v;
}

}  // namespace

float SideGrip(float slidingSpeed, bool frontWheel)
{
    if (!(slidingSpeed > 0.0f)) return 0.0f;
    if (slidingSpeed < 1.0f) return kSlowGrip * std::sqrt(slidingSpeed);
    return kSlidingGrip[frontWheel ? 0 : 1];
}

// The speed s and unit vector u come from the same rounding as the physics layer's Normalize: the
// reciprocal of the unrounded length rounded to f32, each component product rounded to f32. L, the length
// of u, is then exactly 1, just above or just below it, and L (not s) picks the terms: above 1 the cubic
// term joins, below 1 a push of 100 L^2 replaces the linear term. The gearbox's fifth gear relies on the
// top speed this gives.
neV3 ChassisDrag(const neV3& velocity)
{
    neV3 drag;
    float q = velocity.LengthSq();
    if (q < neZeroLengthSq) return drag;
    float s = static_cast<float>(std::sqrt(static_cast<double>(q)));
    neV3 u = velocity;
    u.Normalize();
    double L = u.Length();
    if (L > 1.0) drag -= u * (0.004f * std::pow(s, 3.5f));
    if (L < 1.0)
        drag -= u * (100.0f * static_cast<float>(L * L));
    else
        drag -= u * (0.12f * s);
    return drag;
}

int RacePlace(int car)
{
    int behind = 0;
    for (int j = 0; j < MaxRaceCars; j++)
        if (j != car && raceCars[j].progress < raceCars[car].progress) behind++;
    return MaxRaceCars - behind;
}

void RaceCar::ControlChassis(neRigidBodyController* controller)
{
    neRigidBody* car = controller->GetRigidBody();
    const float dt = dt100.load(std::memory_order_relaxed);

    // 1. The body's state for the driving code and the network.
    bodyPos = car->GetPos();
    bodyRotation = car->GetRotationM3();
    angularVelocity = car->GetAngularVelocity();
    angularMomentum = car->GetAngularMomentum();

    // 2. Place.
    if (index >= 0 && index < MaxRaceCars) place = RacePlace(index);

    // 3. Speed effect.
    float t = Clamp(0.075f * VecLength(velocity) - 1.0f, 0.0f, 1.0f);
    if (t < speedBlend) speedBlend -= 0.005f * dt;
    if (t > speedBlend) speedBlend += 0.005f * dt;
    if (speedBlend > 1.0f) speedBlend = 1.0f;

    // 4. Shown steering (the forces below steer with steerInput itself).
    if (steerAngle < steerInput) steerAngle += kSteerSlew * dt;
    if (steerAngle > steerInput) steerAngle -= kSteerSlew * dt;
    steerAngle = Clamp(steerAngle, -kSteerLimit, kSteerLimit);

    // 5. Directions.
    const neT3 T = car->GetTransform();
    const neV3 P = T.pos;
    const neV3 F = T.rot[0];
    const neV3 U = T.rot[1];
    const neV3 S = T.rot[2];
    frontWheelDir = TurnAboutY(F, steerInput);
    const neV3 aim = Normalized(TurnAboutY(F, kDriftAimTurn * steerInput));
    aimDir = Normalized(MakeV3(F.X(), 0.0f, F.Z()));
    const float driftWeight = 2.0f * (0.133f + 0.032f * dt) * AbsF(steerInput);

    // 6. Wheels.
    neV3 force;
    neV3 torque;
    int wheel = 0;
    for (neSensor* sensor = car->BeginIterateSensor(); sensor && wheel < kCarWheels;
         sensor = car->GetNextSensor(), wheel++) {
        const bool front = wheel < 2;
        const int axle = front ? 0 : 1;
        const float d = sensor->GetDetectDepth();
        wheelDrop[wheel] = kSensorReach - d;
        if (d <= 0.0f) {
            markActive[wheel] = 0;
            continue;
        }
        const neV3 n = sensor->GetDetectNormal();
        const neV3 C = sensor->GetDetectContactPoint();
        const neV3 r = T * sensor->GetLinePos() - P;

        // Spring, outside the dead zone.
        float e = d - kSpringDeadZone;
        if (e < 0.0f) e = 0.0f;
        const neV3 spring = n * (kSpringStiffness[axle] * e);
        force += spring;
        torque += r.Cross(spring);

        // Whether the wheel rolls forwards or backwards.
        const neV3 v = car->GetVelocityAtPoint(r);
        const float h = HeadingDelta(v, frontWheelDir);
        const float sigma = AbsF(h) < 1.570796f ? 1.0f : -1.0f;

        // Damper along the normal.
        const float vn = v.Dot(-n);
        const neV3 damper = n * (kDamping * vn);
        force += damper;
        torque += r.Cross(damper);

        // Sliding velocity in the ground plane, less the part each wheel rolls along.
        neV3 w = RemoveAlong(v, n);
        float spinRatio = 0.0f;
        if (front) {
            w = RemoveAlong(w, frontWheelDir);
            wheelSpin[wheel] -= AbsF(v.Dot(frontWheelDir)) * kSpinPerMetre * sigma * dt;
        } else {
            const neV3 Fn = Normalized(F);
            const float rho = AbsF(v.Dot(Fn)) * kSpinPerMetre * sigma * dt;
            float delta = 0.0f;
            if (gear == 1) delta = kSpinPerMetre * kDriveSpinFactor * throttle * dt;
            if (gear == -1) delta = -(kSpinPerMetre * kDriveSpinFactor * throttle * dt);
            if (AbsF(rho) < AbsF(delta))
                delta = delta - rho;
            else
                delta = 0.0f;
            wheelSpin[wheel] -= rho + delta;
            spinRatio = delta / rho;  // infinite or not a number when the wheel does not roll
            const float g = Clamp(VecLength(w) - 2.0f, 0.0f, 1.0f);
            const neV3 D = Normalized(F + aim * (driftWeight * g));
            w = RemoveAlong(w, D);
        }

        // Sideways grip at the contact point.
        const float l = VecLength(w);
        const neV3 R = C - P;
        const float gripSize = SideGrip(l, front);
        if (gripSize > 0.0f) {
            const neV3 grip = Normalized(w) * -gripSize;
            force += grip;
            torque += R.Cross(grip);
        }

        // Rear wheels drive, turned toward the drift aim while sliding.
        if (!front) {
            const float g2 = Clamp(l - 2.0f, 0.0f, 1.0f);
            const neV3 driveDir = Normalized(Normalized(F) + aim * (driftWeight * g2));
            const neV3 drive = driveDir * driveForce;
            force += drive;
            torque += R.Cross(drive);
        }

        EmitTyreEffects(wheel, C, n, car->GetVelocityAtPoint(R), F, U, S, spinRatio);
    }

    // 7. Slip ratio.
    const neV3 V = car->GetVelocity();
    const float sideways = VecLength(RemoveAlong(V, F));
    const float total = VecLength(V);
    slipRatio = sideways / (total > 0.001f ? total : 0.001f);

    // 8. Drag.
    force += ChassisDrag(V);

    // 9. Forces for this sub-step.
    controller->SetControllerForce(force);
    controller->SetControllerTorque(torque);

    // 10.
    crashCooldown += 0.005f * dt;
}
