// The lights of the lit programs: the world light table, the choice of the road-side lamps nearest
// the camera, the table in model space for each draw, the lighting and material uniforms of each
// program kind, and the halos around the lamps. Process lifetime; main thread only, inside the race
// and garage frames.
//
// Every lit draw: push the modelview, load the identity, apply only the model's own transform, read
// the modelview into modelviewSnapshot, ComputeModelSpaceLights, pop; make the program current,
// UploadLightingUniforms with its kind, set the pass's own uniforms, bind and draw; program 0 again.
#pragma once

#include <cstdint>

#include "assets/model.h"
#include "shell/vecmath.h"

constexpr int kWorldLightCount = 8;     // entries 0..5 are the shaders' lights 1..6; 6 and 7 unused
constexpr int kNearLightsTaken = 4;     // road-side lamps that light a frame: entries 0..3
constexpr int kModelSpaceLightCount = 6;

// World-space lights (x, y, z, w). Entries 0..3 follow the nearest lamps, 4 is the player's
// headlight (parked out of reach outside a race), 5 the far moon light.
extern float worldLightPositions[kWorldLightCount][4];
extern const float worldLightOri[3];      // the directional light, (0, -1, 0)
extern float lightColorGlobalValue;       // 1.0 until the first SelectNearestLights, then 0.4
extern float lightColorLocalValue;        // 0.5 until the first SelectNearestLights, then 1.25

// Light 5 during a race, set by the race frame from the player car's draw matrix.
extern Vec3 playerHeadlightDirection;     // unit length
extern Vec3 playerHeadlightPoint;         // world position

// Indices into lightPoints of the lamps within reach this frame.
extern int32_t nearLightCandidates[kMaxLightPoints];
extern int32_t nearLightCandidateCount;

// The model's own transform, read from GL; ComputeModelSpaceLights replaces it by its inverse.
extern Matrix4 modelviewSnapshot;

// The lights and the camera of one draw, in the model's space.
struct LightUniformValues {
    Vec3 lightPos, light2Pos, light3Pos, light4Pos, light5Pos, light6Pos;
    Vec3 lightOri, light5Ori, cameraPos, cameraOri;
};
extern LightUniformValues lightUniformValues;

// Selects a program's upload (UploadLightingUniforms: the lit kinds; the post-processing passes the
// others). 1 and 8 name no program.
enum ProgramKind : int32_t {
    ProgramKindLight = 0,
    ProgramKindBlur = 2,
    ProgramKindHdr = 3,
    ProgramKindRadialBlur = 4,
    ProgramKindTrees = 5,
    ProgramKindMap = 6,
    ProgramKindRoadBump = 7,
    ProgramKindBlurSmoke = 9,
};

// Writes the inverse of *m to modelviewSnapshot (m may be modelviewSnapshot itself). A singular
// matrix, which has no inverse, gives the identity.
void InvertMatrixInPlace(Matrix4* m);

// Inverts modelviewSnapshot and writes lightUniformValues from the world lights and the render
// camera; parks light 5 out of reach unless a race is shown.
void ComputeModelSpaceLights();

// Sends lightUniformValues, the light colours and the material constants of a lit program kind
// (Light, Trees, Map, RoadBump) to the program in use; other kinds send nothing.
void UploadLightingUniforms(int32_t kind);

// How far a road lamp and the headlight reach (the lit programs' kLampRange and kHeadlightRange).
constexpr float kLampReach = 30.0f;
constexpr float kHeadlightReach = 60.0f;

// The lit terms (kLit* of render/shaders.h, lamps aside) that UploadLightingUniforms leaves able to
// give light for a program kind; the others it sends as zero.
uint32_t LitTermsUploaded(int32_t kind);

// The lights of lightUniformValues that can reach a point of the box lo..hi (model space): bit i (0 to
// 3) for road lamp i + 1, kHeadlightReaches for light 5, which lights nothing behind the point it
// shines from.
constexpr uint32_t kHeadlightReaches = 16;   // kLitHeadlight
uint32_t LightsReachingBox(const float lo[3], const float hi[3]);

// Moves the road lamps of `reach` (bits as above) to the front of lightUniformValues' four, in the
// order they stood, and the others behind them; returns how many reach. The lit programs shade the
// same with the lamps in this order, since a lamp that cannot reach adds exactly zero wherever it is,
// and a build that takes in only the first of them leaves out lamps that cannot reach.
int ReachingLampsFirst(uint32_t reach);

// Once per race and garage frame, after the render camera is set and before the first lit draw:
// the four lamps nearest the camera that it faces (or that are within 40 m) into entries 0..3.
// Re-orders the records of lightPoints.
void SelectNearestLights();

// Additive halos of half size `size` around every lamp of lightPoints, at colour alpha `alpha`.
void DrawLightHalos(float size, float alpha);
