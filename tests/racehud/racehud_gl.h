// Test support for the race HUD: a GL canvas with code-sheet fonts, the race state of a fresh race,
// and the race-phase clock run frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "assets/scene.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "hud/countdown.h"
#include "hud/font.h"
#include "hud/hud_gl.h"
#include "render/camera.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/rules.h"
#include "sim/simstep.h"

// The state the race load leaves for the HUD: countdown at 7 s, nothing awarded, zeroed draw copies.
inline void ResetRacePhase()
{
    raceCountdown = 1;
    raceOver = 0;
    racePhaseTimer = 7.0f;
    countdownBeepCount = 0;
    raceAwardGiven = 0;
    countdownFlash = 0.0f;
    raceLaps = kRaceLaps;
    for (RaceCarStatus& s : raceStatusDraw) s = RaceCarStatus{};
    renderFrameStep = 1.0f;
    soundOn = 0;
}

// An 800 x 600 canvas with both fonts on the code sheet (no reflection), the HUD's view.
class HudCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        ASSERT_TRUE(canvas.Open());
        sheet1 = std::make_unique<TableTexture>(kFont1Texture, MakeCodeSheet());
        sheet2 = std::make_unique<TableTexture>(kFont2Texture, MakeCodeSheet());
        std::fill(std::begin(font1Widths), std::end(font1Widths), 1.0f);
        std::fill(std::begin(font2Widths), std::end(font2Widths), 1.0f);
        textReflectionEnabled = 0;
        canvas.Clear(0.0f, 0.0f, 0.0f);
        ResetRacePhase();
    }
    void TearDown() override {
        if (!gl.ok()) return;
        sheet1.reset();
        sheet2.reset();
        canvas.Close();
        textReflectionEnabled = 1;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    TestGlContext gl;
    Canvas canvas;
    std::unique_ptr<TableTexture> sheet1, sheet2;
};
