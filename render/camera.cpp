// Race camera: chase and bumper views with trailing, jolt, sway and roll; culling planes; listener and
// positional sources.
#include "render/camera.h"

#include <AL/al.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "net/net.h"
#include "physics/physics.h"
#include "render/introcam.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/rules.h"
#include "sim/simstep.h"
#include "sim/traffic.h"

float cameraOffsetTargetX = 1.0f, cameraOffsetTargetZ = 0.0f;
float cameraOffsetX = 1.0f, cameraOffsetZ = 0.0f;
float cameraSwayClock = 0.0f;
neV3 cameraUpTarget = MakeV3(0.0f, 1.0f, 0.0f);

neV3 simCameraEye, simCameraTarget, simCameraUp, simCameraDir;
neV3 stepCameraEye, stepCameraTarget, stepCameraUp, stepCameraDir;
neV3 cameraEye, cameraTarget, cameraUp, cameraDir;

float frustumPlanes[kFrustumPlaneCount][4];
float cullFarPlane = 500.0f;
float introCameraEndTime = 7.0f;

Matrix4 raceCarMatrixDraw0, raceCarMatrixDraw1, raceCarMatrixDraw2, raceCarMatrixDraw3;
Matrix4* const raceCarMatrixDraws[MaxRaceCars] = {&raceCarMatrixDraw0, &raceCarMatrixDraw1, &raceCarMatrixDraw2,
                                                  &raceCarMatrixDraw3};
float renderFrameStep = 0.0f;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTrailDeadBand = 0.01f;         // trailing differences this small are left alone
constexpr float kTrailRate = 0.017f;            // share of the trailing difference per unit of dt100
constexpr float kTrailMaxStep = 9.5f;           // steps of this dt100 or more leave the trailing alone
constexpr float kUpRate = 0.01f;                // share of the up difference per unit of dt100
constexpr float kRecoveryCooldown = 0.95f;      // above this the chase camera jumps back
constexpr float kRecoveryDistance = 3.0f;       // times the normal distance after a recovery
constexpr float kFinishTurn = 0.7853982f;       // the finish view stands 45 degrees to the side
constexpr float kChaseDistance = 8.5f;
constexpr float kChaseHeight = 1.6f;
constexpr float kChaseLookAhead = 8.0f;
constexpr float kSway = 0.015f;
constexpr float kFinishSway = 0.025f;
constexpr float kRollMax = 0.125f;
constexpr float kImpactGainPerSpeed = 0.075f;
constexpr float kImpactGainBase = 0.15f;
constexpr float kImpactGainSilent = 0.225f;     // below this (under 1 m/s) an impact is silent

const neV3 kWorldUp = MakeV3(0.0f, 1.0f, 0.0f);

Vec3 ToVec3(const neV3& v) { return Vec3(v[0], v[1], v[2]); }
neV3 Translation(const Matrix4& m) { return MakeV3(m.m[12], m.m[13], m.m[14]); }

// One component eased toward its target by a share of the difference, outside a dead band.
void EaseToward(float& value, float target, float share, float deadBand)
{
    const float d = target - value;
    if (d > deadBand)
        value += std::fabs(d) * share;
    else if (d < -deadBand)
        value -= std::fabs(d) * share;
}

// The gear-change jolt: 0 down to -A and back while the backfire timer falls from 2.0 to 0.5.
float GearJolt(float backfire, float speed, float blend)
{
    const float m = std::max(speed, 15.0f);
    const float k = std::max((30.0f - m) * 0.06666f, 0.0f);
    const float a = 0.2f * k * (1.0f + 0.5f * blend);
    if (backfire > 1.5f && backfire < 2.0f) return std::sin(kPi * backfire) * a;
    // 1.5 itself belongs here, where both halves meet at -A.
    if (backfire > 0.5f && backfire <= 1.5f) return std::sin((backfire - 0.5f) * -1.5707964f) * a;
    return 0.0f;
}

