// The exhaust on the real two threads: the worker runs race steps while this thread takes the
// exhaust's snapshot and moves the plumes and sparks each frame, as the race frame does. The emission
// values cross only at the hand-over, so this runs clean under ThreadSanitizer.
#include <gtest/gtest.h>

#include "render/exhaust.h"
#include "render/particles.h"
#include "support/headless_race_frames.h"

namespace {

using namespace racetest;

int framesDrawn = 0;
int mostFireShown = 0;    // most visible fire particles of any car in one frame
int mostSmokeShown = 0;

int Visible(const ParticleEmitter& e)
{
    int n = 0;
    for (int i = 0; i < e.count; i++) n += e.alpha[i] > 0.0f ? 1 : 0;
    return n;
}

void RaceFrame()
{
    TakeRaceStatusSnapshot();
    TakeExhaustSnapshot();
    // After the snapshot the frame works on its copies alone.
    renderStepToggle.store(renderStepToggle.load() ^ 1u);
    AdvanceCarExhaust();
    for (int c = 0; c < MaxRaceCars; c++) {
        mostFireShown = std::max(mostFireShown, Visible(exhaustFireEmitters[c]));
        mostSmokeShown = std::max(mostSmokeShown, Visible(exhaustSmokeEmitters[c]));
    }
    framesDrawn++;
    if (racePhaseTimer.load() < 9.5f) racePhaseTimer += 0.01f * exhaustFrameStep;
    if (raceCountdown.load() && racePhaseTimer.load() > 9.0f) raceCountdown = 0;
    SysTestAdvanceClock(kFrameMs);
}

}  // namespace

TEST(ExhaustThreads, PlumesMoveOnTheMainThreadWhileTheWorkerSteps)
{
    ResetShellState();
    if (!HaveGeneratedBase()) GTEST_SKIP() << "no generated base/";
    ASSERT_EQ(LoadParticleEffects(), 0);
    ASSERT_TRUE(PrepareHeadlessRaceFrames(1, RaceKindCircle, RaceFrame));
    SetKey(2, true);   // full throttle: the gearbox shifts up and the exhaust backfires
    framesDrawn = mostFireShown = mostSmokeShown = 0;

    StartWorkerThread();
    while (framesDrawn < 600) DispatchFrame();
    requestedScreen = currentScreen = ScreenMainMenu;
    StopWorkerThread();

    EXPECT_GT(mostFireShown, 0);
    EXPECT_GT(mostSmokeShown, 0);
    SetKey(2, false);
    UnloadHeadlessRace();
    ResetShellState();
}
