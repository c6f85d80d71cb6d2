// Race frames drawn on the generated base/: what the picture shows, and what the settings change.
#include <cstdlib>
#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "assets/quadtree.h"
#include "assets/scene.h"
#include "render/lights.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "render/repaint.h"
#include "render/scenepass.h"
#include "render/shaders.h"
#include "scene_fixture.h"
#include "shell/random.h"
#include "sim/physworld.h"
#include "sim/racecar.h"
#include "sim/tyremarks.h"

namespace {

using scene::Picture;

// Screenshots of race frames, written only when VT_SCENE_SHOTS names a folder.
TEST(RaceFrameShots, ChaseCameraOnRoutes)
{
    const char* folder = std::getenv("VT_SCENE_SHOTS");
    if (!folder) GTEST_SKIP() << "set VT_SCENE_SHOTS to a folder to write screenshots";
    REQUIRE_SCENE_GAME();
    std::filesystem::create_directories(folder);
    const int routes[] = {1, 7, 12};
    for (int route : routes) {
        ASSERT_TRUE(scene::LoadRace(route, 1));
        for (int i = 0; i < 30; i++) scene::StepAndDraw();
        const Picture shown = scene::ReadWindow();
        EXPECT_TRUE(scene::WritePng(shown, std::string(folder) + "/route" + std::to_string(route) + ".png"));
        scene::UnloadRace();
    }
}


// Mean colour of a box of the shown frame (window pixels, rows bottom-up).
struct Colour {
    double r, g, b;
    double Distance(const Colour& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};
Colour BoxColour(const Picture& p, int x0, int y0, int x1, int y1)
{
    return {p.Mean(x0, y0, x1, y1, 0), p.Mean(x0, y0, x1, y1, 1), p.Mean(x0, y0, x1, y1, 2)};
}

// Largest difference of one channel between two pictures over rows y0..y1.
int MaxDifference(const Picture& a, const Picture& b, int y0, int y1)
{
    int worst = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < a.width; x++)
            for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(a.At(x, y)[c] - b.At(x, y)[c]));
    return worst;
}
double MeanDifference(const Picture& a, const Picture& b, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < a.width; x++)
            for (int c = 0; c < 3; c++) sum += std::abs(a.At(x, y)[c] - b.At(x, y)[c]);
    return sum / (3.0 * a.width * (y1 - y0));
}

