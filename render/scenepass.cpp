// The race scene's layers and the reflection map.
#include "render/scenepass.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/model.h"
#include "assets/quadtree.h"
#include "assets/scene.h"
#include "render/camera.h"
#include "render/cardraw.h"
#include "render/lights.h"
#include "render/postprocess.h"
#include "render/raceframe.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "render/trafficdraw.h"
#include "shell/settings.h"
#include "sim/tyremarks.h"

namespace {

constexpr float kOpaqueFadeStart = 400.0f, kOpaqueFadeEnd = 420.0f;
constexpr float kTransparentFadeStart = 150.0f, kTransparentFadeEnd = 200.0f;
constexpr float kSceneHaloSize = 10.0f, kSceneHaloAlpha = 0.3f, kReflectionHaloAlpha = 1.0f;

// Binds a screen-size target and sceneDepthBuffer to mainFramebuffer (on `binding`).
void AttachToMainFramebuffer(GLenum binding, GLuint colour)
{
    glBindFramebufferEXT(binding, mainFramebuffer);
    glFramebufferTexture2DEXT(binding, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, colour, 0);
    glFramebufferRenderbufferEXT(binding, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, sceneDepthBuffer);
}

void BindMsaaFramebuffer()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msaaFramebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, msaaColorBuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, msaaDepthBuffer);
}

// Resolves the multisampled layer into colour and sceneDepthBuffer, then binds mainFramebuffer.
void ResolveMsaaInto(GLuint colour, const DisplayMode& size)
{
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, msaaFramebuffer);
    AttachToMainFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, colour);
    glBlitFramebufferEXT(0, 0, size.width, size.height, 0, 0, size.width, size.height,
                         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
}

void SetFade(int32_t t0Location, int32_t t1Location, float t0, float t1)
{
    if (t0Location >= 0) glUniform1f(t0Location, t0);
    if (t1Location >= 0) glUniform1f(t1Location, t1);
}

// The world program in use and its fade, so that a layer can shade each run of cells with a leaner
// build of it that leaves out the lights which cannot reach those cells.
struct WorldShading {
    int32_t kind = -1;                           // none: the layer is drawn with what is current
    float t0 = 0.0f, t1 = 0.0f;
    static constexpr uint32_t kFull = ~0u;
    uint32_t reach = kFull;                      // the lights of the build current; kFull: the full program
};
WorldShading worldShading;

// While set, every run of cells is shaded by the build of this reach (the race load's warm-up).
constexpr uint32_t kNoForcedReach = ~0u;
uint32_t forcedWorldReach = kNoForcedReach;

void SendFade()
{
    const WorldShading& w = worldShading;
    if (w.kind == ProgramKindMap) SetFade(mapUniforms.t0, mapUniforms.t1, w.t0, w.t1);
    if (w.kind == ProgramKindTrees) SetFade(treesUniforms.t0, treesUniforms.t1, w.t0, w.t1);
}

uint32_t FullProgramOf(int32_t kind)
{
    return kind == ProgramKindMap ? mapProgram : kind == ProgramKindTrees ? treesProgram : roadBumpProgram;
}

void UseWorldProgram(int32_t kind, float t0, float t1)
{
    worldShading = WorldShading{kind, t0, t1};
    glUseProgram(FullProgramOf(kind));
    UploadLightingUniforms(kind);
    SendFade();
}

void UseMap(float t0, float t1) { UseWorldProgram(ProgramKindMap, t0, t1); }
void UseTrees(float t0, float t1) { UseWorldProgram(ProgramKindTrees, t0, t1); }

void EndWorldPrograms()
{
    glUseProgram(0);
    worldShading.kind = -1;
}

// The lights that can reach a list of world triangles (LightsReachingBox).
uint32_t LightsReachingCells(const TriangleList& list)
{
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < list.count; i++)
        for (const float* p : list.triangles[i].position)
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
    return LightsReachingBox(lo, hi);
}

