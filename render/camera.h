// Race camera, view frustum and audio listener: the chase and bumper views after the player's car, the
// culling planes of the main and reflection views, and the listener and positional sources of a race.
// The offsets and up target are set by the race load and the physics world and live across races, as
// do the sway clock and simCameraUp. The worker writes the sim vectors in each step and the step copies
// right after; the race frame takes the render copies and the draw matrices on the main thread while
// the worker waits at the hand-over, and the worker's next step reads them back.
#pragma once

#include "physics/ne_math.h"
#include "shell/vecmath.h"
#include "sim/racecar.h"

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

// The frame last drawn, as the race frame copied it while the worker waited: the race cars' body
// matrices (column 0 the forward axis, elements 12 to 14 the position) and that frame's dt100.
extern Matrix4 raceCarMatrixDraw0, raceCarMatrixDraw1, raceCarMatrixDraw2, raceCarMatrixDraw3;
extern Matrix4* const raceCarMatrixDraws[MaxRaceCars];
extern float renderFrameStep;

// flag 0 (worker, inside the simulation step): moves the simulation camera after the player's car,
// places the listener (with the velocity of car `car`), the cars' sources and the prop impact sounds.
// flag 1 (main thread, GL): multiplies the current matrix by the render camera's view.
void UpdateCamera(int car, int flag);

// Writes frustumPlanes for view 0 (the camera) or view 1 (from the player's car, looking back).
void ComputeViewFrustum(int view);

// The race frame's share (main thread, while the worker waits): the step's camera vectors into the
// render copies, the cars' step matrices into the draw matrices, stepDt100 into renderFrameStep.
void TakeCameraSnapshot();

// Turns v in place about the world x axis: y' = cos a y - sin a z, z' = sin a y + cos a z.
void RotateAboutX(neV3* v, float angle);
// Turns v in place about the world z axis: x' = cos a x - sin a y, y' = sin a x + cos a y.
void RotateAboutZ(neV3* v, float angle);
