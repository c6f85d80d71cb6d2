// The front end's screen numbers and its menu-lifetime state: the screen asked for, the screen
// shown, its fade and the eases derived from it, the drums' selection, the widgets' hover state.
// Process lifetime, never reset. Written by the main thread; the worker reads only the two screen
// numbers (atomics, release stores and acquire loads).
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

// The machine (frontend.cpp).
extern int32_t nextMenuIndex;          // the selection the next screen opens with
extern int32_t menuIndex;              // selected item of the horizontal drums; from nextMenuIndex on a switch
extern uint8_t screenArrivalSound;     // a switch happened and its arrival sound is still due
extern uint8_t firstMenuFrame;         // 1 until the first pass has run
extern int32_t requestedSubScreen;     // the second fade pair; the switch copies keep both equal
extern int32_t currentSubScreen;
extern float subScreenFade;
extern float screenSlide;              // 1 - sin(pi min(f, 0.5)); slide of list texts, read by the HDR pass
extern float screenTextAlpha;          // sin(pi min(f, 0.5)); alpha of screen texts
extern float buttonHide;               // 1 up to f = 0.5, 0 at f = 1; buttons draw at alpha 1 - buttonHide
extern uint8_t carSwitchBusy;          // the car shown in the garage is being replaced
extern float speedRating;              // shown speed rating 0..1 (stat bar 1)
extern float handlingRating;           // shown handling rating 0..1 (stat bar 2)
extern int32_t chasePoliceModel;       // police car of a career chase race, 15 or 16

// The widgets (buttons.cpp, carousel.cpp, options.cpp, panels.cpp).
constexpr int kWidgetSlotCount = 21;
extern uint8_t menuHoverFlags[kWidgetSlotCount];  // one per widget slot
extern float widgetAnim[kWidgetSlotCount];        // press depth of a button, zoom of an arrow or switch
extern float carouselAngle;            // degrees of turn left on the horizontal drums; 0 on a switch
extern float carouselWobble;           // degrees -90..90, the arrows' bounce
extern int32_t episodeIndex;           // the episode list's selection, 0..career.topEpisode
extern float episodeListAngle;         // degrees, the episode list's turn
extern float statBarValues[3];         // shown bar values 0.5..1: acceleration, speed, handling
extern uint8_t resolutionEdited;       // the graphics screen changed the resolution
extern int32_t resolutionEditIndex;    // display mode chosen on the graphics screen, 0..9