// Makes current the build of the world program that takes in the lights of `reach`: the terms it
// leaves out are zero for every pixel of the cells, so the sum it makes is the full program's. The
// road lamps go in all together or not at all: each build costs the driver a compile at its first
// draw, and sixteen lamp sets per program would go on costing that for a long way down the road.
void ShadeCellsWith(uint32_t reach)
{
    WorldShading& w = worldShading;
    const uint32_t features = LitTermsUploaded(w.kind) | ((reach & kLitLampMask) ? kLitLampMask : 0u) |
                              ((reach & kHeadlightReaches) ? kLitHeadlight : 0u);
    w.reach = UseLeanBuild(w.kind, features) ? reach : WorldShading::kFull;
    UploadLightingUniforms(w.kind);
    SendFade();
}

// After a layer: the full program current again, as the layer found it.
void BackToFullWorldProgram()
{
    WorldShading& w = worldShading;
    if (w.kind < 0 || w.reach == WorldShading::kFull) return;
    UseFullPrograms();
    glUseProgram(FullProgramOf(w.kind));
    UploadLightingUniforms(w.kind);
    SendFade();
    w.reach = WorldShading::kFull;
}

void UnitOneOffUnitZeroOn()
{
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
}


bool WorldLoaded() { return worldQuadtreeRoot != nullptr && worldCells != nullptr; }

}  // namespace

uint32_t LayerGroupTexture(const Model& layer, const Model* partner, int group)
{
    if (group < 0 || group >= layer.groupCount) return 0;
    const Model& source = partner ? *partner : layer;
    int index = layer.groups[group].materialIndex;
    if (index < 0 && partner) index = group;
    if (index < 0 || index >= source.materialCount) return 0;
    return source.materials[index].texture;
}

namespace {

void SendWorldTriangles(const TriangleList& list, bool road)
{
    for (int i = 0; i < list.count; i++) {
        const WorldTriangle& tri = list.triangles[i];
        for (int k = 0; k < 3; k++) {
            if (road) {
                glMultiTexCoord3fARB(GL_TEXTURE1_ARB, tri.tangent[k][0], tri.tangent[k][1], tri.tangent[k][2]);
                glMultiTexCoord3fARB(GL_TEXTURE2_ARB, tri.binormal[k][0], tri.binormal[k][1], tri.binormal[k][2]);
            }
            glNormal3f(tri.normal[k][0], tri.normal[k][1], tri.normal[k][2]);
            glTexCoord2f(tri.s[k], tri.t[k]);
            glVertex3f(tri.position[k][0], tri.position[k][1], tri.position[k][2]);
        }
    }
}

}  // namespace

int32_t DrawWorldLayer(int32_t layer, const Model* model, const Model* partner, const int32_t* cells,
                       const float* cellDistanceSq, int32_t cellCount, float maxDistanceSq)
{
    if (!model || !WorldLoaded() || layer < 0 || layer >= kWorldLayerCount) return 0;
    const bool road = layer == WorldLayerRoad;
    int32_t sent = 0;
    for (int g = 0; g < model->groupCount; g++) {
        if (const uint32_t texture = LayerGroupTexture(*model, partner, g)) {
            glBindTexture(GL_TEXTURE_2D, texture);
            if (road) {
                const int m = model->groups[g].materialIndex;
                glActiveTextureARB(GL_TEXTURE1_ARB);
                glBindTexture(GL_TEXTURE_2D, m >= 0 && m < model->materialCount ? model->materials[m].alphaMap : 0);
                glActiveTextureARB(GL_TEXTURE0_ARB);
            }
        }
        bool open = false;
        for (int32_t c = 0; c < cellCount; c++) {
            const int32_t cell = cells[c];
            if (cell < 0 || cell >= kWorldCellCount) continue;
            if (maxDistanceSq >= 0.0f && !(cellDistanceSq[c] < maxDistanceSq)) continue;
            const WorldCell& w = worldCells[cell];
            if (g >= w.layerGroupCounts[layer] || !w.layerGroups[layer]) continue;
            const TriangleList& list = w.layerGroups[layer][g];
            if (list.count <= 0) continue;
            if (worldShading.kind >= 0) {
                uint32_t reach = forcedWorldReach != kNoForcedReach ? forcedWorldReach : LightsReachingCells(list);
                if (reach & kLitLampMask) reach |= kLitLampMask;
                if (reach != worldShading.reach) {
                    if (open) glEnd();   // the program changes only between draws
                    open = false;
                    ShadeCellsWith(reach);
                }
            }
            if (!open) glBegin(GL_TRIANGLES);
            open = true;
            SendWorldTriangles(list, road);
            sent += list.count;
        }
        if (open) glEnd();
    }
    BackToFullWorldProgram();
    return sent;
}

