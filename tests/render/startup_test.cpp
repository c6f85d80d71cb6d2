// The renderer start-up on Mesa: the eight programs with their uniforms, the fixed state, the
// render targets and framebuffers at their sizes, the multisample choice, and the release.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "assets/model.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "hud/font.h"
#include "render/particles.h"
#include "render_fixture.h"

namespace {

// The declared type of a uniform by its name; samplers read rectangles in the post programs.
GLenum ExpectedType(const std::string& program, const std::string& uniform)
{
    static const std::set<std::string> floats = {
        "lightColorGlobal", "lightColorLocal", "LightNow", "matAmbient", "matDiffuse", "matSpecular",
        "emissive", "shininess", "RefInt", "GlassNow", "GlassAlpha", "T0", "T1", "intensity", "exposure",
        "gamma", "Speed"};
    static const std::set<std::string> vec3s = {"lightOri", "light5Ori", "cameraPos", "cameraOri"};
    static const std::set<std::string> vec2s = {"texOffset", "TexSize"};
    static const std::set<std::string> samplers = {"decal", "decal2", "decal3", "normalMap"};
    static const std::set<std::string> rectPrograms = {"Blur", "BlurSmoke", "HDR", "RadialBlur"};
    // The order matters for names that begin with "light": the colours and directions are settled
    // by the sets, and only then does the prefix test take names such as "light5Pos" as
    // four-component positions.
    if (floats.count(uniform)) return GL_FLOAT;
    if (vec3s.count(uniform)) return GL_FLOAT_VEC3;
    if (vec2s.count(uniform)) return GL_FLOAT_VEC2;
    if (uniform.rfind("light", 0) == 0 && uniform.find("Pos") != std::string::npos) return GL_FLOAT_VEC4;
    if (samplers.count(uniform)) return rectPrograms.count(program) ? GL_SAMPLER_2D_RECT_ARB : GL_SAMPLER_2D;
    // No active uniform has this type, so a name not covered here fails the caller's comparison
    // instead of passing unnoticed.
    return GL_NONE;
}

// Asks the driver for the uniforms that survived linking. One that is declared but doesn't affect
// the output may be missing, so the map shows what the program really uses, with the type the
// driver reports.
std::map<std::string, GLenum> ActiveUniformTypes(uint32_t program)
{
    std::map<std::string, GLenum> types;
    GLint count = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = GL_NONE;
        glGetActiveUniformARB(program, i, sizeof name, &length, &size, &type, name);
        types[name] = type;
    }
    return types;
}

