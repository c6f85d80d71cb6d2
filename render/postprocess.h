// Post-processing and the race projection: the full-screen GLSL passes into the post-processing
// textures, the HDR exposure and gamma, and the viewport and projection of the race and the menus.
// Process lifetime; main thread only.
#pragma once

#include <cstdint>

#include "shell/shell.h"

constexpr float kSkyFarPlane = 15000.0f;   // far distance the sky is drawn with

extern float viewFarPlane;        // far distance of the race projection: 15000 at start-up, 500 after a race scene
extern float hdrExposureValue;    // prepared for each HDR pass
extern float hdrGammaValue;
extern float garageZoom;          // extra distance of the garage camera, 0..4.5 (garage scene)

// The window size of the display mode of resolutionIndex (held within the table).
DisplayMode RaceFrameSize();

// The perspective SetViewportAndProjection loads for one state.
struct ProjectionValues {
    double fovy;    // degrees
    double zNear;
    double zFar;
};
// requestedScreen not 0: the menus; else the race, narrowing after the finish.
ProjectionValues ProjectionFor(int32_t requested, bool raceIsOver, float phaseTimer, float speedBlend,
                               float nitroGlow, float zoom, float farPlane);

// Viewport (0, 0, width, height) and the projection of the current state; modelview current and the
// identity. A height of 0 counts as 1.
void SetViewportAndProjection(int32_t width, int32_t height);

// The sampling step of the blur passes, in source texels, for a pass kind 0..3 and the frame width.
void BlurTexOffset(int32_t kind, int32_t width, float out[2]);

// One HDR pass's exposure and gamma. send is false when nothing goes to the program (race shown but
// another screen asked for); impactFlashAfter is the flash once this frame's decay is applied.
struct HdrValues {
    bool send;
    float exposure;
    float gamma;
    float impactFlashAfter;
};
HdrValues ComputeHdrValues(int32_t current, int32_t requested, float slide, float countdown, float impact,
                           float respawnCooldown, float frameDt100);

// One quad over the 800 x 600 view with texture coordinates (0, 0)..(s, t) in texels.
void DrawScreenQuad(float s, float t);
// Modelview identity; the projection pushed and loaded with the 800 x 600 orthographic view;
// PopScreenView pops it again. Both leave the modelview current.
void PushScreenView();
void PopScreenView();

// Copies the whole of one screen-size rectangle texture into another, texel for texel (alpha
// included); binds nothing the caller sees.
void CopyScreenTexture(uint32_t source, uint32_t target);
// Puts a screen-size rectangle texture over the viewport of the bound framebuffer without blending
// (texel for pixel when the viewport has the screen size); the same framebuffer stays bound.
void ShowScreenTexture(uint32_t texture);

// Binds a rectangle texture on the active unit with nearest filtering (nearest true) or with the
// render targets' linear filtering again (false). A quad that samples it texel for pixel, at texel
// centres, takes the same colours either way, and fewer texels with nearest.
void SampleNearest(uint32_t texture, bool nearest);

// One full-screen pass (Blur 2, HDR 3, RadialBlur 4, BlurSmoke 9) from the rectangle texture source
// into the post-size rectangle texture target; kind 0 reduces a screen-size source, 1..3 pick the
// blur direction. Leaves framebuffer 0 bound, viewport W x H, modelview identity, rectangle
// texturing off and GL_TEXTURE_2D on.
void RunPostProcessPass(int32_t pass, uint32_t source, uint32_t target, int32_t kind);

// The screen-size smoke layer is only ever read by its reduction (the BlurSmoke pass of kind 0),
// which takes one linearly filtered sample per post texel and tap: at the centre of a block of
// `factor` x `factor` screen texels, so from the one or two texels nearest that centre on each axis.
// When the screen is exactly `factor` times the post size (and the blur steps by whole blocks), those
// texels form `offsetCount` x `offsetCount` regular grids, one texel per block; the smoke is then
// drawn once per grid into a post-size tile of the smoke layer (tile (a, b) at (a x post width, b x
// post height) holds the texels at block offset a across and b up), the tiles are averaged into one
// post-size picture, and the reduction steps through that texel by texel (kind 2): the same texels
// for a sixteenth of the fill per tile.
struct SmokeTiles {
    bool tiled = false;
    int factor = 0;                 // screen texels per post texel, both axes
    int offsetCount = 0;            // 1 (odd factor) or 2 (even factor)
    int offsets[2] = {0, 0};        // the texel offsets within a block that the reduction reads
    int tileWidth = 0, tileHeight = 0;   // the post size
};
SmokeTiles SmokeTilesFor(int32_t width, int32_t height, int32_t postWidth, int32_t postHeight);

// One piece of the nearest-filtered depth blit that picks screen texel factor x i + offset into tile
// column i (the same on the other axis): source and destination ranges of one axis. A blit maps
// destination texel d to source texel floor(src0 + (d - dst0 + 0.5) x (src1 - src0) / (dst1 - dst0)),
// and no piece reaches outside the source, which a driver would clip inexactly.
struct BlitSpan {
    int src0, src1, dst0, dst1;
};
// The one or two pieces for a block offset; `tileOrigin` is the tile's first column (or row).
int SmokeDepthSpans(const SmokeTiles& tiles, int offset, int screenSize, int tileSize, int tileOrigin,
                    BlitSpan out[2]);
// The tiles of this run's smoke layer (tiled false when it is drawn whole): the race frame size, the
// post size, and the tile depth buffer the driver took.
SmokeTiles SmokeTilesInUse();