bool UseLeanBuildForModel(int32_t kind, Model& model, uint32_t zeroed)
{
    float lo[3], hi[3];
    const uint32_t reach = model.Bounds(lo, hi) ? LightsReachingBox(lo, hi) : 0u;
    // The lamps all together or none, as for the world layers.
    const uint32_t features = (LitTermsUploaded(kind) & ~zeroed) | ((reach & kLitLampMask) ? kLitLampMask : 0u) |
                              ((reach & kHeadlightReaches) ? kLitHeadlight : 0u);
    return UseLeanBuild(kind, features);
}

namespace {

// The scene depth of each tile's texels (see SmokeTiles), from mainFramebuffer's depth into the
// bound draw framebuffer's.
void BlitTileDepths(const SmokeTiles& tiles, const DisplayMode& size)
{
    for (int b = 0; b < tiles.offsetCount; ++b)
        for (int a = 0; a < tiles.offsetCount; ++a) {
            BlitSpan xs[2], ys[2];
            const int nx = SmokeDepthSpans(tiles, tiles.offsets[a], size.width, tiles.tileWidth, a * tiles.tileWidth, xs);
            const int ny =
                SmokeDepthSpans(tiles, tiles.offsets[b], size.height, tiles.tileHeight, b * tiles.tileHeight, ys);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j)
                    glBlitFramebufferEXT(xs[i].src0, ys[j].src0, xs[i].src1, ys[j].src1, xs[i].dst0, ys[j].dst0,
                                         xs[i].dst1, ys[j].dst1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
}

// The tyre smoke into smokeTexture, cleared first: drawn whole, or once per tile with the view
// moved by the part of a tile texel that puts its centre on the screen texel the tile keeps. The
// textures are sampled at the level of detail the screen-size drawing would pick.
void DrawSmokeLayer(const SmokeTiles& tiles, const DisplayMode& size)
{
    AttachToMainFramebuffer(GL_FRAMEBUFFER_EXT, smokeTexture);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!tiles.tiled) {
        DrawTyreSmoke();
        return;
    }
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, smokeFramebuffer);
    glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB,
                              smokeTexture, 0);
    glFramebufferRenderbufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 smokeTileDepthBuffer);
    BlitTileDepths(tiles, size);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, smokeFramebuffer);

    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, -std::log2(static_cast<float>(tiles.factor)));
    const auto shift = [&](int offset, int tileSize) {
        return 2.0 * ((offset + 0.5) / tiles.factor - 0.5) / tileSize;
    };
    for (int b = 0; b < tiles.offsetCount; ++b)
        for (int a = 0; a < tiles.offsetCount; ++a) {
            glViewport(a * tiles.tileWidth, b * tiles.tileHeight, tiles.tileWidth, tiles.tileHeight);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glTranslated(-shift(tiles.offsets[a], tiles.tileWidth), -shift(tiles.offsets[b], tiles.tileHeight), 0.0);
            glMultMatrixd(projection);
            glMatrixMode(GL_MODELVIEW);
            DrawTyreSmoke();
        }
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, size.width, size.height);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
}

