// The game started once per test process (window, renderer, sound set on the null backend, the
// generated base/), and the menu view in which the widgets are called directly, one pass at a time,
// with the real latch release of the main loop after each pass.
#pragma once

#include <gtest/gtest.h>

#include <AL/al.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "render/garage.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "../support/renderer_game.h"

namespace widgets {

inline const std::string& StartWidgetGame()
{
    static const std::string error = [] {
        std::string e;
        if (!std::filesystem::exists("base/textures/tex12.tga")) return std::string("no generated base/");
        if (!testgame::StartRendererGame("widgets", 0, ScreenMainMenu, &e)) return e;
        return std::string();
    }();
    return error;
}

#define REQUIRE_WIDGET_GAME()                                                  \
    do {                                                                       \
        const std::string& why = ::widgets::StartWidgetGame();                 \
        if (!why.empty()) GTEST_SKIP() << why;                                 \
    } while (0)

// A settled screen: both numbers equal, the fade at 1, no key or button held, the pointer parked
// far from every widget, one hundredth of a second per pass.
inline void SettleOn(int32_t screen)
{
    currentScreen = requestedScreen = screen;
    screenFade = 1.0f;
    screenTextAlpha = 1.0f;
    screenSlide = 0.0f;
    buttonHide = 0.0f;
    for (auto& key : keyDown) key = 0;
    leftButtonDown = 0;
    inputLatch = 0;
    keyCaptureActive = 0;
    mouseMoved = 0;
    menuCursorX = 400;
    menuCursorY = 5;
    dt100 = 1.0f;
    soundOn = 1;
    musicOn = 0;
    uiLanguage = 1;
    menuIndex = 0;
    nextMenuIndex = 0;
    carouselAngle = carouselWobble = 0.0f;
    episodeIndex = 0;
    episodeListAngle = episodeListWobble = 0.0f;
    carouselHoldTimer = raceCarouselHoldTimer = chaseCarouselHoldTimer = episodeListHoldTimer = 0.0f;
    optionRow = 0;
    loadPhase = LoadPhaseIdle;
    MakeBuiltInCareer(career);
    career.askName = 0;
    LoadCatalogueCar(0);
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

// A sound counts as played when its source left the initial state since Reset.
inline void ResetSound(SoundSource& s) { alSourceRewind(s.source); }
inline bool Played(const SoundSource& s)
{
    ALint state = AL_INITIAL;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    return state != AL_INITIAL;
}
inline void ResetMenuSounds()
{
    for (SoundSource* s : {&menuSound1, &menuSound2, &menuSound3, &menuSound5, &menuSound6}) ResetSound(*s);
}

// The frame in window pixels, rows from the bottom, and a menu-space probe into it.
struct Frame {
    std::vector<uint8_t> rgba;
    static Frame Read()
    {
        glFinish();
        Frame f;
        f.rgba.resize(size_t(testgame::kWidth) * testgame::kHeight * 4);
        glReadPixels(0, 0, testgame::kWidth, testgame::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
        return f;
    }
    // Mean brightness 0..255 over a menu-space box (x0..x1, y0..y1 from the bottom).
    double Brightness(float x0, float y0, float x1, float y1) const
    {
        const float sx = testgame::kWidth / 800.0f, sy = testgame::kHeight / 600.0f;
        double sum = 0;
        int n = 0;
        for (int y = int(y0 * sy); y < int(y1 * sy); ++y)
            for (int x = int(x0 * sx); x < int(x1 * sx); ++x) {
                const uint8_t* p = &rgba[(size_t(y) * testgame::kWidth + x) * 4];
                sum += (p[0] + p[1] + p[2]) / 3.0;
                ++n;
            }
        return n ? sum / n : 0.0;
    }
};

inline void ClearFrame()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace widgets
