// Puts the shell's globals back to their start values between tests, with the test platform reset.
#pragma once

#include "frontend/screens.h"
#include "shell/settings.h"
#include "shell/shell.h"

inline void ResetShellState()
{
    SysTestReset();
    SysTestSetWindowless(false);
    workerCallees = DefaultWorkerCallees();
    frameCallees = DefaultFrameCallees();
    for (auto& key : keyDown)
        key.store(0);
    inputLatch = 0;
    quitRequested = 0;
    cameraMode = 0;
    keyCaptureActive = 0;
    optionRow = 0;
    for (int i = 0; i < kDrivingKeyCount; ++i)
        liveKeyBindings[i] = keyBindings[i] = 0;
    leftButtonDown = rightButtonDown = clickLatch = mouseMoved = 0;
    for (int i = 0; i < 32; ++i)  // drains the characters still waiting for a frame
        EndTypedCharFrame();
    typedChar = 0;
    appActive = 1;
    quitMessagePosted = false;
    quitExitCode = 0;
    simStepToggle = 0;
    renderStepToggle = 0;
    loadPhase = LoadPhaseIdle;
    startupLoading = 1;
    splashTimer = 3.0f;
    workerStopRequested = false;
    repaintRequest = 0;
    frameClockStarted = false;
    frameClockLast = 0;
    frameSeconds = dtSeconds = dt100 = animationClock = 0.0f;
    requestedScreen = ScreenRace;
    currentScreen = ScreenRace;
    screenFade = 0.0f;
    soundOn = 1;
    musicOn = 1;
    // The sizes the start-up leaves before the window opens (the renderer's targets take them).
    screenWidth = 1024;
    screenHeight = 768;
    glowTextureSize[0] = 256;
    glowTextureSize[1] = 192;
}

inline void NoFrameCall() {}
inline void NoFrameViewport(int, int) {}

// Frames without GL: the dispatch's clear, finish, depth test, lobby step and viewport do nothing;
// the test points the screen callees it draws through at its own functions.
inline void LeaveOutFrameGl()
{
    frameCallees.clearFrame = NoFrameCall;
    frameCallees.finish = NoFrameCall;
    frameCallees.enableDepthTest = NoFrameCall;
    frameCallees.hostLobbyStep = NoFrameCall;
    frameCallees.setViewportAndProjection = NoFrameViewport;
}
