// The renderer's start-up objects and its per-frame entry points. Process lifetime: made by
// InitRenderer on the main thread, deleted by ReleaseRendererObjects when the window closes.
// Main thread only. Sizes are fixed for the run: screenWidth x screenHeight as read at start-up and
// the post-processing size glowTextureSize.
#pragma once

#include <cstdint>

constexpr int kReflectionMapSize = 256;   // reflectionTexture and reflectionDepthBuffer, square
constexpr int kRouteMapSize = 1024;       // routeMapTexture, square
constexpr int kCarPaintSlots = 4;         // car slots with paint textures
constexpr int kCarPaintWidth = 1024;
constexpr int kCarPaintHeight = 1024;     // carPaintTextures
constexpr int kCarPaintHeight2 = 512;     // carPaintTextures2

// Render-target textures (GL names, 0 = none).
extern uint32_t sceneTexture;           // rectangle, screen size
extern uint32_t transparentTexture;     // rectangle, screen size
extern uint32_t compositeTexture;       // rectangle, screen size
extern uint32_t smokeTexture;           // rectangle, screen size
extern uint32_t postTextureA;           // rectangle, post size, half float
extern uint32_t postTextureB;           // rectangle, post size, half float
extern uint32_t postDownsampleTexture;  // rectangle, post size, half float
extern uint32_t routeMapTexture;        // 2D, kRouteMapSize square
extern uint32_t reflectionTexture;      // 2D, kReflectionMapSize square, repeating
extern uint32_t freezeFrameTexture;     // 2D, screen size
extern uint32_t carPaintTextures[kCarPaintSlots];   // 2D, 1024 x 1024 (1 x 1 in a race: ReleasePaintStorage)
extern uint32_t carPaintTextures2[kCarPaintSlots];  // 2D, 1024 x 512 (likewise)

// Framebuffer objects and renderbuffers (GL names, 0 = none).
extern uint32_t mainFramebuffer;
extern uint32_t msaaFramebuffer;
extern uint32_t sceneDepthBuffer;       // screen size, 24-bit depth
extern uint32_t reflectionDepthBuffer;  // kReflectionMapSize square, 24-bit depth
extern uint32_t msaaColorBuffer;        // screen size, msaaSamples samples; only when msaaSamples > 0
extern uint32_t msaaDepthBuffer;
extern uint32_t smokeFramebuffer;       // the smoke layer's tiles: smokeTexture with smokeTileDepthBuffer
extern uint32_t smokeTileDepthBuffer;   // twice the post size, 24-bit depth: the scene depth per tile

// The multisample count the scene passes use: antiAliasSamples held to what the driver offers, and 0
// when it lacks multisample renderbuffers or blits or the multisample framebuffer is not complete.
// antiAliasSamples itself keeps the player's choice for the settings file.
extern int32_t msaaSamples;

// Set once the renderer start-up has found the framebuffer-object entry points.
extern uint8_t framebufferEntryPointsReady;

// The framebuffer-object entry points in the order they are checked; all but the multisample
// storage and the blit are required.
constexpr int kFramebufferEntryPointCount = 19;
extern const char* const framebufferEntryPointNames[kFramebufferEntryPointCount];

// The renderer start-up: 1 ready, 0 failed (the caller reports "Initialization Failed."). A missing
// framebuffer extension or entry point, or an incomplete window framebuffer, ends the process from
// inside with its own message. Main thread, main context current, once.
int32_t InitRenderer();

// Deletes every GL object InitRenderer made that still exists, each once, and sets its name back to
// 0; safe after a start-up that failed half-way and when called again. Main context current.
void ReleaseRendererObjects();

// The multisample count to run with: the wanted count held to maxSamples; 0 when none is wanted,
// the driver offers fewer than 2, or the multisample entry points are missing.
int32_t EffectiveMsaaSamples(int32_t wanted, int32_t maxSamples, bool entryPointsPresent);

// What the start-up asks of the driver and the process. Default to the real ones; a test may replace
// them (to make an extension or entry point look absent, or to see an exit) and must restore them.
struct RendererHooks {
    const char* (*extensionString)();            // GL_EXTENSIONS of the current context
    bool (*entryPointPresent)(const char* name); // whether the driver offers this GL function
    uint32_t (*framebufferStatus)();             // glCheckFramebufferStatusEXT of the bound framebuffer
    void (*exitProcess)(int code);               // ends the process; when it returns, InitRenderer returns 0
};
extern RendererHooks rendererHooks;
RendererHooks DefaultRendererHooks();

// Viewport (0, 0, width, height) and the projection of the current state; modelview identity.
void SetViewportAndProjection(int32_t width, int32_t height);

// One race frame: takes the step's copies, flips renderStepToggle, draws and shows the frame.
void RenderRaceFrame();

// Composes a car slot's paint textures from a colour.
void RepaintCarTextures(int32_t slot, float red, float green, float blue);
