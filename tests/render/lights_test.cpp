// The lights: the inverse of a model's transform, the lights and camera in model space, the choice
// of the nearest lamps, the uniforms each lit program kind receives, and the lamp halos.
#include <cmath>
#include <cstring>
#include <vector>

#include "render/camera.h"
#include "render/lights.h"
#include "render_fixture.h"

#include <GL/glu.h>

namespace {

constexpr float kPi = 3.14159265f;

// A turn about y by `yawDegrees`, then about x by `pitchDegrees`, a uniform scale, then a move.
Matrix4 ModelTransform(float yawDegrees, float pitchDegrees, float scale, float tx, float ty, float tz)
{
    const float y = yawDegrees * kPi / 180.0f, p = pitchDegrees * kPi / 180.0f;
    const float cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p);
    // Rx(p) * Ry(y), scaled, row by row.
    Matrix4 m;
    // Set takes the values row by row with the move in the fourth column, while the m array holds
    // the move's x at index 12, as OpenGL stores it. With a yaw of 90 and no pitch, the point (0,
    // 0, 1) goes to (scale + tx, ty, tz), but for rounding.
    m.Set(scale * cy, 0.0f, scale * sy, tx,
          scale * sp * sy, scale * cp, -scale * sp * cy, ty,
          -scale * cp * sy, scale * sp, scale * cp * cy, tz,
          0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

// Applies the whole transform, move included; directions go through TransformDirection instead,
// which leaves the move out.
Vec3 Apply(const Matrix4& m, const Vec3& p)
{
    Vec3 out;
    m.TransformPoint(out, p.x, p.y, p.z);
    return out;
}

// The argument is copied once, so a call such as Entry(e) is made a single time, and do/while
// makes the macro one statement that an unbraced for can hold. A tolerance of 0 asks for exact
// equality.
#define EXPECT_VEC3_NEAR(actual, ex, ey, ez, tolerance)   \
    do {                                                   \
        const Vec3 a_ = (actual);                          \
        EXPECT_NEAR(a_.x, (ex), (tolerance));              \
        EXPECT_NEAR(a_.y, (ey), (tolerance));              \
        EXPECT_NEAR(a_.z, (ez), (tolerance));              \
    } while (0)

TEST(ModelSpaceLights, TheInverseUndoesEveryRigidOrScaledTransformIncludingQuarterTurns)
{
    struct Case {
        const char* name;
        Matrix4 m;
    };
    const Case cases[] = {
        {"identity", ModelTransform(0, 0, 1, 0, 0, 0)},
        {"translation", ModelTransform(0, 0, 1, 3, 4, 5)},
        {"quarter turn", ModelTransform(90, 0, 1, 12, 0, -7)},   // first pivot exactly 0 in float
        {"half turn", ModelTransform(180, 0, 1, 0, 2, 0)},
        {"yaw and pitch", ModelTransform(37, 12, 1, -40, 1.5f, 300)},
        {"scaled", ModelTransform(-90, 0, 1.05f, 1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modelviewSnapshot = c.m;
        // Source and result are the same matrix here, so the inversion must not depend on elements
        // it has already overwritten.
        InvertMatrixInPlace(&modelviewSnapshot);
        for (float v : modelviewSnapshot.m)
            ASSERT_TRUE(std::isfinite(v));
        // M applied to M⁻¹ applied to a point gives the point back.
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(-5, 7.5f, 100)})
            EXPECT_VEC3_NEAR(Apply(c.m, Apply(modelviewSnapshot, p)), p.x, p.y, p.z, 1e-3f);
    }
    // Another matrix's inverse lands in the snapshot as well; a singular one gives the identity.
    const Matrix4 moved = ModelTransform(0, 0, 1, 10, 0, 0);
    // moved is declared const, so the function has to leave its argument as it was. The inverse of
    // a move by +10 along x is a move by -10, found at index 12 of the snapshot.
    InvertMatrixInPlace(const_cast<Matrix4*>(&moved));
    EXPECT_FLOAT_EQ(modelviewSnapshot.m[12], -10.0f);
    // A scale of 0 fills the upper 3x3 part with zeros, so no inverse exists.
    Matrix4 flat = ModelTransform(0, 0, 0, 1, 2, 3);
    InvertMatrixInPlace(&flat);
    // Compared byte by byte, so even a -0.0 in place of 0.0 would fail.
    EXPECT_EQ(std::memcmp(modelviewSnapshot.m, Matrix4().m, sizeof flat.m), 0);
}

// These tests need no window. The light table, the lamp count and the screen are globals, so the
// fixture puts back the table and screen it found and empties the lamp list; otherwise one test's
// lights would reach the next.
class LightTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memcpy(savedTable, worldLightPositions, sizeof savedTable);
        savedScreen = currentScreen.load();
        lightPointCount = 0;
        cameraEye.Set(0, 2, 0);
        cameraDir.Set(0, 0, -1);  // looking along -z
    }
    void TearDown() override
    {
        std::memcpy(worldLightPositions, savedTable, sizeof savedTable);
        currentScreen = savedScreen;
        lightPointCount = 0;
    }
    // Fills only the first records, with distance and angle at 0 for SelectNearestLights to work
    // out. The list has to fit in lightPoints.
    static void SetLamps(const std::vector<Vec3>& lamps)
    {
        lightPointCount = static_cast<int>(lamps.size());
        for (size_t i = 0; i < lamps.size(); ++i)
            lightPoints[i] = {lamps[i].x, lamps[i].y, lamps[i].z, 0.0f, 0.0f};
    }
    static Vec3 Entry(int e)
    {
        return Vec3(worldLightPositions[e][0], worldLightPositions[e][1], worldLightPositions[e][2]);
    }