// The mean of the smoke tiles into the post-size target: an equal share of each tile added in.
void AverageSmokeTiles(const SmokeTiles& tiles, uint32_t target, const DisplayMode& size)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, target, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    const float tw = static_cast<float>(tiles.tileWidth), th = static_cast<float>(tiles.tileHeight);
    glViewport(0, 0, tiles.tileWidth, tiles.tileHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, tw, 0.0, th, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    const float share = 1.0f / static_cast<float>(tiles.offsetCount * tiles.offsetCount);
    glColor4f(share, share, share, share);
    SampleNearest(smokeTexture, true);
    glBegin(GL_QUADS);
    for (int b = 0; b < tiles.offsetCount; ++b)
        for (int a = 0; a < tiles.offsetCount; ++a) {
            const float s0 = a * tw, t0 = b * th;
            glTexCoord2f(s0, t0);
            glVertex2f(0.0f, 0.0f);
            glTexCoord2f(s0 + tw, t0);
            glVertex2f(tw, 0.0f);
            glTexCoord2f(s0 + tw, t0 + th);
            glVertex2f(tw, th);
            glTexCoord2f(s0, t0 + th);
            glVertex2f(0.0f, th);
        }
    glEnd();
    SampleNearest(smokeTexture, false);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, size.width, size.height);
}

// Texturing on units 1 and 0, unit 0 active, as the world layers of the opaque pass start.
void UnitsOneAndZeroOn()
{
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
}

// The world layers of the opaque pass over the cells: road, buildings, trees.
void DrawOpaqueWorldLayers(const int32_t* cells, const float* cellDistanceSq, int32_t cellCount)
{
    if (WorldLoaded()) {
        UseWorldProgram(ProgramKindRoadBump, 0.0f, 0.0f);
        DrawWorldLayer(WorldLayerRoad, mainRoadModel, nullptr, cells, cellDistanceSq, cellCount, kRoadDrawDistanceSq);
    }
    UseMap(kOpaqueFadeStart, kOpaqueFadeEnd);
    DrawWorldLayer(WorldLayerMap, mainMapModel, nullptr, cells, cellDistanceSq, cellCount, kNoDistanceLimit);
    glDisable(GL_CULL_FACE);
    UseTrees(kOpaqueFadeStart, kOpaqueFadeEnd);
    DrawWorldLayer(WorldLayerTrees, mainTransparencyModel, nullptr, cells, cellDistanceSq, cellCount,
                   kNoDistanceLimit);
    glEnable(GL_CULL_FACE);
}

// The world layers of the transparent pass over the cells.
void DrawTransparentWorldLayers(const int32_t* cells, const float* cellDistanceSq, int32_t cellCount)
{
    UseMap(kTransparentFadeStart, kTransparentFadeEnd);
    DrawWorldLayer(WorldLayerAddMap, addMapModel, mainMapModel, cells, cellDistanceSq, cellCount,
                   kTransparentDrawDistanceSq);
    glDisable(GL_CULL_FACE);
    UseTrees(kTransparentFadeStart, kTransparentFadeEnd);
    DrawWorldLayer(WorldLayerAddTrees, addTransparencyModel, mainTransparencyModel, cells, cellDistanceSq, cellCount,
                   kTransparentDrawDistanceSq);
    glEnable(GL_CULL_FACE);
}

// Cells that between them hold triangles of every group of every world layer (each cell once).
std::vector<int32_t> CellsWithEveryLayerGroup()
{
    std::vector<int32_t> cells;
    for (int layer = 0; layer < kWorldLayerCount; ++layer)
        for (int g = 0; g < worldCells[0].layerGroupCounts[layer]; ++g)
            for (int32_t c = 0; c < kWorldCellCount; ++c) {
                const WorldCell& w = worldCells[c];
                if (!w.layerGroups[layer] || w.layerGroups[layer][g].count <= 0) continue;
                if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
                break;
            }
    return cells;
}

}  // namespace

void PrepareWorldLights()
{
    modelviewSnapshot = Matrix4();
    ComputeModelSpaceLights();
}

