// Race camera, view frustum and audio listener: the camera globals and the hooks the simulation step calls.
// Race lifetime for the offsets and up target (set by the race load and the physics world); the sim
// vectors are written by the worker in each step, the step copies by the step, the render copies by
// the race frame on the main thread while the worker waits.
#pragma once

#include "physics/ne_math.h"

constexpr int kFrustumPlaneCount = 6;   // right, left, far, near, bottom, top

extern float cameraOffsetTargetX, cameraOffsetTargetZ;   // unit direction the chase camera trails along
extern float cameraOffsetX, cameraOffsetZ;               // smoothed trailing direction (length scales distance)
extern float cameraSwayClock;                            // seconds, never reset
extern neV3 cameraUpTarget;                              // up vector the camera leans toward

extern neV3 simCameraEye, simCameraTarget, simCameraUp, simCameraDir;       // worker, live
extern neV3 stepCameraEye, stepCameraTarget, stepCameraUp, stepCameraDir;   // step copies
extern neV3 cameraEye, cameraTarget, cameraUp, cameraDir;                   // render copies (main thread)

extern float frustumPlanes[kFrustumPlaneCount][4];   // (a, b, c, d), unit normal; inside when >= 0
extern float cullFarPlane;                           // 500 m, far distance of the main culling view
extern float introCameraEndTime;                     // 7 s of race-phase time

// flag 0 (worker, inside the simulation step): moves the simulation camera after the player's car and
// places the listener; car selects whose velocity the listener takes. flag 1 (main thread): loads the
// render camera's view.
void UpdateCamera(int car, int flag);

// Writes frustumPlanes for view 0 (the camera) or view 1 (from the player's car, looking back).
void ComputeViewFrustum(int view);
