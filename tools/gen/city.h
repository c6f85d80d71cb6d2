// The generated city's plan: street grid, road widths, lamps and the 30 race loops.
#pragma once

#include <vector>

#include "tools/writers.h"

namespace gen {

constexpr int kStreetLines = 11;         // streets along x and along z
constexpr float kFirstStreetX = -1100.0f;
constexpr float kFirstStreetZ = -1400.0f;
constexpr float kBlockPitch = 200.0f;    // centre line to centre line
constexpr float kRoadHalf = 11.0f;       // kerb to kerb 22 m
constexpr float kPavement = 5.0f;        // pavement width behind the kerb
constexpr float kKerbHeight = 0.15f;
constexpr float kRouteHeight = 1.0f;     // route points ride this far above the road
constexpr float kPointSpacing = 7.0f;
constexpr float kCornerRadius = 28.0f;
constexpr int kRaces = 30;

inline float StreetX(int i) { return kFirstStreetX + kBlockPitch * i; }
inline float StreetZ(int j) { return kFirstStreetZ + kBlockPitch * j; }

// Route of race n (1..30): closed loop, point 0 the start line, checkpoints of kind 1.
std::vector<vtw::RoutePoint> RaceRoute(int race);

// Grid corners (i, j) of race n's loop, in driving order.
std::vector<std::pair<int, int>> RaceCorners(int race);

}  // namespace gen