namespace {

// Draws `draw(pass)` (0 the opaque layer, 1 the transparent one) into one pixel of each layer's
// target, which every frame clears: the driver compiles the program in use for the state of each
// draw, whatever the draw covers.
template <class Draw>
void DrawIntoOnePixelOfEachLayer(Draw draw)
{
    const DisplayMode size = RaceFrameSize();
    const bool msaa = msaaSamples > 0 && msaaFramebuffer != 0;
    SetViewportAndProjection(size.width, size.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    for (const uint32_t layer : {sceneTexture, transparentTexture}) {
        if (msaa)
            BindMsaaFramebuffer();
        else
            AttachToMainFramebuffer(GL_FRAMEBUFFER_EXT, layer);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        draw(layer == sceneTexture ? 0 : 1);
    }
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

}  // namespace

void PrepareRaceCarBuilds()
{
    uint32_t builds[kCarLightBuildCount];
    const int count = CarLightBuildFeatures(builds);
    for (int i = 0; i < count; ++i) {
        ForceCarLightBuild(true, builds[i]);
        DrawIntoOnePixelOfEachLayer([](int32_t pass) {
            UnitOneOffUnitZeroOn();
            DrawRacerCars(pass);
            DrawTrafficCars(pass);
        });
    }
    ForceCarLightBuild(false);
}

void PrepareRaceWorldBuilds()
{
    if (!WorldLoaded()) return;
    const std::vector<int32_t> cells = CellsWithEveryLayerGroup();
    const std::vector<float> nearby(cells.size(), 0.0f);   // within every layer's draw distance
    const int32_t count = static_cast<int32_t>(cells.size());
    // The road lamps all together or none, the headlight in or out: every build a run of cells chooses.
    for (const uint32_t reach : {0u, kLitLampMask, kHeadlightReaches, kLitLampMask | kHeadlightReaches}) {
        forcedWorldReach = reach;
        DrawIntoOnePixelOfEachLayer([&](int32_t pass) {
            PrepareWorldLights();
            if (pass == 0) {
                UnitsOneAndZeroOn();
                DrawOpaqueWorldLayers(cells.data(), nearby.data(), count);
            } else {
                UnitOneOffUnitZeroOn();
                DrawTransparentWorldLayers(cells.data(), nearby.data(), count);
            }
            EndWorldPrograms();
            UnitOneOffUnitZeroOn();
        });
    }
    forcedWorldReach = kNoForcedReach;
}

void RenderRaceScene()
{
    const DisplayMode size = RaceFrameSize();
    const bool msaa = msaaSamples > 0 && msaaFramebuffer != 0;

    // Opaque layer.
    if (msaa)
        BindMsaaFramebuffer();
    else
        AttachToMainFramebuffer(GL_FRAMEBUFFER_EXT, sceneTexture);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);

    // The cars first: they stand nearest, so the depth test spares the road and buildings behind them.
    UnitOneOffUnitZeroOn();
    DrawRacerCars(0);
    DrawTrafficCars(0);
    UnitsOneAndZeroOn();

    PrepareWorldLights();
    DrawOpaqueWorldLayers(visibleCells, visibleCellDistanceSq, visibleCellCount);
    UseMap(kOpaqueFadeStart, kOpaqueFadeEnd);
    DrawPhysicsProps();
    EndWorldPrograms();

    UnitOneOffUnitZeroOn();
    DrawTyreMarks();
    DrawCarShadowsAndUnderglow();
    if (msaa) ResolveMsaaInto(sceneTexture, size);

    // Transparent layer over the opaque depth.
    if (msaa)
        BindMsaaFramebuffer();
    else
        AttachToMainFramebuffer(GL_FRAMEBUFFER_EXT, transparentTexture);
    glClear(GL_COLOR_BUFFER_BIT);
    UnitOneOffUnitZeroOn();
    PrepareWorldLights();
    DrawTransparentWorldLayers(visibleCells, visibleCellDistanceSq, visibleCellCount);
    EndWorldPrograms();
    UnitOneOffUnitZeroOn();
    DrawRacerCars(1);
    DrawTrafficCars(1);
    if (msaa) ResolveMsaaInto(transparentTexture, size);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);

