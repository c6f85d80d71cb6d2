// Shadow quads under the race and traffic cars and the pulsing underglow of the race cars, in the
// opaque layer of the race scene. Main thread only; the corners follow the draw copies of the wheel
// drops and the pulse the frame's copy of the animation clock.
#pragma once

#include <cstdint>

extern float animationClockDraw;   // seconds, the animation clock as the last hand-over left it

// All shadows and underglows of a frame: depth writes off while drawing, on afterwards; blending off.
void DrawCarShadowsAndUnderglow();

// ---- the pure parts, shared with the tests ----

// A floor quad under a car in car space: corners (x, y, z) with their texture coordinates, in the
// order they are sent.
struct FloorQuad {
    float corner[4][3];
    float tex[4][2];
};

// The race-car shadow strip: x -4.25..4.25, z +-1.65, each corner 0.03 below its nearest wheel's drop.
FloorQuad RaceCarShadowQuad(const float drop[4]);
// The underglow quad: x -4.35..4.35, z +-1.85, 0.04 above the drops.
FloorQuad UnderglowQuad(const float drop[4]);
// The traffic shadow strip of body type 0 or 1; false for other types.
bool TrafficShadowQuad(int32_t bodyType, const float drop[4], FloorQuad* out);

// Underglow colour of a race-car model and its pulse at time t (the alpha, which may exceed 1);
// false for the police models and for models with no entry.
bool UnderglowColour(int32_t model, float t, float rgba[4]);
