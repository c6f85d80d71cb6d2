// The renderer start-up: framebuffer objects, fixed GL state, fixed textures, render targets and
// the GLSL programs; and their release when the window closes.
#include "render/renderer.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/model.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "platform/platform.h"
#include "render/particles.h"
#include "render/shaders.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/shell.h"

uint32_t sceneTexture = 0;
uint32_t transparentTexture = 0;
uint32_t compositeTexture = 0;
uint32_t smokeTexture = 0;
uint32_t postTextureA = 0;
uint32_t postTextureB = 0;
uint32_t postDownsampleTexture = 0;
uint32_t routeMapTexture = 0;
uint32_t reflectionTexture = 0;
uint32_t freezeFrameTexture = 0;
uint32_t carPaintTextures[kCarPaintSlots] = {};
uint32_t carPaintTextures2[kCarPaintSlots] = {};

uint32_t mainFramebuffer = 0;
uint32_t msaaFramebuffer = 0;
uint32_t sceneDepthBuffer = 0;
uint32_t reflectionDepthBuffer = 0;
uint32_t msaaColorBuffer = 0;
uint32_t msaaDepthBuffer = 0;
uint32_t smokeFramebuffer = 0;
uint32_t smokeTileDepthBuffer = 0;
int32_t msaaSamples = 0;

uint8_t framebufferEntryPointsReady = 0;

const char* const framebufferEntryPointNames[kFramebufferEntryPointCount] = {
    "glIsRenderbufferEXT", "glBindRenderbufferEXT", "glDeleteRenderbuffersEXT", "glGenRenderbuffersEXT",
    "glRenderbufferStorageEXT", "glRenderbufferStorageMultisampleEXT", "glBlitFramebufferEXT",
    "glGetRenderbufferParameterivEXT", "glIsFramebufferEXT", "glBindFramebufferEXT",
    "glDeleteFramebuffersEXT", "glGenFramebuffersEXT", "glCheckFramebufferStatusEXT",
    "glFramebufferTexture1DEXT", "glFramebufferTexture2DEXT", "glFramebufferTexture3DEXT",
    "glFramebufferRenderbufferEXT", "glGetFramebufferAttachmentParameterivEXT", "glGenerateMipmapEXT",
};

namespace {

constexpr const char* kErrorCaption = "ERROR";
constexpr const char* kMultisampleStorage = "glRenderbufferStorageMultisampleEXT";
constexpr const char* kBlit = "glBlitFramebufferEXT";

// Exit codes of the start-up's own failures: a missing framebuffer extension or entry point ends
// with -1; an unusable window framebuffer, like every failed start-up of the window, with 1.
constexpr int kExitNoFramebufferObjects = -1;
constexpr int kExitFramebufferIncomplete = 1;

bool shaderEntryPointsReady = false;  // the shader programs may be deleted

// The textures InitRenderer loads into textureTable itself, with trilinear filtering.
constexpr int kStartupTgaEntries[] = {0, 18, 41, 42, 49, 51, 52, 53, 54};

const char* ContextExtensions()
{
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

// libepoxy resolves every entry point from the extension that provides it, so a function is there
// exactly when its extension is offered.
const char* ProvidingExtension(const char* name)
{
    if (std::strcmp(name, kMultisampleStorage) == 0)
        return "GL_EXT_framebuffer_multisample";
    if (std::strcmp(name, kBlit) == 0)
        return "GL_EXT_framebuffer_blit";
    if (std::strstr(name, "EXT") != nullptr)
        return "GL_EXT_framebuffer_object";
    return "GL_ARB_shader_objects";
}

bool ContextOffers(const char* name)
{
    return HasGlExtension(rendererHooks.extensionString(), ProvidingExtension(name));
}

uint32_t BoundFramebufferStatus()
{
    return glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
}

void ExitProcess(int code)
{
    std::exit(code);
}

bool HasSubstring(const char* list, const char* name)
{
    return list != nullptr && std::strstr(list, name) != nullptr;
}

// Ends the process with a warning box (none for an empty text); InitRenderer returns 0 after it
// only when a test's hook returns.
void FailStartup(const char* text, int code)
{
    if (text != nullptr)
        SysMessageBox(kErrorCaption, text, SysIcon::Warning);
    rendererHooks.exitProcess(code);
}

// Deletes a GL object through its delete function and sets its name back to 0.
template <typename DeleteFn>
void DeleteName(uint32_t& name, DeleteFn deleteFn)
{
    if (name != 0) {
        GLuint n = name;
        deleteFn(1, &n);
        name = 0;
    }
}

void DeleteTextureName(uint32_t& name)
{
    DeleteName(name, [](GLsizei count, const GLuint* names) { glDeleteTextures(count, names); });
}

void DeleteFramebufferName(uint32_t& name)
{
    DeleteName(name, [](GLsizei count, const GLuint* names) { glDeleteFramebuffersEXT(count, names); });
}

void DeleteRenderbufferName(uint32_t& name)
{
    DeleteName(name, [](GLsizei count, const GLuint* names) { glDeleteRenderbuffersEXT(count, names); });
}

uint32_t MakeRenderbuffer(GLenum format, int width, int height, int samples)
{
    GLuint name = 0;
    glGenRenderbuffersEXT(1, &name);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
    if (samples > 0)
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, format, width, height);
    else
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    return name;
}

// A render-target texture without data: linear filtering, no mipmaps.
uint32_t MakeTargetTexture(GLenum target, int width, int height, GLint internalFormat, GLenum type, GLint wrap)
{
    GLuint name = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(target, 0, internalFormat, width, height, 0, GL_RGBA, type, nullptr);
    glBindTexture(target, 0);
    return name;
}

// The multisample buffers, when wanted and usable; otherwise none and msaaSamples 0.
void MakeMultisampleBuffers(bool entryPointsPresent)
{
    GLint maxSamples = 0;
    if (entryPointsPresent)
        glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    msaaSamples = EffectiveMsaaSamples(antiAliasSamples, maxSamples, entryPointsPresent);
    if (msaaSamples <= 0)
        return;
    msaaColorBuffer = MakeRenderbuffer(GL_RGBA8, screenWidth, screenHeight, msaaSamples);
    msaaDepthBuffer = MakeRenderbuffer(GL_DEPTH_COMPONENT24, screenWidth, screenHeight, msaaSamples);
}

// Runs without multisampling when the multisample framebuffer cannot be drawn to.
void CheckMultisampleFramebuffer()
{
    if (msaaSamples <= 0)
        return;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msaaFramebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, msaaColorBuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, msaaDepthBuffer);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        DeleteRenderbufferName(msaaColorBuffer);
        DeleteRenderbufferName(msaaDepthBuffer);
        msaaSamples = 0;
    }
}

