// Particle systems: effect-file emitters (exhaust fire and smoke, wheel dust, checkpoint columns) and the
// player car's impact sparks, drawn as textured camera-facing quads.
// Process lifetime: the globals are built before main and loaded once by the renderer start-up; nothing
// resets them between races. Main thread only: the worker's emission values reach the emitters through
// the race frame's snapshot (render/exhaust.h), never directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "physics/ne_math.h"

constexpr int kEffectFileValues = 24;          // little-endian 4-byte words of an effect file
constexpr int kEffectFileBytes = 96;
constexpr int kMaxEmitterParticles = 10000;    // an effect file asking for more is refused
constexpr int kExhaustEmitterCount = 8;        // one per car record
constexpr int kWheelDustEmitterCount = 16;     // [car] skid, [car + 8] skid and wheelspin
constexpr int kImpactSparkCount = 150;
constexpr int kImpactLaunchesPerSubStep = kImpactSparkCount / 20;   // 7

// The 24 values of an effect file, in file order.
struct EffectFile {
    int32_t count;             // particles, 0 to kMaxEmitterParticles
    int32_t blendModeFirst;    // superseded by blendMode
    float maxSize;
    float velocityStep[3];
    float motionScale[3];
    float fadeScale;
    int32_t spawnRange[3];     // moduli, at least 1
    float spawnOffset[3];
    int32_t fadeRandom;        // modulus, at least 1
    float fadeDivisor;         // not 0
    float fadeBase;
    float sizeGrowth;
    float startSize;
    float energyDecrement;
    float initialAlpha;
    int32_t blendMode;         // 1 additive, anything else normal blending
};
static_assert(sizeof(EffectFile) == kEffectFileBytes);

// Decodes the first 96 bytes of an effect file. False, leaving out untouched, when fewer bytes are
// given, the count is outside 0..kMaxEmitterParticles, a modulus is below 1, the fade divisor is 0 or a
// float is not finite. Bytes past the 96th are ignored.
bool DecodeEffectFile(const unsigned char* bytes, size_t size, EffectFile& out);
// Reads and decodes an effect file; false when it does not open or DecodeEffectFile refuses it.
bool ReadEffectFile(const char* path, EffectFile& out);

// A general emitter whose behaviour comes from an effect file. Owns its eleven particle arrays.
class ParticleEmitter {
public:
    ParticleEmitter();
    ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Reads the effect file into the fields and makes the particles. A missing or bad file leaves the
    // emitter inert (count 0, no arrays, nothing drawn) and returns false; the other fields keep their
    // values.
    bool LoadEffect(const char* path);
    // Takes a decoded file's values and makes the particles (false when out of memory: inert).
    bool ApplyEffect(const EffectFile& file);
    // Makes the arrays for count particles, releasing any earlier ones: every particle alive, alpha 0,
    // a random fade rate, at the origin, at rest, startSize, energy initialAlpha; colour white.
    bool InitParticles();
    // Moves every particle by 1 to 6 ticks (trunc(0.4 step) + 1, at most 6); step in hundredths of a
    // second. (bx, by, bz) is added to the launch velocity of respawned particles.
    void Update(float step, float bx, float by, float bz);
    // Draws the particles around the origin (ox, oy, oz) turned to the eye, size times scale (GL).
    // Leaves depth test on, blending off, face culling on and depth writes on.
    void Draw(float ox, float oy, float oz, float ex, float ey, float ez, uint32_t texture, float scale);

    // The random fade rate: (rand mod fadeRandom) / fadeDivisor + fadeBase.
    float RandomFade() const;

    uint8_t* alive = nullptr;     // all set at creation, never cleared
    float* alpha = nullptr;       // below 0: spent
    float* fade = nullptr;        // alpha loss per tick, before fadeScale
    float* posX = nullptr;        // relative to the origin given to Draw
    float* posY = nullptr;
    float* posZ = nullptr;
    float* velX = nullptr;
    float* velY = nullptr;
    float* velZ = nullptr;
    float* size = nullptr;        // half size of the quad
    float* energy = nullptr;      // motion factor, decays per tick while positive
    int32_t count = 0;            // particles in the arrays
    int32_t blendMode = 0;        // 1 additive
    float maxSize = 0.0f;         // a particle grows only below this
    float motionScale[3] = {};
    float fadeScale = 0.0f;
    float velocityStep[3] = {};   // added to the velocity every tick
    int32_t spawnRange[3] = {1, 1, 1};
    float spawnOffset[3] = {};
    int32_t fadeRandom = 1;
    float fadeDivisor = 1.0f;
    float fadeBase = 0.0f;
    float sizeGrowth = 0.0f;      // per tick
    float startSize = 0.0f;
    float energyDecrement = 0.0f; // per tick while energy is positive
    float initialAlpha = 0.0f;    // alpha of respawned particles: the emission strength
    float colour[3] = {1.0f, 1.0f, 1.0f};
    int32_t cursor = 0;           // particle of the loop under way
    uint8_t respawn = 0;          // spent particles respawn while set

private:
    void ReleaseParticles();
};

// The 150 sparks that fly from the player car's latest contact point.
class ImpactParticles {
public:
    // Sets up the sparks: alive with life 0 (spent after the first update), size 0.1, a random launch
    // velocity and acceleration. The path is not opened.
    void Init(const char* path);
    // step in hundredths of a second, in min(trunc(0.4 step + 1), 5) sub-steps; source is the launch
    // point, direction the unit direction of travel of the car (zero: the sparks stay where they start).
    void Update(float step, neV3 source, neV3 direction);
    // Draws the sparks in flight as streaks along their flight turned to the eye (GL). Leaves depth test
    // on, blending off, face culling on and depth writes on.
    void Draw(neV3 eye, uint32_t texture);

    int32_t count = kImpactSparkCount;
    uint8_t enabled = 0;          // new sparks may be launched
    float rate = 0.0f;            // scale of the life of new sparks, 0 to 1
    neV3 startPosition[kImpactSparkCount];
    neV3 position[kImpactSparkCount];
    neV3 launchVelocity[kImpactSparkCount];   // m/s
    neV3 acceleration[kImpactSparkCount];
    uint8_t alive[kImpactSparkCount] = {};    // in flight
    float life[kImpactSparkCount] = {};       // seconds left
    float age[kImpactSparkCount] = {};        // seconds since launch
    float alpha[kImpactSparkCount] = {};      // the life after each update
    float size[kImpactSparkCount] = {};       // half size of the streak
};

// The update's tick count for a step: 1 to 6.
int EmitterTicks(float step);
// The spark update's sub-step count for a step: 1 to 5.
int ImpactSubSteps(float step);

extern ParticleEmitter exhaustFireEmitters[kExhaustEmitterCount];
extern ParticleEmitter exhaustSmokeEmitters[kExhaustEmitterCount];
extern ParticleEmitter wheelDustEmitters[kWheelDustEmitterCount];   // set every step, never drawn
extern ParticleEmitter checkpointFireEmitter;
extern ParticleEmitter checkpointSmokeEmitter;
extern ImpactParticles impactParticles;

// The renderer start-up's load of every global emitter from base/effects/ and of the sparks. Returns how
// many of the 34 effect loads failed (their emitters stay inert); nothing is reported to the player.
int LoadParticleEffects();
