// The front end's screen numbers and the state both threads read: the screen asked for, the
// screen shown, and its fade. Process lifetime. Written by the main thread; the worker reads the
// two screen numbers (atomics, release stores and acquire loads).
#pragma once

#include <atomic>
#include <cstdint>

enum Screen : int32_t {
    ScreenNone = -1,            // before the first menu
    ScreenRace = 0,
    ScreenMainMenu = 1,
    ScreenOptions = 3,
    ScreenGraphics = 5,
    ScreenSound = 6,
    ScreenControls = 7,
    ScreenCareer = 8,
    ScreenNewCareer = 9,
    ScreenGarage = 10,
    ScreenExteriorTuning = 11,
    ScreenVisualTuning = 12,
    ScreenPerformance = 14,
    ScreenCarMarket = 15,
    ScreenBodyKit = 16,
    ScreenFrontWheels = 17,
    ScreenLights = 18,
    ScreenSpoiler = 19,
    ScreenScoop = 20,
    ScreenCompressor = 21,
    ScreenPaint = 22,
    ScreenDecals1 = 23,
    ScreenDecals2 = 24,
    ScreenNeon = 25,
    ScreenRearWheels = 26,
    ScreenRaceInfo = 31,
    ScreenRaceLoading = 32,
    ScreenRaceUnloading = 33,
    ScreenFinishTable = 34,
    ScreenQuit = 44,
    ScreenQuickRace = 50,
    ScreenNetSyncOne = 51,
    ScreenNetSyncTwo = 52,
    ScreenPoliceChase = 60,
    ScreenNameEntry = 67,
    ScreenTitle = 100,
    ScreenPause = 101,
    ScreenRestartRace = 102,
    ScreenExitRace = 103,
};

extern std::atomic<int32_t> requestedScreen;  // the screen asked for; 0 at start
extern std::atomic<int32_t> currentScreen;    // the screen shown; 0 at start
extern float screenFade;                      // 0 invisible .. 1 fully shown; -1 switches at once

// The mouse in the 800 x 600 menu space, y from the top; computed at the end of each front-end pass.
extern int32_t menuCursorX;
extern int32_t menuCursorY;
