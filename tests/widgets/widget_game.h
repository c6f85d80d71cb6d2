// The widgets on the shared front-end game (tests/support/frontend_game.h): either driven by the
// real pass, or called directly one pass at a time in the menu view, with the real latch release of
// the main loop after each pass.
#pragma once

#include "../support/frontend_game.h"

namespace widgets {

// A settled screen for direct calls: both numbers equal, the fade at 1, no key or button held, the
// pointer parked far from every widget, one hundredth of a second per pass, sound on.
inline void SettleOn(int32_t screen)
{
    fegame::ShowScreen(screen);
    screenTextAlpha = 1.0f;
    screenSlide = 0.0f;
    buttonHide = 0.0f;
    mouseMoved = 0;
    menuCursorX = 400;
    menuCursorY = 5;
    dt100 = 1.0f;
    soundOn = 1;
    musicOn = 0;
    uiLanguage = 1;
    carouselAngle = carouselWobble = 0.0f;
    episodeIndex = 0;
    episodeListAngle = episodeListWobble = 0.0f;
    carouselHoldTimer = raceCarouselHoldTimer = chaseCarouselHoldTimer = episodeListHoldTimer = 0.0f;
    optionRow = 0;
    MakeBuiltInCareer(career);
    career.askName = 0;
    LoadCatalogueCar(0);
    fegame::RewindSounds();
}

inline void Hold(int vk, bool held) { keyDown[vk] = held ? 1 : 0; }

// Runs `draw` in the 800 x 600 menu view, then the main loop's fixed keys (which release the latch
// once nothing is held).
template <typename Draw>
void Pass(Draw draw)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    HandleFixedKeys();
}

// Mean brightness 0..255 over a menu box of a picture (y from the bottom).
inline double Brightness(const fegame::Picture& p, float x0, float y0, float x1, float y1)
{
    const auto mean = p.MeanOverMenu(x0, y0, x1, y1);
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

}  // namespace widgets