    float savedTable[kWorldLightCount][4];
    int32_t savedScreen = 0;
};

TEST_F(LightTable, TheFourNearestLampsAheadFillEntriesZeroToThreeNearestFirst)
{
    // Listed out of order; the one at 250 m is out of reach.
    SetLamps({{0, 5, -50}, {0, 5, -10}, {0, 5, -250}, {0, 5, -30}, {0, 5, -20}, {0, 5, -40}});
    // Of six lamps five are within reach, but there are four entries: the lamp at z = -50 counts
    // as a candidate and gets no entry.
    SelectNearestLights();
    EXPECT_EQ(nearLightCandidateCount, 5);
    for (int e = 0; e < 4; ++e)
        EXPECT_VEC3_NEAR(Entry(e), 0.0f, 5.0f, -10.0f * (e + 1), 0.0f);
    EXPECT_VEC3_NEAR(Entry(5), 100000.0f, 30000.0f, 100000.0f, 0.0f);
    EXPECT_FLOAT_EQ(worldLightPositions[0][3], 1.0f);  // w untouched
    EXPECT_FLOAT_EQ(lightColorGlobalValue, 0.4f);
    EXPECT_FLOAT_EQ(lightColorLocalValue, 1.25f);
    // The records themselves are sorted at the candidates' places; the far one keeps its own.
    for (int c = 1; c < nearLightCandidateCount; ++c)
        EXPECT_LE(lightPoints[nearLightCandidates[c - 1]].distanceSq, lightPoints[nearLightCandidates[c]].distanceSq);
    // Record 2 is no candidate, so the sort only moves lamps among places 0, 1, 3, 4 and 5.
    EXPECT_FLOAT_EQ(lightPoints[2].z, -250.0f);

    // Three lamps the next frame: entry 3 still holds the fourth lamp of the frame before.
    SetLamps({{5, 5, -15}, {5, 5, -25}, {5, 5, -35}});
    SelectNearestLights();
    for (int e = 0; e < 3; ++e)
        EXPECT_VEC3_NEAR(Entry(e), 5.0f, 5.0f, -15.0f - 10.0f * e, 0.0f);
    EXPECT_VEC3_NEAR(Entry(3), 0.0f, 5.0f, -40.0f, 0.0f);

    // None in reach: entries 0..2 keep x and z and go below the world; entry 3 is left whole.
    SetLamps({{0, 5, 500}});
    SelectNearestLights();
    EXPECT_EQ(nearLightCandidateCount, 0);
    // Only y changes for an entry without a lamp: entry 1 was (5, 5, -25) and becomes (5, -10000,
    // -25).
    for (int e = 0; e < 3; ++e)
        EXPECT_VEC3_NEAR(Entry(e), 5.0f, -10000.0f, -15.0f - 10.0f * e, 0.0f);
    EXPECT_VEC3_NEAR(Entry(3), 0.0f, 5.0f, -40.0f, 0.0f);
}

