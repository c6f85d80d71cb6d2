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

// The plan above has its streets along x and z; the world is the plan turned by kCityYaw (+x toward
// -z) about the city's centre, so that no street runs along a world axis.
constexpr double kCityYaw = 0.06981317007977318;  // 4 degrees
constexpr double kCityCentreX = kFirstStreetX + kBlockPitch * (kStreetLines - 1) / 2.0;  // -100
constexpr double kCityCentreZ = kFirstStreetZ + kBlockPitch * (kStreetLines - 1) / 2.0;  // -400
// The world also lifts the plan by kCityLift. The sky box and the horizon ring stand on y = 0, so from a
// car's eye their lower edges lie this far below the horizon; the ring's ground band then closes the view
// past the farthest drawn road (about 300 m off), which ends some 0.007 rad below the horizon, even at
// the ring's far corners (about 6000 m).
constexpr float kCityLift = 50.0f;
// Everything drawn stays inside the route map's window (x -1213.3..1008.9, z -1502.2..720.0), whose
// lower z edge the quadtree's square (-1500..1500) narrows to -1500.
constexpr float kMapMinX = -1213.0f, kMapMaxX = 1008.0f, kMapMinZ = -1500.0f, kMapMaxZ = 720.0f;

inline float StreetX(int i) { return kFirstStreetX + kBlockPitch * i; }
inline float StreetZ(int j) { return kFirstStreetZ + kBlockPitch * j; }

// Route of race n (1..30): closed loop, point 0 the start line, checkpoints of kind 1.
std::vector<vtw::RoutePoint> RaceRoute(int race);

// Grid corners (i, j) of race n's loop, in driving order.
std::vector<std::pair<int, int>> RaceCorners(int race);

}  // namespace gen
