// The race and garage sky: a textured box without a bottom face and a blended horizon ring.
// Main thread only; the textures are the start-up's.
#pragma once

constexpr int kSkyFaceCount = 5;
constexpr int kSkyFirstTexture = 14;     // bmpTextures 14..18: z0, z1, top, x0, x1
constexpr int kHorizonTexture = 1;       // textureTable entry of the ring
constexpr float kSkyHalfSize = 7500.0f;
constexpr float kSkyHeight = 7500.0f;
constexpr float kHorizonHalfSize = 4000.0f;
constexpr float kHorizonHeight = 500.0f;
constexpr float kSkyShade = 0.33f;

// One corner of a sky quad: texture coordinate and position.
struct SkyCorner {
    float s, t;
    float x, y, z;
};
// The box faces around centre x, z at base height y, in drawing order, four corners each.
void SkyBoxCorners(float x, float y, float z, SkyCorner out[kSkyFaceCount][4]);
// The four ring sides, likewise.
void HorizonCorners(float x, float y, float z, SkyCorner out[4][4]);

// Draws the box and the ring; blending is off afterwards, depth testing as the caller set it.
void DrawSkyBox(float x, float y, float z);
