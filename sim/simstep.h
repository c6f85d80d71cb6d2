// The simulation step of a race: the frame clock of the step, the car updates and the physics advance,
// and the publishing of what the race frame draws (body matrices, the cars' step copies, the camera
// vectors, the visible cells). Worker thread only; the step copies are read by the main thread only
// while the worker waits on the hand-over toggles. stepSeconds and raceAmbientFade live for the process.
#pragma once

#include <atomic>
#include <cstdint>

#include "shell/vecmath.h"
#include "sim/racecar.h"

constexpr float kStepCapSeconds = 1.0f / 17.0f;   // a step whose smoothed time reaches this runs no physics
constexpr float kLongFrameSeconds = 0.1f;         // frames longer than this move no driving code
constexpr float kPhysicsTimeScale = 2.5f;         // the world runs at 2.5 times real time
constexpr int kPhysicsSubSteps = 4;
constexpr int kMaxCellList = 1024;                // cells in one published list
constexpr int kMaxTrafficMatrices = 4;

extern float frameRate;                 // 1 / frameSeconds of the step
extern float stepDt100;                 // this step's dt100, for the race frame
extern float stepSeconds;               // smoothed physics step time of the previous StepPhysics
extern float raceAmbientFade;           // grows 0.004 per unit, never reset; pointSound's gain

// Race clock: set by the front end (main thread) at the race start; nothing counts it down.
extern std::atomic<int> raceClockMinutes;
extern std::atomic<float> raceClockSeconds;
extern std::atomic<uint8_t> raceTimeUp;

// Body matrices of the race cars and of traffic cars 0 to 3, published at the end of each step.
extern Matrix4 raceCarMatrixStep0, raceCarMatrixStep1, raceCarMatrixStep2, raceCarMatrixStep3;
extern Matrix4 trafficCarMatrixStep0, trafficCarMatrixStep1, trafficCarMatrixStep2, trafficCarMatrixStep3;
extern Matrix4* const raceCarMatrixSteps[MaxRaceCars];             // the four above, by car
extern Matrix4* const trafficCarMatrixSteps[kMaxTrafficMatrices];

// Leaf cells of the quadtree cull: element kMaxCellList holds the count.
extern int32_t simVisibleCells[kMaxCellList + 1];
extern int32_t simReflectionCells[kMaxCellList + 1];
// The published lists; each visible cell's squared horizontal distance from the render camera's eye
// travels with the list, so the renderer never reads a distance the next step is writing.
extern int32_t stepVisibleCells[kMaxCellList];
extern float stepVisibleCellDistanceSq[kMaxCellList];
extern int32_t stepVisibleCellCount;
extern int32_t stepReflectionCells[kMaxCellList];
extern int32_t stepReflectionCellCount;

// Race values the HUD, the banners and the results read while the next step runs: copied at the end of
// every step (worker) and taken into raceStatusDraw by the race frame's snapshot (main thread).
struct RaceCarStatus {
    int32_t place;
    int32_t lap;
    int32_t gear;
    float rpm;
    float speed;
    float nitro;
    RaceTime raceTime;
    RaceTime lapTime;
    RaceTime bestLap;
    int32_t trapBest;
    int32_t trapCount;
    int32_t trapAverage;
    float arrestMeter;
    int32_t arrestedCount;
    float progress;
    uint8_t nitroExhausted;
    int32_t nextCheckpoint;
};
extern RaceCarStatus raceStatusStep[MaxRaceCars];
extern RaceCarStatus raceStatusDraw[MaxRaceCars];

// One race step: frame clock, physics step, traffic and props, publishing, camera and visible cells.
// Called by the worker while the race screen is current and the toggles are equal.
void SimulateRaceStep();

// The smoothed step time and, below the cap, the car updates and the physics advance.
void StepPhysics();

// The smoothed physics time of a step: a held within 80 to 120 per cent of the previous step's time and
// capped at 1/17 s; the first step of the process (previous 0) takes a as it is.
float SmoothedStepSeconds(float a, float previous);

// The race frame's copy of the race values (main thread, while the worker waits).
void TakeRaceStatusSnapshot();