// A view that never divides by zero: a direction of zero length becomes -z, and an up vector of zero
// length or along the direction becomes world up (or -z when looking straight up or down). Anything
// else is left exactly as given.
void SafeView(neV3& dir, neV3& up)
{
    if (dir.IsZero()) dir.Set(0.0f, 0.0f, -1.0f);
    neV3 unitDir = dir;
    neV3 unitUp = up;
    unitDir.Normalize();
    unitUp.Normalize();
    if (unitUp.Cross(unitDir).LengthSq() < 1e-8f) {
        up = kWorldUp;
        if (up.Cross(unitDir).LengthSq() < 1e-8f) up.Set(0.0f, 0.0f, -1.0f);
    }
}

// The planes of C = P V, each divided by the length of its normal.
void PlanesFrom(const Matrix4& projection, const Matrix4& view)
{
    float c[16];
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += projection.m[k * 4 + row] * view.m[col * 4 + k];
            c[col * 4 + row] = sum;
        }
    auto element = [&](int r, int i) { return c[i * 4 + r]; };
    const float sign[kFrustumPlaneCount] = {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f};
    const int rowOf[kFrustumPlaneCount] = {0, 0, 2, 2, 1, 1};
    for (int p = 0; p < kFrustumPlaneCount; p++) {
        for (int i = 0; i < 4; i++) frustumPlanes[p][i] = element(3, i) + sign[p] * element(rowOf[p], i);
        const float len = std::sqrt(frustumPlanes[p][0] * frustumPlanes[p][0] + frustumPlanes[p][1] * frustumPlanes[p][1] +
                                    frustumPlanes[p][2] * frustumPlanes[p][2]);
        if (len > 0.0f)
            for (int i = 0; i < 4; i++) frustumPlanes[p][i] /= len;
    }
}

// The look-at matrix of eye towards centre, safe for a zero or degenerate direction or up.
Matrix4 SafeLookAt(const neV3& eye, const neV3& centre, const neV3& up)
{
    neV3 dir = centre - eye;
    neV3 u = up;
    const bool sameCentre = !dir.IsZero();
    SafeView(dir, u);
    Matrix4 look;
    look.LookAt(ToVec3(eye), ToVec3(sameCentre ? centre : eye + dir), ToVec3(u));
    return look;
}

// The listener at the eye of the frame last drawn, the cars' sources at the cars as last drawn.
void PlaceListenerAndCarSources(int car)
{
    const neV3 v = raceCars[car].velocity;
    alListener3f(AL_POSITION, cameraEye[0], cameraEye[1], cameraEye[2]);
    alListener3f(AL_VELOCITY, v[0], v[1], v[2]);
    neV3 at = cameraDir;
    const neV3 up = kWorldUp;
    if (at.IsZero()) at.Set(0.0f, 0.0f, -1.0f);   // before the first frame is drawn
    const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);

    for (int i = 0; i < MaxRaceCars; i++) {
        const neV3 p = Translation(*raceCarMatrixDraws[i]);
        const neV3 u = raceCars[i].velocity;
        auto place = [&](SoundSource& s) { s.SetPositionVelocity(p[0], p[1], p[2], u[0], u[1], u[2]); };
        if (i == 0) {
            for (SoundSource& s : playerEngineSounds) place(s);
            place(gearSound);
            place(nitroSound);
            place(windSound);
            place(frictionSound);
            for (SoundSource& s : crashSounds) place(s);
            if (raceCars[0].fxState.fxCheckpoint == 1) {
                place(pointSound);
                if (soundOn) pointSound.Play();
            }
        } else {
            place(rivalEngineSounds[i - 1]);
        }
        place(skidSounds[i]);
    }
}

