// Drawing variants on Mesa: the texture-unit state each leaves, the attributes it sends, and the lamp
// uniforms per group.
#include <gtest/gtest.h>

#include "assets/model.h"
#include "gl_context.h"
#include "image_files.h"
#include "shell/vecmath.h"

using namespace testfiles;

namespace {

// Draws small decoded models through the drawing variants and reads the GL state back: which
// texture units are enabled and bound, which texture coordinates are left current, and which
// colours the lamp uniforms paint. DrawGl builds a shared model whose groups cover both maps,
// texture only and no material. The unit tests mark the units with SetUnits, draw, then compare
// with ReadUnits, so a binding that a variant leaves alone is recognised by its mark. The lamp
// test renders into its own framebuffer and reads pixels instead.
struct UnitState {
    bool enabled[3];
    GLint binding[3];
    GLint active;  // 0, 1 or 2
};

// Enable and binding queries answer for the active unit, so each unit is made active in turn and
// the original one restored, leaving the state as it was.
UnitState ReadUnits() {
    UnitState s{};
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < 3; ++u) {
        glActiveTexture(GL_TEXTURE0 + GLenum(u));
        s.enabled[u] = glIsEnabled(GL_TEXTURE_2D);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.binding[u]);
    }
    glActiveTexture(GLenum(active));
    s.active = active - GL_TEXTURE0;
    return s;
}

// Units 0..2 disabled, bound to `marks`, unit `active` active.
void SetUnits(const GLuint marks[3], int active) {
    for (int u = 0; u < 3; ++u) {
        glActiveTexture(GL_TEXTURE0 + GLenum(u));
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, marks[u]);
    }
    glActiveTexture(GL_TEXTURE0 + GLenum(active));
}

// GL keeps the last coordinate sent to each unit as current, so after a draw this returns what its
// final corner sent.
void CurrentTexCoord(int unit, float out[4]) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, out);
    glActiveTexture(GLenum(active));
}

class DrawGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        // Names 0 to 2 go to the materials, 5 to 7 mark the units and 8 is the texture given to a
        // draw; being distinct, they show which binding is in place.
        glGenTextures(9, names);
        // Groups: 0 with material 0 (both maps), 1 without material, 2 with material 1 (texture
        // only), 3 with material 0 again listing triangle 0 a second time.
        Ms3dFile f = Quad();
        f.triangles[1].s[2] = 0.5f;
        f.groups = {{{0}, 0}, {{1}, -1}, {{1}, 1}, {{1, 0}, 0}};
        f.materials.resize(2);
        const auto bytes = Ms3d(f);
        ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), model));
        model.materials[0].texture = names[0];
        model.materials[0].alphaMap = names[1];
        model.materials[1].texture = names[2];
        model.ComputeTangents();
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there is no context to call GL
        // on.
        if (!gl.ok()) return;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (int i = 0; i < model.materialCount; ++i) model.materials[i].texture = model.materials[i].alphaMap = 0;
        glDeleteTextures(9, names);
    }
    // Declared before the model and so destroyed after it: the context still exists while the
    // model is destroyed.
    TestGlContext gl;
    Ms3dModel model;
    GLuint names[9] = {};
};

}  // namespace