TEST_F(RendererWindow, EveryProgramLinksAndKeepsTheLocationOfEachUniformItLooksUp)
{
    REQUIRE_DISPLAY();
    ASSERT_TRUE(Open());
    // A start-up that succeeds shows the player no message.
    EXPECT_EQ(SysTestMessageCount(), 0);

    for (const ShaderProgramInfo& info : shaderPrograms) {
        SCOPED_TRACE(info.name);
        // This stops the test at once, since the queries below need a valid program.
        ASSERT_NE(*info.handle, 0u);
        GLint linked = 0;
        glGetObjectParameterivARB(*info.handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_EQ(linked, 1);
        const std::map<std::string, GLenum> types = ActiveUniformTypes(*info.handle);
        for (int i = 0; i < info.uniformCount; ++i) {
            const ShaderUniformSlot& slot = info.uniforms[i];
            SCOPED_TRACE(slot.name);
            // The stored location is compared with a fresh lookup, which catches a slot tied to
            // the wrong variable or filled from another program.
            EXPECT_EQ(*slot.location, glGetUniformLocationARB(*info.handle, slot.name));
            // HDR's second source is declared but never bound, so the shader does not read it.
            if (std::string(info.name) == "HDR" && std::string(slot.name) == "decal2") {
                EXPECT_EQ(*slot.location, -1);
                continue;
            }
            // A location of -1 means the linked program has no such active uniform, and uploads to
            // it would be silently ignored.
            EXPECT_GE(*slot.location, 0);
            const auto found = types.find(slot.name);
            ASSERT_NE(found, types.end());
            EXPECT_EQ(found->second, ExpectedType(info.name, slot.name));
        }
        // Both shaders stay attached.
        GLint attached = 0;
        glGetObjectParameterivARB(*info.handle, GL_OBJECT_ATTACHED_OBJECTS_ARB, &attached);
        // One vertex and one fragment shader make the two.
        EXPECT_EQ(attached, 2);
    }
    // The lamp models drive the Light program's own locations.
    EXPECT_EQ(lampUniforms.lightNow, lightUniforms.lightNow);
    EXPECT_EQ(lampUniforms.refInt, lightUniforms.refInt);
    EXPECT_EQ(lampUniforms.glassAlpha, lightUniforms.glassAlpha);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererWindow, StartupLeavesTheFixedStateTexturesAndScreensForTheFirstFrame)
{
    REQUIRE_DISPLAY();
    // Filling the slots with 3 beforehand makes the -1 below proof that the start-up cleared them.
    for (int& model : carSlotModel)
        model = 3;
    ASSERT_TRUE(Open());

    for (int model : carSlotModel)
        EXPECT_EQ(model, -1);
    // The menu is only requested at this point; no screen is current until a later step takes up
    // the request.
    EXPECT_EQ(requestedScreen.load(), ScreenMainMenu);
    EXPECT_EQ(currentScreen.load(), ScreenNone);
    // These entries must already hold real texture names once the start-up returns, whereas an
    // entry that has not been loaded holds -1, as the check after the loop shows.
    for (int n : {0, 18, 41, 42, 49, 51, 52, 53, 54}) {
        SCOPED_TRACE(n);
        EXPECT_GT(textureTable[n].glName, 0);
    }
    EXPECT_EQ(textureTable[1].glName, -1);  // the worker's start-up load makes the rest
    for (GLuint name : menuBmpTextures)
        EXPECT_NE(name, 0u);
    EXPECT_GT(maxAnisotropy, 0);
    // One letter stands for the whole font: a width above zero shows that the metrics were filled
    // in, and a list base other than 0 that the display lists were allocated.
    EXPECT_GT(font1Widths['A'], 0.0f);
    EXPECT_GT(font2Widths['A'], 0.0f);
    EXPECT_NE(font1ListBase, 0u);
    EXPECT_NE(font2ListBase, 0u);
    EXPECT_GT(exhaustFireEmitters[7].count, 0);
    EXPECT_GT(exhaustSmokeEmitters[7].count, 0);
    EXPECT_GT(checkpointSmokeEmitter.count, 0);

    // Blending is off, but its factors are already set, so code that merely enables it gets
    // additive drawing: the source scaled by its alpha and added to what is there.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    // With less-or-equal, a second pass over the same geometry at the same depth still draws; a
    // strict less would reject it.
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    // The current colour is white with alpha 0, so geometry drawn with blending and no colour of
    // its own would add nothing.
    EXPECT_EQ(colour[3], 0.0f);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &value);
    // Binding 0 is the window itself, so the start-up must not leave one of its off-screen
    // framebuffers bound.
    EXPECT_EQ(value, 0);
}

// What a render target should look like after the start-up. `texture` points at the renderer's
// variable, so the name is read at the time of the check.
struct TargetSize {
    const char* name;
    uint32_t* texture;
    GLenum target;
    int width, height;
    GLint format;
};

// Attaches a colour texture (and a depth renderbuffer, or none) to mainFramebuffer; its status.
GLenum AttachmentStatus(GLenum target, uint32_t colour, uint32_t depth)
{
    // The same framebuffer serves for each combination tried. Passing 0 as the depth buffer
    // detaches the one left by the previous call, so the status describes just the pair asked for.
    // The window's framebuffer is bound again before returning, but the attachments stay on
    // mainFramebuffer.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target, colour, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return status;
}

