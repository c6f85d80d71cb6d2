// Exhaust emission: each race car's fire and smoke plumes at its two outlets, and the player car's
// impact sparks. Main thread only, inside the race frame. The car values it reads are taken by
// TakeExhaustSnapshot while the worker waits at the hand-over, so the next step may run meanwhile.
#pragma once

#include <cstdint>

#include "physics/ne_math.h"
#include "shell/vecmath.h"
#include "sim/racecar.h"

constexpr int kExhaustOutletModels = 17;   // car models 0 to 16; model 17 has no exhaust

// Car-space outlet of each model (x forward, y up, z side); the second outlet has z negated.
extern const float exhaustOutlets[kExhaustOutletModels][3];

// What the exhaust draws of one race car, as of the step the frame draws.
struct ExhaustCarSnapshot {
    Matrix4 matrix;                 // body matrix
    int32_t model = -1;             // car model; one without an outlet entry shows no plumes
    float exhaustFactor = 1.0f;     // 1; 2 or 3 while nitro burns: plume size and (up to 2) speed
    neV3 contactPoint;              // car-space point of the latest contact
    float crashGain = 0.0f;         // 0 to 1: life scale of new sparks
    neV3 velocity;                  // m/s
};

extern ExhaustCarSnapshot exhaustCarsDraw[MaxRaceCars];   // main thread
extern float exhaustFrameStep;                            // the drawn step's dt100

// Main thread, while the worker waits at the hand-over: copies the four cars' matrices and values and
// hands each car's emission values (strength, colour, respawn of its fire, smoke and dust emitters) to
// the emitters.
void TakeExhaustSnapshot();

// The outlet of a model in world space under a car matrix; side 0 is the -z outlet, 1 the +z one.
// False (out untouched) for a model without an entry.
bool ExhaustOutletPoint(int model, int side, const Matrix4& carMatrix, Vec3& out);

// Launch base velocity of the plumes: -120 x min(exhaustFactor, 2) x the matrix's unit forward axis.
neV3 ExhaustBaseVelocity(const Matrix4& carMatrix, float exhaustFactor);

// Moves the sparks (car 0) and every car's plumes by exhaustFrameStep; no GL.
void AdvanceCarExhaust();
// Draws the sparks and each car's smoke then fire at both outlets, seen from cameraEye (GL).
void DrawCarExhaust();
// The effects pass's exhaust: AdvanceCarExhaust then DrawCarExhaust, once per frame.
void EmitCarExhaust();
