// The race scene in layers (opaque, transparent, smoke, composite over the sky, lights) and the
// reflection map the car paint samples. Main thread only, inside the race and garage frames.
#pragma once

#include <cstdint>

class Model;

constexpr float kRoadDrawDistanceSq = 90000.0f;        // 300 m
constexpr float kTransparentDrawDistanceSq = 62500.0f; // 250 m
constexpr float kNoDistanceLimit = -1.0f;

// World layers as the quadtree numbers them (0 road .. 4 transparent vegetation).
enum WorldLayer : int32_t {
    WorldLayerRoad = 0,
    WorldLayerMap = 1,
    WorldLayerTrees = 2,
    WorldLayerAddMap = 3,
    WorldLayerAddTrees = 4,
};

// The texture group g of a layer model is drawn with: its own material's, or for the added layers
// the partner's material of the same index. 0 keeps the texture bound before (no material, no
// texture, or an index outside the partner's materials).
uint32_t LayerGroupTexture(const Model& layer, const Model* partner, int group);

// Draws one world layer over the given cells, group by group; cells at or beyond maxDistanceSq
// (when not kNoDistanceLimit) are left out, as are cell numbers outside the quadtree. Returns the
// triangles sent.
int32_t DrawWorldLayer(int32_t layer, const Model* model, const Model* partner, const int32_t* cells,
                       const float* cellDistanceSq, int32_t cellCount, float maxDistanceSq);

// Makes current the leanest build of a lit world program (kind) that shades `model` as the full
// program does: without the lit terms the uploaded uniforms leave at zero, those of `zeroed` (kLit*
// terms the caller's own uniforms zero) and the lights that cannot reach the model's corners. True
// when a build was made current: the caller sends the draw's uniforms again, and calls
// UseFullPrograms before a full program is used again.
bool UseLeanBuildForModel(int32_t kind, Model& model, uint32_t zeroed);

// Converts the lights for world geometry (the identity as model transform).
void PrepareWorldLights();

// Makes every build of the car lighting program that the race's car passes can choose, and has the
// driver compile each for those passes' targets and state (drawing the cars into one pixel of the
// layers), so that no race frame waits for a compile. Main thread, after the race is loaded and
// before its first frame; the builds stay until the programs are released.
void PrepareRaceCarBuilds();

// The same for the world programs: every build of the road, building and tree programs that a run of
// cells can choose (the road lamps all or none, the headlight in or out), each drawn into one pixel
// of the layers with the pass's state. Main thread, after the race is loaded and before its first
// frame; the builds stay until the programs are released.
void PrepareRaceWorldBuilds();

// The whole race scene into compositeTexture; expects the race projection and camera and the
// nearest lights to be set.
void RenderRaceScene();

// The 256 x 256 environment picture: inRace 1 from the player car, 0 in the garage.
void RenderReflectionMap(int32_t inRace);
