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

    ASSERT_TRUE(races::LoadRaceOnTheWorker()) << "the worker did not load the race";
    races::EnterLoadedRace();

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

    const bool unloaded = races::UnloadRaceOnTheWorker();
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
