// Exhaust emission: the race frame's snapshot of the cars, the plumes and the player car's sparks.
#include "render/exhaust.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "assets/texture.h"
#include "render/camera.h"
#include "render/particles.h"
#include "sim/simstep.h"

const float exhaustOutlets[kExhaustOutletModels][3] = {
    {-3.093f, -0.682f, 1.112f}, {-2.882f, -0.685f, 0.859f}, {-3.179f, -0.665f, 0.689f},
    {-3.162f, -0.745f, 0.887f}, {-3.194f, -0.647f, 0.886f}, {-3.077f, -0.682f, 0.395f},
    {-3.135f, -0.609f, 0.843f}, {-3.047f, -0.654f, 0.809f}, {-3.047f, -0.699f, 0.854f},
    {-3.381f, -0.72f, 0.689f},  {-3.312f, -0.671f, 0.798f}, {-3.244f, -0.636f, 0.784f},
    {-2.929f, -0.589f, 1.107f}, {-3.176f, -0.709f, 0.801f}, {-3.07f, -0.554f, 0.875f},
    {-3.368f, -0.622f, 0.677f}, {-3.17f, -0.588f, 0.65f},
};

ExhaustCarSnapshot exhaustCarsDraw[MaxRaceCars];
float exhaustFrameStep = 0.0f;

namespace {

constexpr int kSmokeTexture = 2;
constexpr int kFireTexture = 5;
constexpr int kSparkTexture = 48;
constexpr float kPlumeSpeed = 120.0f;
constexpr float kMaxPlumeSpeedFactor = 2.0f;

// A glName of zero or below becomes 0, so a negative entry never turns into a huge unsigned
// texture name.
uint32_t TextureName(int n)
{
    const int name = textureTable[n].glName;
    return name > 0 ? uint32_t(name) : 0u;
}

neV3 ToV3(const Vec3& v) { return MakeV3(v.x, v.y, v.z); }

}  // namespace

// The values go to two places: matrix, model and factors into exhaustCarsDraw for the later calls,
// spawn settings straight into the emitters.
void TakeExhaustSnapshot()
{
    for (int i = 0; i < MaxRaceCars; i++) {
        const RaceCar& car = raceCars[i];
        ExhaustCarSnapshot& s = exhaustCarsDraw[i];
        s.matrix = *raceCarMatrixSteps[i];
        s.model = car.model;
        s.exhaustFactor = car.exhaustFactor;
        s.contactPoint = car.contactPoint;
        s.crashGain = car.crashGain;
        s.velocity = car.velocityStep;

        const RaceCarFx& fx = car.fxState;
        ParticleEmitter& fire = exhaustFireEmitters[i];
        fire.respawn = fx.fxFireOn;
        fire.initialAlpha = fx.fxFireAlpha;
        // Only the fire takes its colour from the car; the smoke emitter's colour is left as it
        // is.
        for (int c = 0; c < 3; c++) fire.colour[c] = fx.fxFireColour[c];
        ParticleEmitter& smoke = exhaustSmokeEmitters[i];
        smoke.respawn = fx.fxSmokeOn;
        smoke.initialAlpha = fx.fxSmokeAlpha;
        // Each car has two dust emitters, at i and i + 8, so car 2 uses 2 and 10. The second adds
        // wheelspin to the skid level and is capped: 0.7 + 0.5 gives 1.
        wheelDustEmitters[i].respawn = fx.fxDustA;
        wheelDustEmitters[i].initialAlpha = car.skidLevel;
        wheelDustEmitters[i + 8].respawn = fx.fxDustB;
        wheelDustEmitters[i + 8].initialAlpha = std::min(car.skidLevel + car.wheelspinLevel, 1.0f);
    }
    // Taken together with the cars, so the particles advance by the length of the step whose
    // matrices are drawn.
    exhaustFrameStep = stepDt100;
}

bool ExhaustOutletPoint(int model, int side, const Matrix4& carMatrix, Vec3& out)
{
    if (model < 0 || model >= kExhaustOutletModels) return false;
    const float* o = exhaustOutlets[model];
    // Model 3 on side 0 gives the car-space point (-3.162, -0.745, -0.887).
    carMatrix.TransformPoint(out, o[0], o[1], side == 0 ? -o[2] : o[2]);
    return true;
}

neV3 ExhaustBaseVelocity(const Matrix4& carMatrix, float exhaustFactor)
{
    // Column 0 of the matrix is the car's forward axis; normalising it removes any scale, so the
    // speed depends on the factor alone. A factor of 3 is capped at 2 and gives 240 backwards.
    neV3 forward = MakeV3(carMatrix.m[0], carMatrix.m[1], carMatrix.m[2]);
    forward.Normalize();
    const float k = std::min(exhaustFactor, kMaxPlumeSpeedFactor);
    return forward * (-kPlumeSpeed * k);
}

void AdvanceCarExhaust()
{
    const float step = exhaustFrameStep;
    for (int i = 0; i < MaxRaceCars; i++) {
        const ExhaustCarSnapshot& car = exhaustCarsDraw[i];
        if (i == 0) {
            // The contact point is in car space and must go through the car's matrix; the sparks
            // head along the car's direction of travel.
            Vec3 point;
            car.matrix.TransformPoint(point, car.contactPoint.X(), car.contactPoint.Y(), car.contactPoint.Z());
            neV3 direction = car.velocity;
            direction.Normalize();
            impactParticles.enabled = 1;
            impactParticles.rate = car.crashGain;
            impactParticles.Update(step, ToV3(point), direction);
        }
        // One update serves both outlets: DrawCarExhaust draws the same particles at each, so
        // updating per outlet would advance them twice a frame.
        const neV3 b = ExhaustBaseVelocity(car.matrix, car.exhaustFactor);
        exhaustFireEmitters[i].Update(step, b.X(), b.Y(), b.Z());
        exhaustSmokeEmitters[i].Update(step, b.X(), b.Y(), b.Z());
    }
}

void DrawCarExhaust()
{
    const float ex = cameraEye.X(), ey = cameraEye.Y(), ez = cameraEye.Z();
    for (int i = 0; i < MaxRaceCars; i++) {
        const ExhaustCarSnapshot& car = exhaustCarsDraw[i];
        if (i == 0) impactParticles.Draw(cameraEye, TextureName(kSparkTexture));
        for (int side = 0; side < 2; side++) {
            Vec3 p;
            // Both sides share the model, so a miss on side 0 means side 1 has no outlet either.
            if (!ExhaustOutletPoint(car.model, side, car.matrix, p)) break;
            exhaustSmokeEmitters[i].Draw(p.x, p.y, p.z, ex, ey, ez, TextureName(kSmokeTexture), car.exhaustFactor);
            exhaustFireEmitters[i].Draw(p.x, p.y, p.z, ex, ey, ez, TextureName(kFireTexture), car.exhaustFactor);
        }
    }
}

void EmitCarExhaust()
{
    AdvanceCarExhaust();
    DrawCarExhaust();
}
