// The main loop's pass and the fixed keys handled after every idle pass.
#include "frontend/screens.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/rules.h"

uint8_t inputLatch = 0;
uint8_t quitRequested = 0;
std::atomic<int32_t> cameraMode{0};
uint8_t keyCaptureActive = 0;
int32_t optionRow = 0;
int32_t liveKeyBindings[kDrivingKeyCount] = {};
int32_t glowTextureSize[2] = {0, 0};
int32_t trafficCarCount = 2;

bool quitMessagePosted = false;
int quitExitCode = 0;

bool IsCaptureKey(int vk)
{
    return vk == 0x10 || vk == 0x11 || vk == 0x20 || (vk >= 0x25 && vk <= 0x28) || (vk >= 0x41 && vk <= 0x5A) ||
           vk == 0xBA || vk == 0xBC || vk == 0xBE || vk == 0xBF || vk == 0xDB || vk == 0xDD || vk == 0xDE;
}

bool IsLatchWatchedKey(int vk)
{
    switch (vk) {
    case 0x0D: case 0x1B: case 0x31: case 0x32: case 0x33:
    case 0x70: case 0x71: case 0x72: case 0x74:
    case 0x25: case 0x26: case 0x27: case 0x28: case 0x20:
    case 'Y': case 'Q': case 'R': case 'F': case 'L': case 'K': case 'C':
    case 'X': case 'Z': case 'O': case 'P': case 'I': case 'U':
        return true;
    default:
        return false;
    }
}

void HandleFixedKeys()
{
    // 1. Escape pauses a race.
    if (IsKeyHeld(0x1B) && !inputLatch && currentScreen.load() == ScreenRace &&
        requestedScreen.load() == currentScreen.load() && !raceOver) {
        inputLatch = 1;
        PauseRaceSounds();
        if (musicOn)
            musicSource.Pause();
        if (soundOn) {
            menuSound1.Play();
            menuSound7.Play();
        }
        requestedScreen.store(ScreenPause);
        currentScreen.store(ScreenPause);
        screenFade = 0.0f;
    }

    // 2. C switches the race camera.
    if (IsKeyHeld(0x43) && !inputLatch && requestedScreen.load() == ScreenRace) {
        inputLatch = 1;
        int32_t mode = cameraMode.load() + 1;
        if (mode > 1)
            mode = 0;
        cameraMode.store(mode);
    }

    // 3. Key capture of the controls screen; the latch is not consulted. The lowest held accepted code wins.
    if (requestedScreen.load() == ScreenControls && keyCaptureActive) {
        for (int vk = 0; vk < kKeyCodeCount; ++vk) {
            if (!IsKeyHeld(vk) || !IsCaptureKey(vk))
                continue;
            if (optionRow >= 0 && optionRow < kDrivingKeyCount) {
                liveKeyBindings[optionRow] = vk;
                keyBindings[optionRow] = vk;
            }
            keyCaptureActive = 0;
            inputLatch = 1;
            if (soundOn)
                menuSound4.Play();
            break;
        }
    }

    // 4. F1 only sets the latch.
    if (IsKeyHeld(0x70) && !inputLatch)
        inputLatch = 1;

    // 5. Latch release once the left button and every watched key are up.
    if (!leftButtonDown) {
        bool held = false;
        for (int vk = 0; vk < kKeyCodeCount && !held; ++vk)
            held = IsLatchWatchedKey(vk) && IsKeyHeld(vk);
        if (!held)
            inputLatch = 0;
    }
}

bool RunMainLoopPass(bool* quitFlag)
{
    // One message per pass; a quit posted by the window procedure is the next message.
    if (quitMessagePosted) {
        quitMessagePosted = false;
        *quitFlag = true;
        return false;
    }
    SysEvent event;
    if (SysPollEvent(&event)) {
        if (event.kind == SysEventKind::Quit) {
            quitExitCode = 0;
            *quitFlag = true;
        } else {
            WindowProc(event);
        }
        return !*quitFlag;
    }

    // Idle pass.
    if (appActive) {
        if (DispatchFrame() == 0)
            *quitFlag = true;
        EndTypedCharFrame();
    }
    if (quitRequested)
        *quitFlag = true;
    else
        SysSwapBuffers();
    HandleFixedKeys();
    return !*quitFlag;
}
