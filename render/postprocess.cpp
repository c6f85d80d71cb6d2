// Post-processing passes, the HDR values and the race and menu projection.
#include "render/postprocess.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "frontend/screens.h"
#include "hud/racehud.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "shell/settings.h"
#include "sim/physworld.h"
#include "sim/racecar.h"
#include "sim/rules.h"

// Runs the full-screen shader passes between rectangle textures, derives the HDR exposure and
// gamma, and sets the viewport and projection for menus and races. RunPostProcessPass is the
// centre: it picks a program, sends its uniforms, draws one quad into the target through
// mainFramebuffer and leaves a fixed GL state behind. The arithmetic sits in functions that take
// plain values and touch no GL, such as ProjectionFor, ComputeHdrValues and SmokeTilesFor, and
// thin wrappers feed them the live globals. The HDR pass also changes game state: during a race it
// lowers impactFlash, so a second HDR pass in one frame would fade the flash twice.
float viewFarPlane = kSkyFarPlane;
float hdrExposureValue = 0.5f;
float hdrGammaValue = 0.5f;

namespace {

constexpr float kPi = 3.14159265358979f;

// While glowTextureSize is not filled in, the post size counts as 256 x 192, so the viewports and
// quads built from it are never empty.
int PostWidth() { return glowTextureSize[0] > 0 ? glowTextureSize[0] : 256; }
int PostHeight() { return glowTextureSize[1] > 0 ? glowTextureSize[1] : 192; }

// Lowers impactFlash by this frame's share; a crash flash the worker raises meanwhile is kept.
void DecayImpactFlash(float frameDt100)
{
    float seen = impactFlash.load(std::memory_order_relaxed);
    while (seen > 0.0f) {
        float next = seen - 0.01f * frameDt100;
        if (next < 0.0f) next = 0.0f;
        // A failed exchange reloads seen, and the loop takes the share off the new value instead.
        // With frameDt100 at 2, a flash of 0.5 becomes 0.48; if 1.0 was stored in between, the
        // result is 0.98 and not 0.48.
        if (impactFlash.compare_exchange_weak(seen, next, std::memory_order_relaxed)) break;
    }
}

void SendBlurUniforms(const BlurProgramUniforms& u, int32_t kind, int32_t width)
{
    float offset[2];
    BlurTexOffset(kind, width, offset);
    // A location below 0 means that the linked program has no such active uniform, so its value is
    // skipped.
    if (u.decal >= 0) glUniform1i(u.decal, 0);
    if (u.texOffset >= 0) glUniform2f(u.texOffset, offset[0], offset[1]);
    if (u.intensity >= 0) glUniform1f(u.intensity, 1.0f);
}

void SendHdrUniforms(int32_t kind, int32_t width)
{
    const HdrProgramUniforms& u = hdrUniforms;
    if (u.decal >= 0) glUniform1i(u.decal, 0);
    // The blur before the bright pass, in the direction of the kind.
    float offset[2];
    BlurTexOffset(kind, width, offset);
    // This location is looked up by name on every pass, because it is not taken from hdrUniforms
    // like the others.
    const GLint step = glGetUniformLocation(hdrProgram, "texOffset");
    if (step >= 0) glUniform2f(step, offset[0], offset[1]);
    if (u.decal2 >= 0) glUniform1i(u.decal2, 1);
    const HdrValues v = ComputeHdrValues(currentScreen.load(), requestedScreen.load(), screenSlide, countdownFlash,
                                         impactFlash.load(std::memory_order_relaxed),
                                         raceCars[0].respawnCooldownDraw, dt100.load());
    // Uniforms belong to the program object, so returning here leaves the exposure and gamma of
    // the last pass that sent them in force, and the two globals keep matching them.
    if (!v.send) return;
    hdrExposureValue = v.exposure;
    hdrGammaValue = v.gamma;
    // The values above were computed from the flash before its decay, so a new flash shows at full
    // strength first. The decay works on the atomic itself; storing v.impactFlashAfter could
    // overwrite a crash raised since the load.
    if (currentScreen.load() == ScreenRace) DecayImpactFlash(dt100.load());
    if (u.exposure >= 0) glUniform1f(u.exposure, v.exposure);
    if (u.gamma >= 0) glUniform1f(u.gamma, v.gamma);
}

}  // namespace

