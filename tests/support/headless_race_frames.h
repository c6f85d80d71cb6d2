// A headless race whose frames this thread draws through its own race frame: no window, no sound,
// the default driving keys, and every other callee of the frame dispatch left out (no GL). The test
// then resets its own counters, starts the worker thread and dispatches frames.
#pragma once

#include "race/race_harness.h"
#include "shell/shell_test_support.h"

namespace racetest {

inline bool PrepareHeadlessRaceFrames(int race, int kind, void (*raceFrame)())
{
    SysTestSetWindowless(true);
    soundOn = 0;
    const int32_t keys[kKeyBindingCount] = {0x25, 0x27, 0x26, 0x28, 0x20};
    for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = keys[k];
    if (!LoadHeadlessRace(race, kind, 0.75f)) return false;

    LeaveOutFrameGl();
    frameCallees.runFrontEndFrame = NoFrameCall;
    frameCallees.renderRaceFrame = raceFrame;
    startupLoading = 0;
    simStepToggle = renderStepToggle.load();
    requestedScreen = currentScreen = ScreenRace;
    return true;
}

}  // namespace racetest