// The race scene of the step taken last, with the frame's projection, camera and lights.
void DrawSceneOfThisStep()
{
    SetViewportAndProjection(scene::kWidth, scene::kHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    UpdateCamera(0, 1);
    SelectNearestLights();
    RenderRaceScene();
}

// What a race frame moves on as it draws, apart from the step's copies: the particles of the
// checkpoint columns, the exhausts and the sparks, and the main thread's random numbers that their
// respawns draw.
class DrawnParticles {
public:
    void Take()
    {
        held_.clear();
        for (const ParticleEmitter* e : Emitters()) {
            Particles& p = held_.emplace_back();
            p.alive.assign(e->alive, e->alive + e->count);
            for (size_t k = 0; k < std::size(kValues); k++)
                p.values[k].assign(e->*kValues[k], e->*kValues[k] + e->count);
        }
        sparks_ = impactParticles;
    }
    void PutBack() const
    {
        const std::vector<ParticleEmitter*> emitters = Emitters();
        for (size_t i = 0; i < held_.size(); i++) {
            const Particles& p = held_[i];
            std::copy(p.alive.begin(), p.alive.end(), emitters[i]->alive);
            for (size_t k = 0; k < std::size(kValues); k++)
                std::copy(p.values[k].begin(), p.values[k].end(), emitters[i]->*kValues[k]);
        }
        impactParticles = sparks_;
        SeedGameRand(kRedrawSeed);
    }

private:
    static constexpr unsigned kRedrawSeed = 19;
    static constexpr float* ParticleEmitter::*kValues[] = {
        &ParticleEmitter::alpha, &ParticleEmitter::fade, &ParticleEmitter::posX, &ParticleEmitter::posY,
        &ParticleEmitter::posZ,  &ParticleEmitter::velX, &ParticleEmitter::velY, &ParticleEmitter::velZ,
        &ParticleEmitter::size,  &ParticleEmitter::energy,
    };
    struct Particles {
        std::vector<uint8_t> alive;
        std::vector<float> values[std::size(kValues)];
    };
    static std::vector<ParticleEmitter*> Emitters()
    {
        std::vector<ParticleEmitter*> all = {&checkpointFireEmitter, &checkpointSmokeEmitter};
        for (int i = 0; i < kExhaustEmitterCount; i++) {
            all.push_back(&exhaustFireEmitters[i]);
            all.push_back(&exhaustSmokeEmitters[i]);
        }
        return all;
    }
    std::vector<Particles> held_;
    ImpactParticles sparks_;
};

// The particles as the last step's frame left them (taken by the RaceFrame fixture).
DrawnParticles heldParticles;

// Draws the step just taken again (the worker is not run) with the particles as that step's frame
// left them, so two settings show the same step.
void RedrawSameStep()
{
    heldParticles.PutBack();
    RenderRaceFrame();
    renderStepToggle.store(renderStepToggle.load() ^ 1u);
}

class RaceFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SCENE_GAME();
        ASSERT_TRUE(scene::LoadRace(1));
        loaded_ = true;
        for (int i = 0; i < 8; i++) scene::StepAndDraw();
        heldParticles.Take();
    }
    void TearDown() override
    {
        motionBlur = 0;
        blurSmoke = 1;
        carReflection = 2;
        impactFlash = 0.0f;
        if (loaded_) scene::UnloadRace();
    }
    bool loaded_ = false;
};

// Route 1's grid from the chase camera: sky above the street, buildings at both sides, road below.
TEST_F(RaceFrame, ShowsSkyBuildingsAndRoadWhereTheyStand)
{
    const Picture shown = scene::ReadWindow();
    const Colour sky = BoxColour(shown, 460, 660, 560, 740);
    const Colour road = BoxColour(shown, 420, 40, 600, 140);
    const Colour left = BoxColour(shown, 10, 420, 140, 560);
    const Colour right = BoxColour(shown, 880, 420, 1010, 560);

    EXPECT_GT(sky.b, sky.r + 10.0) << "the night sky is bluish";
    EXPECT_LT(std::abs(road.r - road.b), 12.0) << "the asphalt is grey";
    EXPECT_LT(road.r + road.g + road.b, 3 * 90.0) << "the asphalt is dark";
    for (const Colour* building : {&left, &right}) {
        EXPECT_GT(building->Distance(sky), 40.0);
        EXPECT_GT(building->Distance(road), 40.0);
    }
    // The layers the composite blended over the sky: the opaque depth keeps the road in front.
    const Picture composite = scene::ReadScreenTexture(compositeTexture);
    EXPECT_GT(BoxColour(composite, 10, 420, 140, 560).Distance(BoxColour(composite, 460, 660, 560, 740)), 40.0);
}