TEST_F(LightTable, ALampBehindTheCameraCountsOnlyWithinFortyMetresAndEqualDistancesKeepTheirOrder)
{
    // Behind at 30 m (taken), behind at 60 m (not), ahead at 100 m; two ahead at 70 m, told apart by y.
    SetLamps({{0, 1, 60}, {0, 2, 30}, {0, 3, -100}, {0, 4, -70}, {0, 5, -70}});
    // The lamp 60 m behind is dropped although the one 100 m ahead is kept, which leaves distances
    // of 30, 70, 70 and 100.
    SelectNearestLights();
    EXPECT_VEC3_NEAR(Entry(0), 0.0f, 2.0f, 30.0f, 0.0f);
    EXPECT_VEC3_NEAR(Entry(1), 0.0f, 4.0f, -70.0f, 0.0f);
    EXPECT_VEC3_NEAR(Entry(2), 0.0f, 5.0f, -70.0f, 0.0f);
    EXPECT_VEC3_NEAR(Entry(3), 0.0f, 3.0f, -100.0f, 0.0f);
    // This lamp is at the camera's own height and exactly opposite to its direction, so the angle
    // is a half turn in radians.
    EXPECT_NEAR(lightPoints[nearLightCandidates[0]].angle, kPi, 1e-4f);

    // Two at 50 m before a nearer one: the nearer moves first, the two keep their order after it.
    SetLamps({{0, 1, -50}, {0, 2, -50}, {0, 3, -20}});
    // Height plays no part in this order. If it did, the squared distances from the camera at y =
    // 2 would be 2501 for the first lamp and 2500 for the second, and the two would swap.
    SelectNearestLights();
    EXPECT_VEC3_NEAR(Entry(0), 0.0f, 3.0f, -20.0f, 0.0f);
    EXPECT_VEC3_NEAR(Entry(1), 0.0f, 1.0f, -50.0f, 0.0f);
    EXPECT_VEC3_NEAR(Entry(2), 0.0f, 2.0f, -50.0f, 0.0f);
}