DisplayMode RaceFrameSize()
{
    const int index = std::clamp(resolutionIndex, 0, kDisplayModeCount - 1);
    return displayModes[index];
}

ProjectionValues ProjectionFor(int32_t requested, bool raceIsOver, float phaseTimer, float speedBlend,
                               float nitroGlow, float zoom, float farPlane)
{
    // In the menus the near plane moves out with the zoom, from 1.0 at zoom 0 to 5.05 at zoom 4.5;
    // the caller's far plane is not used.
    if (requested != ScreenRace) return {25.0, 0.9 * zoom + 1.0, 15000.0};
    if (raceIsOver) {
        // The square root makes the narrowing quick at first and slow at the end: 50 degrees at
        // timer 0, 37.5 at 1.25, and 25 from 5 onwards, where the minimum holds it.
        const float narrowing = std::sqrt(std::min(0.2f * phaseTimer, 1.0f));
        return {50.0 - 25.0 * narrowing, 0.1, farPlane};
    }
    // The nitro term only multiplies the speed term, so it does nothing at speedBlend 0. At
    // speedBlend 1 the angle is 60 degrees without glow and 80 with a glow of 1.
    return {50.0 + 10.0 * speedBlend * (1.0 + 2.0 * nitroGlow), 0.1, farPlane};
}

void SetViewportAndProjection(int32_t width, int32_t height)
{
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    // The player's draw values only matter in a race; in the menus the worker may be creating the cars.
    const int32_t requested = requestedScreen.load();
    const bool race = requested == ScreenRace;
    const RaceCar& player = raceCars[0];
    const ProjectionValues p = ProjectionFor(requested, raceOver.load() != 0, racePhaseTimer.load(),
                                             race ? player.speedBlendDraw : 0.0f, race ? player.nitroGlowDraw : 0.0f,
                                             garageZoom, viewFarPlane);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(p.fovy, static_cast<double>(width) / static_cast<double>(height), p.zNear, p.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawScreenQuad(float s, float t)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(s, 0.0f);
    glVertex2f(800.0f, 0.0f);
    glTexCoord2f(s, t);
    glVertex2f(800.0f, 600.0f);
    glTexCoord2f(0.0f, t);
    glVertex2f(0.0f, 600.0f);
    glEnd();
}

void CopyScreenTexture(uint32_t source, uint32_t target)
{
    const DisplayMode size = RaceFrameSize();
    // Tested once, on the first call, so a GL context must be current by then; the answer then
    // holds for the rest of the process.
    static const bool direct = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    if (direct) {
        glCopyImageSubData(source, GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, target, GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0,
                           size.width, size.height, 1);
        return;
    }
    // The fallback attaches the source to the read side only and copies from there into the bound
    // target texture, so the draw framebuffer binding is not disturbed.
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, source, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, target);
    glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, 0, size.width, size.height);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
}

