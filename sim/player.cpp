// The player's driving of car 0 from the five driving keys: pedals with the automatic gearbox, brake
// and reverse, steering, nitro, the player's engine and car sounds, and the race rules of car 0.
#include <algorithm>
#include <cmath>

#include "physics/physics.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/drivers.h"
#include "sim/drivetrain.h"
#include "sim/racecar.h"
#include "sim/rules.h"

// Turns the state of the driving keys into one step of the player's car: drive force, gear,
// steering and lights, then the sounds that follow from them. RaceCar::UpdatePlayer takes speed
// first, then nitro, pedals, steering, slip, engine sound and race rules, because later stages
// read values that earlier ones wrote. The shift timer and engine volume carry over between steps:
// a gear change sets both, and while the timer is above zero the accelerator gives no drive.
float playerShiftTimer = 0.0f;
// Held between kMinEngineVolume and 1 by the two helpers below. It rises twice as fast as it
// falls.
float engineVolume = kMinEngineVolume;

namespace {

constexpr float kHalfPi = 1.5707964f;

float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

void EngineVolumeUp(float dt)
{
    if (engineVolume < 1.0f) engineVolume += 0.02f * dt;
    if (engineVolume > 1.0f) engineVolume = 1.0f;
}

void EngineVolumeDown(float dt)
{
    if (engineVolume > kMinEngineVolume) engineVolume -= 0.01f * dt;
    if (engineVolume < kMinEngineVolume) engineVolume = kMinEngineVolume;
}

// The gear sound, the shift pause, the quiet engine and the backfire of a gear change.
void PlayerGearChange(RaceCar& car)
{
    playerShiftTimer = kPlayerShiftPause;
    PlaySourceIfStopped(gearSound);
    engineVolume = kMinEngineVolume;
    // targetRpm still holds the value of the previous step here, since UpdatePlayer works out the
    // new one only after the pedals.
    car.backfire = BackfireAtGearChange(car.backfire, true, car.targetRpm);
}

}  // namespace

bool DrivingKeyHeld(int k)
{
    if (k < 0 || k >= kKeyBindingCount) return false;
    int code = keyBindings[k];
    // A code outside 1 to 255 counts as a released key instead of being used as an index.
    if (code < 1 || code > 255) return false;
    return keyDown[code].load(std::memory_order_relaxed) != 0;
}