void SetFixedState()
{
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    SysSetSwapInterval(0);  // left as the driver has it when the driver cannot change it
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

void LoadFixedTextures()
{
    LoadMenuBmpTextures();
    char path[64];
    for (int n : kStartupTgaEntries) {
        std::snprintf(path, sizeof path, "base/textures/tex%02d.tga", n);
        textureTable[n].ReadTgaFile(path, 0);  // a missing file leaves the entry empty
    }
}

void LoadFonts()
{
    LoadFontWidths("base/font1.ini", 1);
    LoadFontWidths("base/font2.ini", 2);
    BuildFont1Lists();
    BuildFont2Lists();
}

void MakeRenderTargets()
{
    const int w = screenWidth, h = screenHeight;
    const int pw = glowTextureSize[0], ph = glowTextureSize[1];
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    // Sized 8-bit colour, so a multisample resolve into them matches the multisample colour buffer.
    sceneTexture = MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, w, h, GL_RGBA8, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE);
    transparentTexture = MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, w, h, GL_RGBA8, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE);
    compositeTexture = MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, w, h, GL_RGBA8, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE);
    smokeTexture = MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, w, h, GL_RGBA8, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE);
    postTextureA = MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, pw, ph, GL_RGBA16F_ARB, GL_HALF_FLOAT_ARB, GL_CLAMP_TO_EDGE);
    postTextureB = MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, pw, ph, GL_RGBA16F_ARB, GL_HALF_FLOAT_ARB, GL_CLAMP_TO_EDGE);
    postDownsampleTexture =
        MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, pw, ph, GL_RGBA16F_ARB, GL_HALF_FLOAT_ARB, GL_CLAMP_TO_EDGE);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    routeMapTexture =
        MakeTargetTexture(GL_TEXTURE_2D, kRouteMapSize, kRouteMapSize, GL_RGBA8, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE);
    reflectionTexture =
        MakeTargetTexture(GL_TEXTURE_2D, kReflectionMapSize, kReflectionMapSize, GL_RGBA8, GL_UNSIGNED_BYTE, GL_REPEAT);
    freezeFrameTexture = MakeTargetTexture(GL_TEXTURE_2D, w, h, GL_RGBA8, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE);
    for (uint32_t& name : carPaintTextures)
        name = MakeTargetTexture(GL_TEXTURE_2D, kCarPaintWidth, kCarPaintHeight, GL_RGBA8, GL_UNSIGNED_BYTE,
                                 GL_CLAMP_TO_EDGE);
    for (uint32_t& name : carPaintTextures2)
        name = MakeTargetTexture(GL_TEXTURE_2D, kCarPaintWidth, kCarPaintHeight2, GL_RGBA8, GL_UNSIGNED_BYTE,
                                 GL_CLAMP_TO_EDGE);
}

