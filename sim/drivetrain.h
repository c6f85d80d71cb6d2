// Drivetrain, engine sound and car effects shared by the car drivers: gears, engine speed, drive force,
// backfire, skid level, the engine and car sound mixes and the effect block each update leaves.
// Worker thread only, inside the simulation step; no state of its own.
#pragma once

class RaceCar;
struct SoundSource;

constexpr float kMaxDriveForce = 160.0f;      // every gear's force is capped here
constexpr float kMinRpm = 1000.0f;
constexpr float kMaxRpm = 7500.0f;
constexpr float kBackfireStart = 2.0f;        // set at a gear change
constexpr float kPlayerBackfireRpm = 7000.0f; // the player's car backfires only above this target

// Power factor of the player's car, set by the front end before a race (the computer cars use it too).
extern float enginePower;

// Engine speed the gear and the speed ask for, before the free rev: gear 0 1000, gears +-1 1000 + 650 v, ...
float GearTargetRpm(int gear, float v);

// The free rev in gears 1 and -1 (from the throttle, up to 2 m/s fully, none from 6 m/s), then the
// clamp to 1000..7500.
float FreeRevAndClamp(float target, int gear, float v, float throttle);

// The whole target: the gear's value, the free rev in gears 1 and -1 from the throttle, clamped to
// 1000..7500.
float TargetRpm(int gear, float v, float throttle);

// The heard engine speed follows the target (rule of one rise, then one fall tested with the new value).
float FollowRpm(float rpm, float target, float dt);

// Automatic gearbox: a gear of 0 or below becomes 1, then the up and down shifts in order. Returns the
// new gear; *changed is set when it differs from the given one.
int AutoGearbox(int gear, float v, bool* changed);

// Force of a forward gear 1..5: min(k P n, 160); nitro n does not apply in gear 1. Other gears give 0.
float GearForce(int gear, float power, float nitro);

// Backfire after the decay: at a gear change it is set to 2.0 when it is 0.01 or less (and, for the
// player's car, the previous target rpm was above 7000).
float BackfireAtGearChange(float backfire, bool playerCar, float previousTargetRpm);

// Decay of the backfire by 0.025 per unit, floor 0.
float DecayBackfire(float backfire, float dt);

// Brake-light glow of human cars: +0.008 per unit while lit above 3 m/s, else -0.004; 0..1.
float HumanBrakeGlow(float glow, float brakeLights, float v, float dt);

// Skid level from sliding: +0.025 per unit when slip > 0.035 and v > 7, else -0.025; 0..1.
float SkidFromSliding(float skid, float slipRatio, float v, float dt);

// Engine layer weights of rpm (three layers, each 0..1).
void EngineLayerWeights(float rpm, float out[3]);

// Engine mixes: base gain and pitch.
float PlayerEngineGain(float v, float rpm, float loudness);   // also the remote car's mix
float PlayerEnginePitch(float rpm);
float RivalEngineGain(float playerSpeed, float rpm);
float RivalEnginePitch(int carIndex, float rpm);

float WindGain(float v);
float AmbientGain(float v);
// The player's police siren: clamp((25 - d) * 0.2, 0, 1).
float PlayerSirenGain(float nearestRacerDistance);

// Starts a source that is not playing, only while sound is on.
void PlaySourceIfStopped(SoundSource& s);
// The pitch of a source, set directly on OpenAL.
void SetSourcePitch(const SoundSource& s, float pitch);

// The car's skid sound gain min(skid + wheelspin, 1), into the sound and fxSkidGain.
void ApplySkidSound(RaceCar& car);

// Siren of a police model: started while sound is on and placed at the car; its gain only while playing.
void ApplySiren(RaceCar& car, float gain);

// The effect values of an update with nitro factor n: dust, exhaust fire and smoke into the car's fxState.
void ApplyCarEffects(RaceCar& car, float nitro);

// True for the police models.
bool IsPoliceModel(int model);
