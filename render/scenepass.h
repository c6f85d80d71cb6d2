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

// Converts the lights for world geometry (the identity as model transform).
void PrepareWorldLights();

// The whole race scene into compositeTexture; expects the race projection and camera and the
// nearest lights to be set.
void RenderRaceScene();

// The 256 x 256 environment picture: inRace 1 from the player car, 0 in the garage.
void RenderReflectionMap(int32_t inRace);
