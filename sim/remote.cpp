// A remote player's car on a network host, driven from its slot's controls with its own analog
// driving model, and a network client's replicated effects played on its own sounds.
#include "sim/remote.h"

#include <algorithm>
#include <cmath>

#include "net/net.h"
#include "physics/physics.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/drivers.h"
#include "sim/drivetrain.h"
#include "sim/rules.h"

// Turns one network slot's analog controls into the gear, drive force, steering, lamps and sounds
// of a host's car, and on a client plays received sound values back. UpdateRemotePlayer reads the
// body's velocity first, then settles progress, nitro, gear, brake, skid and engine sound, leaving
// the results in the car's fields and fxState. Start hold and finish braking follow, because they
// overwrite the drive force and steering. The timers are kept per car index and last across steps,
// so ResetRemoteDrivers must clear them between races.
float remoteShiftTimers[MaxRaceCars] = {};
float remoteUpsideDownTimers[MaxRaceCars] = {};
float remoteSteerScale = 0.0f;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kNitroBurnFactor = 1.35f;

float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

}  // namespace

void ResetRemoteDrivers()
{
    for (int i = 0; i < MaxRaceCars; i++) remoteShiftTimers[i] = remoteUpsideDownTimers[i] = 0.0f;
    remoteSteerScale = 0.0f;
}

// The tests run in sequence, so one call can pass several gears: at u = 1 and v = 24 a car in gear
// 1 leaves in gear 4. Each down test sits below its up test (9 against 10 for gear 2 at full
// throttle), which keeps the gear from flickering at a threshold.
int RemoteGearbox(int gear, float v, float u)
{
    if (!(u > 0.01f)) return gear;
    if (v >= 10.0f * u && gear < 2) gear = 2;
    if (v >= 16.5f * u && gear < 3) gear = 3;
    if (v >= 23.3f * u && gear < 4) gear = 4;
    if (v >= 28.5f * u && gear < 5) gear = 5;
    if (v < 10.0f * u - 1.0f && gear > 1) gear = 1;
    if (v < 16.5f * u - 2.0f && gear > 2) gear = 2;
    if (v < 23.3f * u - 3.0f && gear > 3) gear = 3;
    if (v < 28.5f * u - 4.2f && gear > 4) gear = 4;
    return gear;
}

// Only gears 2 to 5 use power. Full throttle without nitro gives 135 in first and -135 in reverse,
// which stops pulling at 10 x u.
float RemoteGearForce(int gear, float v, float u, float power, float nitro)
{
    float force = 0.0f;
    switch (gear) {
    case -1: force = v < 10.0f * u ? -180.0f * 0.75f * u * nitro : 0.0f; break;
    case 1: force = 180.0f * 0.75f * u * nitro; break;
    case 2: force = 150.0f * u * power * nitro; break;
    case 3: force = 120.0f * u * power * nitro; break;
    case 4: force = 100.0f * u * power * nitro; break;
    case 5: force = 90.0f * u * power * nitro; break;
    default: break;
    }
    return v > 32.0f ? 0.0f : force;
}

float RemoteSteerInput(float steer, float v)
{
    remoteSteerScale = (50.0f - v) * 0.017f;
    return -steer * 0.7f * remoteSteerScale;
}