// Without visible cells the world layers draw nothing and the sky shows where buildings stood.
TEST_F(RaceFrame, TheVisibleCellListDecidesWhatIsDrawn)
{
    ASSERT_GT(visibleCellCount, 0);
    int32_t roadCells = 0, roadTriangles = 0;
    for (int32_t i = 0; i < visibleCellCount; i++) {
        const WorldCell& cell = worldCells[visibleCells[i]];
        if (visibleCellDistanceSq[i] < kRoadDrawDistanceSq && cell.layerGroupCounts[0] > 0) {
            roadCells++;
            for (int g = 0; g < cell.layerGroupCounts[0]; g++) roadTriangles += cell.layerGroups[0][g].count;
        }
    }
    ASSERT_GT(roadCells, 0);
    // The road stops at 300 m; cell numbers outside the tree are passed over.
    std::vector<int32_t> cells(visibleCells, visibleCells + visibleCellCount);
    std::vector<float> distances(visibleCellDistanceSq, visibleCellDistanceSq + visibleCellCount);
    cells.push_back(-1);
    cells.push_back(kWorldCellCount);
    distances.push_back(0.0f);
    distances.push_back(0.0f);
    EXPECT_EQ(DrawWorldLayer(WorldLayerRoad, mainRoadModel, nullptr, cells.data(), distances.data(),
                             static_cast<int32_t>(cells.size()), kRoadDrawDistanceSq),
              roadTriangles);
    EXPECT_EQ(DrawWorldLayer(WorldLayerMap, mainMapModel, nullptr, cells.data(), distances.data(), 0, -1.0f), 0);

    // The opaque layer covers the buildings (alpha 1) and leaves the sky open (alpha 0); without
    // cells it covers nothing.
    const auto opaqueAlpha = [](int32_t count, int x0, int y0, int x1, int y1) {
        const int32_t kept = visibleCellCount;
        visibleCellCount = count;
        DrawSceneOfThisStep();
        visibleCellCount = kept;
        return scene::ReadScreenTexture(sceneTexture).Mean(x0, y0, x1, y1, 3);
    };
    EXPECT_GT(opaqueAlpha(visibleCellCount, 10, 420, 140, 560), 250.0);
    EXPECT_EQ(opaqueAlpha(visibleCellCount, 460, 700, 560, 740), 0.0);
    EXPECT_EQ(opaqueAlpha(0, 10, 420, 140, 560), 0.0);
    EXPECT_EQ(opaqueAlpha(0, 420, 40, 600, 140), 0.0);
}

// Motion blur: a zoom blur over the composite with car 0's speed as alpha, so at standstill the
// picture is unchanged and at speed it is not.
TEST_F(RaceFrame, MotionBlurShowsOnlyAtSpeed)
{
    const auto sceneWith = [](int blur, float speed) {
        motionBlur = blur;
        raceCars[0].speedBlendStep = speed;
        RedrawSameStep();
        return scene::ReadScreenTexture(sceneTexture);
    };
    // The top of the frame: the sky and the building tops, away from the cars' exhaust.
    const int y0 = 560, y1 = scene::kHeight;
    const Picture still = sceneWith(0, 0.0f);
    EXPECT_LE(MaxDifference(still, sceneWith(1, 0.0f), y0, y1), 1);
    const Picture fast = sceneWith(0, 1.0f);
    EXPECT_GT(MeanDifference(fast, sceneWith(1, 1.0f), y0, y1), 2.0);
}

// A frame moves the particles on as it draws (the columns rise, the exhausts puff); a redraw puts
// them back as the step's frame left them, so it shows the step's picture whatever was drawn since.
TEST_F(RaceFrame, ARedrawShowsTheStepsPictureWhateverWasDrawnSince)
{
    RedrawSameStep();
    const Picture first = scene::ReadScreenTexture(sceneTexture);
    for (int i = 0; i < 4; i++) DrawSceneOfThisStep();
    RenderRaceFrame();
    renderStepToggle.store(renderStepToggle.load() ^ 1u);
    EXPECT_FALSE(scene::ReadScreenTexture(sceneTexture) == first) << "the particles moved on";
    RedrawSameStep();
    const Picture again = scene::ReadScreenTexture(sceneTexture);
    EXPECT_EQ(MaxDifference(first, again, 0, scene::kHeight), 0);
}

