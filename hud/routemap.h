// The route map texture (a trail of dots, one per route point, drawn once per build) and the radar of
// the race HUD, a heading-up window of it with the markers of the next checkpoint and the other cars.
// The map's offsets and radius are recomputed by every build. Main thread only.
#pragma once

#include <cstdint>

#include "physics/ne_math.h"

constexpr float kMarkerFadeStart = 240.0f;   // metres; markers are gone at 260
constexpr float kRadarUnitsPerMetre = 0.3515625f;

extern float routeMapOffsetX;   // (512 - centroid x) * 0.2636, for the front end's map picture
extern float routeMapOffsetY;
extern float routeMapRadius;    // map pixels from the centroid to the farthest route point

// The map texture coordinates of a world point (x, z metres); pixels are 1024 times these.
void RouteMapCoords(float x, float z, float& u, float& v);

// The offsets and radius of the route now in racePath (what BuildRouteMapTexture stores).
void ComputeRouteMapExtent(float& offsetX, float& offsetY, float& radius);

// Draws racePath into routeMapTexture through mainFramebuffer and sets the offsets and radius; binds
// framebuffer 0 and the window's viewport afterwards.
void BuildRouteMapTexture();

// The radar turn (degrees) of a car whose body x axis is (x, y, z): -90 for a car along -z, 0 along
// +x, so that the car's heading always points to the top of the radar. 0 for a zero axis.
float RadarHeading(float x, float y, float z);
// Where a marker d (dx, dz metres from the player) stands on the radar, relative to its centre, for
// radar heading h.
void RadarMarkerOffset(float h, float dx, float dz, float& sx, float& sy);
// A marker's alpha at distance metres: full up to 240 m, fading to 0 at 260 m.
float RadarMarkerAlpha(float alpha, float distance);

// The radar at (400, 500) in the HUD's 800 x 600 view, depth test off.
void DrawRadar(float alpha);
