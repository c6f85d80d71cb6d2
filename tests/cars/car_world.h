// A race world on flat ground for the car tests: the route's first two points, a tiled ground model
// handed to CreatePhysicsWorld, the frame clock of a 60 Hz race and the physics step of a race step.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "assets/model.h"
#include "assets/route.h"
#include "assets/scene.h"
#include "frontend/career.h"
#include "physics/physics.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"

namespace cartest {

constexpr float kStepSeconds = 1.0f / 60.0f;

// A square of ground at height y, tiles x tiles of the given size, centred on the origin, facing up.
inline Model* MakeGroundModel(int tiles, float tileSize, float y)
{
    Model* model = new Ms3dModel();
    const int side = tiles + 1;
    model->vertexCount = side * side;
    model->vertices = new ModelVertex[model->vertexCount];
    const float half = tiles * tileSize * 0.5f;
    for (int row = 0; row < side; row++)
        for (int col = 0; col < side; col++) {
            ModelVertex& v = model->vertices[row * side + col];
            v.boneId = -1;
            v.x = col * tileSize - half;
            v.y = y;
            v.z = row * tileSize - half;
        }
    model->triangleCount = tiles * tiles * 2;
    model->triangles = new ModelTriangle[model->triangleCount]();
    int t = 0;
    for (int row = 0; row < tiles; row++)
        for (int col = 0; col < tiles; col++) {
            int a = row * side + col, b = a + 1, c = a + side, d = c + 1;
            // Counter-clockwise seen from above (+y): a, c, b and b, c, d.
            int tri[2][3] = {{a, c, b}, {b, c, d}};
            for (auto& corners : tri) {
                for (int k = 0; k < 3; k++) model->triangles[t].vertexIndices[k] = corners[k];
                t++;
            }
        }
    return model;
}

// One race step of physics at 60 Hz: the driving code's copy of the velocity, then 2.5 x the step
// time in four sub-steps.
inline void StepRace(int steps = 1)
{
    for (int i = 0; i < steps; i++) {
        for (int c = 0; c < MaxRaceCars; c++)
            if (raceCars[c].body) {
                raceCars[c].velocity = raceCars[c].body->GetVelocity();
                raceCars[c].speed = VecLength(raceCars[c].velocity);
            }
        physicsSimulator->Advance(2.5f * kStepSeconds, 4);
    }
}

// Flat ground at y = 0 and a route along +x whose first point stands `gridHeight` above the ground
// (the cars start 0.1 higher). Every car is model `model`.
class CarWorld : public ::testing::Test {
 protected:
    void SetUp() override
    {
        InitGameTables();
        dt100.store(100.0f * kStepSeconds);
        worldPropCount = 0;
        cityTraffic = 0;
        racePath[0].position.Set(0.0f, gridHeight, 0.0f);
        racePath[1].position.Set(20.0f * std::cos(heading), gridHeight, -20.0f * std::sin(heading));
        racePathLastIndex = 1;
        for (int c = 0; c < MaxRaceCars; c++) {
            raceCars[c].model = model;
            raceCars[c].contactFlag = 0.0f;
            raceCars[c].crashGain = 0.0f;
            raceCars[c].velocity.SetZero();
            raceCars[c].speed = 0.0f;
        }
        physicsModel = MakeGroundModel(80, 100.0f, 0.0f);
        CreatePhysicsWorld();
    }
    void TearDown() override
    {
        DestroyPhysicsWorld();
        for (int c = 0; c < MaxRaceCars; c++) {
            raceCars[c].driveForce = 0.0f;
            raceCars[c].steerInput = 0.0f;
            raceCars[c].throttle = 0.0f;
            raceCars[c].gear = 0;
        }
    }

    // Moves the other cars far off so car 0 has the ground to itself.
    void ParkOtherCars()
    {
        for (int c = 1; c < MaxRaceCars; c++) {
            neV3 pos = raceCars[c].body->GetPos();
            pos.Z() += 1000.0f + 100.0f * c;
            raceCars[c].body->SetPos(pos);
        }
    }

    float heading = 0.0f;     // yaw of the route's first leg, radians (0: along +x)
    float gridHeight = 1.1f;  // the cars start 1.2 above the ground
    int model = 0;
};

}  // namespace cartest
