// The car drawing's copies on the game's two threads: a race with the city traffic on, stepped by
// the worker; this thread takes the cars' lamp, steering and wheel values and the animation clock
// at each hand-over, then works out what the drawing would send from those copies alone while the
// worker runs the next step. Run under ThreadSanitizer in CI.
#include <cmath>
#include <thread>

#include "races/races_test.h"
#include "render/cardraw.h"
#include "render/shadows.h"
#include "render/trafficdraw.h"

using namespace races;

namespace {

bool Finite(const FloorQuad& q)
{
    for (const auto& c : q.corner)
        for (float v : c)
            if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

TEST(CarDrawHandover, DrawingReadsOnlyTheCopiesTakenWhileTheWorkerWaits)
{
    RACES_REQUIRE_GAME();
    RaceSetup setup;
    setup.race = 2;
    setup.car = 3;
    setup.traffic = 2;
    SetUpFrontEnd(setup);
    StartWorkerThread();
    ASSERT_TRUE(LoadRaceOnTheWorker()) << "the worker did not load the race";
    RaceRun run;
    EnterLoadedRace();

    float lastClock = -1.0f, firstSpin = 0.0f, spinTravel = 0.0f;
    bool clockRises = true, finite = true, levelsInRange = true;
    int trafficFrames = 0;
    for (int frame = 0; frame < 500; frame++) {
        while (!TogglesDiffer()) std::this_thread::yield();
        CopyStepForFrame(run.copies);
        TakeCarDrawSnapshot();
        run.driver.Drive(run.copies);
        SysTestAdvanceClock(frameMs);
        HandTurnBack();

        // The frame's drawing, from the copies only, while the worker steps.
        if (frame > 0 && !(animationClockDraw > lastClock)) clockRises = false;
        lastClock = animationClockDraw;
        for (int i = 0; i < MaxRaceCars; i++) {
            const RaceCarLampsDraw& lamps = raceCarLampsDraw[i];
            LampLevels levels;
            levels.headlight = lamps.headlightLevel;
            levels.brake = lamps.brakeLights;
            levels.reverse = lamps.reverseLights;
            for (int j = 0; j < kCarLampCount; j++) finite &= std::isfinite(LightGlowLook(1, j, levels, 1.0f).alpha);
            levelsInRange &= lamps.brakeLight >= 0.0f && lamps.brakeLight <= 1.0f;
            WheelPlacement wheels[4];
            RacerWheelPlacements(carAxleTable[lamps.model], raceCars[i].wheelDropDraw, raceCars[i].wheelSpinDraw,
                                 lamps.steerAngle, wheels);
            for (const WheelPlacement& w : wheels) finite &= std::isfinite(w.y) && std::isfinite(w.steerDegrees);
        }
        for (int i = 0; i < trafficCarCount && i < kTrafficCarRecords; i++) {
            const TrafficCarDraw& car = trafficCarsDraw[i];
            FloorQuad q;
            if (TrafficShadowQuad(car.model, car.wheelDrop, &q)) finite &= Finite(q);
            // The blinking lamps follow a sine, so they reach below 0 (dark) too.
            levelsInRange &= std::fabs(car.leftLamp) <= 1.0f && std::fabs(car.rightLamp) <= 1.0f &&
                             std::fabs(car.headlightLevel) <= 1.0f;
        }
        if (trafficCarCount > 0) {
            if (trafficFrames == 0) firstSpin = trafficCarsDraw[0].wheelSpin[2];
            spinTravel = std::max(spinTravel, std::fabs(trafficCarsDraw[0].wheelSpin[2] - firstSpin));
            trafficFrames++;
        }
    }

    const bool unloaded = UnloadRaceOnTheWorker();
    StopWorkerThread();

    ASSERT_TRUE(unloaded);
    EXPECT_TRUE(clockRises);
    EXPECT_TRUE(finite);
    EXPECT_TRUE(levelsInRange);
    EXPECT_EQ(trafficFrames, 500);
    EXPECT_GT(spinTravel, 90.0f) << "the first traffic car's rear wheel never turned in the copies";
    for (int i = 0; i < MaxRaceCars; i++) {
        EXPECT_EQ(raceCarLampsDraw[i].model, raceCars[i].model);
        EXPECT_EQ(raceCarLampsDraw[i].index, i);
    }
}
