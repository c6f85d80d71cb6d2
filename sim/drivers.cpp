// The computer drivers of cars 1 to 3: rivals that race the route with a rubber band to the player, the
// pursuit's police car that hunts the player, and the chase's racers that pull over once held.
#include "sim/drivers.h"

#include <algorithm>
#include <cmath>

#include "assets/route.h"
#include "frontend/career.h"
#include "net/net.h"
#include "physics/physics.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/drivetrain.h"
#include "sim/racecar.h"
#include "sim/rules.h"

// Each computer car's update turns its place on the route, its gap to the leading human and the
// nearest computer car into a target speed and an aim, and from these into driveForce and
// steerInput, which the chassis controller reads. The rubber band sets engine power and base
// speed, and the corner ahead lowers that speed. Below the target the gearbox drives; at or above
// it braking takes over. Later steps overwrite the results of earlier ones, so their order is part
// of the behaviour. The cars share one wobble phase, which each update moves on.
float aiWobblePhase = 0.0f;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kAheadCone = 0.9424779f;   // 54 degrees either side of the aim counts as ahead
constexpr float kHuntRange = 35.0f;        // beyond every avoid range: the hunting police keeps no distance

float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

float Distance(const neV3& a, const neV3& b) { return std::sqrt((b - a).LengthSq()); }

neV3 Flat(neV3 v)
{
    v[1] = 0.0f;
    return v;
}

// v brought to unit length; a vector without direction gives the fallback instead.
neV3 UnitOr(neV3 v, const neV3& fallback)
{
    // Keeps a near-zero vector out of Normalize, so no non-number reaches the headings built from
    // the result.
    if (v.LengthSq() < neZeroLengthSq) return fallback;
    return v.Normalize();
}

// racePathLastIndex is itself a valid point, so the wrap to 0 comes only after it.
int NextPoint(int i) { return i + 1 > racePathLastIndex ? 0 : i + 1; }

// Aim point sliding from point a toward the next one as the car closes in: t = 1 - min(k |a - p|, 1).
neV3 SlidingTarget(int a, const neV3& p, float k)
{
    // With k = 0.0666 the aim stays on point a until the car is about 15 units away, is halfway to
    // the next point at 7.5, and reaches it as the car arrives at a. The aim thus moves on without
    // a jump.
    const neV3& A = racePath[WrapRouteIndex(a)].position;
    const neV3& B = racePath[NextPoint(WrapRouteIndex(a))].position;
    float t = 1.0f - std::min(k * Distance(A, p), 1.0f);
    return A + (B - A) * t;
}

}  // namespace

void RubberBand(float gap, float leadGap, float* speedFactor, float* baseSpeed)
{
    if (gap >= 0.0f) {
        *speedFactor = std::min(1.0f + 0.01f * std::pow(gap, 2.5f), 2.0f);
        *baseSpeed = 32.0f;
    } else {
        *speedFactor = std::max(1.0f - 0.75f * gap * gap, 0.5f);
        *baseSpeed = std::max(30.0f - 0.25f * leadGap * leadGap, 10.0f);
    }
}

// Angles up to 0.2 rad cost nothing. An angle of 0.5 at base speed 32 gives 0.7 * 32 = 22.4; from
// 1.0 rad on the factor stays at 0.2, and the result never drops below 6.
float CornerSpeed(float cornerAngle, float baseSpeed)
{
    float c = std::fabs(cornerAngle);
    if (c > 0.2f) return std::max((1.0f - std::min(c - 0.2f, 0.8f)) * baseSpeed, 6.0f);
    return baseSpeed;
}

void ClearNonFiniteInputs(RaceCar& car)
{
    if (!std::isfinite(car.driveForce)) car.driveForce = 0.0f;
    if (!std::isfinite(car.steerInput)) car.steerInput = 0.0f;
}

