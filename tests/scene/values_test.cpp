// The frame's numbers without drawing: projection per state, blur steps, HDR exposure and gamma, the
// sky's corners and the textures of the world layers' groups.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "assets/model.h"
#include "frontend/screens.h"
#include "render/postprocess.h"
#include "render/scenepass.h"
#include "render/sky.h"

namespace {

TEST(RaceProjection, ViewAngleAndPlanesPerState)
{
    struct Case {
        const char* name;
        int32_t requested;
        bool over;
        float timer, speedBlend, nitro, zoom;
        double fovy, zNear, zFar;
    };
    const Case cases[] = {
        {"menus", ScreenMainMenu, false, 0, 1, 1, 4.5f, 25, 5.05, 15000},
        {"standstill", ScreenRace, false, 0, 0, 0, 0, 50, 0.1, 500},
        {"full speed with nitro", ScreenRace, false, 0, 1, 1, 0, 80, 0.1, 500},
        {"finish, 1.25 s", ScreenRace, true, 1.25f, 1, 1, 0, 37.5, 0.1, 500},
        {"finish, 5 s", ScreenRace, true, 5, 0, 0, 0, 25, 0.1, 500},
        {"finish, later", ScreenRace, true, 9, 0, 0, 0, 25, 0.1, 500},
    };
    for (const Case& c : cases) {
        const ProjectionValues p = ProjectionFor(c.requested, c.over, c.timer, c.speedBlend, c.nitro, c.zoom, 500.0f);
        EXPECT_NEAR(p.fovy, c.fovy, 1e-5) << c.name;
        EXPECT_NEAR(p.zNear, c.zNear, 1e-6) << c.name;
        EXPECT_EQ(p.zFar, c.zFar) << c.name;
    }
}

TEST(PostProcess, BlurStepsInTexels)
{
    const int widths[] = {1024, 1280, 1600, 1680, 1920};
    const float first[] = {4, 5, 6, 6, 7};
    for (int i = 0; i < 5; i++) {
        float o[2];
        BlurTexOffset(0, widths[i], o);
        EXPECT_EQ(o[0], first[i]) << widths[i];
        EXPECT_EQ(o[1], 0.0f);
        const float expected[4][2] = {{first[i], 0}, {0, 1}, {1, 0}, {0, 1}};
        for (int kind = 1; kind < 4; kind++) {
            BlurTexOffset(kind, widths[i], o);
            EXPECT_EQ(o[0], expected[kind][0]);
            EXPECT_EQ(o[1], expected[kind][1]);
        }
    }
}

// The smoke layer is drawn in tiles only where the reduction's samples fall on regular grids of
// screen texels: the screen a whole multiple of the post size, and the blur stepping by it.
TEST(PostProcess, SmokeTilesWhereTheReductionSamplesAGrid)
{
    struct Case {
        int width, height;
        bool tiled;
        int factor, count, first, second;
    };
    const Case cases[] = {
        {1024, 768, true, 4, 2, 1, 2},   // the sample on a texel edge: two texels each way
        {1280, 960, true, 5, 1, 2, 0},   // on a texel centre: that texel alone
        {512, 384, true, 2, 2, 0, 1},
        {2048, 1536, true, 8, 2, 3, 4},
        {800, 600, false, 0, 0, 0, 0},   // not a whole multiple
        {1280, 1024, false, 0, 0, 0, 0}, // the blocks would not be square
        {1680, 1050, false, 0, 0, 0, 0},
        {256, 192, false, 0, 0, 0, 0},   // the post size itself: nothing to save
    };
    for (const Case& c : cases) {
        const SmokeTiles t = SmokeTilesFor(c.width, c.height, 256, 192);
        EXPECT_EQ(t.tiled, c.tiled) << c.width << "x" << c.height;
        if (!c.tiled) continue;
        EXPECT_EQ(t.factor, c.factor) << c.width;
        EXPECT_EQ(t.offsetCount, c.count) << c.width;
        EXPECT_EQ(t.offsets[0], c.first) << c.width;
        if (c.count == 2) {
            EXPECT_EQ(t.offsets[1], c.second) << c.width;
        }
    }
}

// The depth blits put into tile column i the screen texel factor x i + offset, for every column of
// the tile, reading nothing outside the screen; worked out as a nearest-filtered blit maps texels.
TEST(PostProcess, SmokeTileDepthBlitsPickTheSampledTexels)
{
    for (const int width : {512, 1024, 1280, 2048}) {
        const SmokeTiles t = SmokeTilesFor(width, width * 3 / 4, 256, 192);
        ASSERT_TRUE(t.tiled) << width;
        for (int k = 0; k < t.offsetCount; ++k) {
            const int origin = k * 256;
            BlitSpan spans[2];
            const int n = SmokeDepthSpans(t, t.offsets[k], width, 256, origin, spans);
            std::vector<int> picked(256, -1);
            for (int s = 0; s < n; ++s) {
                const BlitSpan& b = spans[s];
                EXPECT_GE(b.src0, 0);
                EXPECT_LE(b.src1, width);
                const double scale = static_cast<double>(b.src1 - b.src0) / (b.dst1 - b.dst0);
                for (int d = b.dst0; d < b.dst1; ++d) {
                    ASSERT_GE(d - origin, 0);
                    ASSERT_LT(d - origin, 256);
                    EXPECT_EQ(picked[d - origin], -1) << "written twice";
                    picked[d - origin] = static_cast<int>(std::floor(b.src0 + (d - b.dst0 + 0.5) * scale));
                }
            }
            for (int i = 0; i < 256; ++i) EXPECT_EQ(picked[i], t.factor * i + t.offsets[k]) << width << " column " << i;
        }
    }
}

TEST(PostProcess, HdrExposureAndGamma)
{
    struct Case {
        const char* name;
        int32_t current, requested;
        float slide, countdown, impact, respawn, dt;
        bool send;
        float exposure, gamma, impactAfter;
    };
    const Case cases[] = {
        {"race, calm", ScreenRace, ScreenRace, 0.7f, 0, 0, 0, 3, true, 0.5f, 0.5f, 0},
        {"crash and countdown flash capped", ScreenRace, ScreenRace, 0, 0.5f, 1, 0, 3, true, 0.5f, 0.1f, 0.97f},
        {"flash decays to 0, never below", ScreenRace, ScreenRace, 0, 0, 0.02f, 0, 3, true, 0.5f, 0.492f, 0},
        {"recovery darkens", ScreenRace, ScreenRace, 0, 0, 0, 1, 3, true, 0.2f, 0.5f, 0},
        {"menus slide", ScreenMainMenu, ScreenMainMenu, 0.5f, 1, 1, 1, 3, true, 0.3f, 0.5f, 1},
        {"race unloading ignores the slide", ScreenRaceUnloading, ScreenMainMenu, 0.9f, 0, 0, 0, 3, true, 0.5f,
         0.5f, 0},
        {"leaving the race sends nothing", ScreenRace, ScreenMainMenu, 0, 0, 1, 0, 3, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const HdrValues v = ComputeHdrValues(c.current, c.requested, c.slide, c.countdown, c.impact, c.respawn, c.dt);
        EXPECT_EQ(v.send, c.send) << c.name;
        if (!c.send) continue;
        EXPECT_NEAR(v.exposure, c.exposure, 1e-6f) << c.name;
        EXPECT_NEAR(v.gamma, c.gamma, 1e-6f) << c.name;
        EXPECT_NEAR(v.impactFlashAfter, c.impactAfter, 1e-6f) << c.name;
    }
}

// Five faces, none at the bottom; each face flat with its own four corners; the ring's texture
// runs twice round each side.
TEST(SkyBox, FacesAndRing)
{
    SkyCorner faces[kSkyFaceCount][4];
    SkyBoxCorners(100.0f, -5.0f, 200.0f, faces);
    for (const auto& face : faces) {
        bool allBottom = true;
        std::set<std::tuple<float, float, float>> corners;
        for (const SkyCorner& c : face) {
            allBottom = allBottom && c.y == -5.0f;
            corners.insert({c.x, c.y, c.z});
            EXPECT_TRUE(std::fabs(c.x - 100.0f) == 7500.0f || std::fabs(c.z - 200.0f) == 7500.0f || c.y == 7495.0f);
        }
        EXPECT_FALSE(allBottom);
        EXPECT_EQ(corners.size(), 4u);
    }
    EXPECT_EQ(faces[2][0].y, 7495.0f);   // the top
    EXPECT_EQ(faces[0][0].x, 7600.0f);
    EXPECT_EQ(faces[0][0].z, -7300.0f);

    SkyCorner ring[4][4];
    HorizonCorners(100.0f, -5.0f, 200.0f, ring);
    for (const auto& side : ring) {
        float sMin = 9, sMax = -9;
        for (const SkyCorner& c : side) {
            sMin = std::min(sMin, c.s);
            sMax = std::max(sMax, c.s);
            EXPECT_TRUE(c.y == -5.0f || c.y == 495.0f);
            EXPECT_TRUE(std::fabs(c.x - 100.0f) == 4000.0f || std::fabs(c.z - 200.0f) == 4000.0f);
        }
        EXPECT_EQ(sMin, 0.0f);
        EXPECT_EQ(sMax, 2.0f);
    }
}

// A model with the given material indices per group, and textures 10, 11, ... per material.
void MakeModel(Model& m, std::initializer_list<int> groupMaterials, int materials)
{
    m.groupCount = static_cast<int>(groupMaterials.size());
    m.groups = new ModelGroup[m.groupCount]();
    int g = 0;
    for (int index : groupMaterials) m.groups[g++].materialIndex = static_cast<int8_t>(index);
    m.materialCount = materials;
    m.materials = new ModelMaterial[materials]();
    for (int i = 0; i < materials; i++) m.materials[i].texture = 10 + i;
}

TEST(WorldLayers, GroupTextures)
{
    Ms3dModel buildings, added, road;
    MakeModel(buildings, {0, 1, -1}, 2);
    MakeModel(added, {1, 0, -1, 5}, 0);
    MakeModel(road, {1, 0}, 2);
    road.materials[1].texture = 0;
    struct Case {
        const char* name;
        const Model* layer;
        const Model* partner;
        int group;
        uint32_t texture;
    };
    const Case cases[] = {
        {"own material", &buildings, nullptr, 1, 11},
        {"no material keeps the last texture", &buildings, nullptr, 2, 0},
        {"material without a texture keeps the last", &road, nullptr, 0, 0},
        {"partner's material of the same index", &added, &buildings, 0, 11},
        {"no material: the partner's of the group's index", &added, &buildings, 2, 0},
        {"index beyond the partner's materials", &added, &buildings, 3, 0},
        {"group beyond the layer", &added, &buildings, 4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LayerGroupTexture(*c.layer, c.partner, c.group), c.texture) << c.name;
    // The names are made up: nothing to delete in GL.
    for (Model* m : {static_cast<Model*>(&buildings), static_cast<Model*>(&added), static_cast<Model*>(&road)})
        for (int i = 0; i < m->materialCount; i++) m->materials[i].texture = 0;
}

}  // namespace