// The status of the main framebuffer with a render target and its depth buffer attached; the
// framebuffer is left without attachments and unbound.
uint32_t TargetStatus(GLenum target, uint32_t texture, uint32_t depth)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target, texture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    const uint32_t status = rendererHooks.framebufferStatus();
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target, 0, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return status;
}

// Every render target must take drawing, or the passes that draw into it would draw nothing. The
// post targets are half-float where the driver can render into that and 8-bit RGBA elsewhere (a
// coarser bloom, but a bloom); any other target that cannot be drawn into ends the start-up.
bool CheckRenderTargets()
{
    const char* extensions = rendererHooks.extensionString();
    const bool halfFloat = HasGlExtension(extensions, "GL_ARB_texture_float") &&
                           HasGlExtension(extensions, "GL_ARB_half_float_pixel");
    if (!halfFloat || TargetStatus(GL_TEXTURE_RECTANGLE_ARB, postTextureA, 0) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        const int pw = glowTextureSize[0], ph = glowTextureSize[1];
        for (uint32_t* post : {&postTextureA, &postTextureB, &postDownsampleTexture}) {
            DeleteTextureName(*post);
            *post = MakeTargetTexture(GL_TEXTURE_RECTANGLE_ARB, pw, ph, GL_RGBA8, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE);
        }
    }
    const struct {
        GLenum target;
        uint32_t texture, depth;
    } targets[] = {
        {GL_TEXTURE_RECTANGLE_ARB, postTextureA, 0},
        {GL_TEXTURE_RECTANGLE_ARB, postTextureB, 0},
        {GL_TEXTURE_RECTANGLE_ARB, postDownsampleTexture, 0},
        {GL_TEXTURE_RECTANGLE_ARB, sceneTexture, sceneDepthBuffer},
        {GL_TEXTURE_RECTANGLE_ARB, transparentTexture, sceneDepthBuffer},
        {GL_TEXTURE_RECTANGLE_ARB, compositeTexture, sceneDepthBuffer},
        {GL_TEXTURE_RECTANGLE_ARB, smokeTexture, sceneDepthBuffer},
        {GL_TEXTURE_2D, reflectionTexture, reflectionDepthBuffer},
    };
    for (const auto& t : targets) {
        if (TargetStatus(t.target, t.texture, t.depth) != GL_FRAMEBUFFER_COMPLETE_EXT) {
            FailStartup("The graphics driver cannot draw into the game's render targets.", kExitFramebufferIncomplete);
            return false;
        }
    }
    return true;
}

// The smoke tiles need the screen-size smoke layer drawn with a smaller depth buffer; a driver that
// cannot do that draws the smoke layer whole.
void CheckSmokeTiles()
{
    if (smokeFramebuffer == 0 || smokeTileDepthBuffer == 0) return;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, smokeFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, smokeTexture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 smokeTileDepthBuffer);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) DeleteRenderbufferName(smokeTileDepthBuffer);
}

}  // namespace

RendererHooks DefaultRendererHooks()
{
    return {ContextExtensions, ContextOffers, BoundFramebufferStatus, ExitProcess};
}

RendererHooks rendererHooks = DefaultRendererHooks();

int32_t EffectiveMsaaSamples(int32_t wanted, int32_t maxSamples, bool entryPointsPresent)
{
    if (wanted <= 0 || !entryPointsPresent || maxSamples < 2)
        return 0;
    return wanted < maxSamples ? wanted : maxSamples;
}

