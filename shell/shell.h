// The game shell's public state: start-up and loop flags, the hand-over between the two threads,
// the frame clock, keyboard and mouse state, the window and the display-mode table.
// Process lifetime; nothing here is reset. Written by the main thread unless a comment says
// otherwise; the std::atomic values cross between the main and the worker thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// ---------------------------------------------------------------------------------------------
// Start-up, main loop and fixed keys (main thread)

extern uint8_t inputLatch;                 // one-shot latch of key and click actions; 0 or 1
extern uint8_t quitRequested;              // set by the quit screen; the loop ends on the next idle pass
extern std::atomic<int32_t> cameraMode;    // race camera 0 or 1; read by the race step on the worker
extern uint8_t keyCaptureActive;           // the controls screen waits for a key to bind
extern int32_t optionRow;                  // focused option row; 0..4 selects the driving key to bind
constexpr int kDrivingKeyCount = 5;        // steer left, steer right, accelerate, brake, nitro
extern int32_t liveKeyBindings[kDrivingKeyCount];  // the copy the controls screen shows (VK codes)
extern int32_t glowTextureSize[2];         // post-processing size: width, height (256 x 192)
constexpr int kMaxTrafficCars = 4;
extern int32_t trafficCarCount;            // traffic cars in a race, 0..kMaxTrafficCars

// A quit message posted by the window procedure (window closed); the next loop pass takes it.
extern bool quitMessagePosted;
extern int quitExitCode;  // the exit code the quit message carries

// The process entry of the game: start-up, loop and shutdown. Returns the exit code.
int GameMain();

// One pass of the message loop; false once the loop's quit flag is set.
bool RunMainLoopPass(bool* quitFlag);

// The fixed keys, handled after every idle pass (pause, camera, key capture, F1, latch release).
void HandleFixedKeys();

// True for the codes the key capture accepts and for the keys that hold the latch.
bool IsCaptureKey(int vk);
bool IsLatchWatchedKey(int vk);

// ---------------------------------------------------------------------------------------------
// The hand-over between the threads and the load requests

enum LoadPhase : int32_t {
    LoadPhaseReloadPreviewCar = 0,   // reload the car shown in the garage (any screen but 0 and 100)
    LoadPhaseIdle = 1,
    LoadPhaseLoadRace = 10,          // served on ScreenRaceLoading (load) or ScreenRestartRace (reload)
    LoadPhaseRaceLoaded = 11,
    LoadPhaseUnloadRace = 20,        // served on ScreenRaceUnloading or ScreenExitRace
    LoadPhaseRaceUnloaded = 21,
};

// Release stores and acquire loads (the default seq_cst operators satisfy both).
extern std::atomic<uint8_t> simStepToggle;     // flipped by the worker after each race step
extern std::atomic<uint8_t> renderStepToggle;  // flipped by the race frame after it took a step's copies
extern std::atomic<int32_t> loadPhase;         // a LoadPhase value; request by the front end, answer by the worker
extern std::atomic<uint8_t> startupLoading;    // 1 until the worker's start-up load has ended
extern std::atomic<float> splashTimer;         // seconds, from 3.0; the start-up load starts above 9.0
extern std::atomic<bool> workerStopRequested;  // set by the main thread at shutdown; the worker then returns

extern int32_t repaintRequest;                 // 100 + car slot asks for a repaint; nothing raises it
extern float repaintColour[3];                 // red, green, blue of the repaint

// The worker thread's entry: seeds its random sequence, then runs passes until a stop is requested.
void WorkerThread();
// The seed the worker thread starts its random sequence with; negative (the default) seeds it from
// the time. Set before the worker starts (a test that repeats a whole run sets it).
extern std::atomic<int64_t> workerRandSeed;

// One pass of the worker (race step, start-up load, shown-car reload, race load/unload/restart/exit).
// Tests call it inline on their own thread.
void RunWorkerPass();

// Starts WorkerThread on its own thread; StopWorkerThread asks it to stop and joins it.
void StartWorkerThread();
void StopWorkerThread();
// The same with a limit: false, with the worker left running, when it has not ended within the time
// (it may be stuck in a call to a display that is gone) or when called on the worker itself.
bool StopWorkerThreadWithin(uint32_t milliseconds);

// The race number of the career record's game mode; -1 for a game mode that loads nothing.
int RaceNumberForCareer();

// The worker's callees. They default to the game's own functions; a test may replace any of them
// (for instance to run the hand-over without GL) and must restore them.
struct WorkerCallees {
    void (*simulateRaceStep)();
    void (*startupLoad)();
    void (*loadCarSlotModels)(int slot);
    void (*loadRaceScene)(int race);
    void (*unloadRaceScene)();
    void (*finish)();                        // glFinish on the worker's context
    void (*makeLoaderCurrent)(bool current); // the worker's context on or off this thread
};
extern WorkerCallees workerCallees;
WorkerCallees DefaultWorkerCallees();

