// The worker thread: race steps, the start-up load and the load requests of the front end, and the
// main thread's frame dispatch that meets it through the hand-over toggles.
//
// The hand-over, written once:
// - The worker runs a race step only while simStepToggle == renderStepToggle and both screens are
//   ScreenRace; it then flips simStepToggle (its only writer during a race).
// - The main thread draws only while the toggles differ; RenderRaceFrame copies the step's results
//   and then flips renderStepToggle (its only writer). So each step is drawn exactly once and the
//   next step runs while the previous one is drawn.
// - loadPhase: the front end writes the requests (0, 10, 20), the worker the answers (1, 11, 21);
//   a request is served only on its screen.
// - startupLoading: cleared by the worker once the start-up load has ended.
// All of them are atomics with release stores and acquire loads, so a step's results are complete
// before its flip is seen, and a load's objects before its answer.
#include <epoxy/gl.h>

#include <chrono>
#include <thread>

#include "assets/scene.h"
#include "frontend/career.h"
#include "frontend/frontend.h"
#include "frontend/screens.h"
#include "hud/splash.h"
#include "net/lobby.h"
#include "render/renderer.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/simstep.h"

std::atomic<uint8_t> simStepToggle{0};
std::atomic<uint8_t> renderStepToggle{0};
std::atomic<int32_t> loadPhase{LoadPhaseIdle};
std::atomic<uint8_t> startupLoading{1};
std::atomic<float> splashTimer{3.0f};
std::atomic<bool> workerStopRequested{false};
std::atomic<int64_t> workerRandSeed{-1};

int32_t repaintRequest = 0;
float repaintColour[3] = {0.0f, 0.0f, 0.0f};

