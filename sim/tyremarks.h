// Tyre marks and tyre smoke: per car and wheel, a ring of mark quads and a ring of smoke puffs, filled by
// the chassis controller on the worker thread. The rings live for the whole process and are never
// cleared (a new race only restarts the heads). The worker also ages the puffs once per step; the main
// thread draws only from the draw copies, taken while the worker waits at the hand-over.
// sim/tyremarks.cpp also defines RaceCar::EmitTyreEffects, the emission the chassis controller calls.
#pragma once

#include <cstdint>

#include "physics/ne_math.h"

constexpr int kTyreEffectCars = 4;
constexpr int kTyreEffectWheels = 4;
constexpr int kTyreMarkSlots = 400;
constexpr int kTyreSmokeSlots = 100;

// One segment of a mark, from its older end to its newer end.
struct TyreMarkQuad {
  neV3 newLeft;
  neV3 newRight;
  neV3 oldRight;
  neV3 oldLeft;
  float newAlpha = 0.0f;  // opacity at the newer end
  float oldAlpha = 0.0f;  // opacity at the older end
};

struct SmokePuff {
  neV3 position;          // where it was emitted
  neV3 velocity;          // drift per unit of age
  float age = 0.0f;       // 0 to 1
  uint8_t alive = 0;
};

typedef TyreMarkQuad TyreMarkRings[kTyreEffectCars][kTyreEffectWheels][kTyreMarkSlots];
typedef SmokePuff TyreSmokeRings[kTyreEffectCars][kTyreEffectWheels][kTyreSmokeSlots];

extern TyreMarkRings tyreMarks;      // worker: written by the emission
extern TyreSmokeRings tyreSmoke;     // worker: written by the emission and aged by AgeTyreSmoke
extern TyreMarkRings tyreMarksStep;  // worker: published at the end of each step
extern TyreSmokeRings tyreSmokeStep;
extern TyreMarkRings tyreMarksDraw;  // main thread: taken from the step copies at the hand-over
extern TyreSmokeRings tyreSmokeDraw;

// Ages every live puff by 0.0025 per unit of dt100; a puff dies at age 1 (four seconds).
// Worker thread, once per simulation step.
void AgeTyreSmoke(float dt100);
// Worker thread, at the end of a step: brings the step copies up to the rings. Only the live part is
// copied: the mark slots the emission wrote since the last publish and the puffs alive in either.
void PublishTyreEffects();
// Main thread, while the worker waits at the hand-over: brings the draw copies up to the step
// copies, again the changed mark slots and the live puffs only.
void SnapshotTyreEffects();
// After the mark rings were written other than by the emission: the next publish and snapshot copy
// them whole.
void MarkTyreRingsChanged();

// Main thread, race scene pass: every mark ring of cars 0 to 3 as one blended batch (GL).
void DrawTyreMarks();
// Main thread, smoke layer: every live puff as a camera-facing quad seen from cameraEye (GL).
void DrawTyreSmoke();
