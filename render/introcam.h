// The intro fly-by camera: three scripted flights past the start grid during the first seven seconds
// of race-phase time. Worker thread, inside the race camera's update. The two points persist between
// updates and between races; introPathVariant (assets/scene.h) is drawn by each race load.
#pragma once

#include "physics/ne_math.h"

constexpr int kIntroPathVariants = 3;
constexpr float kIntroSegmentSplit = 4.0f;   // race-phase seconds where the second segment starts

extern neV3 introCameraEye;      // the fly-by eye of the last update
extern neV3 introCameraTarget;   // the fly-by target of the last update

// Eye and target of the chosen path at the current racePhaseTimer, stored in the two points above and
// copied into simCameraEye and simCameraTarget. Outside 0 <= t < introCameraEndTime the points keep
// what the last update left.
void UpdateIntroCamera();
