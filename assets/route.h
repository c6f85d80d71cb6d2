// The race route ("base/world/races/N.ai") and the car light table ("base/optica.ini").
// Race lifetime: racePath is replaced by every LoadRacePath (worker during a race load, main thread
// while a menu shows a race's map; the two never overlap). carLightPositions: process lifetime.
#pragma once

#include "physics/ne_math.h"

constexpr int kMaxRacePathPoints = 1000;    // room of racePath
constexpr int kFirstRaceNumber = 1;         // route files exist for races 1 to 30
constexpr int kLastRaceNumber = 30;
constexpr int kCarLightLayouts = 18;
constexpr int kCarLightLamps = 4;           // 0 headlight, 1 tail, 2 brake, 3 reverse

struct RacePathPoint {
    neV3 position;   // metres, world frame; the fourth word is 0
    int kind;        // 1, 4 or 5: checkpoint; other values: ordinary point
};

extern RacePathPoint racePath[kMaxRacePathPoints];   // the route of the current race
extern int racePathLastIndex;                        // index of the last point, 0 to 999 (points - 1)

extern float carLightPositions[kCarLightLayouts][kCarLightLamps][3];   // car space, metres

// Reads the route of race 1 to 30 into racePath. Points beyond the new last index keep what an
// earlier route left. A file that claims more than 1000 points gives its first 1000; a short file
// gives the whole points it holds. A race number outside 1 to 30, a missing file, a negative count
// or a file without one whole point gives the fallback route (two points 7 m apart on the x axis)
// so that a race can still run. Returns true only when the file was read whole as it claims.
bool LoadRacePath(int race);

// Path of the route file of a race: "base/world/races/<race>.ai" (no leading zeros).
void RacePathFileName(int race, char* out, int outSize);

// Reads "base/optica.ini" (864 bytes, 216 f32) into carLightPositions; a missing or short file
// leaves the whole table 0 and returns false. Called once at start-up.
bool LoadCarLightPositions();
