// What the programs write, as the passes rely on it: the alpha of each lit program (opaque parts,
// glass, the distance fade and its absence, cut-out leaves), finite lit colour, and the bloom's
// bright pass. Each case draws one quad into an 8-bit target on Mesa and reads a pixel back.
#include <cmath>
#include <functional>

#include "render/cardraw.h"
#include "render/lights.h"
#include "render/shaders.h"
#include "render_fixture.h"

namespace {

// Draw reads pixel (8, 8), well inside the quad, which covers the whole target, so no edge of the
// shape comes near it.
constexpr int kSide = 16;  // the target's size in pixels

// Makes a 4 x 4 texture of one colour, so the sampled value doesn't depend on the coordinates. The
// nearest filters are needed for GL_TEXTURE_2D: the default minifying filter wants mipmaps, and
// with level 0 alone the texture would be incomplete. The caller owns the name and must delete it
// while the context is still current.
GLuint SolidTexture(GLenum target, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    unsigned char texels[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        texels[i * 4 + 0] = r;
        texels[i * 4 + 1] = g;
        texels[i * 4 + 2] = b;
        texels[i * 4 + 3] = a;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(target, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(target, 0);
    return name;
}

// SetUp leaves `opened` false when there is no display or the start-up failed, and TearDown then
// makes no GL calls, since there may be no context. Each test therefore begins with
// REQUIRE_DISPLAY, which skips, and then asserts `opened`, so that a failed start-up counts as a
// failure and not as a skip.
class ShaderOutput : public RendererWindow {
protected:
    void SetUp() override
    {
        // The base goes first: it sets the hooks, the display mode and the sizes that Open uses.
        RendererWindow::SetUp();
        if (!std::getenv("DISPLAY") || !Open())
            return;
        opened = true;
        glGenFramebuffersEXT(1, &framebuffer);
        colour = SolidTexture(GL_TEXTURE_2D, 0, 0, 0, 0);
        // SolidTexture supplied the name and the nearest filters; its 4 x 4 storage is now
        // replaced by 16 x 16 texels of undefined content, which Draw clears before use.
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // This framebuffer stays bound until TearDown, and Draw relies on that for both its clear
        // and its read-back.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        glViewport(0, 0, kSide, kSide);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With this projection and an identity model-view matrix, the quad's corners at -1 and 1
        // fall exactly on the target's edges, and its z of 0 lies inside the depth range.
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The start-up leaves the depth test and culling on. With blending off too, the pixel read
        // back is what the program wrote, alpha included, and not a mix with the clear colour.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // Alpha 128 is 0.502, so a program that passes the texture's alpha through gives about
        // 128, the middle of the 126 to 130 range used below. Alpha 20 is 0.078, low enough for
        // the leaves program to drop the fragment. The colour (128, 128, 255), read as twice the
        // value less one, is a normal of almost exactly (0, 0, 1).
        halfAlphaWhite = SolidTexture(GL_TEXTURE_2D, 255, 255, 255, 128);
        leafGap = SolidTexture(GL_TEXTURE_2D, 255, 255, 255, 20);
        flatNormals = SolidTexture(GL_TEXTURE_2D, 128, 128, 255, 255);
        black = SolidTexture(GL_TEXTURE_2D, 0, 0, 0, 255);
    }
    void TearDown() override
    {
        // The GL objects go before the base closes the window, because deleting them needs its
        // context. The program and the framebuffer are unbound first.
        if (opened) {
            glUseProgramObjectARB(0);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glDeleteFramebuffersEXT(1, &framebuffer);
            const GLuint textures[] = {colour, halfAlphaWhite, leafGap, flatNormals, black};
            glDeleteTextures(5, textures);
        }
        RendererWindow::TearDown();
    }

    // Clears to (0, 0, 1, 1), draws a unit-normal quad over the target with the program and reads
    // the centre pixel.
    void Draw(uint32_t program, int32_t kind, const std::function<void()>& passUniforms, GLenum target,
              GLuint unit0, unsigned char out[4])
    {
        // Blue tells a dropped fragment from a black one: where nothing is written, red stays 0
        // while blue and alpha stay 255.
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const GLuint units[3] = {unit0, black, flatNormals};
        // Counting down leaves unit 0 active at the end, as the code after it expects. Only unit 0
        // takes the caller's target; the other two hold ordinary 2D textures.
        for (int u = 2; u >= 0; --u) {
            glActiveTextureARB(GL_TEXTURE0_ARB + u);
            glBindTexture(u == 0 ? target : GL_TEXTURE_2D, units[u]);
        }
        // For the road program the flat normals replace black on unit 1, and unit 0 is made active
        // again.
        if (kind == ProgramKindRoadBump) {
            glActiveTextureARB(GL_TEXTURE1_ARB);
            glBindTexture(GL_TEXTURE_2D, flatNormals);
            glActiveTextureARB(GL_TEXTURE0_ARB);
        }
        // Uniform calls act on the program in use, so it is selected before the uploads. The
        // pass's own values come last: they can override a lighting value, as the far camera does,
        // or switch to another build and upload to that one.
        glUseProgramObjectARB(program);
        UploadLightingUniforms(kind);
        passUniforms();
        const float t = target == GL_TEXTURE_2D ? 1.0f : 4.0f;  // rectangles are addressed in texels
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        // Together with the normal (0, 0, 1) these two give three perpendicular axes. They are
        // current values, so setting them once before the first vertex applies them to all four
        // corners.
        glMultiTexCoord3fARB(GL_TEXTURE1_ARB, 1, 0, 0);
        glMultiTexCoord3fARB(GL_TEXTURE2_ARB, 0, 1, 0);
        glTexCoord2f(0, 0);
        glVertex3f(-1, -1, 0);
        glTexCoord2f(t, 0);
        glVertex3f(1, -1, 0);
        glTexCoord2f(t, t);
        glVertex3f(1, 1, 0);
        glTexCoord2f(0, t);
        glVertex3f(-1, 1, 0);
        glEnd();
        glUseProgramObjectARB(0);
        glReadPixels(kSide / 2, kSide / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
        // The clear colour goes back to zero so that the blue doesn't carry over into later
        // clears.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    bool opened = false;
    GLuint framebuffer = 0, colour = 0, halfAlphaWhite = 0, leafGap = 0, flatNormals = 0, black = 0;
};

TEST_F(ShaderOutput, LitProgramsWriteTheAlphaTheLayersAreComposedBy)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(opened);
    // The first frame's lights: a lamp 3 m in front of the quad, the camera 5 m away.
    lightColorGlobalValue = 0.4f;
    lightColorLocalValue = 1.25f;
    // The light values are global, so they are reset in full before the ones this test needs are
    // filled in.
    lightUniformValues = LightUniformValues{};
    lightUniformValues.lightPos = Vec3(0, 0, 3);
    // Lamps that should add nothing are parked thousands of metres below the quad, where their
    // share of the light vanishes.
    lightUniformValues.light2Pos = lightUniformValues.light3Pos = lightUniformValues.light4Pos = Vec3(0, -10000, 0);
    lightUniformValues.light5Pos = Vec3(0, -1000000, 0);
    lightUniformValues.light6Pos = Vec3(100000, 30000, 100000);
    lightUniformValues.lightOri = Vec3(0, -1, 0);
    lightUniformValues.light5Ori = Vec3(0, -1, 0);
    lightUniformValues.cameraPos = Vec3(0, 0, 5);
    lightUniformValues.cameraOri = Vec3(0, 0, -1);

    // `set` copies the location when it is called, so the table below can be built only after the
    // start-up has filled in the programs and their locations.
    auto set = [](int32_t location, float value) { return [=] { glUniform1fARB(location, value); }; };
    auto both = [](std::function<void()> a, std::function<void()> b) { return [=] { a(); b(); }; };
    // Puts the camera 500 m from the quad, past the fade end of 420 m; the cases without it keep
    // the camera at 5 m, well short of the fade start of 400 m.
    const auto far = [] { glUniform3fARB(mapUniforms.cameraPos, 0, 0, 500); };
    struct Case {
        const char* name;
        uint32_t program;
        int32_t kind;
        std::function<void()> uniforms;
        bool leaf;         // the see-through leaf texture in place of the half-alpha one
        int alphaLow, alphaHigh;
        bool drawn;        // false: the clear colour stays
    };
    // Uniforms keep their values in a program between draws, so each building case sets both fade
    // distances itself and can't inherit the previous case's. The opaque part must reach 255
    // although its texture has alpha 128, which shows that glassNow 0 ignores the texture's alpha.
    // The glass range is wide because the case asks only for something between clear and solid.
    const Case cases[] = {
        {"opaque car part", lightProgram, ProgramKindLight, set(lightUniforms.glassNow, 0), false, 255, 255, true},
        {"car glass", lightProgram, ProgramKindLight,
         both(set(lightUniforms.glassNow, 1), set(lightUniforms.glassAlpha, 1)), false, 60, 230, true},
        {"building, no fade set (garage)", mapProgram, ProgramKindMap,
         both(set(mapUniforms.t0, 0), set(mapUniforms.t1, 0)), false, 126, 130, true},
        {"building within the fade start", mapProgram, ProgramKindMap,
         both(set(mapUniforms.t0, 400), set(mapUniforms.t1, 420)), false, 126, 130, true},
        {"building beyond the fade end", mapProgram, ProgramKindMap,
         both(both(set(mapUniforms.t0, 400), set(mapUniforms.t1, 420)), far), false, 0, 0, true},
        {"road", roadBumpProgram, ProgramKindRoadBump, [] {}, false, 126, 130, true},
        {"leaves", treesProgram, ProgramKindTrees, both(set(treesUniforms.t0, 0), set(treesUniforms.t1, 0)), false,
         126, 130, true},
        {"gap between leaves", treesProgram, ProgramKindTrees, [] {}, true, 255, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char pixel[4] = {};
        Draw(c.program, c.kind, c.uniforms, GL_TEXTURE_2D, c.leaf ? leafGap : halfAlphaWhite, pixel);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_GE(pixel[3], c.alphaLow);
        EXPECT_LE(pixel[3], c.alphaHigh);
        if (c.drawn) {
            EXPECT_GT(pixel[0], 40);   // lit by the ambient term and the lamp, not black or NaN
            // The texture is white, so red and green must come out equal.
            EXPECT_EQ(pixel[0], pixel[1]);
        } else {
            // No red and full blue is the clear colour: the fragment was dropped, not written with
            // a low alpha.
            EXPECT_EQ(pixel[0], 0);
            EXPECT_EQ(pixel[2], 255);
        }
    }
}

TEST_F(ShaderOutput, TheBloomPassesOnlyWhatIsBrighterThanGamma)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(opened);
    struct Case {
        unsigned char source;
        float exposure, gamma;
        int low, high;
    };
    // The expected red is 255 x exposure x (source - gamma) / (1 - gamma), held at 0 from below,
    // with a few steps allowed either way. Source 230 is 0.902, so the second case gives 255 x
    // 0.402 = 102.5, inside 99 to 106, and the last gives 255 x 0.161 = 41, inside 38 to 44.
    const Case cases[] = {
        {77, 0.5f, 0.5f, 0, 0},         // darker than gamma: no bloom
        {230, 0.5f, 0.5f, 99, 106},     // 0.5 x (0.902 - 0.5) / 0.5 = 0.402
        {230, 0.5f, 0.1f, 110, 117},    // the flashes lower gamma: 0.5 x 0.802 / 0.9 = 0.446
        {230, 0.2f, 0.5f, 38, 44},      // lower exposure, less bloom: 0.161
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + std::to_string(c.gamma));
        // The post programs sample rectangle textures, so the source is one too, and Draw then
        // addresses it from 0 to 4 instead of 0 to 1.
        const GLuint source = SolidTexture(GL_TEXTURE_RECTANGLE_ARB, c.source, c.source, c.source, 255);
        unsigned char pixel[4] = {};
        Draw(hdrProgram, ProgramKindHdr, [&] {
            glUniform1fARB(hdrUniforms.exposure, c.exposure);
            glUniform1fARB(hdrUniforms.gamma, c.gamma);
            glUniform1iARB(hdrUniforms.decal, 0);
        }, GL_TEXTURE_RECTANGLE_ARB, source, pixel);
        glDeleteTextures(1, &source);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_GE(pixel[0], c.low);
        EXPECT_LE(pixel[0], c.high);
        // Alpha stays full even where no bloom passes and the colour is 0.
        EXPECT_EQ(pixel[3], 255);
    }
}


// This needs no window or display, since LightsReachingBox works from the global light values and
// the box alone.
TEST(LightReach, ALightReachesABoxWhenItsRangeComesWithinAMetreOfIt)
{
    lightUniformValues = LightUniformValues{};
    const float lo[3] = {0, 0, 0}, hi[3] = {10, 5, 10};
    const Vec3 parked(0, -10000, 0), parkedHeadlight(0, -1000000, 0), towardsBox(-1, 0, 0);
    struct Case {
        Vec3 lamp, headlight, axis;
        uint32_t reach;
    };
    // Distances run to the nearest point of the box. The lamp cases bracket a limit between 30.5
    // and 31.5 m, the headlight cases one between 60.5 and 61.5 m (70.5 - 10 and 71.5 - 10). The
    // fourth case is within range along each axis taken alone, yet the true distance, the root of
    // 400 + 625 + 400, is too long; a test axis by axis would wrongly count it.
    const Case cases[] = {
        {Vec3(5, 2, 5), parkedHeadlight, towardsBox, 1u},         // inside the box
        {Vec3(40.5f, 2, 5), parkedHeadlight, towardsBox, 1u},     // 30.5 m off the side
        {Vec3(41.5f, 2, 5), parkedHeadlight, towardsBox, 0u},     // 31.5 m off
        {Vec3(30, 30, 30), parkedHeadlight, towardsBox, 0u},      // 20, 25 and 20 m off: 37.7 m
        {parked, Vec3(70.5f, 0, 0), towardsBox, kHeadlightReaches},
        {parked, Vec3(71.5f, 0, 0), towardsBox, 0u},
        // Shining away from the box: it is lit only within half a metre behind the headlight.
        {parked, Vec3(10.4f, 2, 5), Vec3(1, 0, 0), kHeadlightReaches},
        {parked, Vec3(10.6f, 2, 5), Vec3(1, 0, 0), 0u},
        // Leaning back, it lights the box below it; without an axis it points down.
        {parked, Vec3(11, 8, 5), Vec3(0.2f, -1, 0), kHeadlightReaches},
        {parked, Vec3(11, 8, 5), Vec3(0, 0, 0), kHeadlightReaches},
        {parked, Vec3(5, -0.6f, 5), Vec3(0, 0, 0), 0u},
    };
    for (const Case& c : cases) {
        lightUniformValues.lightPos = c.lamp;
        // With lamps 2 to 4 parked, only lamp 1 and the headlight can set a bit in the result.
        lightUniformValues.light2Pos = lightUniformValues.light3Pos = lightUniformValues.light4Pos = parked;
        lightUniformValues.light5Pos = c.headlight;
        lightUniformValues.light5Ori = c.axis;
        EXPECT_EQ(LightsReachingBox(lo, hi), c.reach)
            << c.lamp.x << " " << c.headlight.x << " " << c.headlight.y << " " << c.axis.x;
    }
    // Each lamp has its own bit.
    lightUniformValues.lightPos = lightUniformValues.light3Pos = parked;
    // Lamps 2 and 4 now stand inside the box and give bits 2 and 8. The headlight keeps the last
    // case's place below the box, which was just shown not to reach.
    lightUniformValues.light2Pos = lightUniformValues.light4Pos = Vec3(1, 1, 1);
    EXPECT_EQ(LightsReachingBox(lo, hi), 2u | 8u);
}

// ReachingLampsFirst reorders the lamp positions in place and returns how many lamps reach. Each
// lamp's x serves as its label, so the order can be read back afterwards.
TEST(LightReach, TheLampsThatReachGoFirstInTheirOrder)
{
    lightUniformValues = LightUniformValues{};
    lightUniformValues.lightPos = Vec3(1, 0, 0);
    lightUniformValues.light2Pos = Vec3(2, 0, 0);
    lightUniformValues.light3Pos = Vec3(3, 0, 0);
    lightUniformValues.light4Pos = Vec3(4, 0, 0);
    // The mask 2 | 8 picks lamps 2 and 4. They move to the front, and 1 and 3 follow in their old
    // order, giving 2, 4, 1, 3. The headlight bit isn't counted, so the result is 2 and not 3.
    EXPECT_EQ(ReachingLampsFirst(2u | 8u | kHeadlightReaches), 2);
    const Vec3* lamps[4] = {&lightUniformValues.lightPos, &lightUniformValues.light2Pos, &lightUniformValues.light3Pos,
                            &lightUniformValues.light4Pos};
    const float order[4] = {2, 4, 1, 3};
    for (int i = 0; i < 4; i++) EXPECT_EQ(lamps[i]->x, order[i]) << i;
    // Bits refer to the slots as they stand at the call, not to the original lamps. With all four
    // set, or none, nothing has to move and the order from the first call remains.
    EXPECT_EQ(ReachingLampsFirst(15), 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(lamps[i]->x, order[i]) << i;
    EXPECT_EQ(ReachingLampsFirst(0), 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(lamps[i]->x, order[i]) << i;
}

TEST_F(ShaderOutput, LeanerBuildsShadeLikeTheFullProgramWhereTheLightsTheyLeaveOutCannotReach)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(opened);
    // Lamp 2 lights the quad; lamps 1, 3 and 4 and the headlight stand out of reach.
    lightColorGlobalValue = 0.4f;
    lightColorLocalValue = 1.25f;
    lightUniformValues = LightUniformValues{};
    // Lamp 1 is 45 m from the quad, lamp 4 is 39 m from its edge and the headlight 80 m away, all
    // beyond the ranges tested above.
    lightUniformValues.lightPos = Vec3(0, 0, 45);
    lightUniformValues.light2Pos = Vec3(0.5f, 0, 3);
    lightUniformValues.light3Pos = Vec3(0, -10000, 0);
    lightUniformValues.light4Pos = Vec3(40, 0, 0);
    lightUniformValues.light5Pos = Vec3(0, 0, 80);
    lightUniformValues.light5Ori = Vec3(0, 0, -1);
    lightUniformValues.light6Pos = Vec3(100000, 30000, 100000);
    lightUniformValues.lightOri = Vec3(0, -1, 0);
    lightUniformValues.cameraPos = Vec3(0, 0, 5);
    const float lo[3] = {-1, -1, 0}, hi[3] = {1, 1, 0};
    const uint32_t reach = LightsReachingBox(lo, hi);
    // The comparison rests on this: if another light reached the quad, leaving out its term would
    // rightly change the picture.
    ASSERT_EQ(reach, 2u);

    const std::pair<uint32_t, int32_t> programs[] = {
        {mapProgram, ProgramKindMap}, {treesProgram, ProgramKindTrees}, {roadBumpProgram, ProgramKindRoadBump}};
    for (const auto& [program, kind] : programs) {
        SCOPED_TRACE(kind);
        unsigned char full[4] = {}, lean[4] = {}, unlit[4] = {};
        Draw(program, kind, [] {}, GL_TEXTURE_2D, halfAlphaWhite, full);
        // The two builds below differ in their light mask, so each must be made separately and the
        // count must rise by two.
        const int before = LeanBuildCount();
        Draw(program, kind, [&] {
            // UseLeanBuild puts another program in use, and uniforms belong to a program, so the
            // lighting that Draw uploaded to the full one has to be sent again. A failed assertion
            // here leaves only the lambda; Draw still carries on and reads a pixel.
            ASSERT_TRUE(UseLeanBuild(kind, LitTermsUploaded(kind) | reach));
            UploadLightingUniforms(kind);
        }, GL_TEXTURE_2D, halfAlphaWhite, lean);
        // A build without the one lamp that reaches is darker: the builds do leave terms out.
        Draw(program, kind, [&] {
            ASSERT_TRUE(UseLeanBuild(kind, LitTermsUploaded(kind)));
            UploadLightingUniforms(kind);
        }, GL_TEXTURE_2D, halfAlphaWhite, unlit);
        UseFullPrograms();
        EXPECT_EQ(LeanBuildCount(), before + 2);
        // The match is exact in all four channels, with no rounding allowance.
        for (int k = 0; k < 4; k++) EXPECT_EQ(full[k], lean[k]) << k;
        EXPECT_LT(unlit[0], full[0]);
    }
}

TEST_F(ShaderOutput, CarBuildsShadeLikeTheFullProgramWithTheLampsThatReachSentFirst)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(opened);
    // A grey part, dim enough that no channel saturates; lamps 1 and 3 cannot reach it.
    const GLuint grey = SolidTexture(GL_TEXTURE_2D, 40, 50, 60, 255);
    lightColorGlobalValue = 0.4f;
    lightColorLocalValue = 1.25f;
    const Vec3 lamp2(0.5f, 0, 3), near(-2, 1, 6), far(-2, 1, 40);
    // The headlight `behind` stands 3 m in front of the quad but shines along +z, away from it,
    // which puts the quad further behind it than the half metre still counted as reached.
    const Vec3 behind(0, 0, 3), away(0, 0.2f, 1), onPart(0.3f, 0, 4), down(0, 0, -1);
    struct Case {
        const char* name;
        Vec3 lamp2, lamp4, headlight, axis;
        uint32_t reach;
    };
    const Case cases[] = {
        {"no lamp, the headlight shining away", far, far, behind, away, 0u},
        {"no lamp, the headlight on the part", far, far, onPart, down, kHeadlightReaches},
        {"lamp 2, the headlight shining away", lamp2, far, behind, away, 2u},
        {"lamp 2, the headlight on the part", lamp2, far, onPart, down, 2u | kHeadlightReaches},
        {"lamps 2 and 4, the headlight shining away", lamp2, near, behind, away, 2u | 8u},
        {"lamps 2 and 4, the headlight on the part", lamp2, near, onPart, down, 2u | 8u | kHeadlightReaches},
    };
    const auto opaque = [this] { glUniform1fARB(lightUniforms.glassNow, 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All light values are set anew for each case, so no lamp position or order is carried
        // over from the one before.
        lightUniformValues = LightUniformValues{};
        lightUniformValues.lightPos = Vec3(0, 0, 45);
        lightUniformValues.light2Pos = c.lamp2;
        lightUniformValues.light3Pos = Vec3(0, -10000, 0);
        lightUniformValues.light4Pos = c.lamp4;
        lightUniformValues.light5Pos = c.headlight;
        lightUniformValues.light5Ori = c.axis;
        lightUniformValues.light6Pos = Vec3(100000, 30000, 100000);
        lightUniformValues.lightOri = Vec3(0.3f, -1, -0.5f);
        lightUniformValues.cameraPos = Vec3(4, 3, 2);
        const float lo[3] = {-1, -1, 0}, hi[3] = {1, 1, 0};
        const uint32_t reach = LightsReachingBox(lo, hi);
        ASSERT_EQ(reach, c.reach);

        unsigned char full[4] = {}, lean[4] = {}, unlit[4] = {};
        // The full program is drawn before any call to UseCarLightBuild, with the lamps still in
        // the slots assigned above.
        Draw(lightProgram, ProgramKindLight, opaque, GL_TEXTURE_2D, grey, full);
        Draw(lightProgram, ProgramKindLight, [&] {
            // The build is chosen first, then the lighting and glassNow are sent to it. `opaque`
            // looks up the location when it runs, so it uses the value current after the switch.
            UseCarLightBuild(reach);
            UploadLightingUniforms(ProgramKindLight);
            opaque();
        }, GL_TEXTURE_2D, grey, lean);
        // The build without lamps and headlight is darker where they reach: the builds do leave terms out.
        Draw(lightProgram, ProgramKindLight, [&] {
            UseCarLightBuild(0);
            UploadLightingUniforms(ProgramKindLight);
            opaque();
        }, GL_TEXTURE_2D, grey, unlit);
        UseFullPrograms();
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(full[k], lean[k]) << k;
            // A channel held at 255 could hide a difference between the builds, so this confirms
            // that the comparison above means something.
            EXPECT_LT(full[k], 250) << k;
            // When nothing reaches, the second and third draws ask for the same build, so there is
            // no darkening to expect. Otherwise the gap must exceed 10 steps, far more than
            // rounding could cause.
            if (c.reach != 0) {
                EXPECT_LT(unlit[k] + 10, full[k]) << k;
            }
        }
        EXPECT_EQ(lean[3], 255);
    }
    glDeleteTextures(1, &grey);
}

}  // namespace