void ShowScreenTexture(uint32_t texture)
{
    // Into the bound framebuffer's viewport, texel for pixel when the sizes agree; a quad when there
    // is no framebuffer object to read through.
    const DisplayMode size = RaceFrameSize();
    if (mainFramebuffer == 0) {
        PushScreenView();
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        DrawScreenQuad(static_cast<float>(size.width), static_cast<float>(size.height));
        glDisable(GL_TEXTURE_RECTANGLE_ARB);
        glEnable(GL_TEXTURE_2D);
        PopScreenView();
        return;
    }
    GLint target = 0, view[4] = {0, 0, size.width, size.height};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &target);
    glGetIntegerv(GL_VIEWPORT, view);
    // Only the read binding moves to mainFramebuffer. The blit therefore still lands in the
    // caller's draw framebuffer, inside the viewport queried above.
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, texture, 0);
    glFramebufferRenderbufferEXT(GL_READ_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    const bool same = view[2] == size.width && view[3] == size.height;
    glBlitFramebufferEXT(0, 0, size.width, size.height, view[0], view[1], view[0] + view[2], view[1] + view[3],
                         GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    // GL_FRAMEBUFFER_EXT sets both bindings, so afterwards the caller's draw framebuffer is bound
    // for reading too, whatever was bound there before.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(target));
}

void SampleNearest(uint32_t texture, bool nearest)
{
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    // The filter is stored in the texture object and outlives the binding, so a call with true
    // needs a later call with false, or every later user of the texture samples it with nearest
    // filtering.
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
}

void PushScreenView()
{
    glMatrixMode(GL_MODELVIEW);
    // Only the projection is saved. The modelview is overwritten, and PopScreenView does not bring
    // it back, so a caller that needs its old modelview must load it again.
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

void PopScreenView()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void BlurTexOffset(int32_t kind, int32_t width, float out[2])
{
    // Kinds 1 and 3 step one texel vertically and kind 2 one texel horizontally. Kind 0 steps
    // horizontally by the width in whole multiples of 256: 4 for 1024, 5 for both 1280 and 1366,
    // and 0 below 256.
    out[0] = 0.0f;
    out[1] = 1.0f;
    if (kind == 0) {
        out[0] = static_cast<float>(width / 256);
        out[1] = 0.0f;
    } else if (kind == 2) {
        out[0] = 1.0f;
        out[1] = 0.0f;
    }
}

SmokeTiles SmokeTilesFor(int32_t width, int32_t height, int32_t postWidth, int32_t postHeight)
{
    SmokeTiles t;
    // The size tests come first so that the remainders never divide by zero. Each early return
    // hands back the default value, whose tiled is false.
    if (postWidth <= 0 || postHeight <= 0 || width % postWidth != 0 || height % postHeight != 0) return t;
    const int factor = width / postWidth;
    float step[2];
    BlurTexOffset(0, width, step);
    // The blur must step by whole blocks, and the blocks be square.
    if (factor < 2 || height / postHeight != factor || static_cast<int>(step[0]) != factor) return t;
    t.tiled = true;
    t.factor = factor;
    t.tileWidth = postWidth;
    t.tileHeight = postHeight;
    // The sample sits at factor / 2 within the block: a texel edge when the factor is even (the two
    // texels beside it, equally weighted), the centre of texel factor / 2 when it is odd.
    if (factor % 2 == 0) {
        // Factor 4 reads the texels at offsets 1 and 2 of each block; factor 5 reads offset 2
        // alone.
        t.offsetCount = 2;
        t.offsets[0] = factor / 2 - 1;
        t.offsets[1] = factor / 2;
    } else {
        t.offsetCount = 1;
        t.offsets[0] = factor / 2;
    }
    return t;
}

SmokeTiles SmokeTilesInUse()
{
    if (smokeFramebuffer == 0 || smokeTileDepthBuffer == 0) return {};
    const DisplayMode size = RaceFrameSize();
    return SmokeTilesFor(size.width, size.height, PostWidth(), PostHeight());
}

int SmokeDepthSpans(const SmokeTiles& tiles, int offset, int screenSize, int tileSize, int tileOrigin,
                    BlitSpan out[2])
{
    // A blit scaled by the factor picks source texel src0 + factor x (d - dst0) + factor / 2.
    const int f = tiles.factor, half = f / 2;
    // The offset must be one of those SmokeTilesFor gives, half or half - 1; anything else is
    // treated as the latter. With factor 4, a screen of 1024 and a tile of 256 at origin 0, offset
    // 2 maps 0..1024 onto 0..256, and column 0 reads texel 0 + 0.5 x 4 = 2, column 1 texel 6.
    if (offset == half) {
        out[0] = {0, screenSize, tileOrigin, tileOrigin + tileSize};
        return 1;
    }
    // offset half - 1: the whole-block blit starts one block in (source from f - 1), and the
    // first column comes texel for texel.
    out[0] = {f - 1, f - 1 + f * (tileSize - 1), tileOrigin + 1, tileOrigin + tileSize};
    // In the same example offset 1 gives 3..1023 onto 1..256, where column 1 reads texel 3 + 2 = 5
    // and column 255 texel 1021. Column 0 needs texel 1; one scaled blit for all columns would
    // have to start at source -1, so this piece copies 1..2 onto 0..1 instead.
    out[1] = {offset, offset + 1, tileOrigin, tileOrigin + 1};
    return 2;
}

HdrValues ComputeHdrValues(int32_t current, int32_t requested, float slide, float countdown, float impact,
                           float respawnCooldown, float frameDt100)
{
    HdrValues v{true, 0.5f, 0.5f, impact};
    if (current != ScreenRace) {
        // Outside the race the exposure falls from 0.5 to 0.1 as slide goes from 0 to 1; while the
        // race unloads it stays at 0.5.
        if (current != ScreenRaceUnloading) v.exposure = 0.5f - 0.4f * slide;
        return v;
    }
    if (requested != ScreenRace) {
        v.send = false;
        return v;
    }
    // The two flashes add up but are capped together: 0.5 in total gives gamma 0.3, while 0.75 and
    // 0.5 count as 1 and give 0.1, the lowest value.
    v.gamma = 0.5f - 0.4f * std::min(countdown + impact, 1.0f);
    if (impact > 0.0f) {
        v.impactFlashAfter = impact - 0.01f * frameDt100;
        if (v.impactFlashAfter < 0.0f) v.impactFlashAfter = 0.0f;
    }
    // A quarter sine wave: cooldown 0 gives 0.5, one third gives 0.35 and 1 gives 0.2, so the
    // exposure returns to normal fastest as the cooldown nears 0.
    v.exposure = 0.5f - 0.3f * std::sin(kPi / 2.0f * respawnCooldown);
    return v;
}

void RunPostProcessPass(int32_t pass, uint32_t source, uint32_t target, int32_t kind)
{
    const DisplayMode size = RaceFrameSize();
    const int pw = PostWidth(), ph = PostHeight();

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, target, 0);
    // The target has the post size, while an earlier user of mainFramebuffer, such as the motion
    // blur of the race frame, may have left a screen-size depth buffer attached, so it is detached
    // here.
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glViewport(0, 0, pw, ph);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel of the target, so the quad below is laid out in post-size pixels and
    // not in the 800 x 600 view.
    glOrtho(0.0, pw, 0.0, ph, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);

    switch (pass) {
    case ProgramKindBlur:
        glUseProgram(blurProgram);
        SendBlurUniforms(blurUniforms, kind, size.width);
        break;
    case ProgramKindBlurSmoke:
        glUseProgram(blurSmokeProgram);
        SendBlurUniforms(blurSmokeUniforms, kind, size.width);
        break;
    case ProgramKindHdr:
        glUseProgram(hdrProgram);
        SendHdrUniforms(kind, size.width);
        break;
    case ProgramKindRadialBlur: {
        glUseProgram(radialBlurProgram);
        const RadialBlurProgramUniforms& u = radialBlurUniforms;
        if (u.decal >= 0) glUniform1i(u.decal, 0);
        if (u.speed >= 0) glUniform1f(u.speed, raceCars[0].speedBlendDraw);
        if (u.texSize >= 0) {
            // The size sent must be that of the source: the frame for kind 0, the post size for
            // the second blur over an already reduced picture.
            if (kind == 0)
                glUniform2f(u.texSize, static_cast<float>(size.width), static_cast<float>(size.height));
            else
                glUniform2f(u.texSize, static_cast<float>(pw), static_cast<float>(ph));
        }
        break;
    }
    default:
        glUseProgram(0);
        break;
    }

    // Rectangle textures are addressed in texels, not 0 to 1, so the quad's far corner is the
    // source size. With a 1024 wide frame and a post width of 256, neighbouring target pixels lie
    // 4 source texels apart in kind 0 and 1 apart in the other kinds.
    const float sw = kind == 0 ? static_cast<float>(size.width) : static_cast<float>(pw);
    const float sh = kind == 0 ? static_cast<float>(size.height) : static_cast<float>(ph);
    // Every kind but the reduction samples its source at texel centres (integer steps from them),
    // unless the radial blur zooms it.
    const bool centres = kind != 0 && pass != ProgramKindRadialBlur;
    if (centres)
        SampleNearest(source, true);
    else
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, source);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(sw, 0.0f);
    glVertex2f(static_cast<float>(pw), 0.0f);
    glTexCoord2f(sw, sh);
    glVertex2f(static_cast<float>(pw), static_cast<float>(ph));
    glTexCoord2f(0.0f, sh);
    glVertex2f(0.0f, static_cast<float>(ph));
    glEnd();
    // The source goes back to linear filtering, which the reduction and the stretched quads rely
    // on.
    if (centres) SampleNearest(source, false);

    glUseProgram(0);
    // From here the state is set to fixed values and not to what it was before the pass. A caller
    // that had depth testing off, another framebuffer bound or rectangle texturing on must set
    // that again.
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, size.width, size.height);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
}