namespace {

std::thread workerThread;
std::atomic<bool> workerEnded{false};   // set by the worker thread as its last act

// One round of a wait on the other thread. The first rounds only yield, so a hand-over is seen at
// once; a longer wait (the other side is drawing or stepping for milliseconds) sleeps a tenth of a
// millisecond a round instead, so the waiting thread does not keep a core from the rasterizer's
// threads with calls into the scheduler.
class WaitRounds {
public:
    void Round()
    {
        if (rounds_ < kYieldRounds) {
            rounds_++;
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    void Reset() { rounds_ = 0; }

private:
    static constexpr int kYieldRounds = 100;
    int rounds_ = 0;
};

void LoaderCurrent(bool current)
{
    SysMakeCurrent(current ? loaderRc : nullptr);
}

void FinishGl()
{
    glFinish();
}

void ClearFrameGl()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
}

void EnableDepthTestGl()
{
    glEnable(GL_DEPTH_TEST);
}

void HostLobbyStepNoPort()
{
    HostLobbyStep();
}

bool TogglesEqual()
{
    return simStepToggle.load(std::memory_order_acquire) == renderStepToggle.load(std::memory_order_acquire);
}

}  // namespace

WorkerCallees DefaultWorkerCallees()
{
    return {SimulateRaceStep, RunStartupLoad, LoadCarSlotModels, LoadRaceScene, UnloadRaceScene,
            FinishGl, LoaderCurrent};
}

FrameCallees DefaultFrameCallees()
{
    return {InitRenderer,     ClearFrameGl,     SetViewportAndProjection, RepaintCarTextures,
            DrawSplashLoadingScreen, RenderRaceFrame, RunFrontEndFrame, FinishGl,
            EnableDepthTestGl, HostLobbyStepNoPort};
}

WorkerCallees workerCallees = DefaultWorkerCallees();
FrameCallees frameCallees = DefaultFrameCallees();

int RaceNumberForCareer()
{
    switch (career.gameMode) {
    case 0: return career.raceInEpisode + 4 * career.episode;
    case 1: return career.quickRaceNumber;
    case 2: return career.chaseEpisode;
    default: return -1;
    }
}

void RunWorkerPass()
{
    const WorkerCallees& c = workerCallees;

    // 1. Race step.
    if (currentScreen.load() == ScreenRace) {
        WaitRounds wait;
        while (!TogglesEqual() && currentScreen.load() == ScreenRace &&
               !workerStopRequested.load(std::memory_order_acquire))
            wait.Round();
        if (workerStopRequested.load(std::memory_order_acquire))
            return;
        // The toggles are tested again: a pause and resume between the two tests must not let a
        // step run before the previous one was drawn.
        if (currentScreen.load() == ScreenRace && requestedScreen.load() == ScreenRace && TogglesEqual()) {
            c.simulateRaceStep();
            simStepToggle.store(simStepToggle.load(std::memory_order_relaxed) ^ 1u, std::memory_order_release);
        }
    }

    // 2. Start-up load, once.
    if (startupLoading.load() && splashTimer.load() > 9.0f) {
        c.makeLoaderCurrent(true);
        c.startupLoad();
        c.makeLoaderCurrent(false);
        startupLoading.store(0);
    }

    // 3. Shown-car reload.
    int32_t screen = currentScreen.load();
    if (screen != ScreenRace && screen != ScreenTitle && loadPhase.load() == LoadPhaseReloadPreviewCar) {
        c.makeLoaderCurrent(true);
        c.loadCarSlotModels(0);
        c.makeLoaderCurrent(false);
        loadPhase.store(LoadPhaseIdle);
    }

    // 4. Race load.
    if (currentScreen.load() == ScreenRaceLoading && loadPhase.load() == LoadPhaseLoadRace) {
        c.makeLoaderCurrent(true);
        if (const int race = RaceNumberForCareer(); race >= 0)
            c.loadRaceScene(race);
        c.finish();
        c.makeLoaderCurrent(false);
        loadPhase.store(LoadPhaseRaceLoaded);
    }

    // 5. Race unload.
    if (currentScreen.load() == ScreenRaceUnloading && loadPhase.load() == LoadPhaseUnloadRace) {
        c.makeLoaderCurrent(true);
        c.unloadRaceScene();
        c.finish();
        c.makeLoaderCurrent(false);
        loadPhase.store(LoadPhaseRaceUnloaded);
    }

    // 6. Race restart: unload, then load.
    if (currentScreen.load() == ScreenRestartRace && loadPhase.load() == LoadPhaseLoadRace) {
        c.makeLoaderCurrent(true);
        c.finish();
        c.unloadRaceScene();
        c.finish();
        if (const int race = RaceNumberForCareer(); race >= 0)
            c.loadRaceScene(race);
        c.finish();
        c.makeLoaderCurrent(false);
        loadPhase.store(LoadPhaseRaceLoaded);
    }

    // 7. Race exit.
    if (currentScreen.load() == ScreenExitRace && loadPhase.load() == LoadPhaseUnloadRace) {
        c.makeLoaderCurrent(true);
        c.finish();
        c.unloadRaceScene();
        c.finish();
        c.makeLoaderCurrent(false);
        loadPhase.store(LoadPhaseRaceUnloaded);
    }
}

void WorkerThread()
{
    const int64_t seed = workerRandSeed.load(std::memory_order_acquire);
    SeedGameRand(seed >= 0 ? static_cast<unsigned>(seed)
                           : static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    WaitRounds idle;
    while (!workerStopRequested.load(std::memory_order_acquire)) {
        const uint8_t stepBefore = simStepToggle.load(std::memory_order_relaxed);
        const int32_t phaseBefore = loadPhase.load();
        const uint8_t startupBefore = startupLoading.load();
        RunWorkerPass();
        // A pass that found nothing to do is a wait: give the core away.
        if (stepBefore == simStepToggle.load(std::memory_order_relaxed) && phaseBefore == loadPhase.load() &&
            startupBefore == startupLoading.load())
            idle.Round();
        else
            idle.Reset();
    }
}

void StartWorkerThread()
{
    if (workerThread.joinable())
        return;
    workerStopRequested.store(false, std::memory_order_release);
    workerEnded.store(false, std::memory_order_release);
    workerThread = std::thread([] {
        WorkerThread();
        workerEnded.store(true, std::memory_order_release);
    });
}

void StopWorkerThread()
{
    workerStopRequested.store(true, std::memory_order_release);
    if (workerThread.joinable())
        workerThread.join();
}

bool StopWorkerThreadWithin(uint32_t milliseconds)
{
    workerStopRequested.store(true, std::memory_order_release);
    if (!workerThread.joinable())
        return true;
    if (workerThread.get_id() == std::this_thread::get_id())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!workerEnded.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    workerThread.join();
    return true;
}

int DispatchFrame()
{
    const FrameCallees& f = frameCallees;
    f.clearFrame();

    // Start-up load frame: the splash and loading screen only.
    if (startupLoading.load()) {
        UpdateFrameClock();
        ServeRepaintRequest();
        f.clearFrame();
        f.drawSplashLoadingScreen();
        f.finish();
        return 1;
    }

    // Race frame: wait for the worker's step. The wait also ends when either screen leaves the
    // race or the worker is stopping, so a lone request cannot freeze the main thread.
    if (currentScreen.load() == ScreenRace) {
        WaitRounds wait;
        while (TogglesEqual() && currentScreen.load() == ScreenRace && requestedScreen.load() == ScreenRace &&
               !workerStopRequested.load(std::memory_order_acquire))
            wait.Round();
        if (!TogglesEqual())
            f.renderRaceFrame();
    }

    // Menu frame (also right after the race frame that ended the race).
    if (currentScreen.load() != ScreenRace) {
        UpdateFrameClock();
        f.clearFrame();
        if (const DisplayMode* mode = DisplayModeByIndex(resolutionIndex))
            f.setViewportAndProjection(mode->width, mode->height);
        f.runFrontEndFrame();
    }

    f.enableDepthTest();
    f.hostLobbyStep();
    return 1;
}
