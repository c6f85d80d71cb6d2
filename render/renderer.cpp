// The renderer start-up. Not built yet: it makes no GL objects, so the game draws nothing.
#include "render/renderer.h"

#include "frontend/screens.h"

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

uint32_t mainFramebuffer = 0;
uint32_t msaaFramebuffer = 0;
uint32_t sceneDepthBuffer = 0;
uint32_t reflectionDepthBuffer = 0;
uint32_t msaaColorBuffer = 0;
uint32_t msaaDepthBuffer = 0;

uint8_t framebufferEntryPointsReady = 0;

int32_t InitRenderer()
{
    // The main menu fades in once the front end runs.
    requestedScreen.store(ScreenMainMenu);
    currentScreen.store(ScreenNone);
    return 1;
}

void RepaintCarTextures(int32_t, float, float, float) {}