void RaceCar::UpdatePlayer(float step)
{
    const float dt = step;
    driverTag = 0;
    RunRaceClocks(*this, dt, RaceDriver::Player);

    velocity = body->GetVelocity();
    speed = std::sqrt(velocity.LengthSq());
    const float v = speed;

    FindRoutePosition(*this);
    UpdateHumanProgress(*this, true);
    UpdateRecovery(*this, playerUpsideDownTimer, dt, false);
    ApplyPursuitAndChase(dt);

    const float power = enginePower * 1.35f;
    brakeLight = HumanBrakeGlow(brakeLight, brakeLights, v, dt);
    backfire = DecayBackfire(backfire, dt);

    // Nitro: one query of the sound serves both tests.
    const bool nitroPlaying = nitroSound.IsPlaying();
    const bool nitroKey = DrivingKeyHeld(4);
    float n = 1.0f;
    exhaustFactor = 1.0f;
    if (nitroKey && !nitroExhausted && nitro < kNitroFull) {
        nitro += 0.2f * dt;
        n = 1.35f;
        exhaustFactor = 2.0f;
        if (nitroGlow < 1.0f) nitroGlow += 0.02f * dt;
        if (nitroGlow > 1.0f) nitroGlow = 1.0f;
        if (!nitroPlaying && soundOn) nitroSound.Play();
    }
    // nitro counts what has been used, so reaching kNitroFull means it is spent. The block below
    // already drains it in this same step, at half the filling rate, and the lock opens only when
    // the count is back at 0.
    if (nitro >= kNitroFull) {
        nitro = kNitroFull;
        nitroExhausted = 1;
    }
    if (!nitroKey || nitroExhausted) {
        nitro -= 0.1f * dt;
        if (nitro <= 0.0f) {
            nitro = 0.0f;
            nitroExhausted = 0;
        }
        if (nitroPlaying && soundOn) nitroSound.Stop();
        if (nitroGlow > 0.0f) nitroGlow -= 0.01f * dt;
        if (nitroGlow < 0.0f) nitroGlow = 0.0f;
    }

    playerShiftTimer -= 0.01f * dt;

    const bool accelerate = DrivingKeyHeld(2);
    const bool brake = DrivingKeyHeld(3);
    const bool over = raceOver.load(std::memory_order_acquire) != 0;
    if (accelerate && playerShiftTimer <= 0.0f && !over) {
        bool changed = false;
        gear = AutoGearbox(gear, v, &changed);
        if (changed) PlayerGearChange(*this);
        // If the change has just restarted the timer, driveForce keeps its old value here. During
        // the pause the following steps take the last branch and set it to 0, unless the brake is
        // held.
        if (playerShiftTimer <= 0.0f) driveForce = GearForce(gear, power, n);
        EngineVolumeUp(dt);
        brakeLights = 0.0f;
        reverseLights = 0.0f;
        braking = 0;
        reverseEngaged = 0;
        if (gear == 1 && playerShiftTimer <= 0.0f) throttle += 0.025f * dt;
    } else if (brake) {
        braking = 1;
        const neV3 forward = body->GetTransform().rot.M[0];
        const bool forwards = std::fabs(SafeHeadingDelta(velocity, forward)) < kHalfPi;
        // Below speed 1 the force shrinks with the square root, 75 at speed 0.25, so braking fades
        // out towards a standstill instead of throwing the car the other way.
        const float size = v >= 1.0f ? 150.0f : 150.0f * std::sqrt(v);
        driveForce = forwards ? -size : size;
        if (reverseEngaged && gear != -1) {
            gear = -1;
            PlayerGearChange(*this);
        }
        if (reverseEngaged && playerShiftTimer <= 0.0f) {
            // Up to speed 10 reverse drives at -135, or -182.25 with nitro. Above that the braking
            // force set earlier stays; for a car rolling backwards it is +150, which works against
            // the motion and limits the reverse speed.
            if (v > 0.0f && v <= 10.0f) driveForce = -135.0f * n;
            throttle += 0.025f * dt;
            EngineVolumeUp(dt);
            brakeLights = 0.0f;
            reverseLights = 1.0f;
        } else {
            if (skidLevel < Clamp((v - 1.0f) * 0.2f, 0.0f, 1.0f)) skidLevel += 0.035f * dt;
            EngineVolumeDown(dt);
            brakeLights = 1.0f;
            reverseLights = 0.0f;
        }
    } else {
        // Reverse is armed only with the brake released: braking stays 1 until the accelerator
        // clears it, so once the car coasts below speed 1 the next brake press selects gear -1.
        if (braking && v < 1.0f) reverseEngaged = 1;
        EngineVolumeDown(dt);
        driveForce = 0.0f;
        brakeLights = 0.0f;
    }

    // Steering: left wins when both keys are held; letting go centres at once.
    if (DrivingKeyHeld(0)) {
        if (steerInput < 0.0f) steerInput = 0.0f;
        // The rate grows with the lock already applied: 0.0077 per unit of dt from the centre,
        // about 0.0096 at 0.5.
        steerInput = std::min(steerInput + (0.01f + 0.005f * std::fabs(steerInput)) * 0.77f * dt, kSteerLock);
    } else if (DrivingKeyHeld(1)) {
        if (steerInput > 0.0f) steerInput = 0.0f;
        steerInput = std::max(steerInput - (0.01f + 0.005f * std::fabs(steerInput)) * 0.77f * dt, -kSteerLock);
    } else {
        steerInput = 0.0f;
    }

    const bool spinning = playerShiftTimer <= 0.0f && v < 10.0f &&
                          ((accelerate && gear == 1) || (brake && gear == -1));
    if (spinning)
        wheelspinLevel += (1.0f - 0.1f * v) * 0.06f * dt;
    else
        wheelspinLevel -= 0.0125f * dt;
    wheelspinLevel = Clamp(wheelspinLevel, 0.0f, 1.0f);

    skidLevel = SkidFromSliding(skidLevel, slipRatio, v, dt);
    ApplySkidSound(*this);

    targetRpm = TargetRpm(gear, v, throttle);
    // Only gears 1 and -1 hold the throttle level, each with its own pedal down. In the other
    // gears it runs down even while the accelerator is held.
    if ((!accelerate && gear == 1) || (!brake && gear == -1) || (gear != 1 && gear != -1))
        throttle -= 0.01f * dt;
    throttle = Clamp(throttle, 0.0f, 1.0f);

    rpm = FollowRpm(rpm, targetRpm, dt);
    float weights[3];
    EngineLayerWeights(rpm, weights);
    const float gain = PlayerEngineGain(v, rpm, engineVolume);
    const float pitch = PlayerEnginePitch(rpm);
    for (int i = 0; i < kPlayerEngineSoundCount; i++) {
        playerEngineSounds[i].SetGain(gain * weights[i]);
        SetSourcePitch(playerEngineSounds[i], pitch);
        fxState.fxEngineLayerGain[i] = gain * weights[i];
    }
    fxState.fxEngineLayerPitch = pitch;
    fxState.fxEngineGain = gain;
    fxState.fxEnginePitch = pitch;

    fxState.fxWindGain = WindGain(v);
    fxState.fxAmbientGain = AmbientGain(v);
    if (soundOn) {
        if (windSound.IsPlaying()) windSound.SetGain(fxState.fxWindGain);
        if (ambientSound.IsPlaying()) ambientSound.SetGain(fxState.fxAmbientGain);
    }

    crashGain = Clamp(crashGain - 0.02f * dt, 0.0f, 1.0f);
    if (soundOn && frictionSound.IsPlaying()) frictionSound.SetGain(crashGain);

    if (IsPoliceModel(model)) {
        float nearest = 100.0f;
        const neV3 p = body->GetPos();
        for (int j = 1; j < MaxRaceCars; j++)
            nearest = std::min(nearest, std::sqrt((raceCars[j].body->GetPos() - p).LengthSq()));
        ApplySiren(*this, PlayerSirenGain(nearest));
    }

    ApplyCarEffects(*this, n);
    // These rules come after the pedals so that what they write to the car is not overwritten by
    // the key handling.
    ApplyStartHold(*this);
    ApplyFinishBraking(*this, true);
    TestCheckpoint(*this, RaceDriver::Player);
    if (raceCountdown.load(std::memory_order_acquire) || raceOver.load(std::memory_order_acquire))
        brakeLights = 1.0f;
    if (arrestMeter >= kArrestFull) driveForce = 0.0f;
    ClearNonFiniteInputs(*this);
}
