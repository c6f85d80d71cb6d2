// A whole race on the game's two threads: the worker thread loads the race from the generated base/
// with its own GL context, steps it through its passes and unloads it; this thread is the race frame,
// which takes every step while the worker waits (step copies, snapshots, countdown), drives the
// player's car by the bound keys from those copies and hands the turn back. With the city traffic on
// and the props standing, so every published copy crosses the threads.
#include <thread>

#include "races/races_test.h"

using namespace races;

TEST(RacesTwoThreads, WholeRaceStepsOnTheWorkerAndFramesOnTheMainThread)
{
    RACES_REQUIRE_GAME();
    RaceSetup setup;
    setup.race = 1;
    setup.car = 6;
    setup.traffic = 2;
    SetUpFrontEnd(setup);
    StartWorkerThread();

    // "Start!": the worker loads on the race-loading screen; the race starts on its answer.
    ASSERT_TRUE(LoadRaceOnTheWorker()) << "the worker did not load the race";
    RaceRun run;   // its copies start from the loaded grid, read before the race starts
    EnterLoadedRace();

    // The race frames. While the toggles differ the worker waits, so this thread may read what it
    // needs of the live records too (the log's counters), as the race frame reads the effect rings.
    run.driver.holdBackPoint = kRaceLaps * racePathLastIndex - 40.0f;
    run.driver.released = false;
    const int budget = static_cast<int>(900.0f / FrameSeconds());
    int frames = 0;
    for (; frames < budget && !raceOver.load(); frames++) {
        while (!TogglesDiffer()) std::this_thread::yield();
        CopyStepForFrame(run.copies);
        run.log.Observe(run.copies);
        if (run.log.Finished(1) && run.log.Finished(2) && run.log.Finished(3)) run.driver.released = true;
        run.driver.Drive(run.copies);
        SysTestAdvanceClock(frameMs);
        HandTurnBack();
    }

    const bool finished = raceOver.load() != 0;
    // Out of the race, then the unload on the race-unloading screen.
    const bool unloaded = UnloadRaceOnTheWorker();
    StopWorkerThread();

    ASSERT_TRUE(unloaded);
    ASSERT_TRUE(finished) << "no finish after " << frames << " frames";
    EXPECT_EQ(run.log.lapsCompleted[0], kRaceLaps);
    for (int c = 1; c < MaxRaceCars; c++) EXPECT_TRUE(run.log.Finished(c)) << "rival " << c;
    EXPECT_TRUE(run.log.finite);
    EXPECT_GT(run.log.trafficDriven[0], 500.0f);
    EXPECT_EQ(physicsSimulator, nullptr);
    std::printf("two threads: %d frames, player laps %s, traffic car 0 drove %.0f m\n", frames,
                LapsText(run.log, 0).c_str(), run.log.trafficDriven[0]);
}
