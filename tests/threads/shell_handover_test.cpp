// The step hand-over between the real worker thread and the main thread's frames: every step
// drawn exactly once and in order, the next step simulated while the previous one is drawn, and
// a pause that stops the steps and a resume that goes on where they stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shell/shell_test_support.h"

namespace {

int liveStep = 0;                  // written by the step, read by the frame: carried by the toggles
std::atomic<int> stepsStarted{0};
std::vector<int> drawn;
int overlapped = 0;

void CountingStep()
{
    stepsStarted.fetch_add(1);
    liveStep += 1;
}

void DrawingFrame()
{
    const int copy = liveStep;  // the snapshot
    renderStepToggle.store(renderStepToggle.load() ^ 1u);
    drawn.push_back(copy);
    // The worker now runs the next step while this frame "draws".
    while (stepsStarted.load() <= copy)
        std::this_thread::yield();
    ++overlapped;
}

void NoGl() {}
void NoLoad(int) {}
void NoCurrent(bool) {}

TEST(ShellHandover, EveryStepIsDrawnOnceInOrderAcrossAPause)
{
    ResetShellState();
    SysTestSetWindowless(true);
    liveStep = 0;
    stepsStarted = 0;
    drawn.clear();
    overlapped = 0;
    workerCallees = {CountingStep, NoGl, NoLoad, NoLoad, NoGl, NoGl, NoCurrent};
    LeaveOutFrameGl();
    frameCallees.runFrontEndFrame = NoFrameCall;
    frameCallees.renderRaceFrame = DrawingFrame;
    startupLoading = 0;
    requestedScreen = currentScreen = ScreenRace;

    StartWorkerThread();
    constexpr int kFrames = 10000;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame == kFrames / 2) {
            // Escape: both screens at once, then some menu frames while the worker must stand still.
            requestedScreen = currentScreen = ScreenPause;
            const int before = stepsStarted.load();
            for (int i = 0; i < 200; ++i)
                DispatchFrame();
            EXPECT_LE(stepsStarted.load(), before + 1);
            requestedScreen = currentScreen = ScreenRace;  // "Continue", toggles unchanged
        }
        DispatchFrame();
    }
    requestedScreen = currentScreen = ScreenMainMenu;
    StopWorkerThread();

    ASSERT_EQ(drawn.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(drawn[i], i + 1) << "frame " << i;
    EXPECT_EQ(overlapped, kFrames);
}

TEST(ShellHandover, AStopReleasesAWorkerWaitingForItsFrame)
{
    ResetShellState();
    SysTestSetWindowless(true);
    liveStep = 0;
    stepsStarted = 0;
    workerCallees = {CountingStep, NoGl, NoLoad, NoLoad, NoGl, NoGl, NoCurrent};
    startupLoading = 0;
    requestedScreen = currentScreen = ScreenRace;
    StartWorkerThread();
    while (stepsStarted.load() < 1)
        std::this_thread::yield();
    // The step is never drawn: the worker spins in its wait until it is asked to stop.
    StopWorkerThread();
    EXPECT_EQ(stepsStarted.load(), 1);
}

}  // namespace