// A network client starts the impact sounds its host reports playing at the same prop bodies.
void StartReplicatedImpactSounds()
{
    for (int k = 0; k < kImpactSoundSlots && k < kNetImpactRecords; k++) {
        const NetImpactRecord& r = netImpactRecords[k];
        if (!r.playing || impactSounds[k].IsPlaying()) continue;
        if (r.propIndex < 0 || r.propIndex >= worldPropCount || r.propIndex >= kMaxWorldProps) continue;
        const WorldProp& prop = worldProps[r.propIndex];
        if (r.bodyIndex < 0 || r.bodyIndex >= prop.bodyCount || r.bodyIndex >= kMaxPropBodies) continue;
        neRigidBody* body = prop.bodies[r.bodyIndex];
        if (!body) continue;
        ImpactSoundSlot& slot = impactSoundSlots[k];
        slot = ImpactSoundSlot{1, body, r.propIndex, r.bodyIndex};
        const neV3 p = body->GetPos();
        impactSounds[k].SetPositionVelocity(p[0], p[1], p[2], 0.0f, 0.0f, 0.0f);
        if (soundOn) impactSounds[k].Play();
    }
}

// What a host (and a single-player race) tells its clients of its impact sounds.
void RecordImpactSounds()
{
    for (int k = 0; k < kImpactSoundSlots && k < kNetImpactRecords; k++) {
        const ImpactSoundSlot& slot = impactSoundSlots[k];
        netImpactRecords[k] = {slot.active && slot.body ? 1 : 0, slot.propIndex, slot.part};
    }
}

// Prop impact sounds follow their bodies while they play; a slot without a body or whose sound has
// stopped is freed.
void PlaceImpactSounds()
{
    const bool client = netRole.load() == NetRoleClient;
    if (client) StartReplicatedImpactSounds();
    for (int k = 0; k < kImpactSoundSlots; k++) {
        ImpactSoundSlot& slot = impactSoundSlots[k];
        if (!slot.active) continue;
        if (!slot.body) {
            slot.active = 0;
            continue;
        }
        SoundSource& s = impactSounds[k];
        if (!s.IsPlaying()) {
            slot.active = 0;
            continue;
        }
        const neV3 p = slot.body->GetPos();
        const neV3 v = slot.body->GetVelocity();
        s.SetPositionVelocity(p[0], p[1], p[2], v[0], v[1], v[2]);
        float gain = VecLength(v) * kImpactGainPerSpeed + kImpactGainBase;
        if (gain < kImpactGainSilent) gain = 0.0f;
        if (gain > 1.0f) gain = 1.0f;
        s.SetGain(gain);
    }
    if (!client) RecordImpactSounds();
}

// The worker's camera update of one simulation step.
void MoveSimCamera()
{
    const RaceCar& player = raceCars[0];
    const Matrix4& m = raceCarMatrixStep0;
    neV3 p = Translation(m);
    neV3 f = MakeV3(m.m[0], 0.0f, m.m[2]);
    f.Normalize();

    if (player.respawnCooldownDraw > kRecoveryCooldown) {
        cameraOffsetX = kRecoveryDistance * f[0];
        cameraOffsetZ = kRecoveryDistance * f[2];
    }
    cameraSwayClock += renderFrameStep * 0.01f;

    const bool finished = raceOver.load() != 0;
    if (finished) {
        p[1] -= 0.2f;
        f = -f;
        RotateAboutY(&f, kFinishTurn);
    }
    cameraOffsetTargetX = f[0];
    cameraOffsetTargetZ = f[2];

    const float step = dt100.load();
    if (step < kTrailMaxStep) {
        EaseToward(cameraOffsetX, cameraOffsetTargetX, kTrailRate * step, kTrailDeadBand);
        EaseToward(cameraOffsetZ, cameraOffsetTargetZ, kTrailRate * step, kTrailDeadBand);
    }

    const float speed = VecLength(player.velocity);
    const float blend = player.speedBlendDraw;
    neV3 eye, target;
    if (cameraMode.load() == 1) {
        const Matrix4& drawn = raceCarMatrixDraw0;
        neV3 g = MakeV3(drawn.m[0], drawn.m[1], drawn.m[2]);
        g.Normalize();
        const float k = 0.18f * blend * (1.0f + 2.0f * player.nitroGlowDraw) + 0.9f;
        eye = p + g * k + MakeV3(0.0f, 1.25f, 0.0f);
        target = p + g * 4.5f + MakeV3(0.0f, 1.05f, 0.0f);
    } else {
        const float d = kChaseDistance - blend + GearJolt(player.backfire, speed, blend);
        eye = MakeV3(p[0] - d * cameraOffsetX, p[1] + kChaseHeight, p[2] - d * cameraOffsetZ);
        target = MakeV3(p[0] + kChaseLookAhead * cameraOffsetX, p[1], p[2] + kChaseLookAhead * cameraOffsetZ);
    }
    simCameraEye = eye;
    simCameraTarget = target;
    if (raceCountdown.load() && racePhaseTimer.load() < introCameraEndTime) UpdateIntroCamera();

    simCameraDir = simCameraTarget - simCameraEye;
    simCameraDir.Normalize();

    const float a = finished ? kFinishSway : kSway;
    const float t = cameraSwayClock;
    RotateAboutY(&simCameraDir, std::sin(kPi * std::sin(0.28f * t)) * a);
    RotateAboutX(&simCameraDir, std::sin(kPi * std::sin(0.8f * t)) * a);
    RotateAboutZ(&simCameraDir, std::sin(kPi * std::sin(0.55f * t)) * a);

    cameraUpTarget = kWorldUp;
    const float r = (std::clamp(speed, 10.0f, 30.0f) - 10.0f) * 0.05f;
    const float sigma = player.steerInput > 0.1f ? 1.0f : (player.steerInput < -0.1f ? -1.0f : 0.0f);
    const float roll = std::clamp(kRollMax * r * sigma, -kRollMax, kRollMax);
    RotateAboutX(&cameraUpTarget, roll * cameraDir[0]);
    RotateAboutZ(&cameraUpTarget, roll * cameraDir[2]);
    cameraUpTarget.Normalize();

    for (int i = 0; i < 3; i++) EaseToward(simCameraUp[i], cameraUpTarget[i], kUpRate * step, 0.0f);
}

}  // namespace