// Tyre smoke is drawn into its own layer only when blurSmoke is on; otherwise the layer stays as
// it was and nothing is blended from it.
TEST_F(RaceFrame, SmokeLayerOnlyWithBlurSmoke)
{
    const auto markSmokeLayer = [] {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, smokeTexture, 0);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    };
    blurSmoke = 0;
    markSmokeLayer();
    RedrawSameStep();
    Picture smoke = scene::ReadScreenTexture(smokeTexture);
    EXPECT_EQ(smoke.Mean(0, 0, scene::kWidth, scene::kHeight, 0), 255.0);

    blurSmoke = 1;
    markSmokeLayer();
    RedrawSameStep();
    smoke = scene::ReadScreenTexture(smokeTexture);
    EXPECT_LT(smoke.Mean(0, 600, scene::kWidth, scene::kHeight, 0), 1.0) << "cleared, no smoke in the sky";

    // Without the smoke layer nothing is blended from its blurred copy: a red postTextureB stays out.
    blurSmoke = 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, postTextureB, 0);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    DrawSceneOfThisStep();
    const Picture composite = scene::ReadScreenTexture(compositeTexture);
    EXPECT_LT(composite.Mean(460, 660, 560, 740, 0), composite.Mean(460, 660, 560, 740, 2));
}

// The smoke layer drawn in tiles (only the screen texels its reduction reads) blurs into the same
// picture as the layer drawn whole: puffs around the player car, some hidden behind its body.
TEST_F(RaceFrame, SmokeInTilesBlursAsDrawnWhole)
{
    ASSERT_TRUE(SmokeTilesInUse().tiled);
    static TyreSmokeRings kept;
    std::memcpy(kept, tyreSmokeDraw, sizeof kept);
    const float* m = raceCarMatrixDraw0.m;
    const auto column = [m](int i) {
        neV3 v;
        v.Set(m[i], m[i + 1], m[i + 2]);
        return v;
    };
    const neV3 car = column(12), forward = column(0), up = column(4), side = column(8);
    for (int k = 0; k < 60; ++k) {
        SmokePuff& puff = tyreSmokeDraw[k / 16][(k / 4) % 4][k % 4];
        puff.position = car + side * (0.8f * (k % 6) - 2.0f) + up * (0.3f + 0.25f * (k / 6 % 5)) +
                        forward * (2.0f * (k % 3) - 2.0f);
        puff.velocity = neV3();
        puff.age = 0.05f + 0.013f * k;
        puff.alive = 1;
    }
    blurSmoke = 1;
    Picture layer[2];
    const auto blurred = [&layer](int i) {
        DrawSceneOfThisStep();
        layer[i] = scene::ReadScreenTexture(smokeTexture);
        return scene::ReadTexture(postTextureB, GL_TEXTURE_RECTANGLE_ARB, 256, 192);
    };
    const Picture tiled = blurred(0);
    const uint32_t tileDepth = smokeTileDepthBuffer;
    smokeTileDepthBuffer = 0;   // the layer drawn whole
    ASSERT_FALSE(SmokeTilesInUse().tiled);
    const Picture whole = blurred(1);
    smokeTileDepthBuffer = tileDepth;
    std::memcpy(tyreSmokeDraw, kept, sizeof kept);

    // As the composite blends it: colour weighted by alpha (where alpha is near 0 the colour itself
    // is any value and shows nothing), and alpha.
    int worst = 0, densest = 0;
    for (int y = 0; y < 192; y++)
        for (int x = 0; x < 256; x++) {
            const uint8_t *a = tiled.At(x, y), *b = whole.At(x, y);
            densest = std::max<int>(densest, b[3]);
            worst = std::max(worst, std::abs(a[3] - b[3]));
            for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(a[c] * a[3] - b[c] * b[3]) / 255);
        }
    EXPECT_GT(densest, 15) << "the puffs show";
    EXPECT_LE(worst, 2);

    // Texel by texel: tile (a, b) holds the screen texels (4i + 1 + a, 4j + 1 + b) of the whole layer;
    // only a texel at the edge of a hidden part may differ, where two rasterizations split it.
    int differing = 0, shown = 0;
    for (int b = 0; b < 2; b++)
        for (int a = 0; a < 2; a++)
            for (int j = 0; j < 192; j++)
                for (int i = 0; i < 256; i++) {
                    const uint8_t* t = layer[0].At(256 * a + i, 192 * b + j);
                    const uint8_t* w = layer[1].At(4 * i + 1 + a, 4 * j + 1 + b);
                    shown += w[3] > 0;
                    differing += std::abs(t[3] - w[3]) > 2;
                }
    EXPECT_GT(shown, 2000);
    EXPECT_LT(differing, shown / 100) << differing << " of " << shown;
}

