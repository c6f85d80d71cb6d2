// Race camera globals and the minimal chase view, listener and culling planes the simulation step needs.
#include "render/camera.h"

#include <AL/al.h>

#include <cmath>

#include "shell/settings.h"
#include "shell/sound.h"
#include "shell/vecmath.h"
#include "sim/racecar.h"
#include "sim/simstep.h"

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

namespace {

Vec3 ToVec3(const neV3& v) { return Vec3(v[0], v[1], v[2]); }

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
    auto row = [&](int r, int i) { return c[i * 4 + r]; };
    const int sign[6] = {-1, 1, -1, 1, 1, -1};
    const int rowOf[6] = {0, 0, 2, 2, 1, 1};
    for (int p = 0; p < kFrustumPlaneCount; p++) {
        float len = 0.0f;
        for (int i = 0; i < 4; i++) frustumPlanes[p][i] = row(3, i) + sign[p] * row(rowOf[p], i);
        len = std::sqrt(frustumPlanes[p][0] * frustumPlanes[p][0] + frustumPlanes[p][1] * frustumPlanes[p][1] +
                        frustumPlanes[p][2] * frustumPlanes[p][2]);
        if (len > 0.0f)
            for (int i = 0; i < 4; i++) frustumPlanes[p][i] /= len;
    }
}

// The listener at the render camera, and the cars' sources at their cars.
void PlaceListenerAndSources(int car)
{
    const neV3 v = raceCars[car].velocity;
    alListener3f(AL_POSITION, cameraEye[0], cameraEye[1], cameraEye[2]);
    alListener3f(AL_VELOCITY, v[0], v[1], v[2]);
    const float orientation[6] = {cameraDir[0], cameraDir[1], cameraDir[2], 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    for (int i = 0; i < MaxRaceCars; i++) {
        const Matrix4& m = *raceCarMatrixSteps[i];
        const neV3 u = raceCars[i].velocity;
        auto place = [&](SoundSource& s) { s.SetPositionVelocity(m.m[12], m.m[13], m.m[14], u[0], u[1], u[2]); };
        if (i == 0) {
            for (SoundSource& s : playerEngineSounds) place(s);
            for (SoundSource& s : crashSounds) place(s);
            place(gearSound);
            place(nitroSound);
            place(windSound);
            place(frictionSound);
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

}  // namespace

void UpdateCamera(int car, int flag)
{
    if (flag != 0) return;   // the render side loads its view in the race frame
    const Matrix4& m = raceCarMatrixStep0;
    neV3 p = MakeV3(m.m[12], m.m[13], m.m[14]);
    neV3 f = MakeV3(m.m[0], 0.0f, m.m[2]);
    f.Normalize();
    cameraOffsetTargetX = f[0];
    cameraOffsetTargetZ = f[2];
    cameraOffsetX = cameraOffsetTargetX;
    cameraOffsetZ = cameraOffsetTargetZ;
    const float D = 8.5f;
    simCameraEye = MakeV3(p[0] - D * cameraOffsetX, p[1] + 1.6f, p[2] - D * cameraOffsetZ);
    simCameraTarget = MakeV3(p[0] + 8.0f * cameraOffsetX, p[1], p[2] + 8.0f * cameraOffsetZ);
    simCameraDir = simCameraTarget - simCameraEye;
    simCameraDir.Normalize();
    simCameraUp = MakeV3(0.0f, 1.0f, 0.0f);
    PlaceListenerAndSources(car >= 0 && car < MaxRaceCars ? car : 0);
}

void ComputeViewFrustum(int view)
{
    Matrix4 projection, look;
    const float aspect = 4.0f / 3.0f;
    if (view == 0) {
        projection.Perspective(65.0f, aspect, 1.0f, cullFarPlane);
        look.LookAt(ToVec3(simCameraEye), ToVec3(simCameraTarget), ToVec3(simCameraUp));
    } else {
        const Matrix4& m = raceCarMatrixStep0;
        neV3 centre = simCameraEye - (simCameraTarget - simCameraEye);
        projection.Perspective(90.0f, aspect, 1.0f, 50.0f);
        look.LookAt(Vec3(m.m[12], m.m[13], m.m[14]), ToVec3(centre), ToVec3(simCameraUp));
    }
    PlanesFrom(projection, look);
}
