// The HUD's race values on the real two threads: the worker runs the race steps while this thread
// takes each step's status copies, runs the start countdown's clock, builds the rows of the race kind
// from the copies and reads the nitro lamp and the radar's checkpoint from them. Run under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include "hud/countdown.h"
#include "hud/racehud.h"
#include "support/headless_race_frames.h"

namespace {

using namespace racetest;

int framesDrawn = 0;
int checkpointsSeen = 0;     // frames whose next checkpoint was a checkpoint of the route
int exhaustedFrames = 0;     // frames with the nitro lamp flashing red
int lapRowsBuilt = 0;

void HudFrame()
{
    TakeRaceStatusSnapshot();
    const float step = stepDt100;
    framesDrawn++;
    if (raceCountdown.load() || racePhaseTimer.load() > 0.0f) AdvanceStartCountdown(step);

    const RaceCarStatus& player = raceStatusDraw[0];
    const int next = player.nextCheckpoint;
    if (next >= 0 && next <= racePathLastIndex && IsCheckpointKind(racePath[next].kind)) checkpointsSeen++;
    if (player.nitroExhausted) exhaustedFrames++;
    HudBlock block;
    int32_t place = player.place;
    BuildRaceKindBlock(RaceKindSpeed, raceStatusDraw, "Ace", raceLaps, block, &place);
    if (block.textCount > 2) lapRowsBuilt++;

    // Full throttle and nitro once the race is released.
    const bool go = !raceCountdown.load();
    SetKey(2, go);
    SetKey(4, go);
    SysTestAdvanceClock(kFrameMs);
    renderStepToggle.store(renderStepToggle.load() ^ 1u);
}

}  // namespace

TEST(RaceHudThreads, StatusCopiesAndTheCountdownClockAcrossTheHandOver)
{
    ResetShellState();
    if (!HaveGeneratedBase()) GTEST_SKIP() << "no generated base/";
    ASSERT_TRUE(PrepareHeadlessRaceFrames(2, RaceKindSpeed, HudFrame));
    countdownBeepCount = 0;
    framesDrawn = checkpointsSeen = exhaustedFrames = lapRowsBuilt = 0;

    StartWorkerThread();
    // The countdown (7 s to 13 s of phase time) and about six seconds of racing on nitro.
    while (framesDrawn < 400 && !raceOver.load()) DispatchFrame();
    requestedScreen = currentScreen = ScreenMainMenu;
    StopWorkerThread();

    EXPECT_EQ(raceCountdown.load(), 0);
    EXPECT_EQ(racePhaseTimer.load(), 0.0f);   // the countdown phase has ended
    EXPECT_EQ(checkpointsSeen, framesDrawn);
    EXPECT_GT(exhaustedFrames, 0) << "a full nitro tank blocks the nitro, and the copy shows it";
    EXPECT_EQ(lapRowsBuilt, framesDrawn);
    UnloadHeadlessRace();
    ResetShellState();
}
