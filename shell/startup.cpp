// The game's start-up in its fixed order, the loop, and the shutdown in its fixed order.
#include <cstdio>

#include "assets/route.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"

namespace {

constexpr const char* kCorruptFilesText =
    "Some  files  are  corrupt. The game may not run. Please reinstall the game.";

// The display went away under the game (its X server ended): no frame can be drawn any more, so the
// game ends as a quit does, as far as that goes without a display. The worker is stopped first (it is
// left behind if it is stuck in a call to the display); the platform ends the process afterwards.
void SaveOnDisplayLoss()
{
    StopWorkerThreadWithin(2000);
    SaveSettings();
    SaveCareer();
    std::fputs("Vortaline: the display was lost; the settings and the career were saved.\n", stderr);
}

}  // namespace

int GameMain()
{
    bool quit = false;

    // 1. "play.url" must exist; without it the game starts fully and ends without a frame.
    if (FILE* f = std::fopen("play.url", "rb")) {
        std::fclose(f);
    } else {
        SysMessageBox("ERROR", kCorruptFilesText, SysIcon::Warning);
        quit = true;
    }

    LoadSettings();                       // 2.
    glowTextureSize[0] = 256;             // 3.
    glowTextureSize[1] = 192;
    trafficCarCount = 2 * cityTraffic;    // 4.
    LoadCareer();                         // 5.
    LoadCarLightPositions();              // 6.

    if (!OpenAudioDevice())               // 7. No device: end at once, no message.
        return -1;
    LoadSoundSet();                       // 8.
    SetAudioParameters();                 // 9.
    InitEaxReverb();                      // 10.

    // 11. The window, both contexts and the renderer; it has shown its own message on failure.
    SysSetDisplayLostHandler(SaveOnDisplayLoss);
    if (!OpenGameWindow("Vortaline", screenWidth, screenHeight, 32, fullscreen != 0)) {
        SysSetDisplayLostHandler(nullptr);
        ReleaseSoundSet();
        CloseAudioDevice();
        return 1;
    }

    StartWorkerThread();                  // 12.

    if (!quit) {                          // 13.
        while (RunMainLoopPass(&quit)) {
        }
    }

    // The worker is stopped and joined before anything it may use is released.
    StopWorkerThread();
    ReleaseSoundSet();
    CloseAudioDevice();
    SaveSettings();
    SaveCareer();
    CloseGameWindow();
    SysSetDisplayLostHandler(nullptr);
    SysShellOpen("play.url");
    return quitExitCode;
}
