// Particle systems: the effect-file reader, the emitters, the impact sparks and the start-up load.
#include "render/particles.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "shell/random.h"
#include "shell/vecmath.h"

// Reads effect files into emitters, then simulates and draws two kinds of particles.
// LoadParticleEffects must fill the emitters first; after that an Update advances them and a Draw
// shows the result. A ParticleEmitter keeps positions relative to an origin given at draw time and
// recycles a particle when its alpha runs out, while ImpactParticles keeps world positions and
// relaunches sparks whose life has ended. Both draw through the same pair of GL state functions
// and take random numbers from GameRand.
ParticleEmitter exhaustFireEmitters[kExhaustEmitterCount];
ParticleEmitter exhaustSmokeEmitters[kExhaustEmitterCount];
ParticleEmitter wheelDustEmitters[kWheelDustEmitterCount];
ParticleEmitter checkpointFireEmitter;
ParticleEmitter checkpointSmokeEmitter;
ImpactParticles impactParticles;

namespace {

// Assembles little-endian bytes whatever the host's order or the pointer's alignment: 01 02 00 00
// gives 513. The casts come before the shifts so that a high top byte does not overflow a signed
// int.
uint32_t Word(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t IntAt(const unsigned char* bytes, int index)
{
    return static_cast<int32_t>(Word(bytes + 4 * index));
}

float FloatAt(const unsigned char* bytes, int index)
{
    const uint32_t w = Word(bytes + 4 * index);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

template <typename T>
T* NewArray(int n)
{
    // Asks for at least one element, so an empty emitter still gets real arrays and null means
    // failure. The elements are uninitialised.
    return new (std::nothrow) T[n > 0 ? n : 1];
}

void BeginParticleState(bool additive, uint32_t texture)
{
    // Depth writes are off so particles do not hide one another, while the depth test still lets
    // solid scenery hide them.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void EndParticleState()
{
    // Sets fixed values, not those found at the start; the blend function and the bound texture
    // stay changed.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

// Truncation of a value clamped to [lo, hi] (a non-number gives lo).
int ClampedTrunc(double v, int lo, int hi)
{
    // The negated test also catches a NaN. Clamping comes before the cast because converting an
    // out-of-range double to int is undefined.
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

}  // namespace

bool DecodeEffectFile(const unsigned char* bytes, size_t size, EffectFile& out)
{
    if (!bytes || size < size_t(kEffectFileBytes)) return false;
    // Decodes into a local, so a rejected file leaves out untouched.
    EffectFile f;
    f.count = IntAt(bytes, 0);
    f.blendModeFirst = IntAt(bytes, 1);
    f.maxSize = FloatAt(bytes, 2);
    for (int a = 0; a < 3; a++) f.velocityStep[a] = FloatAt(bytes, 3 + a);
    for (int a = 0; a < 3; a++) f.motionScale[a] = FloatAt(bytes, 6 + a);
    f.fadeScale = FloatAt(bytes, 9);
    for (int a = 0; a < 3; a++) f.spawnRange[a] = IntAt(bytes, 10 + a);
    for (int a = 0; a < 3; a++) f.spawnOffset[a] = FloatAt(bytes, 13 + a);
    f.fadeRandom = IntAt(bytes, 16);
    f.fadeDivisor = FloatAt(bytes, 17);
    f.fadeBase = FloatAt(bytes, 18);
    f.sizeGrowth = FloatAt(bytes, 19);
    f.startSize = FloatAt(bytes, 20);
    f.energyDecrement = FloatAt(bytes, 21);
    f.initialAlpha = FloatAt(bytes, 22);
    f.blendMode = IntAt(bytes, 23);

    if (f.count < 0 || f.count > kMaxEmitterParticles) return false;
    // fadeRandom and spawnRange are divisors of a remainder when particles launch, so a zero would
    // divide by zero.
    if (f.fadeRandom < 1) return false;
    for (int a = 0; a < 3; a++)
        if (f.spawnRange[a] < 1) return false;
    if (f.fadeDivisor == 0.0f) return false;
    const float floats[] = {f.maxSize, f.velocityStep[0], f.velocityStep[1], f.velocityStep[2], f.motionScale[0],
                            f.motionScale[1], f.motionScale[2], f.fadeScale, f.spawnOffset[0], f.spawnOffset[1],
                            f.spawnOffset[2], f.fadeDivisor, f.fadeBase, f.sizeGrowth, f.startSize,
                            f.energyDecrement, f.initialAlpha};
    for (float v : floats)
        if (!std::isfinite(v)) return false;
    out = f;
    return true;
}

bool ReadEffectFile(const char* path, EffectFile& out)
{
    if (!path) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char bytes[kEffectFileBytes];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return DecodeEffectFile(bytes, got, out);
}

int EmitterTicks(float step)
{
    // One to six ticks of fixed size: step 6 gives 2.4, cut to 2, so 3 ticks, and step 0 still
    // gives one.
    return ClampedTrunc(0.4 * step, 0, 5) + 1;
}

int ImpactSubSteps(float step)
{
    // One to five sub-steps that share the whole step: step 6 gives 3.4, so 3 of them, each 2 long
    // in ImpactParticles::Update.
    return ClampedTrunc(0.4 * step + 1.0, 1, 5);
}

// ---- ParticleEmitter -------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter() { respawn = 1; }

ParticleEmitter::~ParticleEmitter() { ReleaseParticles(); }

// Clearing the pointers and count makes a repeated call harmless and leaves Update and Draw
// nothing to do.
void ParticleEmitter::ReleaseParticles()
{
    delete[] alive;
    delete[] alpha;
    delete[] fade;
    delete[] posX;
    delete[] posY;
    delete[] posZ;
    delete[] velX;
    delete[] velY;
    delete[] velZ;
    delete[] size;
    delete[] energy;
    alive = nullptr;
    alpha = fade = posX = posY = posZ = velX = velY = velZ = size = energy = nullptr;
    count = 0;
}

float ParticleEmitter::RandomFade() const
{
    // With fadeRandom 100, fadeDivisor 1000 and fadeBase 0.01, a roll of 50 gives 0.06. Needs
    // fadeRandom of at least 1.
    return static_cast<float>(GameRand() % fadeRandom) / fadeDivisor + fadeBase;
}

bool ParticleEmitter::LoadEffect(const char* path)
{
    EffectFile file;
    if (!ReadEffectFile(path, file)) {
        ReleaseParticles();
        return false;
    }
    return ApplyEffect(file);
}

bool ParticleEmitter::ApplyEffect(const EffectFile& f)
{
    count = f.count;
    maxSize = f.maxSize;
    for (int a = 0; a < 3; a++) {
        velocityStep[a] = f.velocityStep[a];
        motionScale[a] = f.motionScale[a];
        spawnRange[a] = f.spawnRange[a];
        spawnOffset[a] = f.spawnOffset[a];
    }
    fadeScale = f.fadeScale;
    fadeRandom = f.fadeRandom;
    fadeDivisor = f.fadeDivisor;
    fadeBase = f.fadeBase;
    sizeGrowth = f.sizeGrowth;
    startSize = f.startSize;
    energyDecrement = f.energyDecrement;
    initialAlpha = f.initialAlpha;
    blendMode = f.blendMode;
    return InitParticles();
}

bool ParticleEmitter::InitParticles()
{
    // Saved first, because ReleaseParticles zeroes count. It is restored only when every array
    // exists, so after this call a nonzero count means usable arrays.
    const int n = count;
    ReleaseParticles();
    if (n < 0 || n > kMaxEmitterParticles || fadeRandom < 1) return false;
    alive = NewArray<uint8_t>(n);
    alpha = NewArray<float>(n);
    fade = NewArray<float>(n);
    posX = NewArray<float>(n);
    posY = NewArray<float>(n);
    posZ = NewArray<float>(n);
    velX = NewArray<float>(n);
    velY = NewArray<float>(n);
    velZ = NewArray<float>(n);
    size = NewArray<float>(n);
    energy = NewArray<float>(n);
    if (!alive || !alpha || !fade || !posX || !posY || !posZ || !velX || !velY || !velZ || !size || !energy) {
        ReleaseParticles();
        return false;
    }
    count = n;
    for (int i = 0; i < n; i++) {
        alive[i] = 1;
        // At alpha 0 nothing shows; the first tick with a positive fade takes alpha below zero and
        // launches the particle through the respawn branch of Update.
        alpha[i] = 0.0f;
        fade[i] = RandomFade();
        posX[i] = posY[i] = posZ[i] = 0.0f;
        velX[i] = velY[i] = velZ[i] = 0.0f;
        size[i] = startSize;
        energy[i] = initialAlpha;
    }
    colour[0] = colour[1] = colour[2] = 1.0f;
    return true;
}

void ParticleEmitter::Update(float step, float bx, float by, float bz)
{
    const int ticks = EmitterTicks(step);
    const float base[3] = {bx, by, bz};
    for (cursor = 0; cursor < count; cursor++) {
        const int i = cursor;
        if (!alive[i]) continue;
        for (int t = 0; t < ticks; t++) {
            velX[i] += velocityStep[0];
            velY[i] += velocityStep[1];
            velZ[i] += velocityStep[2];
            // Energy scales the movement: with energyDecrement 0.25, a particle launched at energy
            // 1 moves with 0.75, 0.5 and 0.25 of its velocity on its next three ticks, then stands
            // still.
            if (energy[i] > 0.0f) energy[i] -= energyDecrement;
            posX[i] += velX[i] * motionScale[0] * energy[i];
            posY[i] += velY[i] * motionScale[1] * energy[i];
            posZ[i] += velZ[i] * motionScale[2] * energy[i];
            alpha[i] -= fade[i] * fadeScale;
            if (size[i] < maxSize) size[i] += sizeGrowth;
            // With a positive fade, a negative initialAlpha keeps the particle invisible and
            // relaunches it each tick, ready to reappear once the value is positive. Without
            // respawn, alpha just keeps falling.
            if (alpha[i] < 0.0f && respawn) {
                alpha[i] = initialAlpha;
                fade[i] = RandomFade();
                posX[i] = posY[i] = posZ[i] = 0.0f;
                float* vel[3] = {velX, velY, velZ};
                // The base velocity enters only here. A roll of 30 with spawnOffset 50 and base
                // 600 gives 580.
                for (int a = 0; a < 3; a++)
                    vel[a][i] = static_cast<float>(GameRand() % spawnRange[a]) - spawnOffset[a] + base[a];
                size[i] = startSize;
                energy[i] = 1.0f;
            }
        }
    }
}

void ParticleEmitter::Draw(float ox, float oy, float oz, float ex, float ey, float ez, uint32_t texture,
                           float scale)
{
    BeginParticleState(blendMode == 1, texture);
    for (int i = 0; i < count; i++) {
        // A spent particle (alpha at or below 0) would be drawn fully transparent.
        if (!alive[i] || !(alpha[i] > 0.0f)) continue;
        glColor4f(colour[0], colour[1], colour[2], alpha[i]);
        // Positions are offsets from the origin, so one emitter can be drawn at several places in
        // a frame without another Update.
        const double cx = double(ox) + posX[i], cy = double(oy) + posY[i], cz = double(oz) + posZ[i];
        const DVec3 n = DVec3Normalized(double(ex) - cx, double(ey) - cy, double(ez) - cz);
        const DVec3 r = DVec3Cross(n, DVec3{0.0, 1.0, 0.0});
        const DVec3 u = DVec3Cross(n, r);
        // k is half the diagonal of the diamond in a level view; r and u shorten as the eye moves
        // above or below the particle, and the diamond shrinks with them.
        const double k = double(scale) * size[i];
        const DVec3 a{k * u.x, k * u.y, k * u.z};
        const DVec3 b{k * r.x, k * r.y, k * r.z};
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3d(cx - a.x, cy - a.y, cz - a.z);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3d(cx + b.x, cy + b.y, cz + b.z);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3d(cx - b.x, cy - b.y, cz - b.z);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3d(cx + a.x, cy + a.y, cz + a.z);
        glEnd();
    }
    EndParticleState();
}

// ---- ImpactParticles -------------------------------------------------------------------------

void ImpactParticles::Init(const char*)
{
    count = kImpactSparkCount;
    for (int i = 0; i < count; i++) {
        alive[i] = 1;
        // With life 0, the first Update of positive step marks the spark dead, which frees it for
        // launching.
        life[i] = 0.0f;
        age[i] = 0.0f;
        alpha[i] = 0.0f;
        size[i] = 0.1f;
        startPosition[i].SetZero();
        position[i].SetZero();
        const int r1 = GameRand();
        const int r2 = GameRand();
        const int r3 = GameRand();
        launchVelocity[i].Set(4.0f + 0.5f * float(r2 % 10), 3.5f + 0.5f * float(r1 % 10), 0.0f);
        acceleration[i].Set(-(0.2f + 0.01f * float(r3 % 10)), 0.0f, 0.0f);
    }
}

void ImpactParticles::Update(float step, neV3 source, neV3 direction)
{
    const neV3 up = MakeV3(0.0f, 1.0f, 0.0f);
    // Sparks fly against direction. It is not normalised here, so its length scales the speed
    // along d and u, while s is a unit vector.
    const neV3 d = -direction;
    neV3 s = d.Cross(up);
    s.Normalize();
    const neV3 u = d.Cross(s);
    const int n = ImpactSubSteps(step);
    const float h = step / float(n);
    // At most a twentieth of the pool starts per sub-step, which spreads launches over time: a
    // pool of 100 launches 5.
    const int launches = count / 20;
    for (int sub = 0; sub < n; sub++) {
        int k = 0;
        for (int i = 0; i < count; i++) {
            if (alive[i]) {
                life[i] -= 0.01f * h;
                if (life[i] < 0.0f) alive[i] = 0;
                alpha[i] = life[i];
                age[i] += 0.01f * h;
                size[i] += 0.005f * h;
                // Computed from the launch point and the age, not added up, so the sub-step length
                // causes no drift.
                position[i] = startPosition[i] + launchVelocity[i] * age[i] + acceleration[i] * (age[i] * age[i] * 0.5f);
            }
            if (!alive[i] && k < launches && enabled) {
                alive[i] = 1;
                life[i] = float(GameRand() % 100) * 0.01f * rate;
                age[i] = 0.0f;
                size[i] = 0.35f;
                k++;
                const float oz = float(GameRand() % 100 - 50) * 0.01f;
                const float oy = float(GameRand() % 100 - 50) * 0.01f;
                const float ox = float(GameRand() % 100 - 50) * 0.01f;
                startPosition[i] = source + MakeV3(ox, oy, oz);
                // The zero position is not shown: alpha is still negative from the spark's death,
                // and the next sub-step sets both.
                position[i].SetZero();
                const float ks = 0.0075f * float(GameRand() % 100 - 50);
                const float ku = 0.0075f * float(GameRand() % 100 - 50);
                // For nonnegative rolls the forward speed is 6 to 8.45 and the sideways parts stay
                // within 0.375, a narrow cone.
                const float kd = 6.0f + 0.05f * float(GameRand() % 50);
                launchVelocity[i] = d * kd + u * ku + s * ks;
                acceleration[i].SetZero();
            }
        }
    }
}

void ImpactParticles::Draw(neV3 eye, uint32_t texture)
{
    BeginParticleState(false, texture);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; i++) {
        if (!alive[i] || !(alpha[i] > 0.0f)) continue;   // invisible: life 0, or launched in this update
        const neV3 c = position[i];
        neV3 l = launchVelocity[i];
        l.Normalize();
        // s is at right angles to the flight and to the line to the eye, so the quad lies along
        // its path and turns about it towards the camera. Its sides are twice size long.
        neV3 s = l.Cross(eye - c);
        s.Normalize();
        const float z = size[i];
        const neV3 p0 = c - (l + s) * z;
        const neV3 p1 = c + (l - s) * z;
        const neV3 p2 = c + (l + s) * z;
        const neV3 p3 = c - (l - s) * z;
        glColor4f(1.0f, 1.0f, 1.0f, alpha[i]);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(p0.X(), p0.Y(), p0.Z());
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(p1.X(), p1.Y(), p1.Z());
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(p2.X(), p2.Y(), p2.Z());
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(p3.X(), p3.Y(), p3.Z());
    }
    glEnd();
    EndParticleState();
}

// ---- Start-up load ---------------------------------------------------------------------------

int LoadParticleEffects()
{
    // A failed file is counted and the rest still load; its emitter stays empty and draws nothing.
    int failed = 0;
    for (int i = 0; i < kExhaustEmitterCount; i++) {
        failed += exhaustFireEmitters[i].LoadEffect("base/effects/firepipe.eff") ? 0 : 1;
        failed += exhaustSmokeEmitters[i].LoadEffect("base/effects/smokepipe.eff") ? 0 : 1;
    }
    for (ParticleEmitter& dust : wheelDustEmitters) failed += dust.LoadEffect("base/effects/dust.eff") ? 0 : 1;
    failed += checkpointFireEmitter.LoadEffect("base/effects/firepipe.eff") ? 0 : 1;
    failed += checkpointSmokeEmitter.LoadEffect("base/effects/smoke.eff") ? 0 : 1;
    impactParticles.Init("base/effects/dust.ulp");
    return failed;
}