void RaceCar::UpdateRemotePlayer(float step, int32_t slot)
{
    const float dt = step;
    slot = std::clamp(slot, 0, kNetMaxClients - 1);
    const NetControls& in = netSlots[slot].controls;
    // u scales the shift thresholds and the force, and b is a blend weight, so a value outside 0
    // to 1 would push the brake blend past its target.
    const float u = Clamp(in.throttle, 0.0f, 1.0f);
    const float b = Clamp(in.brake, 0.0f, 1.0f);
    const int me = std::clamp(index, 0, MaxRaceCars - 1);
    float& shiftTimer = remoteShiftTimers[me];

    driverTag = slot + 1;
    RunRaceClocks(*this, dt, RaceDriver::Remote);

    velocity = body->GetVelocity();
    speed = std::sqrt(velocity.LengthSq());
    const float v = speed;
    // The order matters: the search sets pathPoint and pathFraction, progress adds them up and may
    // move lastPathPoint, and recovery measures its distance from that point.
    FindRoutePosition(*this);
    UpdateHumanProgress(*this, false);
    UpdateRecovery(*this, remoteUpsideDownTimers[me], dt, true);

    const float power = enginePower * 1.35f;
    // brakeLights still holds the previous step's lamps here; this step's value is set further
    // down.
    brakeLight = HumanBrakeGlow(brakeLight, brakeLights, v, dt);
    backfire = DecayBackfire(backfire, dt);

    // Nitro: a tank that fills while the button is up and burns while it is held.
    float n = 1.0f;
    exhaustFactor = 1.0f;
    remoteNitroFactor = 1.0f;
    fxState.fxNitroEvent = 0;
    if (!in.nitroButton) {
        fxState.fxNitroEvent = 2;
        if (nitro < kNitroFull) nitro = std::min(nitro + 0.05f * dt, kNitroFull);
        if (nitroGlow > 0.0f) nitroGlow = std::max(nitroGlow - 0.01f * dt, 0.0f);
    } else {
        // Burning takes 0.3 per unit, so a tank of 100 lasts about 333 units, or 3.3 seconds;
        // refilling at 0.05 takes 20 seconds.
        if (nitro > 0.0f) {
            nitro -= 0.3f * dt;
            n = kNitroBurnFactor;
            exhaustFactor = 3.0f;
            remoteNitroFactor = 1.5f;
            if (nitroGlow < 1.0f) nitroGlow = std::min(nitroGlow + 0.02f * dt, 1.0f);
            fxState.fxNitroEvent = 1;
        }
        // Not an else: the step that empties the tank also comes here, so its event ends as 2
        // although n still boosts that step. Holding the button on an empty tank never refills it.
        if (nitro <= 0.0f) {
            nitro = 0.0f;
            if (nitroGlow > 0.0f) nitroGlow = std::max(nitroGlow - 0.02f * dt, 0.0f);
            fxState.fxNitroEvent = 2;
        }
    }

    driveForce = 0.0f;
    shiftTimer -= 0.01f * dt;
    const int oldGear = gear;
    if (in.forward && gear < 1 && shiftTimer <= 0.0f && v < 10.0f) {
        gear = 1;
        shiftTimer = kRemoteShiftPause;
    }
    if (!in.forward && gear != -1 && shiftTimer <= 0.0f && v < 10.0f) {
        gear = -1;
        shiftTimer = kRemoteShiftPause;
    }
    // While the pause runs, driveForce stays at the 0 set above. A shift made by RemoteGearbox
    // still gets the new gear's force in this step; its pause starts below.
    if (shiftTimer <= 0.0f) {
        gear = RemoteGearbox(gear, v, u);
        driveForce = RemoteGearForce(gear, v, u, power, n);
    }

    fxState.fxGearEvent = 0;
    if (gear != oldGear) {
        shiftTimer = kRemoteShiftPause;
        fxState.fxGearEvent = 1;
        backfire = BackfireAtGearChange(backfire, false, targetRpm);
    }

    const bool firstGear = gear == 1 || gear == -1;
    // Load builds only in first or reverse, from 0 to 1 in about 40 units at full throttle. In the
    // other gears and during a shift pause it drains.
    if (firstGear && shiftTimer <= 0.0f && throttle < u) throttle += 0.025f * dt;
    else throttle -= 0.012f * dt;
    throttle = Clamp(throttle, 0.0f, 1.0f);
    remoteThrottle += remoteThrottle < u ? 0.01f * dt : -0.01f * dt;
    remoteThrottle = Clamp(remoteThrottle, kMinEngineVolume, 1.0f);

    // The brake control blends the drive force toward a brake force against the motion.
    const neV3 forward = body->GetTransform().rot.M[0];
    const bool forwards = std::fabs(SafeHeadingDelta(velocity, forward)) < kHalfPi;
    // Below 1 m/s the brake force fades with the square root of speed (90 at 0.25 m/s, 0 at rest),
    // so braking does not push a standing car.
    const float size = v >= 1.0f ? 180.0f : 180.0f * std::sqrt(v);
    const float brakeTarget = forwards ? -size : size;
    // b = 0 keeps the drive and b = 1 gives the full brake force; a drive of 135 with a target of
    // -180 and b = 0.5 becomes -22.5.
    driveForce -= (driveForce - brakeTarget) * b;
    if (v >= 1.0f && skidLevel < Clamp((v - 1.0f) * 0.1f, 0.0f, 1.0f)) skidLevel += 0.025f * b * dt;

    reverseLights = gear == -1 ? 1.0f : 0.0f;
    brakeLights = b > 0.01f ? 1.0f : 0.0f;
    steerInput = RemoteSteerInput(in.steer, v);

    // The limits on u and v keep the square root and the speed factor positive. At rest with full
    // throttle the gain is about 0.044 per unit, against a constant loss of 0.0125.
    if (u > 0.4f && firstGear && v < 10.0f && shiftTimer <= 0.0f)
        wheelspinLevel += (1.0f - 0.1f * v) * std::sqrt(u - 0.4f) * 0.057f * dt;
    wheelspinLevel = Clamp(wheelspinLevel - 0.0125f * dt, 0.0f, 1.0f);

    skidLevel = SkidFromSliding(skidLevel, slipRatio, v, dt);
    ApplySkidSound(*this);

    targetRpm = TargetRpm(gear, v, throttle);
    rpm = FollowRpm(rpm, targetRpm, dt);
    float weights[3];
    EngineLayerWeights(rpm, weights);
    const float gain = PlayerEngineGain(v, rpm, remoteThrottle);
    const float pitch = PlayerEnginePitch(rpm);
    // This machine plays the car through one engine source. The layer, wind and ambient values
    // below are only recorded in fxState.
    if (index >= 1 && index < MaxRaceCars) {
        rivalEngineSounds[index - 1].SetGain(gain);
        SetSourcePitch(rivalEngineSounds[index - 1], pitch);
    }
    for (int k = 0; k < 3; k++) fxState.fxEngineLayerGain[k] = gain * weights[k];
    fxState.fxEngineLayerPitch = pitch;
    fxState.fxEngineGain = gain;
    fxState.fxEnginePitch = pitch;
    fxState.fxWindGain = WindGain(v);
    fxState.fxAmbientGain = AmbientGain(v);

    crashGain = Clamp(crashGain - 0.02f * dt, 0.0f, 1.0f);

    const float m = std::sqrt(body->GetAngularMomentum().LengthSq());
    fxState.fxCrashEvent = 0;
    if (m > 800.0f && m <= 1200.0f && crashCooldown > 1.0f) {
        crashCooldown = 0.0f;
        fxState.fxCrashEvent = 1;
    }
    if (m > 1200.0f && m <= 30000.0f && crashCooldown > 1.0f) {
        crashCooldown = 0.0f;
        fxState.fxCrashEvent = 2;
    }
    crashCooldown += 0.005f * dt;

    ApplyCarEffects(*this, n);
    ApplyStartHold(*this);
    ApplyFinishBraking(*this, true);
    TestCheckpoint(*this, RaceDriver::Remote);
    // TestCheckpoint may have ended the race after ApplyFinishBraking ran, so the lamps are set
    // again here; the braking force itself starts with the next step.
    if (raceCountdown.load(std::memory_order_acquire) || raceOver.load(std::memory_order_acquire))
        brakeLights = 1.0f;
    ClearNonFiniteInputs(*this);
}