    // Smoke, blurred into postTextureB.
    if (blurSmoke != 0) {
        const SmokeTiles tiles = SmokeTilesInUse();
        DrawSmokeLayer(tiles, size);
        if (!tiles.tiled) {
            RunPostProcessPass(ProgramKindBlurSmoke, smokeTexture, postTextureA, 0);
        } else {
            // The reduction's samples, one post texel each (the mean of the tiles), in a post-size
            // target of their own, whose edges the blur's outer taps are held to.
            AverageSmokeTiles(tiles, postDownsampleTexture, size);
            RunPostProcessPass(ProgramKindBlurSmoke, postDownsampleTexture, postTextureA, 2);
        }
        RunPostProcessPass(ProgramKindBlurSmoke, postTextureA, postTextureB, 1);
    }

    // Composite: the sky first, the layers blended over it.
    AttachToMainFramebuffer(GL_FRAMEBUFFER_EXT, compositeTexture);
    glClear(GL_COLOR_BUFFER_BIT);
    viewFarPlane = kSkyFarPlane;
    SetViewportAndProjection(size.width, size.height);
    UpdateCamera(0, 1);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    DrawSkyBox(0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);

    viewFarPlane = cullFarPlane;
    SetViewportAndProjection(size.width, size.height);
    UpdateCamera(0, 1);

    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();   // the camera's view, for the lights after the layers
    PushScreenView();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A texel of alpha 0 leaves the picture as it is: the alpha test passes it over unblended.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    for (const GLuint layer : {sceneTexture, transparentTexture}) {
        SampleNearest(layer, true);   // texel for pixel
        DrawScreenQuad(w, h);
        SampleNearest(layer, false);
    }
    if (blurSmoke != 0) {
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, postTextureB);
        DrawScreenQuad(static_cast<float>(glowTextureSize[0]), static_cast<float>(glowTextureSize[1]));
    }
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    PopScreenView();
    glPopMatrix();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);

    // Lights, depth-tested against the scene.
    DrawRacerCars(2);
    DrawTrafficCars(2);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    DrawLightHalos(kSceneHaloSize, kSceneHaloAlpha);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void RenderReflectionMap(int32_t inRace)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, reflectionTexture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 reflectionDepthBuffer);
    glViewport(0, 0, kReflectionMapSize, kReflectionMapSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.0, 0.01, 15000.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    if (inRace) {
        const float* p = &raceCarMatrixDraw0.m[12];
        const neV3 centre = cameraEye - (cameraTarget - cameraEye);
        gluLookAt(p[0], p[1], p[2], centre[0], centre[1], centre[2], 0.0, 1.0, 0.0);
        if (carReflection == 2) {
            PrepareWorldLights();
            glUseProgram(mapProgram);
            UploadLightingUniforms(ProgramKindMap);
            DrawWorldLayer(WorldLayerMap, mainMapModel, nullptr, reflectionCells, nullptr, reflectionCellCount,
                           kNoDistanceLimit);
            glUseProgram(0);
        }
        glEnable(GL_TEXTURE_2D);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        DrawSkyBox(p[0], p[1], p[2]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        DrawLightHalos(kSceneHaloSize, kReflectionHaloAlpha);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    } else {
        glUseProgram(mapProgram);
        gluLookAt(0.0, 0.0, 0.0, -cameraDir[0], -cameraDir[1], -cameraDir[2], 0.0, 1.0, 0.0);
        PrepareWorldLights();
        UploadLightingUniforms(ProgramKindMap);
        for (Model* model : {garageModel, garageGroundModel}) {
            if (!model) continue;
            if (UseLeanBuildForModel(ProgramKindMap, *model, 0)) UploadLightingUniforms(ProgramKindMap);
            model->Draw();
        }
        glUseProgram(0);
        UseFullPrograms();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        DrawSkyBox(0.0f, 0.0f, 0.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const DisplayMode size = RaceFrameSize();
    SetViewportAndProjection(size.width, size.height);
}