TEST_F(LightTable, LightsReachTheShadersInTheModelsOwnSpace)
{
    SetLamps({{3, 6, -10}});
    SelectNearestLights();  // lamp 1 at (3, 6, -10), lights 2 and 3 parked, light 6 the moon
    playerHeadlightPoint = Vec3(1, 1, -2);
    playerHeadlightDirection = Vec3(0, -0.1f, -0.995f);
    cameraEye.Set(0, 2, 0);
    // This direction is 4 long, so the length check on cameraOri below shows that it is
    // normalised.
    cameraDir.Set(0, 0, -4);

    struct Case {
        const char* name;
        Matrix4 model;
        int32_t screen;
    };
    const Case cases[] = {
        {"world geometry in a race", ModelTransform(0, 0, 1, 0, 0, 0), ScreenRace},
        {"a car moved along x", ModelTransform(0, 0, 1, 10, 0, 0), ScreenRace},
        {"a car turned a quarter", ModelTransform(90, 0, 1, 4, 0, -4), ScreenRace},
        {"the garage", ModelTransform(0, 0, 1, 0, 0, 0), ScreenGarage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        currentScreen = c.screen;
        modelviewSnapshot = c.model;
        // The transform goes in through modelviewSnapshot, and the checks use c.model, so they do
        // not depend on what the call leaves in the snapshot. For the car moved by 10 along x, the
        // lamp at x = 3 gets x = -7 in model space, and Apply adds the 10 back.
        ComputeModelSpaceLights();
        const LightUniformValues& v = lightUniformValues;
        const Matrix4& m = c.model;
        // Taken back to the world by the model's transform, each value is the world's own.
        EXPECT_VEC3_NEAR(Apply(m, v.lightPos), 3.0f, 6.0f, -10.0f, 1e-3f);
        EXPECT_VEC3_NEAR(Apply(m, v.cameraPos), 0.0f, 2.0f, 0.0f, 1e-3f);
        Vec3 dir;
        m.TransformDirection(dir, v.lightOri.x, v.lightOri.y, v.lightOri.z);
        EXPECT_VEC3_NEAR(dir, 0.0f, -1.0f, 0.0f, 1e-5f);
        m.TransformDirection(dir, v.cameraOri.x, v.cameraOri.y, v.cameraOri.z);
        EXPECT_VEC3_NEAR(dir, 0.0f, 0.0f, -1.0f, 1e-5f);
        EXPECT_NEAR(v.cameraOri.Length(), 1.0f, 1e-5f);
        m.TransformDirection(dir, v.light5Ori.x, v.light5Ori.y, v.light5Ori.z);
        if (c.screen == ScreenRace) {
            EXPECT_VEC3_NEAR(Apply(m, v.light5Pos), 1.0f, 1.0f, -2.0f, 1e-3f);
            EXPECT_VEC3_NEAR(dir, 0.0f, -0.1f, -0.995f, 1e-5f);
        } else {
            // In the garage the headlight is parked far below and points down. A float near
            // 1000000 moves in steps of 0.0625, so the tolerance is much wider than for the other
            // positions.
            EXPECT_VEC3_NEAR(Apply(m, v.light5Pos), 0.0f, -1000000.0f, 0.0f, 1.0f);
            EXPECT_VEC3_NEAR(dir, 0.0f, -1.0f, 0.0f, 1e-5f);
        }
    }
    // World geometry gets the world values unchanged.
    currentScreen = ScreenRace;
    // With an identity transform no rounding is expected, so the comparisons below allow no
    // tolerance. Light 2 has no lamp: its x and z are what the table already held, and its y is
    // -10000.
    modelviewSnapshot = Matrix4();
    ComputeModelSpaceLights();
    EXPECT_VEC3_NEAR(lightUniformValues.light6Pos, 100000.0f, 30000.0f, 100000.0f, 0.0f);
    EXPECT_VEC3_NEAR(lightUniformValues.light2Pos, worldLightPositions[1][0], -10000.0f, worldLightPositions[1][2], 0.0f);
}

// ---- The uniforms of each lit program kind, read back from the programs on Mesa ----

constexpr float kNotSent = 99.0f;  // every uniform holds this before the upload

struct Expected {
    const char* name;
    std::vector<float> values;  // kNotSent alone: left as it was
};

// Sets every active uniform of the program in use to kNotSent (samplers to unit 7).
void FillWithSentinel(uint32_t program)
{
    GLint count = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = GL_NONE;
        glGetActiveUniformARB(program, i, sizeof name, nullptr, &size, &type, name);
        // An index in the active list is not a location, so the location is looked up by name.
        // Built-in gl_ uniforms give -1, and GL ignores uploads to -1.
        const GLint at = glGetUniformLocationARB(program, name);
        // The call has to match the uniform's type, or GL raises an error and keeps the old value.
        switch (type) {
        case GL_FLOAT: glUniform1fARB(at, kNotSent); break;
        case GL_FLOAT_VEC2: glUniform2fARB(at, kNotSent, kNotSent); break;
        case GL_FLOAT_VEC3: glUniform3fARB(at, kNotSent, kNotSent, kNotSent); break;
        case GL_FLOAT_VEC4: glUniform4fARB(at, kNotSent, kNotSent, kNotSent, kNotSent); break;
        // Samplers take an integer texture unit, not a float. Unit 7 differs from the units 0, 1
        // and 2 that the lit kinds send, so an untouched sampler can be told apart.
        default: glUniform1iARB(at, 7); break;
        }
    }
}

std::vector<float> Pos(float x, float y, float z) { return {x, y, z, 1.0f}; }

