// The race frame's copies of a simulation step (the raceSnapshot) and the frame itself. Taken on the
// main thread while the worker waits at the hand-over, before renderStepToggle flips; stable for the
// whole frame. The camera vectors, the race cars' draw matrices and renderFrameStep are the camera's
// (render/camera.h); the RaceCar draw fields live in the car records.
#pragma once

#include <cstdint>

#include "shell/vecmath.h"
#include "sim/simstep.h"

extern Matrix4 trafficCarMatrixDraw0, trafficCarMatrixDraw1, trafficCarMatrixDraw2, trafficCarMatrixDraw3;
extern Matrix4* const trafficCarMatrixDraws[kMaxTrafficMatrices];

// Visible quadtree cells of the main view, with each cell's squared horizontal distance from the
// eye as the step measured it, and the cells around the player's car for the reflection map.
extern int32_t visibleCells[kMaxCellList];
extern float visibleCellDistanceSq[kMaxCellList];
extern int32_t visibleCellCount;                 // 0..kMaxCellList
extern int32_t reflectionCells[kMaxCellList];
extern int32_t reflectionCellCount;

// Every render copy of the step just finished, from the step copies (main thread, worker waiting).
void TakeRaceSnapshot();

// Light 5 from the player car's draw matrix: the headlight point 2.5 m ahead, aimed slightly down.
void PlacePlayerHeadlight();

// One race frame: snapshot, hand-over, reflection map, scene, motion blur, bloom and HUD.
void RenderRaceFrame();

// What a loaded race needs before its first frame, on the main thread: every car and world lighting
// build its frames can choose made, and the paint textures' storage let go (no race frame reads it).
void PrepareRaceFrames();