// The main thread's frame callees, with the same rule as WorkerCallees.
struct FrameCallees {
    int32_t (*initRenderer)();               // the renderer start-up, run by OpenGameWindow
    void (*clearFrame)();                    // glClear of colour and depth, modelview identity
    void (*setViewportAndProjection)(int width, int height);
    void (*repaintCarTextures)(int slot, float red, float green, float blue);
    void (*drawSplashLoadingScreen)();
    void (*renderRaceFrame)();
    void (*runFrontEndFrame)();
    void (*finish)();                        // glFinish
    void (*enableDepthTest)();
    void (*hostLobbyStep)();
};
extern FrameCallees frameCallees;
FrameCallees DefaultFrameCallees();

// One frame of the main thread (splash, race or menu frame); always returns 1.
int DispatchFrame();

// ---------------------------------------------------------------------------------------------
// Frame clock. Written by the main thread in the menus and by the worker during a race.

extern std::atomic<uint32_t> frameClockLast;   // milliseconds of the previous reading
extern std::atomic<bool> frameClockStarted;    // the first reading has been taken
extern std::atomic<float> frameSeconds;        // raw seconds since the previous reading
extern std::atomic<float> dtSeconds;           // frame time in seconds, 0 for a frame above 0.1 s
extern std::atomic<float> dt100;               // frame time in hundredths of a second, or 0
extern std::atomic<float> animationClock;      // running animation time in seconds

// Seconds since the previous reading (about 0 on the first), from either thread.
float ReadFrameClock();

// The clock update of a frame or race step: frameSeconds, dtSeconds, dt100, animationClock.
void UpdateFrameClock();

// ---------------------------------------------------------------------------------------------
// Display modes by resolutionIndex

struct DisplayMode {
    int32_t width;
    int32_t height;
};
constexpr int kDisplayModeCount = 10;
inline constexpr DisplayMode displayModes[kDisplayModeCount] = {
    {1024, 768},  {1280, 768},  {1280, 960},  {1280, 1024}, {1600, 900},
    {1600, 1000}, {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
};

// The mode of a resolution index, or nullptr outside 0..kDisplayModeCount-1.
inline const DisplayMode* DisplayModeByIndex(int index)
{
    return index >= 0 && index < kDisplayModeCount ? &displayModes[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The window, its contexts and its messages (main thread)

constexpr int kKeyCodeCount = 256;
// Key state by Windows virtual-key code, 1 while held. Read by the player's car on the worker.
extern std::atomic<uint8_t> keyDown[kKeyCodeCount];

// keyDown of a code, 0 for a code outside 0..255 (a key code from a file is never trusted).
inline bool IsKeyHeld(int vk)
{
    return vk >= 0 && vk < kKeyCodeCount && keyDown[vk].load(std::memory_order_relaxed) != 0;
}

struct ScreenPoint {
    int32_t x;
    int32_t y;
};

extern uint8_t leftButtonDown;        // 1 between the left button's down and up
extern uint8_t rightButtonDown;
extern uint8_t clickLatch;            // set on every button down; cleared by the menu code
extern uint8_t mouseMoved;            // set on every mouse move; read and cleared by the option rows
extern ScreenPoint cursorPos;         // the cursor in screen pixels
extern ScreenPoint buttonEventPos[2]; // both set to the menu cursor on every button down and up
extern uint8_t typedCharFlag;         // set by a typed character, cleared at the end of the next frame
extern uint16_t typedChar;            // the last typed character (single-byte code, 8 for backspace)
extern uint8_t appActive;             // the window is active; frames run only then
extern uint8_t fullscreen;            // the window is full screen (always 1 in the game)

extern SysGlContext mainRc;           // the main thread's context, current there from creation to close
extern SysGlContext loaderRc;         // the worker's context, sharing lists and textures; never released

// Creates the window, both contexts and the renderer; shows its own message and returns false on failure.
bool OpenGameWindow(const char* title, int width, int height, int colourBits, bool fullscreenFlag);

// Releases the renderer's objects and the window; safe after any failure of OpenGameWindow.
void CloseGameWindow();

// Whether any display mode of the primary display has this size.
bool IsDisplayModeAvailable(int width, int height);

// The window procedure: one message of the platform's queue.
void WindowProc(const SysEvent& event);

// The end of a frame for typed characters: clears typedCharFlag, then hands over the next character
// that arrived meanwhile (at most 16 wait), so every character is seen by exactly one frame.
void EndTypedCharFrame();

// The size the window was opened with; activation restores this mode.
extern DisplayMode openedWindowMode;
