// The renderer's start-up objects and its per-frame entry points. Process lifetime: made by
// InitRenderer on the main thread, deleted by CloseGameWindow. Main thread only.
#pragma once

#include <cstdint>

// Render-target textures (GL names, 0 = none).
extern uint32_t sceneTexture;
extern uint32_t transparentTexture;
extern uint32_t compositeTexture;
extern uint32_t smokeTexture;
extern uint32_t postTextureA;
extern uint32_t postTextureB;
extern uint32_t postDownsampleTexture;
extern uint32_t routeMapTexture;
extern uint32_t reflectionTexture;
extern uint32_t freezeFrameTexture;

// Framebuffer objects and renderbuffers (GL names, 0 = none).
extern uint32_t mainFramebuffer;
extern uint32_t msaaFramebuffer;
extern uint32_t sceneDepthBuffer;
extern uint32_t reflectionDepthBuffer;
extern uint32_t msaaColorBuffer;
extern uint32_t msaaDepthBuffer;

// Set once the renderer start-up has found the framebuffer-object entry points.
extern uint8_t framebufferEntryPointsReady;

// The renderer start-up: 1 ready, 0 failed. Main thread, main context current.
int32_t InitRenderer();

// Viewport (0, 0, width, height) and the projection of the current state; modelview identity.
void SetViewportAndProjection(int32_t width, int32_t height);

// One race frame: takes the step's copies, flips renderStepToggle, draws and shows the frame.
void RenderRaceFrame();

// Composes a car slot's paint textures from a colour.
void RepaintCarTextures(int32_t slot, float red, float green, float blue);
