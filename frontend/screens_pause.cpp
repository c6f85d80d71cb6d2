// Pause, restart and exit screens over the frozen race picture, and their hand-over with the worker.
#include <epoxy/gl.h>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "frontend/spinner.h"
#include "render/postprocess.h"
#include "render/renderer.h"
#include "shell/shell.h"

namespace {

float PauseOverlayAlpha() { return (1.0f - screenSlide) * 0.55f; }

// The last race frame's glow over the frozen picture, fading in with the screen to 55 per cent.
void DrawPauseOverlay()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, PauseOverlayAlpha());
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, postTextureA);
    DrawScreenQuad(256.0f, 192.0f);
    glDisable(GL_TEXTURE_RECTANGLE);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Restart and exit: the spinner while the worker works, then the race again or the menus.
void RunRaceReloadScreen()
{
    DrawPauseOverlay();
    glEnable(GL_BLEND);
    DrawLoadingSpinner(400.0f, 300.0f, animationClock.load(), screenFade);
    glDisable(GL_BLEND);

    const int32_t phase = loadPhase.load();
    if (phase == LoadPhaseRaceLoaded) {
        screenFade = 0.0f;
        StartRaceHandOver();
    } else if (phase == LoadPhaseRaceUnloaded) {
        loadPhase.store(LoadPhaseIdle);
        if (const int32_t menu = MenuScreenOfGameMode(career.gameMode); menu >= 0) requestedScreen.store(menu);
        screenFade = -1.0f;
        nextMenuIndex = 0;
        clickLatch = 0;
    }
}

}  // namespace

int32_t MenuScreenOfGameMode(int32_t gameMode)
{
    switch (gameMode) {
    case GameModeCareer: return ScreenGarage;
    case GameModeQuickRace: return ScreenQuickRace;
    case GameModePoliceChase: return ScreenPoliceChase;
    default: return -1;
    }
}

void RunPauseScreen()
{
    DrawPauseOverlay();
    RunCarouselMenu(3, 1);
}

void RunRestartRaceScreen() { RunRaceReloadScreen(); }
void RunExitRaceScreen() { RunRaceReloadScreen(); }
