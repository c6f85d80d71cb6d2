// A whole race on the real two threads: the worker runs the race steps while this thread takes each
// step's copies as the race frame does, drives the player's keys from those copies, clears the start
// countdown and advances the race-phase timer. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "render/camera.h"
#include "support/headless_race_frames.h"

namespace {

using namespace racetest;

// The race frame's copies (main thread).
Matrix4 playerMatrixDraw;
neV3 playerVelocityDraw;
neV3 cameraEyeDraw;
int visibleCellsDraw = 0;
float frameStepDraw = 0.0f;
int framesDrawn = 0;
int aim = 0;   // the test driver's route point, kept on this thread
int stuckFrames = 0, backingFrames = 0;   // backing out when wedged, as the harness's TestDriver does

// Keys from the drawn picture only: steer for a route point ahead of the drawn car, slow for corners.
void DriveFromSnapshot()
{
    const neV3 p = MakeV3(playerMatrixDraw.m[12], playerMatrixDraw.m[13], playerMatrixDraw.m[14]);
    const neV3 forward = MakeV3(playerMatrixDraw.m[0], playerMatrixDraw.m[1], playerMatrixDraw.m[2]);
    const int n = racePathLastIndex + 1;
    for (int k = 0; k < 8; k++) {
        neV3 d = racePath[(aim + 1) % n].position - p;
        if (d.LengthSq() > 25.0f * 25.0f) break;
        aim = (aim + 1) % n;
    }
    const float steer = FlatHeading(p, racePath[(aim + 2) % n].position, forward);
    const float corner = std::fabs(FlatHeading(p, racePath[(aim + 9) % n].position, forward));
    const float v = std::sqrt(playerVelocityDraw.LengthSq());
    const bool slow = corner > 0.5f && v > 16.0f;
    bool left = steer > 0.03f, right = steer < -0.03f, accelerate = !slow, brake = slow && v > 20.0f;
    BackOutWhenStuck(v, stuckFrames, backingFrames, left, right, accelerate, brake);
    SetKey(0, left);
    SetKey(1, right && !left);
    SetKey(2, accelerate);
    SetKey(3, brake && !accelerate);
}

void RaceFrame()
{
    playerMatrixDraw = raceCarMatrixStep0;
    playerVelocityDraw = raceCars[0].velocityStep;
    for (int c = 0; c < MaxRaceCars; c++) {
        raceCars[c].respawnCooldownDraw = raceCars[c].respawnCooldownStep;
        raceCars[c].nitroGlowDraw = raceCars[c].nitroGlowStep;
        raceCars[c].speedBlendDraw = raceCars[c].speedBlendStep;
    }
    cameraEye = stepCameraEye;
    cameraDir = stepCameraDir;
    cameraEyeDraw = stepCameraEye;
    visibleCellsDraw = stepVisibleCellCount;
    frameStepDraw = stepDt100;
    TakeRaceStatusSnapshot();

    // What the frame decides before it hands the turn back: input from the picture, the countdown,
    // the phase timer, and the length of this frame on the clock the next step reads.
    framesDrawn++;
    if (frameStepDraw < 9.5f) racePhaseTimer += 0.01f * frameStepDraw;
    if (raceCountdown.load() && racePhaseTimer.load() > 9.0f) raceCountdown = 0;
    DriveFromSnapshot();
    SysTestAdvanceClock(kFrameMs);
    renderStepToggle.store(renderStepToggle.load() ^ 1u);
}

}  // namespace

TEST(RaceThreads, AWholeRaceOnTheWorkerWithTheFrameOnThisThread)
{
    ResetShellState();
    if (!HaveGeneratedBase()) GTEST_SKIP() << "no generated base/";
    ASSERT_TRUE(PrepareHeadlessRaceFrames(1, RaceKindCircle, RaceFrame));
    playerMatrixDraw = raceCarMatrixStep0;
    playerMatrixDraw.m[12] = racePath[0].position[0];
    playerMatrixDraw.m[13] = racePath[0].position[1];
    playerMatrixDraw.m[14] = racePath[0].position[2];
    framesDrawn = 0;
    aim = 0;
    stuckFrames = backingFrames = 0;

    StartWorkerThread();
    constexpr int kMaxFrames = 30000;
    while (framesDrawn < kMaxFrames && !raceOver.load()) DispatchFrame();
    // A few frames after the finish: the cars brake, the clocks stand.
    const RaceCarStatus atFinish = raceStatusDraw[0];
    for (int i = 0; i < 30; i++) DispatchFrame();
    requestedScreen = currentScreen = ScreenMainMenu;
    StopWorkerThread();

    ASSERT_EQ(raceOver.load(), 1) << "after " << framesDrawn << " frames";
    std::printf("race on two threads: %d frames\n", framesDrawn);
    EXPECT_EQ(raceStatusDraw[0].lap, kRaceLaps);
    EXPECT_EQ(TimeKey(raceStatusDraw[0].raceTime.minutes, raceStatusDraw[0].raceTime.seconds,
                      raceStatusDraw[0].raceTime.hundredths),
              TimeKey(atFinish.raceTime.minutes, atFinish.raceTime.seconds, atFinish.raceTime.hundredths));
    EXPECT_GT(raceStatusDraw[0].bestLap.seconds + 60 * raceStatusDraw[0].bestLap.minutes, 10);
    EXPECT_GE(raceStatusDraw[0].place, 1);
    EXPECT_LE(raceStatusDraw[0].place, 4);
    EXPECT_GT(visibleCellsDraw, -1);
    UnloadHeadlessRace();
    ResetShellState();
}