TEST_F(DrawGl, EachVariantLeavesItsUnitState) {
    const GLuint marks[3] = {names[5], names[6], names[7]};
    const GLuint given = names[8];
    const GLint texture = GLint(names[0]), alphaMap = GLint(names[1]);
    struct Case {
        const char* what;
        // Each case gets the given texture even if it ignores it, so that one function type fits
        // all variants.
        void (*draw)(Model&, GLuint);
        UnitState after;
    };
    const GLint m0 = GLint(marks[0]), m1 = GLint(marks[1]), m2 = GLint(marks[2]);
    const Case cases[] = {
        // The last group binds material 0's texture on the current unit (unit 0 here).
        {"Draw", [](Model& m, GLuint) { m.Draw(); }, {{false, false, false}, {texture, m1, m2}, 0}},
        // Groups 1 and 2 lack a map and keep the bindings of group 0; group 3 binds again.
        {"DrawBumped", [](Model& m, GLuint) { m.DrawBumped(); }, {{true, false, false}, {texture, alphaMap, m2}, 0}},
        {"DrawBumpedWithTexture(own)", [](Model& m, GLuint) { m.DrawBumpedWithTexture(GLuint(-1)); },
         {{true, false, false}, {texture, m1, alphaMap}, 0}},
        {"DrawBumpedWithTexture(given)", [](Model& m, GLuint t) { m.DrawBumpedWithTexture(t); },
         {{true, false, false}, {GLint(given), m1, alphaMap}, 0}},
        {"DrawWithTangents", [](Model& m, GLuint) { m.DrawWithTangents(); }, {{false, false, false}, {m0, m1, m2}, 0}},
        {"DrawGroupsWithUniform", [](Model& m, GLuint) { m.DrawGroupsWithUniform(1, 1, 1); },
         {{true, false, false}, {texture, m1, alphaMap}, 0}},
        {"DrawWithTexture", [](Model& m, GLuint t) { m.DrawWithTexture(t); },
         {{false, false, false}, {GLint(given), m1, m2}, 0}},
    };
    for (const Case& c : cases) {
        // Fresh marks for each case, or a binding left by the variant before could pass for this
        // one's.
        SetUnits(marks, 0);
        c.draw(model, given);
        const UnitState s = ReadUnits();
        for (int u = 0; u < 3; ++u) {
            EXPECT_EQ(s.enabled[u], c.after.enabled[u]) << c.what << " unit " << u;
            EXPECT_EQ(s.binding[u], c.after.binding[u]) << c.what << " unit " << u;
        }
        EXPECT_EQ(s.active, c.after.active) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    }

    // Draw and DrawWithTexture bind on whichever unit is active and leave it active.
    SetUnits(marks, 1);
    model.Draw();
    UnitState s = ReadUnits();
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.binding[1], texture);
    EXPECT_EQ(s.binding[0], m0);
}

// Only the final corner can be read back after a draw. Group 3 lists triangle 1 before triangle 0,
// so the last corner belongs to triangle 0, while a draw by triangle number would end elsewhere.
TEST_F(DrawGl, BumpedVariantsSendTheTangentFrameOfEachCornerInDrawingOrder) {
    const GLuint marks[3] = {0, 0, 0};
    for (auto draw : {&Model::DrawBumped, &Model::DrawWithTangents}) {
        SetUnits(marks, 0);
        (model.*draw)();
        // The last corner drawn is corner 2 of triangle 0 in group 3: the last tangent entry.
        const Vec3& t = model.tangents[model.tangentCount - 1];
        const Vec3& b = model.binormals[model.tangentCount - 1];
        float unit0[4], unit1[4], unit2[4];
        CurrentTexCoord(0, unit0);
        CurrentTexCoord(1, unit1);
        CurrentTexCoord(2, unit2);
        EXPECT_FLOAT_EQ(unit0[0], model.triangles[0].s[2]);
        EXPECT_FLOAT_EQ(unit0[1], model.triangles[0].t[2]);
        EXPECT_FLOAT_EQ(unit1[0], t.x);
        EXPECT_FLOAT_EQ(unit1[1], t.y);
        EXPECT_FLOAT_EQ(unit1[2], t.z);
        EXPECT_FLOAT_EQ(unit2[0], b.x);
        EXPECT_FLOAT_EQ(unit2[1], b.y);
        EXPECT_FLOAT_EQ(unit2[2], b.z);
    }
}

TEST_F(DrawGl, ModelsWithoutDataDrawNothingAndChangeNothing) {
    const GLuint marks[3] = {names[5], names[6], names[7]};
    Ms3dModel empty;  // a lamp model whose file was missing
    Ms3dModel noMaterials;
    Ms3dFile f = Quad();
    const auto bytes = Ms3d(f);
    ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), noMaterials));
    for (Model* m : {static_cast<Model*>(&empty), static_cast<Model*>(&noMaterials)}) {
        SetUnits(marks, 0);
        m->DrawGroupsWithUniform(1, 1, 1);
        // Read before the three calls below, so it covers DrawGroupsWithUniform alone. Those only
        // have to return, and TearDown looks for a GL error after them.
        const UnitState s = ReadUnits();
        for (int u = 0; u < 3; ++u) {
            EXPECT_FALSE(s.enabled[u]);
            EXPECT_EQ(s.binding[u], GLint(marks[u]));
        }
        m->Draw();
        m->DrawBumped();
        m->DrawWithTangents();  // no tangents computed: drawn without them
    }
    EXPECT_TRUE(LoadMultitextureEntryPoints());
}