void RaceCar::UpdateAi(float step)
{
    const float dt = step;
    const bool countdown = raceCountdown.load(std::memory_order_acquire) != 0;
    const bool pursuit = career.raceKind == RaceKindPursuit;
    // Single player: cars 1 to 3; on a network host the cars after the remote players'.
    const bool host = netRole.load() == NetRoleHost;
    // The clamp keeps humans between 1 and MaxRaceCars, so the loops over raceCars stay in range
    // whatever the network count says.
    const int humans = host ? 1 + std::clamp<int>(netRemoteCarCount.load(), 0, MaxRaceCars - 1) : 1;
    const int firstComputerCar = humans;

    driverTag = -1;
    RunRaceClocks(*this, dt, RaceDriver::Computer);

    // Rubber band to the leading human car.
    float leader = raceCars[0].progress;
    for (int k = 1; k < humans; k++) leader = std::max(leader, raceCars[k].progress);
    UpdateComputerProgress(*this);
    // The 10 added here means a car level with the leader already has a gap of 10, hence full
    // boost; it is held back only once it leads by more than 10.
    const float gap = leader + 10.0f - progress;
    float leadGap = 0.0f;
    // Starting from 0, leadGap stays 0 until some computer car leads by more than 10.
    for (int k = firstComputerCar; k < MaxRaceCars; k++) leadGap = std::min(leadGap, leader + 10.0f - raceCars[k].progress);
    float s = 1.0f, V = 32.0f;
    RubberBand(gap, leadGap, &s, &V);

    // The avoid range is 0 up to a progress of about 6.7 and grows to 30 at about 13.3, so cars
    // packed on the grid do not brake for each other.
    const float R = 30.0f * Clamp(0.15f * progress - 1.0f, 0.0f, 1.0f);

    // The nearest other computer car; ties keep the lower number.
    const neV3 p = body->GetPos();
    int nearest = -1;
    float Dn = 0.0f;
    for (int k = firstComputerCar; k < MaxRaceCars; k++) {
        if (k == index) continue;
        float d = Distance(p, raceCars[k].body->GetPos());
        if (nearest < 0 || d < Dn) {
            nearest = k;
            Dn = d;
        }
    }
    // Reached when this is the only computer car; the distance to car 1 then stands in.
    if (nearest < 0) {
        nearest = 1;
        Dn = Distance(p, raceCars[1].body->GetPos());
    }
    // Dc equal to R means that no car is ahead, since the following test further down needs Dc
    // strictly below R.
    float Dc = R;
    {
        neV3 toNearest = raceCars[nearest].body->GetPos() - p;
        if (toNearest.LengthSq() >= neZeroLengthSq && Dn < R &&
            std::fabs(SafeHeadingDelta(aimDir, toNearest.Normalize())) < kAheadCone)
            Dc = Dn;
    }

    exhaustFactor = 1.0f;
    remoteNitroFactor = 1.0f;
    const float power = enginePower * 1.4f * s;
    const float n = 1.0f;

    brakeLights = 0.0f;
    reverseLights = 0.0f;
    brakeLight = Clamp(brakeLight - 0.004f * dt, 0.0f, 1.0f);
    backfire = DecayBackfire(backfire, dt);

    velocity = body->GetVelocity();
    speed = std::sqrt(velocity.LengthSq());
    const float v = speed;
    const neV3 forward = body->GetTransform().rot.M[0];
    const bool forwards = std::fabs(SafeHeadingDelta(velocity, forward)) < kHalfPi;

    targetRpm = GearTargetRpm(gear, v);

    // Steering toward the route, or straight at the player for the hunting police car.
    const neV3 aim = UnitOr(Flat(aimDir), UnitOr(Flat(forward), MakeV3(1.0f, 0.0f, 0.0f)));
    neV3 d = UnitOr(Flat(SlidingTarget(aiPathIndex, p, 0.0666f) - p), aim);
    // Route points passed since the start: on lap 2 with a last index of 50, point 5 counts as 55.
    // Laps 0 and 1 add nothing.
    if (pursuit && !countdown) trapCount = aiPathIndex + racePathLastIndex * std::max(lap - 1, 0);
    // Car 3 follows the route until its count has caught up with the player's, and goes back to
    // the route if it falls behind again.
    const bool hunting = pursuit && index == 3 && trapCount >= raceCars[0].trapCount;
    const neV3 toPlayer = UnitOr(Flat(raceCars[0].body->GetPos() - p), aim);
    if (hunting) {
        d = toPlayer;
        Dc = kHuntRange;
    }
    aiWobblePhase += (0.003f + 0.0003f * (float)index) * dt;
    {
        // The offset of 30 per index gives each car its own point on the sine, although the phase
        // is shared.
        const float w = std::sin(30.0f * (float)index + aiWobblePhase);
        const int a = WrapRouteIndex(aiPathIndex);
        neV3 e = Flat(racePath[NextPoint(a)].position - racePath[a].position);
        if (e.LengthSq() >= neZeroLengthSq) {
            e.Normalize();
            neV3 side = MakeV3(0.0f, 1.0f, 0.0f).Cross(e);
            side = UnitOr(side, side);
            // Shifts the aim sideways by up to 0.12 of its length, about 7 degrees, so the cars
            // weave a little.
            d = UnitOr(d + side * (0.12f * w), d);
        }
    }
    float sigma = SafeHeadingDelta(aimDir, d);

    // Corner ahead.
    neV3 dAhead = UnitOr(Flat(SlidingTarget(aiLookAheadIndex, p, 0.1333f) - p), aim);
    if (hunting) dAhead = toPlayer;
    const float corner = SafeHeadingDelta(aimDir, dAhead);
    float Vt = CornerSpeed(corner, V);

    // Route advance, also during the countdown.
    if (CarReachesPoint(*this, aiPathIndex)) {
        aiPathIndex = NextPoint(WrapRouteIndex(aiPathIndex));
        // Faster cars look further ahead: at speed 10 this is 4 points past the new path index.
        int m = aiPathIndex + (int)(0.35f * v + 1.0f);
        aiLookAheadIndex = WrapRouteIndex(std::max(aiLookAheadIndex, m));
    }

    if (aiReversing) {
        brakeLights = 0.0f;
        reverseLights = 1.0f;
        Vt = -10.0f;
        driveForce = -std::min(170.0f * power, kMaxDriveForce);
        // Full lock away from the aim, because a car rolling backwards turns its nose the opposite
        // way.
        sigma = sigma > 0.0f ? -kSteerLock : kSteerLock;
        gear = -1;
        aiReverseTimer -= 0.02f * dt;
        if (aiReverseTimer <= 0.0f) {
            aiReversing = 0;
            aiReverseTimer = 0.0f;
        }
    }
    // The steps below see the flag as the reversing left it: the update that ends it already brakes.
    const bool reversing = aiReversing != 0;

    if (v < Vt && !reversing) {
        bool changed = false;
        gear = AutoGearbox(gear, v, &changed);
        if (changed) backfire = BackfireAtGearChange(backfire, false, targetRpm);
        driveForce = GearForce(gear, power, n);
        // Throttle builds only in first gear with no computer car within R; otherwise it decays
        // below.
        if (gear == 1 && Dn > R) throttle += 0.025f * dt;
    }

    targetRpm = FreeRevAndClamp(targetRpm, gear, v, throttle);
    if (gear != 1 || Dn <= R) throttle -= 0.01f * dt;
    throttle = Clamp(throttle, 0.0f, 1.0f);
    if (raceOver.load(std::memory_order_acquire)) throttle = 0.0f;

    // Engine blips on the grid.
    if (countdown) {
        // From 0 to 1 the phase is a two-second half sine of revs; from 1 to 3 the engine idles.
        // The idle part runs faster for higher indices, about 4 seconds for car 1 and 2.2 for car
        // 3, so the blips drift apart.
        if (revPhase < 1.0f) {
            revPhase += 0.005f * dt;
            targetRpm = Clamp(1000.0f + 10000.0f * std::sin(3.14f * revPhase), kMinRpm, kMaxRpm);
            rpm = targetRpm;
        } else {
            revPhase += (0.003f + 0.002f * (float)index) * dt;
            targetRpm = kMinRpm;
        }
        if (revPhase > 3.0f) revPhase = 0.0f;
        throttle = (targetRpm - 1000.0f) * 0.0001538f * Clamp(1.5f - 0.25f * v, 0.0f, 1.0f);
    }

    rpm = FollowRpm(rpm, targetRpm, dt);
    const float gain = RivalEngineGain(raceCars[0].speed, rpm);
    const float pitch = RivalEnginePitch(index, rpm);
    if (index >= 1 && index <= kRivalEngineSoundCount) {
        rivalEngineSounds[index - 1].SetGain(gain);
        SetSourcePitch(rivalEngineSounds[index - 1], pitch);
    }
    fxState.fxEngineGain = gain;
    fxState.fxEnginePitch = pitch;

    // Braking down to the target speed, and keeping distance from the computer car ahead.
    bool braked = false, followed = false;
    float b = 0.0f, f = 0.0f;
    if (v >= Vt && !reversing) {
        brakeLights = 1.0f;
        reverseLights = 0.0f;
        // At speed 20 with target 12 the size is 80 + 120 = 200. Below speed 1 the square root
        // takes it to 0 at rest, so braking cannot push a standing car.
        float size = v >= 1.0f ? 10.0f * std::fabs(v - Vt) + 120.0f
                               : std::sqrt(v) * (10.0f * std::fabs(v - Vt) + 50.0f);
        b = forwards ? -size : size;
        if (skidLevel < Clamp((v - 1.0f) * 0.2f, 0.0f, 1.0f)) skidLevel += 0.05f * dt;
        braked = true;
    }
    const bool over = raceOver.load(std::memory_order_acquire) != 0;
    if (Dc < R && !reversing && !countdown && !over) {
        // With R = 30 and Dc = 15 the factor is 5, so at speed 20 the force is 100 against the
        // motion. Near the edge of the range it is held at 1.
        float k = std::max(10.0f * (R - Dc) / R, 1.0f);
        f = forwards ? -k * v : k * v;
        followed = true;
    }
    // Replaces the gearbox's force, so a car that is following does not drive even below its
    // target speed.
    if (braked || followed) driveForce = b + f;
    if (Dn < R / 2.0f && std::fabs(f) > 0.1f) {
        brakeLights = 1.0f;
        reverseLights = 0.0f;
    }

    // Stuck: crawling below the target for 3 seconds starts 1.5 seconds of reversing.
    if (v < 1.5f && !reversing && !countdown && !over && v < Vt) {
        // The same timer counts up while stuck and down, twice as fast, while reversing. Reversing
        // itself starts with the next update.
        aiReverseTimer += 0.01f * dt;
        if (aiReverseTimer > 3.0f) aiReversing = 1;
    }
    if (v >= 1.5f && !reversing) aiReverseTimer = 0.0f;

    steerInput = Clamp(sigma, -kSteerLock, kSteerLock);

    if (IsPoliceModel(model)) ApplySiren(*this, 1.0f);

    skidLevel = SkidFromSliding(skidLevel, slipRatio, v, dt);
    throttle = Clamp(throttle, 0.0f, 1.0f);
    // Half a unit below the target at throttle 0.8 gives 0.4; at or above the target it is 0.
    wheelspinLevel = Clamp(Clamp(Vt - v, 0.0f, 1.0f) * throttle, 0.0f, 1.0f);
    ApplySkidSound(*this);

    if (brakeLights > 0.0f && v > 3.0f)
        brakeLight += 0.01f * dt;
    else
        brakeLight -= 0.0025f * dt;
    brakeLight = Clamp(brakeLight, 0.0f, 1.0f);

    ApplyCarEffects(*this, n);
    ApplyStartHold(*this);
    ApplyFinishBraking(*this, false);
    TestCheckpoint(*this, RaceDriver::Computer);

    // This and the arrest below come after the steps that set drive and steering, so their values
    // stand.
    if (bumpTimer > 0.0f) {
        bumpTimer -= 0.01f * dt;
        driveForce = 0.0f;
        if (bumpTimer < 0.0f) bumpTimer = 0.0f;
    }
    if (raceCountdown.load(std::memory_order_acquire)) brakeLights = 1.0f;
    if (arrestMeter >= kArrestFull) {
        driveForce = 0.0f;
        steerInput = kSteerLock;
    }
    // Must stay last, so that a non-number from any step above becomes 0 before the chassis uses
    // it.
    ClearNonFiniteInputs(*this);
}