void RotateAboutX(neV3* v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float y = v->Y();
    const float z = v->Z();
    v->Y() = c * y - s * z;
    v->Z() = s * y + c * z;
}

void RotateAboutZ(neV3* v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = v->X();
    const float y = v->Y();
    v->X() = c * x - s * y;
    v->Y() = s * x + c * y;
}

void UpdateCamera(int car, int flag)
{
    if (flag == 1) {
        neV3 dir = cameraDir;
        neV3 up = cameraUp;
        SafeView(dir, up);
        gluLookAt(cameraEye[0], cameraEye[1], cameraEye[2], cameraEye[0] + dir[0], cameraEye[1] + dir[1],
                  cameraEye[2] + dir[2], up[0], up[1], up[2]);
        return;
    }
    if (flag != 0) return;
    MoveSimCamera();
    PlaceListenerAndCarSources(car >= 0 && car < MaxRaceCars ? car : 0);
    PlaceImpactSounds();
}

void ComputeViewFrustum(int view)
{
    const DisplayMode* mode = DisplayModeByIndex(resolutionIndex);
    const float aspect = mode ? float(mode->width) / float(mode->height) : 4.0f / 3.0f;
    Matrix4 projection;
    Matrix4 look;
    if (view == 0) {
        const RaceCar& player = raceCars[0];
        projection.Perspective(65.0f + 10.0f * player.speedBlend * (1.0f + 2.0f * player.nitroGlow), aspect, 1.0f,
                               cullFarPlane);
        look = SafeLookAt(simCameraEye, simCameraTarget, simCameraUp);
    } else {
        projection.Perspective(90.0f, aspect, 1.0f, 50.0f);
        look = SafeLookAt(Translation(raceCarMatrixStep0), simCameraEye - (simCameraTarget - simCameraEye), simCameraUp);
    }
    PlanesFrom(projection, look);
}

void TakeCameraSnapshot()
{
    cameraEye = stepCameraEye;
    cameraTarget = stepCameraTarget;
    cameraUp = stepCameraUp;
    cameraDir = stepCameraDir;
    for (int i = 0; i < MaxRaceCars; i++) *raceCarMatrixDraws[i] = *raceCarMatrixSteps[i];
    renderFrameStep = stepDt100;
}