// Every row fills its program with marker values, uploads for its kind and reads the uniforms
// back. A uniform that still holds its marker was not sent, so the test catches a missing upload
// as well as an unwanted one.
TEST_F(RendererWindow, EachLitKindSendsItsLightsColoursAndMaterialsAndNothingElse)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(Open());
    lightColorGlobalValue = 0.4f;
    lightColorLocalValue = 1.25f;
    LightUniformValues& v = lightUniformValues;
    // The six positions hold 1 to 18 without a repeat, so swapped lights or components show up as
    // wrong numbers.
    v.lightPos = Vec3(1, 2, 3);
    v.light2Pos = Vec3(4, 5, 6);
    v.light3Pos = Vec3(7, 8, 9);
    v.light4Pos = Vec3(10, 11, 12);
    v.light5Pos = Vec3(13, 14, 15);
    v.light6Pos = Vec3(16, 17, 18);
    v.lightOri = Vec3(0.1f, 0.2f, 0.3f);
    v.light5Ori = Vec3(0.4f, 0.5f, 0.6f);
    v.cameraPos = Vec3(-1, -2, -3);
    v.cameraOri = Vec3(0, 0, -1);
    const std::vector<float> sentinel = {kNotSent};
    const std::vector<Expected> lights = {
        {"lightPos", Pos(1, 2, 3)},    {"light2Pos", Pos(4, 5, 6)},    {"light3Pos", Pos(7, 8, 9)},
        {"light4Pos", Pos(10, 11, 12)}, {"light5Pos", Pos(13, 14, 15)},
    };
    // The list is taken by value, so adding a row's own uniforms leaves the shared lights list as
    // it was for the next row.
    auto with = [&](std::vector<Expected> list, std::initializer_list<Expected> more) {
        list.insert(list.end(), more);
        return list;
    };
    struct Case {
        int32_t kind;
        uint32_t program;
        std::vector<Expected> expected;
    };
    // Built after Open(), since the program handles are copied into the rows. The global colour of
    // 0.4 is expected as 0.4 by the light kind, as 0 by the map kind and as 0.2, half of it, by
    // the road bump kind.
    const Case cases[] = {
        {ProgramKindLight, lightProgram,
         with(lights, {{"light6Pos", Pos(16, 17, 18)}, {"decal", {0}}, {"decal2", {1}}, {"decal3", {2}},
                       {"lightColorGlobal", {0.4f}}, {"lightColorLocal", {1.25f}}, {"matAmbient", {0.25f}},
                       {"matDiffuse", {0.75f}}, {"matSpecular", {0.85f}}, {"emissive", {0}}, {"shininess", {32}},
                       {"RefInt", {1}}, {"lightOri", {0.1f, 0.2f, 0.3f}}, {"light5Ori", {0.4f, 0.5f, 0.6f}},
                       {"cameraPos", {-1, -2, -3}}, {"LightNow", sentinel}, {"GlassNow", sentinel},
                       {"GlassAlpha", sentinel}})},
        {ProgramKindMap, mapProgram,
         with(lights, {{"light6Pos", Pos(16, 17, 18)}, {"decal", {0}}, {"lightColorGlobal", {0}},
                       {"lightColorLocal", {1.25f}}, {"LightNow", {1}}, {"matAmbient", {0.25f}},
                       {"matDiffuse", {0.75f}}, {"matSpecular", {0}}, {"emissive", {0}}, {"shininess", {0}},
                       {"lightOri", {0.1f, 0.2f, 0.3f}}, {"light5Ori", {0.4f, 0.5f, 0.6f}},
                       {"cameraOri", {0, 0, -1}}, {"cameraPos", {-1, -2, -3}}, {"T0", sentinel}, {"T1", sentinel}})},
        {ProgramKindRoadBump, roadBumpProgram,
         with(lights, {{"light6Pos", Pos(16, 17, 18)}, {"decal", {0}}, {"normalMap", {1}},
                       {"lightColorGlobal", {0.2f}}, {"lightColorLocal", {1.25f}}, {"matAmbient", {0.25f}},
                       {"matDiffuse", {0.5f}}, {"matSpecular", {0.35f}}, {"emissive", {0}}, {"shininess", {0}},
                       {"lightOri", {0.1f, 0.2f, 0.3f}}, {"light5Ori", {0.4f, 0.5f, 0.6f}},
                       {"cameraPos", {-1, -2, -3}}, {"cameraOri", sentinel}})},
        {ProgramKindTrees, treesProgram,
         with(lights, {{"decal", {0}}, {"lightColorLocal", {1.25f}}, {"matAmbient", {0.25f}}, {"matDiffuse", {0.75f}},
                       {"emissive", {0}}, {"shininess", {0}}, {"cameraPos", {-1, -2, -3}}, {"light6Pos", sentinel},
                       {"T0", sentinel}, {"T1", sentinel}})},
        // The post-processing kinds and the numbers that name no program send nothing here.
        {ProgramKindBlur, blurProgram, {{"texOffset", sentinel}, {"intensity", sentinel}, {"decal", {7}}}},
        {ProgramKindHdr, hdrProgram, {{"exposure", sentinel}, {"gamma", sentinel}}},
        {ProgramKindRadialBlur, radialBlurProgram, {{"TexSize", sentinel}, {"Speed", sentinel}}},
        {ProgramKindBlurSmoke, blurSmokeProgram, {{"intensity", sentinel}}},
        {1, lightProgram, {{"matAmbient", sentinel}, {"decal", {7}}}},
        {8, mapProgram, {{"matAmbient", sentinel}, {"decal", {7}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Must come before the fill and the upload, because the glUniform calls write to the
        // program in use.
        glUseProgramObjectARB(c.program);
        FillWithSentinel(c.program);
        UploadLightingUniforms(c.kind);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // every value matched its uniform's type
        for (const Expected& e : c.expected) {
            SCOPED_TRACE(e.name);
            const GLint at = glGetUniformLocationARB(c.program, e.name);
            // A location of -1 would mean the linked program has no active uniform of that name,
            // and there would be nothing to read back.
            ASSERT_GE(at, 0);
            // strstr also matches decal2 and decal3. A sampler is read as an integer and turned
            // into a float, so one comparison below serves both sorts.
            const bool sampler = std::strstr(e.name, "decal") || std::strcmp(e.name, "normalMap") == 0;
            float got[4] = {};
            if (sampler) {
                GLint unit = -1;
                glGetUniformivARB(c.program, at, &unit);
                got[0] = static_cast<float>(unit);
            } else {
                glGetUniformfvARB(c.program, at, got);
            }
            // Only the first component is compared with the marker. A sampler that should be
            // untouched is listed as 7 instead and goes through the ordinary comparison.
            if (e.values.size() == 1 && e.values[0] == kNotSent) {
                EXPECT_EQ(got[0], kNotSent);
                continue;
            }
            for (size_t i = 0; i < e.values.size(); ++i)
                EXPECT_FLOAT_EQ(got[i], e.values[i]) << "component " << i;
        }
    }
    glUseProgramObjectARB(0);
}

TEST_F(RendererWindow, HalosLightUpAroundEveryLampAndTheBlendStateIsPutBack)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(Open());
    // The halos are drawn into the scene texture, not the window, so the pixels read back do not
    // depend on whether the window is visible or covered.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, sceneTexture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, sceneDepthBuffer);
    glViewport(0, 0, 1024, 768);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // In this view a lamp 6 to the side and 20 ahead lands about 6 / 20 * 1.732 * 384 = 200 pixels
    // from the centre column, near x = 312 or x = 712. Both lamps are at the eye's height, which
    // puts them on the middle row.
    gluPerspective(60.0, 1024.0 / 768.0, 0.5, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 2, 0, 0, 2, -1, 0, 1, 0);
    // Has to equal the eye given to gluLookAt, since setting the GL matrix does not change the
    // renderer's own camera variable.
    cameraEye.Set(0, 2, 0);
    lightPointCount = 2;
    lightPoints[0] = {-6, 2, -20, 0, 0};  // left of centre
    lightPoints[1] = {6, 2, -20, 0, 0};   // right of centre

    DrawLightHalos(1.0f, 1.0f);

    unsigned char pixels[1024 * 3] = {};
    // Row 384 is the middle of 768. A row of 1024 * 3 = 3072 bytes is a multiple of 4, so GL's
    // default row alignment adds no padding and the buffer fits exactly.
    glReadPixels(0, 384, 1024, 1, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    auto lit = [&](int x) { return pixels[x * 3] > 0; };
    // Three columns around the expected centre are tried, so a small shift of the halo does not
    // fail the test.
    EXPECT_TRUE(lit(512 - 190) || lit(512 - 200) || lit(512 - 210));  // the left lamp's halo
    EXPECT_TRUE(lit(512 + 190) || lit(512 + 200) || lit(512 + 210));
    EXPECT_FALSE(lit(512));                                            // between the two
    EXPECT_FALSE(lit(5));

    // GL state stays set for whatever is drawn next, so the halos have to hand back blending off,
    // culling on, depth writes on and an opaque current colour.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint blend = 0;
    glGetIntegerv(GL_BLEND_DST, &blend);
    EXPECT_EQ(blend, GL_ONE);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[3], 1.0f);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // The lamp count is a global and would carry these two lamps into later tests.
    lightPointCount = 0;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