TEST_F(DrawGl, LampGroupsGetTheirLevelsAndUnlitHousings) {
    // Four lamp groups, each a quarter of the viewport; the program paints the three uniforms.
    const char* vs = "#version 110\nvoid main() { gl_Position = gl_Vertex; }\n";
    // Each uniform has its own colour channel. The added 0.5 makes a GlassAlpha of 0 read as 0.5,
    // which differs from the cleared background's 0 and would also show a value below 0.
    const char* fs =
        "#version 110\nuniform float LightNow; uniform float RefInt; uniform float GlassAlpha;\n"
        "void main() { gl_FragColor = vec4(LightNow, RefInt, GlassAlpha + 0.5, 1.0); }\n";
    const GLuint program = glCreateProgram();
    for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    Ms3dFile f;
    Ms3dGroup groups[4];
    for (int q = 0; q < 4; ++q) {
        // Column q % 2, row q / 2 from the bottom: q = 1 spans x 0 to 1 and y -1 to 0, the lower
        // right. The vertex shader passes positions through, so these are clip coordinates.
        const float x0 = (q % 2) ? 0.0f : -1.0f, y0 = (q / 2) ? 0.0f : -1.0f;
        const uint16_t v = uint16_t(f.vertices.size());
        f.vertices.push_back({x0, y0, 0});
        f.vertices.push_back({x0 + 1, y0, 0});
        f.vertices.push_back({x0 + 1, y0 + 1, 0});
        f.vertices.push_back({x0, y0 + 1, 0});
        Ms3dTriangle a, b;
        // Both triangles share the diagonal from v to v + 2; for q = 1 the corners are 4, 5, 6 and
        // 4, 6, 7.
        a.v[0] = v; a.v[1] = uint16_t(v + 1); a.v[2] = uint16_t(v + 2);
        b.v[0] = v; b.v[1] = uint16_t(v + 2); b.v[2] = uint16_t(v + 3);
        const uint16_t t = uint16_t(f.triangles.size());
        f.triangles.push_back(a);
        f.triangles.push_back(b);
        f.groups.push_back({{t, uint16_t(t + 1)}, 0});
    }
    f.materials.resize(1);
    const auto bytes = Ms3d(f);
    Ms3dModel lamps;
    ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), lamps));

    GLuint fbo = 0, colour = 0;
    // A hidden window's pixels need not hold what was drawn, so the test renders to a 32 by 32
    // buffer of its own that it can read back.
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 32, 32);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    glUseProgram(program);
    // glUniform1f sets the program in use, so glUseProgram comes first; the draw finds the
    // uniforms through these global locations.
    lampUniforms.lightNow = glGetUniformLocation(program, "LightNow");
    lampUniforms.refInt = glGetUniformLocation(program, "RefInt");
    lampUniforms.glassAlpha = glGetUniformLocation(program, "GlassAlpha");
    glUniform1f(lampUniforms.refInt, 0.7f);  // stale values from an earlier draw
    glUniform1f(lampUniforms.glassAlpha, 0.3f);
    lamps.DrawGroupsWithUniform(0.2f, 0.4f, 0.6f);

    // Afterwards all three are 0.
    for (GLint location : {lampUniforms.lightNow, lampUniforms.refInt, lampUniforms.glassAlpha}) {
        float value = -1;
        glGetUniformfv(program, location, &value);
        EXPECT_EQ(value, 0.0f);
    }
    glUseProgram(0);
    // These locations belong to a program deleted below, so the shared value goes back to its
    // defaults for later draws.
    lampUniforms = LampUniformLocations{};

    struct Expect {
        int x, y;
        float lightNow, refInt;
    };
    // Points near the middle of each 16 by 16 quarter, y counted from the bottom. The fourth group
    // gets none of the three levels: LightNow 0 and RefInt 1.
    const Expect quarters[] = {{8, 8, 0.2f, 0}, {24, 8, 0.4f, 0}, {8, 24, 0.6f, 0}, {24, 24, 0, 1}};
    for (int q = 0; q < 4; ++q) {
        uint8_t pixel[4];
        glReadPixels(quarters[q].x, quarters[q].y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // Eight bits store steps of 1/255, about 0.004, so 0.01 allows for rounding.
        EXPECT_NEAR(pixel[0] / 255.0f, quarters[q].lightNow, 0.01f) << "group " << q;
        EXPECT_NEAR(pixel[1] / 255.0f, quarters[q].refInt, 0.01f) << "group " << q;
        EXPECT_NEAR(pixel[2] / 255.0f, 0.5f, 0.01f) << "group " << q << ": GlassAlpha 0";
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteProgram(program);
}