// The bloom: a crash flash lowers the HDR gamma, so more of the picture glows, and it fades by
// 0.01 per hundredth of a second of frame time.
TEST_F(RaceFrame, CrashFlashBrightensTheBloomAndFades)
{
    impactFlash = 0.0f;
    RedrawSameStep();
    const Picture calm = scene::ReadTexture(postTextureA, GL_TEXTURE_RECTANGLE_ARB, 256, 192);
    impactFlash = 1.0f;
    RedrawSameStep();
    const Picture flash = scene::ReadTexture(postTextureA, GL_TEXTURE_RECTANGLE_ARB, 256, 192);
    EXPECT_GT(flash.Brightness(0, 0, 256, 192), calm.Brightness(0, 0, 256, 192) + 5.0);
    EXPECT_NEAR(impactFlash.load(), 1.0f - 0.01f * dt100.load(), 1e-5f);
    EXPECT_LT(impactFlash.load(), 1.0f);
}

// The reflection map shows buildings only with the best car reflection; 0 and 1 both give sky and
// halos alone.
TEST_F(RaceFrame, ReflectionMapBuildingsOnlyAtTheBestSetting)
{
    const auto mapWith = [](int setting) {
        carReflection = setting;
        RenderReflectionMap(1);
        return scene::ReadTexture(reflectionTexture, GL_TEXTURE_2D, kReflectionMapSize, kReflectionMapSize);
    };
    const Picture none = mapWith(0);
    EXPECT_TRUE(none == mapWith(1));
    EXPECT_FALSE(none == mapWith(2));
    EXPECT_GT(none.Brightness(0, 0, kReflectionMapSize, kReflectionMapSize), 1.0) << "the sky is there";
}


// After a race frame the scene's far plane is back at 500; a zero height counts as 1 and the
// modelview is left current and the identity.
TEST_F(RaceFrame, ViewportAndProjectionOfTheRace)
{
    EXPECT_EQ(viewFarPlane, 500.0f);
    glMatrixMode(GL_PROJECTION);
    SetViewportAndProjection(scene::kWidth, 0);
    GLint viewport[4], mode = 0;
    GLfloat projection[16], modelview[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(viewport[3], 1);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_NEAR(projection[5] / projection[0], 1024.0f, 0.01f);
    EXPECT_NEAR(projection[5], 1.0f / std::tan(25.0 * 3.14159265358979 / 180.0), 1e-4) << "50 degrees at standstill";
    for (int i = 0; i < 16; i++) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f);
    SetViewportAndProjection(scene::kWidth, scene::kHeight);
}


