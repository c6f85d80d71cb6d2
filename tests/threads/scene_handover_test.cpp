// The race frame on the game's two threads: the worker loads a race and steps it; this thread draws
// every step with the real race frame, which takes its copies before it hands the turn back. Each
// frame must show exactly the step the worker published last, never a later one.
#include <thread>

#include "scene/scene_fixture.h"

namespace {

constexpr int kFrames = 60;

// What each step published, recorded by the worker before it flips its toggle.
float publishedX[kFrames + 8];
int32_t publishedCells[kFrames + 8];
int publishedSteps = 0;

void RecordingStep()
{
    SimulateRaceStep();
    if (publishedSteps < kFrames + 8) {
        publishedX[publishedSteps] = raceCarMatrixStep0.m[12];
        publishedCells[publishedSteps] = stepVisibleCellCount;
    }
    publishedSteps++;
}

bool WaitForPhase(int32_t phase)
{
    for (int i = 0; i < 60000 && loadPhase.load() != phase; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return loadPhase.load() == phase;
}

TEST(SceneTwoThreads, EveryFrameDrawsTheStepJustPublished)
{
    REQUIRE_SCENE_GAME();
    races::RaceSetup setup;
    setup.race = 1;
    setup.traffic = 1;
    races::SetUpFrontEnd(setup);
    workerCallees.simulateRaceStep = RecordingStep;
    publishedSteps = 0;
    StartWorkerThread();

    requestedScreen = currentScreen = ScreenRaceLoading;
    loadPhase = LoadPhaseLoadRace;
    ASSERT_TRUE(WaitForPhase(LoadPhaseRaceLoaded)) << "the worker did not load the race";
    SysTestSetClock(100000);
    ReadFrameClock();
    loadPhase = LoadPhaseIdle;
    requestedScreen = ScreenRace;
    currentScreen = ScreenRace;
    simStepToggle.store(renderStepToggle.load());

    int mismatches = 0, frames = 0;
    for (; frames < kFrames; frames++) {
        while (simStepToggle.load() == renderStepToggle.load()) std::this_thread::yield();
        const int step = publishedSteps - 1;
        SysTestAdvanceClock(races::frameMs);
        RenderRaceFrame();
        if (step != frames || raceCarMatrixDraw0.m[12] != publishedX[step] ||
            visibleCellCount != publishedCells[step])
            mismatches++;
    }
    const scene::Picture shown = scene::ReadWindow();

    requestedScreen = currentScreen = ScreenRaceUnloading;
    loadPhase = LoadPhaseUnloadRace;
    const bool unloaded = WaitForPhase(LoadPhaseRaceUnloaded);
    loadPhase = LoadPhaseIdle;
    requestedScreen = currentScreen = ScreenMainMenu;
    StopWorkerThread();
    workerCallees = DefaultWorkerCallees();

    EXPECT_TRUE(unloaded);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(publishedSteps, kFrames);
    EXPECT_LE(publishedSteps, kFrames + 1) << "a step ran that no frame drew";
    EXPECT_GT(visibleCellCount, 0);
    EXPECT_GT(shown.Brightness(0, 0, scene::kWidth, scene::kHeight), 10.0) << "the frames were drawn";
}

}  // namespace