int32_t InitRenderer()
{
    // 1. Every car slot loads its models on its first request.
    for (int& model : carSlotModel)
        model = -1;
    // 2.
    SeedGameRand(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));

    // 3, 4. Framebuffer objects are required.
    if (!HasSubstring(rendererHooks.extensionString(), "EXT_framebuffer_object")) {
        FailStartup("EXT_framebuffer_object extension was not found", kExitNoFramebufferObjects);
        return 0;
    }
    for (const char* name : framebufferEntryPointNames) {
        if (std::strcmp(name, kMultisampleStorage) == 0 || std::strcmp(name, kBlit) == 0)
            continue;
        if (!rendererHooks.entryPointPresent(name)) {
            FailStartup("One or more EXT_framebuffer_object functions were not found", kExitNoFramebufferObjects);
            return 0;
        }
    }
    framebufferEntryPointsReady = 1;
    const bool multisampleEntryPoints =
        rendererHooks.entryPointPresent(kMultisampleStorage) && rendererHooks.entryPointPresent(kBlit);

    // 5.
    GLuint fbo = 0;
    glGenFramebuffersEXT(1, &fbo);
    msaaFramebuffer = fbo;
    glGenFramebuffersEXT(1, &fbo);
    mainFramebuffer = fbo;
    sceneDepthBuffer = MakeRenderbuffer(GL_DEPTH_COMPONENT24, screenWidth, screenHeight, 0);
    reflectionDepthBuffer = MakeRenderbuffer(GL_DEPTH_COMPONENT24, kReflectionMapSize, kReflectionMapSize, 0);
    glGenFramebuffersEXT(1, &fbo);
    smokeFramebuffer = fbo;
    smokeTileDepthBuffer =
        MakeRenderbuffer(GL_DEPTH_COMPONENT24, 2 * glowTextureSize[0], 2 * glowTextureSize[1], 0);

    // 6.
    pendingAntiAliasSamples = antiAliasSamples;
    MakeMultisampleBuffers(multisampleEntryPoints);

    // 7. The window's own framebuffer: nothing has been bound yet.
    const GLenum status = rendererHooks.framebufferStatus();
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        FailStartup(status == GL_FRAMEBUFFER_UNSUPPORTED_EXT ? "GL_FRAMEBUFFER_UNSUPPORTED_EXT!" : nullptr,
                    kExitFramebufferIncomplete);
        return 0;
    }
    // 8.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    CheckMultisampleFramebuffer();

    // 9.
    maxAnisotropy = 0;
    if (HasGlExtension(rendererHooks.extensionString(), "GL_EXT_texture_filter_anisotropic"))
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    // 10. The draws that need multitexturing find out for themselves.
    LoadMultitextureEntryPoints();
    // 11-13.
    SetFixedState();
    LoadFixedTextures();
    LoadFonts();
    // 14. The main menu fades in once the front end runs.
    requestedScreen.store(ScreenMainMenu);
    currentScreen.store(ScreenNone);
    // 15, 16.
    MakeRenderTargets();
    if (!CheckRenderTargets())
        return 0;
    CheckSmokeTiles();
    LoadParticleEffects();  // a missing or bad effect file leaves its emitter inert

    // 17-19. Without shaders the caller reports the failure.
    const char* extensions = rendererHooks.extensionString();
    if (!HasSubstring(extensions, "GL_ARB_shading_language_100") || !HasSubstring(extensions, "GL_ARB_shader_objects"))
        return 0;
    for (const char* name : shaderEntryPointNames)
        if (!rendererHooks.entryPointPresent(name))
            return 0;
    shaderEntryPointsReady = true;
    if (!BuildShaderPrograms())
        return 0;
    return 1;
}

void ReleaseRendererObjects()
{
    uint32_t* const textures[] = {
        &sceneTexture, &transparentTexture, &compositeTexture, &smokeTexture, &postTextureA, &postTextureB,
        &postDownsampleTexture, &routeMapTexture, &reflectionTexture, &freezeFrameTexture,
    };
    for (uint32_t* name : textures)
        DeleteTextureName(*name);
    for (uint32_t& name : carPaintTextures)
        DeleteTextureName(name);
    for (uint32_t& name : carPaintTextures2)
        DeleteTextureName(name);
    for (GLuint& name : menuBmpTextures) {
        uint32_t n = name;
        DeleteTextureName(n);
        name = 0;
    }
    if (framebufferEntryPointsReady) {
        DeleteFramebufferName(mainFramebuffer);
        DeleteFramebufferName(msaaFramebuffer);
        DeleteFramebufferName(smokeFramebuffer);
        DeleteRenderbufferName(smokeTileDepthBuffer);
        DeleteRenderbufferName(sceneDepthBuffer);
        DeleteRenderbufferName(reflectionDepthBuffer);
        DeleteRenderbufferName(msaaColorBuffer);
        DeleteRenderbufferName(msaaDepthBuffer);
        framebufferEntryPointsReady = 0;
    }
    msaaSamples = 0;
    if (shaderEntryPointsReady) {
        ReleaseShaderPrograms();
        shaderEntryPointsReady = false;
    }
}
