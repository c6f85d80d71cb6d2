// The race camera's test fixture: car 0 with a bare body in a simulator of its own, its step and draw
// matrices set by hand, and the camera and race-phase state reset to a running race.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "assets/route.h"
#include "assets/scene.h"
#include "physics/physics.h"
#include "render/camera.h"
#include "render/introcam.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/physworld.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"

namespace cameratest {

inline void ExpectNear(const neV3& got, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

// A body matrix whose forward (column 0) is `forward` as given (not normalised), at `pos`.
inline Matrix4 BodyMatrix(const neV3& pos, const neV3& forward)
{
    Matrix4 m;
    m.m[0] = forward[0];
    m.m[1] = forward[1];
    m.m[2] = forward[2];
    m.m[12] = pos[0];
    m.m[13] = pos[1];
    m.m[14] = pos[2];
    return m;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = neSimulator::CreateSimulator(neSimulatorSizeInfo{});
        for (int i = 0; i < MaxRaceCars; i++) {
            raceCars[i] = RaceCar();
            raceCars[i].index = i;
            raceCars[i].body = sim->CreateRigidBody();
            raceCars[i].body->GravityEnable(false);
            *raceCarMatrixSteps[i] = Matrix4();
            *raceCarMatrixDraws[i] = Matrix4();
        }
        for (ImpactSoundSlot& slot : impactSoundSlots) slot = ImpactSoundSlot{};
        racePath[0].position = MakeV3(0.0f, 0.0f, 0.0f);
        racePath[1].position = MakeV3(20.0f, 0.0f, 0.0f);
        racePathLastIndex = 1;
        introPathVariant = 0;
        introCameraEye = introCameraTarget = MakeV3(0.0f, 0.0f, 0.0f);
        raceCountdown = 0;
        raceOver = 0;
        racePhaseTimer = 7.0f;
        cameraMode = 0;
        resolutionIndex = 0;
        soundOn = 0;
        dt100 = 1.6f;
        renderFrameStep = 0.0f;
        cameraSwayClock = 0.0f;   // with no frame step the sway stays 0
        cameraOffsetTargetX = cameraOffsetX = 1.0f;
        cameraOffsetTargetZ = cameraOffsetZ = 0.0f;
        cameraUpTarget = simCameraUp = cameraUp = MakeV3(0.0f, 1.0f, 0.0f);
        cameraEye = cameraTarget = MakeV3(0.0f, 0.0f, 0.0f);
        cameraDir = MakeV3(1.0f, 0.0f, 0.0f);
        simCameraEye = simCameraTarget = simCameraDir = MakeV3(0.0f, 0.0f, 0.0f);
        PlaceCar(MakeV3(0.0f, 0.0f, 0.0f), MakeV3(1.0f, 0.0f, 0.0f));
    }

    void TearDown() override
    {
        for (int i = 0; i < MaxRaceCars; i++) raceCars[i].body = nullptr;
        for (ImpactSoundSlot& slot : impactSoundSlots) slot = ImpactSoundSlot{};
        neSimulator::DestroySimulator(sim);
        raceCountdown = 1;
        racePhaseTimer = 7.0f;
        raceOver = 0;
        cameraMode = 0;
    }

    // Car 0 at pos facing forward, in its body, its step matrix and its draw matrix.
    void PlaceCar(const neV3& pos, const neV3& forward)
    {
        raceCars[0].body->SetPos(pos);
        raceCarMatrixStep0 = BodyMatrix(pos, forward);
        raceCarMatrixDraw0 = raceCarMatrixStep0;
    }

    neSimulator* sim = nullptr;
};

}  // namespace cameratest
