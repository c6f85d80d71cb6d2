// The end of a race: the finish flash and sound, the career award (once per race), the two result
// banner lines and the switch to the unloading screen. Race lifetime: raceAwardGiven and
// countdownBeepCount (assets/scene.h) are reset by the race load. Main thread only.
#pragma once

#include <cstdint>

#include "frontend/career.h"
#include "sim/simstep.h"

constexpr float kFinishBannerStart = 1.0f;   // award and banners from this phase time on
constexpr float kFinishSwitchTime = 5.0f;    // the unloading screen follows after this
constexpr float kRatingFloor = 0.0f;

// One row of raceAwardTable: what an outcome adds to the career.
struct RaceAward {
    float rating;
    float money;
    int32_t wins;
};

// The award of a career race by race kind and car 0's result; zero for a place outside 1..4.
RaceAward RaceAwardFor(int32_t raceKind, const RaceCarStatus& player);

// Applies the result of the race just finished to rec for rec.gameMode (career, quick race or police
// chase): starts, rating, money, wins, records, results and unlocks. A race number outside the
// career's tables changes nothing.
void ApplyRaceAward(CareerRecord& rec, const RaceCarStatus& player);

// The two banner lines of a result. second is null when the place is outside 1..4.
struct ResultLines {
    const char* first;
    float firstScale;    // k1
    const char* second;
    float secondY;       // y2
    float secondScale;   // k2
};
ResultLines ResultLinesFor(int32_t raceKind, const RaceCarStatus& player);

// Once per race frame while raceOver is set, after the HUD's projection was popped: flash and finish
// sound in the first second, then the award (once, into career) and the banners, the switch to
// ScreenRaceUnloading after five seconds; advances racePhaseTimer by the frame's step.
void DrawRaceResult();