// With multisampling the layers are drawn into the multisampled buffers and resolved into their
// textures: the same sky, buildings and road show.
TEST(RaceFrameMultisampled, LayersResolveIntoTheirTextures)
{
    scene::WantedSamples() = 4;
    REQUIRE_SCENE_GAME();
    if (antiAliasSamples != 4)
        GTEST_SKIP() << "the game of this process started without multisampling (run this test alone)";
    if (msaaSamples == 0) GTEST_SKIP() << "the driver offers no multisampled framebuffers";
    ASSERT_TRUE(scene::LoadRace(1));
    for (int i = 0; i < 8; i++) scene::StepAndDraw();
    const Picture shown = scene::ReadWindow();
    const Colour sky = BoxColour(shown, 460, 660, 560, 740);
    const Colour road = BoxColour(shown, 420, 40, 600, 140);
    const Colour left = BoxColour(shown, 10, 420, 140, 560);
    EXPECT_GT(sky.b, sky.r + 10.0);
    EXPECT_LT(road.r + road.g + road.b, 3 * 90.0);
    EXPECT_GT(left.Distance(sky), 40.0);
    EXPECT_GT(left.Distance(road), 40.0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    scene::UnloadRace();
}


struct PaintImage {
    int width = 0, height = 0;
    std::vector<uint8_t> texels;
};

PaintImage ReadPaint(GLuint texture)
{
    PaintImage image;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.texels.resize(size_t(image.width) * size_t(image.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return image;
}

// The race lets the paint textures' texels go (no race frame reads them); a repaint gives its own
// slot's two textures their storage back and composes them as before, the other slots stay without.
TEST(RacePaintStorage, LetGoForTheRaceAndGivenBackByTheNextRepaint)
{
    REQUIRE_SCENE_GAME();
    ASSERT_GE(carSlotModel[0], 0);
    ASSERT_NE(carBodyModels[0], nullptr);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    RepaintCarTextures(0, 1.0f, 0.5f, 0.25f);
    const PaintImage first = ReadPaint(carPaintTextures[0]), second = ReadPaint(carPaintTextures2[0]);
    ASSERT_EQ(first.width, kCarPaintWidth);
    ASSERT_EQ(first.height, kCarPaintHeight);
    ASSERT_EQ(second.height, kCarPaintHeight2);

    ReleasePaintStorage();
    ReleasePaintStorage();   // a second race load finds them let go already
    for (int s = 0; s < kCarPaintSlots; s++)
        for (const GLuint texture : {carPaintTextures[s], carPaintTextures2[s]}) {
            SCOPED_TRACE(testing::Message() << "slot " << s << " texture " << texture);
            EXPECT_TRUE(glIsTexture(texture));
            const PaintImage kept = ReadPaint(texture);
            EXPECT_EQ(kept.width * kept.height, 1);
            GLint minFilter = 0;
            glBindTexture(GL_TEXTURE_2D, texture);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
            EXPECT_EQ(minFilter, GL_LINEAR);
        }

    RepaintCarTextures(0, 1.0f, 0.5f, 0.25f);
    const PaintImage again = ReadPaint(carPaintTextures[0]), again2 = ReadPaint(carPaintTextures2[0]);
    EXPECT_EQ(again.width, kCarPaintWidth);
    EXPECT_EQ(again.height, kCarPaintHeight);
    EXPECT_TRUE(again.texels == first.texels);
    EXPECT_EQ(again2.height, kCarPaintHeight2);
    EXPECT_TRUE(again2.texels == second.texels);
    EXPECT_EQ(ReadPaint(carPaintTextures[1]).width, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}


int WorldBuildCount()
{
    return LeanBuildCount(ProgramKindRoadBump) + LeanBuildCount(ProgramKindMap) + LeanBuildCount(ProgramKindTrees);
}

// The race load makes every build of the road, building and tree programs that the layers can choose
// (lamps all or none, headlight in or out: four of each), so the race's frames make none.
TEST(RaceWorldBuilds, MadeBeforeTheFirstFrameSoNoFrameMakesOne)
{
    REQUIRE_SCENE_GAME();
    ASSERT_TRUE(scene::LoadRace(1, 2));
    PrepareRaceWorldBuilds();
    for (const int32_t kind : {ProgramKindRoadBump, ProgramKindMap, ProgramKindTrees}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        EXPECT_GE(LeanBuildCount(kind), 4);
    }
    const int prepared = WorldBuildCount();
    PrepareRaceWorldBuilds();   // a second race load finds them made
    EXPECT_EQ(WorldBuildCount(), prepared);
    for (int i = 0; i < 12; i++) scene::StepAndDraw();
    EXPECT_EQ(WorldBuildCount(), prepared);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    scene::UnloadRace();
}

}  // namespace
