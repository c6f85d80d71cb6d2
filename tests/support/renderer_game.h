// The game started as the shell starts it, with the renderer, for the GL tests that draw real frames:
// a 1024 x 768 window under Xvfb with both GL contexts, the car lamp table, the sound set (sound and
// music off), the shipped key bindings, the built-in career and the worker's start-up load on the
// generated base/.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/route.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "platform/platform.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "game_owner.h"

namespace testgame {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Starts the game on `screen` with `samples` multisample samples asked for; the main context is
// current afterwards. False, with the reason in *error, when there is no display or a start-up step
// fails. The caller checks that the generated data it needs exists. A game another test left open is
// closed first; GameOpenedBy(title) then tells a cached start whether its game is still the open one.
inline bool StartRendererGame(const char* title, int32_t samples, int32_t screen, std::string* error)
{
    if (!std::getenv("DISPLAY")) {
        *error = "no display: run under xvfb-run";
        return false;
    }
    CloseOpenGame();
    const int modes[][2] = {{kWidth, kHeight}};
    SysTestSetDisplayModes(modes, 1);
    frameCallees = DefaultFrameCallees();
    resolutionIndex = 0;
    screenWidth = kWidth;
    screenHeight = kHeight;
    glowTextureSize[0] = 256;
    glowTextureSize[1] = 192;
    antiAliasSamples = samples;
    if (!OpenGameWindow(title, kWidth, kHeight, 32, true)) {
        *error = "window or renderer start-up";
        return false;
    }
    GameOwner() = title;
    LoadCarLightPositions();   // the lamp table, as the start-up reads it before the audio
    if (!OpenAudioDevice()) {
        *error = "audio device";
        return false;
    }
    SetAudioParameters();
    LoadSoundSet();
    for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = kBuiltInSettingsWords[13 + k];
    soundOn = 0;
    musicOn = 0;
    MakeBuiltInCareer(career);

    workerCallees = DefaultWorkerCallees();
    currentScreen = requestedScreen = screen;
    startupLoading = 1;
    splashTimer = 10.0f;
    RunWorkerPass();
    SysMakeCurrent(mainRc);
    if (startupLoading.load() != 0) {
        *error = "start-up load";
        return false;
    }
    return true;
}

}  // namespace testgame
