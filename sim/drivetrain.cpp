// Drivetrain, engine sound and car effects shared by the car drivers.
#include "sim/drivetrain.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "physics/physics.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/racecar.h"

namespace {

// Computes the numbers behind a car's drive, sound and exhaust: the drivers pass in speed, gear,
// rpm and throttle, and get back the next gear, engine speed, force or gain. Within an update the
// results chain: AutoGearbox picks the gear, TargetRpm turns gear and speed into a target,
// FollowRpm moves the heard rpm towards it, and the gain, pitch and layer functions read that rpm.
// Levels such as backfire, skid and glow are passed in and returned, so the caller stores them.
// The Apply functions at the end write to the shared sounds and to the car's fxState.
constexpr float kPi = 3.14159265f;

float Clamp(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

}  // namespace

float GearTargetRpm(int gear, float v)
{
    // Each slope reaches 7500 rpm at the speed where AutoGearbox shifts up: gear 1 at 10, gear 2
    // at 16.5, gear 3 at 23.3, gear 4 at 28.3. Change a slope and its shift speed together.
    switch (gear) {
    case 1:
    case -1: return 1000.0f + 650.0f * v;
    case 2: return 1000.0f + 393.9f * v;
    case 3: return 1000.0f + 278.9f * v;
    case 4: return 1000.0f + 229.6f * v;
    case 5: return 1000.0f + 190.2f * v;
    default: return 1000.0f;
    }
}

float enginePower = 1.0f;

float FreeRevAndClamp(float target, int gear, float v, float throttle)
{
    if (gear == 1 || gear == -1) {
        float f = Clamp(1.5f - 0.25f * v, 0.0f, 1.0f);
        // Throttle fills part of the room left below the limit. Gear 1 at v = 4 with full
        // throttle: target 3600, f = 0.5, so 3900 * 0.5 = 1950 is added, giving 5550.
        float r = Clamp((kMaxRpm - target) * throttle * f, 0.0f, 6500.0f);
        target += r;
    }
    return Clamp(target, kMinRpm, kMaxRpm);
}

float TargetRpm(int gear, float v, float throttle) { return FreeRevAndClamp(GearTargetRpm(gear, v), gear, v, throttle); }

float FollowRpm(float rpm, float target, float dt)
{
    if (rpm < target) rpm += std::fabs(target - rpm) * 0.075f * dt;
    // Tests the rpm already raised above. While 0.075 * dt stays below 1 the rise stops short of
    // the target and this does nothing; a longer step overshoots and is pulled partly back here.
    if (rpm > target) rpm -= std::fabs(target - rpm) * 0.075f * dt;
    return rpm;
}

int AutoGearbox(int gear, float v, bool* changed)
{
    int before = gear;
    if (gear <= 0) gear = 1;
    // The tests cascade, so one call can climb several gears: from gear 1 at v = 24 it passes 2
    // and 3 and ends in 4.
    if (v >= 10.0f && gear < 2) gear = 2;
    if (v >= 16.5f && gear < 3) gear = 3;
    if (v >= 23.3f && gear < 4) gear = 4;
    if (v >= 28.3f && gear < 5) gear = 5;
    // Each downshift speed lies below the matching upshift speed (9 against 10, 24.3 against
    // 28.3), so a gear just taken is not dropped again at the same speed. Below 9 any higher gear
    // falls straight to 1.
    if (v < 9.0f && gear > 1) gear = 1;
    if (v < 14.5f && gear > 2) gear = 2;
    if (v < 20.3f && gear > 3) gear = 3;
    if (v < 24.3f && gear > 4) gear = 4;
    if (changed) *changed = gear != before;
    return gear;
}

float GearForce(int gear, float power, float nitro)
{
    static const float k[6] = {0.0f, 170.0f, 145.0f, 120.0f, 100.0f, 90.0f};
    if (gear < 1 || gear > 5) return 0.0f;
    float n = gear == 1 ? 1.0f : nitro;
    // Gear 1 at power 1 would give 170 and is cut to 160; gear 5 with nitro 1.5 gives 135 uncut.
    return std::min(k[gear] * power * n, kMaxDriveForce);
}

float BackfireAtGearChange(float backfire, bool playerCar, float previousTargetRpm)
{
    // A backfire still fading is left alone, so quick successive shifts do not restart it; from
    // 2.0 it takes 80 units to run out.
    if (backfire <= 0.01f && (!playerCar || previousTargetRpm > kPlayerBackfireRpm)) return kBackfireStart;
    return backfire;
}

float DecayBackfire(float backfire, float dt)
{
    if (backfire > 0.0f) backfire -= 0.025f * dt;
    if (backfire < 0.0f) backfire = 0.0f;
    return backfire;
}

float HumanBrakeGlow(float glow, float brakeLights, float v, float dt)
{
    // Full glow takes 125 units of braking and fades over 250.
    if (brakeLights > 0.0f && v > 3.0f)
        glow += 0.008f * dt;
    else
        glow -= 0.004f * dt;
    return Clamp(glow, 0.0f, 1.0f);
}

float SkidFromSliding(float skid, float slipRatio, float v, float dt)
{
    if (slipRatio > 0.035f && v > 7.0f)
        skid += 0.025f * dt;
    else
        skid -= 0.025f * dt;
    return Clamp(skid, 0.0f, 1.0f);
}

void EngineLayerWeights(float rpm, float out[3])
{
    // Maps 1000..7500 rpm to about 0..1. At 4250 rpm r is about 0.5: layer 0 has just faded out,
    // layer 1 is at about 0.87, and layer 2 stays silent until r = 0.75, near 5880 rpm.
    float r = Clamp((rpm - 1000.0f) * 0.1538f * 0.001f, 0.0f, 1.0f);
    out[0] = r <= 0.5f ? std::cos(kPi * r) : 0.0f;
    out[1] = r <= 1.5f ? std::cos(kPi * (0.666f * r - 0.5f)) : 0.0f;
    out[2] = (r >= 0.75f && r <= 1.25f) ? std::cos(kPi * (r - 1.25f)) : 0.0f;
    for (int i = 0; i < 3; i++) out[i] = Clamp(out[i], 0.0f, 1.0f);
}

float PlayerEngineGain(float v, float rpm, float loudness)
{
    // Full up to 12.5 m/s, half from 25 m/s on, as WindGain rises from 10 to 30 m/s.
    float a = Clamp(1.5f - 0.04f * v, 0.5f, 1.0f);
    float b = Clamp(0.16f * 0.001f * rpm, 0.25f, 1.0f);
    return loudness * a * b;
}

float PlayerEnginePitch(float rpm) { return Clamp((rpm - 1000.0f) * 0.00028f + 0.35f, 0.15f, 3.0f); }

float RivalEngineGain(float playerSpeed, float rpm)
{
    float a = Clamp(1.7f - 0.04f * playerSpeed, 0.5f, 1.0f);
    float b = Clamp(0.15f * 0.001f * rpm, 0.1f, 1.0f);
    return a * b;
}

float RivalEnginePitch(int carIndex, float rpm)
{
    // Cars 1, 2 and 3 are scaled by 0.9, 1.0 and 1.1, so rivals at equal rpm still sound
    // different.
    return Clamp((1.0f + 0.1f * (float)(carIndex - 2)) * ((rpm - 1000.0f) * 0.0002f + 0.4f), 0.15f, 3.0f);
}

float WindGain(float v) { return Clamp(0.05f * v - 0.5f, 0.0f, 1.0f); }
float AmbientGain(float v) { return Clamp(1.0f - 0.15f * v, 0.0f, 1.0f); }
float PlayerSirenGain(float d) { return Clamp((25.0f - d) * 0.2f, 0.0f, 1.0f); }

void PlaySourceIfStopped(SoundSource& s)
{
    if (soundOn && !s.IsPlaying()) s.Play();
}

void SetSourcePitch(const SoundSource& s, float pitch)
{
    if (s.sourceName != 0) alSourcef(s.sourceName, AL_PITCH, pitch);
}

void ApplySkidSound(RaceCar& car)
{
    float gain = std::min(car.skidLevel + car.wheelspinLevel, 1.0f);
    // An index outside the sound array skips the sound, but fxSkidGain below is still written.
    if (car.index >= 0 && car.index < kSkidSoundCount) skidSounds[car.index].SetGain(gain);
    car.fxState.fxSkidGain = gain;
}

bool IsPoliceModel(int model) { return model == 15 || model == 16; }

void ApplySiren(RaceCar& car, float gain)
{
    bool playing = sirenSound.IsPlaying();
    if (!playing && soundOn) {
        sirenSound.Play();
        // Asked again because Play may not have started the source; the gain below depends on the
        // answer.
        playing = sirenSound.IsPlaying();
    }
    neV3 p = car.body->GetPos();
    neV3 v = car.body->GetVelocity();
    sirenSound.SetPositionVelocity(p[0], p[1], p[2], v[0], v[1], v[2]);
    if (playing && soundOn) sirenSound.SetGain(gain);
}

void ApplyCarEffects(RaceCar& car, float nitro)
{
    RaceCarFx& fx = car.fxState;
    float dustB = std::min(car.skidLevel + car.wheelspinLevel, 1.0f);
    fx.fxDustA = car.skidLevel > 0.0f ? 1 : 0;
    fx.fxDustB = dustB > 0.0f ? 1 : 0;
    fx.fxFireOn = 1;
    if (nitro > 1.0f) {
        fx.fxFireColour[0] = 0.1f;
        fx.fxFireColour[1] = 0.9f;
        fx.fxFireColour[2] = 0.2f;
        fx.fxFireAlpha = 1.0f;
    } else {
        fx.fxFireColour[0] = 1.0f;
        fx.fxFireColour[1] = 0.25f;
        fx.fxFireColour[2] = 0.0f;
        // Without nitro the flame follows the backfire: alpha 0.5 at a fresh 2.0, and 0 once it
        // has decayed, though fxFireOn stays 1.
        fx.fxFireAlpha = 0.25f * car.backfire;
    }
    fx.fxSmokeOn = 1;
    fx.fxSmokeAlpha = car.backfire;
}
