// The race HUD. Only its first part is built: the scene texture is copied to the screen and the
// bloom added over it, and the start countdown's clock releases the race. Gauges and texts are not
// drawn yet.
#include "hud/racehud.h"

#include <epoxy/gl.h>

#include "render/camera.h"
#include "render/postprocess.h"
#include "render/renderer.h"
#include "sim/rules.h"

float countdownFlash = 0.0f;

namespace {


// The start countdown runs its clock to 13 s and lets the cars go after 11 s; after the finish the
// clock counts the banners' time.
void AdvanceRacePhaseClock()
{
    const float step = renderFrameStep;
    const bool over = raceOver.load() != 0;
    const float timer = racePhaseTimer.load();
    if (!over && (raceCountdown.load() || (timer > 0.0f && timer < 13.0f))) {
        if (step < 9.5f) racePhaseTimer.store(timer + 0.01f * step);
        if (racePhaseTimer.load() > 11.0f) raceCountdown.store(0);
        if (racePhaseTimer.load() > 13.0f) racePhaseTimer.store(0.0f);
    } else if (over && step < 9.5f) {
        racePhaseTimer.store(timer + 0.01f * step);
    }
}

}  // namespace

void DrawHud()
{
    const DisplayMode size = RaceFrameSize();
    PushScreenView();

    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, sceneTexture);
    DrawScreenQuad(static_cast<float>(size.width), static_cast<float>(size.height));

    glColor4f(1.0f, 1.0f, 1.0f, 0.15f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, postTextureA);
    DrawScreenQuad(static_cast<float>(glowTextureSize[0]), static_cast<float>(glowTextureSize[1]));
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    AdvanceRacePhaseClock();

    PopScreenView();
    glEnable(GL_DEPTH_TEST);
}