void RaceCar::ApplyReplicatedEffects()
{
    const int i = index;
    if (i < 0 || i >= MaxRaceCars) return;
    skidSounds[i].SetGain(fxState.fxSkidGain);
    if (i > 0) {
        rivalEngineSounds[i - 1].SetGain(fxState.fxEngineGain);
        SetSourcePitch(rivalEngineSounds[i - 1], fxState.fxEnginePitch);
        return;
    }
    for (int k = 0; k < kPlayerEngineSoundCount; k++) {
        playerEngineSounds[k].SetGain(fxState.fxEngineLayerGain[k]);
        SetSourcePitch(playerEngineSounds[k], fxState.fxEngineLayerPitch);
    }
    ambientSound.SetGain(fxState.fxAmbientGain);
    windSound.SetGain(fxState.fxWindGain);
    // With sound off the gains above are still applied, but no one-shot is started or stopped.
    if (!soundOn) return;
    if (fxState.fxGearEvent == 1 && !gearSound.IsPlaying()) gearSound.Play();
    const bool nitroPlaying = nitroSound.IsPlaying();
    // The event values are not cleared here, so the IsPlaying tests keep a repeated value from
    // restarting a sound. A nitro event of 0 leaves the sound as it is.
    if (fxState.fxNitroEvent == 1 && !nitroPlaying) nitroSound.Play();
    if (fxState.fxNitroEvent == 2 && nitroPlaying) nitroSound.Stop();
    if (fxState.fxCrashEvent == 1 && !crashSounds[0].IsPlaying()) crashSounds[0].Play();
    if (fxState.fxCrashEvent == 2 && !crashSounds[1].IsPlaying()) crashSounds[1].Play();
    if (frictionSound.IsPlaying()) frictionSound.SetGain(crashGain);
}