TEST_F(RendererWindow, RenderTargetsHaveTheirSizesAndEveryPassConfigurationIsComplete)
{
    REQUIRE_DISPLAY();
    screenWidth = 1024;
    screenHeight = 768;
    ASSERT_TRUE(Open());

    // The screen layers follow the window's size and the three post targets the 256 x 192 set by
    // the fixture. The post targets hold 16-bit floats, so they can store values above 1 that an
    // 8-bit layer would clip.
    const TargetSize targets[] = {
        {"scene", &sceneTexture, GL_TEXTURE_RECTANGLE_ARB, 1024, 768, GL_RGBA8},
        {"transparent", &transparentTexture, GL_TEXTURE_RECTANGLE_ARB, 1024, 768, GL_RGBA8},
        {"composite", &compositeTexture, GL_TEXTURE_RECTANGLE_ARB, 1024, 768, GL_RGBA8},
        {"smoke", &smokeTexture, GL_TEXTURE_RECTANGLE_ARB, 1024, 768, GL_RGBA8},
        {"postA", &postTextureA, GL_TEXTURE_RECTANGLE_ARB, 256, 192, GL_RGBA16F_ARB},
        {"postB", &postTextureB, GL_TEXTURE_RECTANGLE_ARB, 256, 192, GL_RGBA16F_ARB},
        {"postDownsample", &postDownsampleTexture, GL_TEXTURE_RECTANGLE_ARB, 256, 192, GL_RGBA16F_ARB},
        {"routeMap", &routeMapTexture, GL_TEXTURE_2D, 1024, 1024, GL_RGBA8},
        {"reflection", &reflectionTexture, GL_TEXTURE_2D, 256, 256, GL_RGBA8},
        {"freezeFrame", &freezeFrameTexture, GL_TEXTURE_2D, 1024, 768, GL_RGBA8},
        {"carPaint0", &carPaintTextures[0], GL_TEXTURE_2D, 1024, 1024, GL_RGBA8},
        {"carPaint3", &carPaintTextures[3], GL_TEXTURE_2D, 1024, 1024, GL_RGBA8},
        {"carPaint2_0", &carPaintTextures2[0], GL_TEXTURE_2D, 1024, 512, GL_RGBA8},
        {"carPaint2_3", &carPaintTextures2[3], GL_TEXTURE_2D, 1024, 512, GL_RGBA8},
    };
    for (const TargetSize& t : targets) {
        SCOPED_TRACE(t.name);
        ASSERT_NE(*t.texture, 0u);
        glBindTexture(t.target, *t.texture);
        GLint w = 0, h = 0, format = 0, minFilter = 0;
        glGetTexLevelParameteriv(t.target, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(t.target, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(t.target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexParameteriv(t.target, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(w, t.width);
        EXPECT_EQ(h, t.height);
        EXPECT_EQ(format, t.format);
        // Linear minifying needs no mipmaps, so a texture with level 0 alone is complete and can
        // be sampled.
        EXPECT_EQ(minFilter, GL_LINEAR);
        glBindTexture(t.target, 0);
    }
    // Repeating is possible because the reflection map is an ordinary 2D texture; rectangle
    // textures don't allow that wrap mode.
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);

    struct Pass {
        const char* name;
        GLenum target;
        uint32_t colour;
        uint32_t depth;
    };
    // These entries copy the texture and buffer names, so the table has to be built after Open has
    // created them. The four full-size layers share one depth buffer, which lets a later layer be
    // tested against the depth of an earlier one. The post passes and the route map run without
    // depth.
    const Pass passes[] = {
        {"opaque layer", GL_TEXTURE_RECTANGLE_ARB, sceneTexture, sceneDepthBuffer},
        {"transparent layer", GL_TEXTURE_RECTANGLE_ARB, transparentTexture, sceneDepthBuffer},
        {"smoke layer", GL_TEXTURE_RECTANGLE_ARB, smokeTexture, sceneDepthBuffer},
        {"composite", GL_TEXTURE_RECTANGLE_ARB, compositeTexture, sceneDepthBuffer},
        {"post-processing", GL_TEXTURE_RECTANGLE_ARB, postTextureB, 0},
        {"down-sampling", GL_TEXTURE_RECTANGLE_ARB, postDownsampleTexture, 0},
        {"reflection map", GL_TEXTURE_2D, reflectionTexture, reflectionDepthBuffer},
        {"route map", GL_TEXTURE_2D, routeMapTexture, 0},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(AttachmentStatus(p.target, p.colour, p.depth), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    }
    GLint depthWidth = 0;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, reflectionDepthBuffer);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &depthWidth);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    // The depth buffer must match the 256 pixels of the reflection texture, as the EXT framebuffer
    // rules require attachments of equal size.
    EXPECT_EQ(depthWidth, 256);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The player's multisample choice against what this driver offers: kept in the settings, held to
// the driver's maximum for the passes, and resolvable into the scene layer.
TEST_F(RendererWindow, MultisamplingRunsWithWhatTheDriverOffersAndResolvesIntoTheSceneLayer)
{
    REQUIRE_DISPLAY();
    struct Case {
        int32_t wanted;
        const char* missing;  // an entry point made to look absent, or null
    };
    // The first three cases vary the player's choice; the last asks for 4 samples while the blit
    // used for resolving appears to be absent, which must turn multisampling off.
    const Case cases[] = {{0, nullptr}, {4, nullptr}, {8, nullptr}, {4, "glBlitFramebufferEXT"}};
    // It is static so that the hook's lambda can read it without a capture, as a lambda that
    // converts to a plain function pointer must have none.
    static const char* missingName = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wanted) + (c.missing ? std::string(" without ") + c.missing : ""));
        SysTestReset();
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        antiAliasSamples = c.wanted;
        // The name is set before Open, because the start-up is what asks the hook.
        missingName = c.missing;
        rendererHooks.entryPointPresent = [](const char* name) {
            // Only the chosen name is reported absent; the default hook answers for the rest, so
            // the case depends on nothing else being missing.
            return !(missingName && std::strcmp(name, missingName) == 0) &&
                   DefaultRendererHooks().entryPointPresent(name);
        };
        ASSERT_TRUE(Open());
        // The player's choice is kept as made, even where the driver offers less; only
        // msaaSamples, used by the passes, is reduced.
        EXPECT_EQ(pendingAntiAliasSamples, c.wanted);
        EXPECT_EQ(antiAliasSamples, c.wanted);
        // The framebuffer object exists at 0 samples too. Its two buffers are what is left out, as
        // the branch below checks.
        EXPECT_NE(msaaFramebuffer, 0u);
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
        // For example, a wish for 8 on a driver with a maximum of 4 runs with 4, and without the
        // blit any wish comes down to 0.
        const int32_t expected = c.missing ? 0 : std::min(c.wanted, maxSamples);
        EXPECT_EQ(msaaSamples, expected);
        if (expected == 0) {
            EXPECT_EQ(msaaColorBuffer, 0u);
            EXPECT_EQ(msaaDepthBuffer, 0u);
        } else {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msaaFramebuffer);
            EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
            // The multisampled buffer is cleared to green, so green found later in the scene layer
            // can have come only through the resolve.
            glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The read and draw bindings are split here: the blit takes from the multisampled
            // framebuffer and writes to the one that holds the scene texture and its depth.
            glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, msaaFramebuffer);
            glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, mainFramebuffer);
            glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB,
                                      sceneTexture, 0);
            glFramebufferRenderbufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         sceneDepthBuffer);
            // Source and destination have the same size because a multisample resolve may not
            // scale. Nearest is the one filter permitted when depth is copied along with colour.
            glBlitFramebufferEXT(0, 0, 1024, 768, 0, 0, 1024, 768, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                                 GL_NEAREST);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            // The pixel is read from the resolved layer, since glReadPixels can't read a
            // multisampled framebuffer directly.
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
            unsigned char pixel[4] = {};
            glReadPixels(500, 400, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            EXPECT_EQ(pixel[1], 255);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        }
        // The window is closed in each round so that the next Open runs the whole start-up again
        // with its own choice. TearDown allows for this by checking whether a window exists.
        CloseGameWindow();
        SysShutdownVideo();
    }
    // A maximum of 1 counts as no multisampling at all: the result is 0, not 1, even with the blit
    // present and 8 samples wanted.
    EXPECT_EQ(EffectiveMsaaSamples(8, 1, true), 0);  // a driver without multisampling
}

}  // namespace
