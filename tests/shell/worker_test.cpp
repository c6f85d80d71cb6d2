// The worker's pass run inline: load requests served only on their screens, the race number,
// the start-up load's threshold, and the splash frame's repaint request.
#include <gtest/gtest.h>

#include <string>

#include "frontend/career.h"
#include "shell_test_support.h"

namespace {

// Each recorder adds its name and argument, closed by a semicolon, so one string comparison checks
// which calls were made, with what and in which order.
std::string calls;

void RecordStep() { calls += "step;"; }
void RecordStartup() { calls += "startup;"; }
void RecordCarSlot(int slot) { calls += "car" + std::to_string(slot) + ";"; }
void RecordLoad(int race) { calls += "load" + std::to_string(race) + ";"; }
void RecordUnload() { calls += "unload;"; }
void RecordFinish() { calls += "finish;"; }
// Marks where the worker takes the GL context and where it gives it up; the work between must lie
// inside that pair.
void RecordCurrent(bool on) { calls += on ? "ctx;" : "none;"; }

class WorkerPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellState();
        calls.clear();
        // The values are matched by position, so their order must follow the members of the
        // struct. This comes after the reset, which puts the default callees back.
        workerCallees = {RecordStep, RecordStartup, RecordCarSlot, RecordLoad, RecordUnload, RecordFinish, RecordCurrent};
        // The reset leaves the start-up load pending, so it is switched off for tests about other
        // work.
        startupLoading = 0;
        career.gameMode = 1;
        career.quickRaceNumber = 7;
    }
    // ResetShellState does not touch the career record, so it is cleared here for whatever test
    // runs next.
    void TearDown() override { career = {}; }
};

TEST_F(WorkerPass, LoadRequestsAreServedOnlyOnTheirScreens)
{
    // The answer is the phase after the pass. Where it equals the request, the request was left
    // waiting, and the empty call list shows that not even the context was taken.
    struct Case {
        int32_t phase;
        int32_t screen;
        int32_t answer;
        const char* calls;
    };
    // Restarting does both halves in one pass: finish, unload the old race, finish, load the new
    // one, finish. The finish before the unload appears only on the restart and exit screens.
    const Case cases[] = {
        {LoadPhaseReloadPreviewCar, ScreenTitle, LoadPhaseReloadPreviewCar, ""},
        {LoadPhaseReloadPreviewCar, ScreenGraphics, LoadPhaseIdle, "ctx;car0;none;"},
        {LoadPhaseReloadPreviewCar, ScreenPause, LoadPhaseIdle, "ctx;car0;none;"},
        {LoadPhaseLoadRace, ScreenGraphics, LoadPhaseLoadRace, ""},
        {LoadPhaseLoadRace, ScreenRaceLoading, LoadPhaseRaceLoaded, "ctx;load7;finish;none;"},
        {LoadPhaseLoadRace, ScreenRestartRace, LoadPhaseRaceLoaded,
         "ctx;finish;unload;finish;load7;finish;none;"},
        {LoadPhaseUnloadRace, ScreenRaceUnloading, LoadPhaseRaceUnloaded, "ctx;unload;finish;none;"},
        {LoadPhaseUnloadRace, ScreenExitRace, LoadPhaseRaceUnloaded, "ctx;finish;unload;finish;none;"},
        {LoadPhaseUnloadRace, ScreenRaceLoading, LoadPhaseUnloadRace, ""},
        {LoadPhaseLoadRace, ScreenRaceUnloading, LoadPhaseLoadRace, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase) + " on screen " + std::to_string(c.screen));
        calls.clear();
        loadPhase = c.phase;
        requestedScreen = currentScreen = c.screen;
        RunWorkerPass();
        EXPECT_EQ(loadPhase.load(), c.answer);
        EXPECT_EQ(calls, c.calls);
    }
}

// Mode 0 derives the number from the career: 11 fits four races an episode, 2 * 4 + 3. Mode 1
// takes the quick race number and mode 2 the chase episode. An unknown mode loads nothing but
// still reports the race as loaded, so a screen waiting for the phase can go on.
TEST_F(WorkerPass, RaceNumberByGameMode)
{
    struct Case {
        int32_t mode;
        const char* calls;
    };
    career.raceInEpisode = 3;
    career.episode = 2;
    career.quickRaceNumber = 7;
    career.chaseEpisode = 4;
    const Case cases[] = {
        {0, "ctx;load11;finish;none;"},
        {1, "ctx;load7;finish;none;"},
        {2, "ctx;load4;finish;none;"},
        {5, "ctx;finish;none;"},  // no load, still answered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        calls.clear();
        career.gameMode = c.mode;
        loadPhase = LoadPhaseLoadRace;
        requestedScreen = currentScreen = ScreenRaceLoading;
        RunWorkerPass();
        EXPECT_EQ(loadPhase.load(), LoadPhaseRaceLoaded);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(WorkerPass, StartupLoadBeginsOnlyOnceTheSplashPassesNine)
{
    startupLoading = 1;
    // The reset leaves both screens on the race, where a pass would also record a step; these
    // values keep the log to the start-up load.
    requestedScreen = ScreenMainMenu;
    currentScreen = ScreenNone;
    splashTimer = 9.0f;
    RunWorkerPass();
    EXPECT_EQ(calls, "");
    EXPECT_EQ(startupLoading.load(), 1);
    // The limit is exclusive: exactly 9 does not start the load, the slightest excess does. The
    // second pass afterwards shows that the load runs once, as startupLoading has dropped to 0.
    splashTimer = 9.0001f;
    RunWorkerPass();
    RunWorkerPass();
    EXPECT_EQ(calls, "ctx;startup;none;");
    EXPECT_EQ(startupLoading.load(), 0);
}

// A step is allowed while the two toggles are equal. The first pass leaves simStepToggle at 1
// against renderStepToggle at 0, which means a step is waiting to be drawn; setting
// renderStepToggle to 1 marks it drawn and lets the next one run.
TEST_F(WorkerPass, RaceStepsOnlyWhileBothScreensAreTheRaceAndTheLastStepWasDrawn)
{
    RunWorkerPass();
    EXPECT_EQ(calls, "step;");
    EXPECT_EQ(simStepToggle.load(), 1);
    // Not drawn yet; the pause screen makes the worker leave its wait without a step.
    requestedScreen = currentScreen = ScreenPause;
    RunWorkerPass();
    EXPECT_EQ(calls, "step;");
    // The race resumes with the step still undrawn: the worker does not run ahead of the frame.
    requestedScreen = currentScreen = ScreenRace;
    renderStepToggle = 1;
    RunWorkerPass();
    EXPECT_EQ(calls, "step;step;");
    // A lone screen request stops the steps as well.
    renderStepToggle = 0;
    requestedScreen = ScreenPause;
    RunWorkerPass();
    EXPECT_EQ(calls, "step;step;");
}

std::string frameCalls;
// The red part is logged in whole tenths, so 0.5 appears as 5 and the string stays free of float
// formatting.
void FrameRepaint(int slot, float r, float, float) { frameCalls += "repaint" + std::to_string(slot) + "@" + std::to_string(static_cast<int>(r * 10)) + ";"; }
void FrameSplash() { frameCalls += "splash;"; }
void FrameNoGl() {}
void FrameNoViewport(int, int) {}
void FrameRace() { frameCalls += "race;"; }
void FrameMenu() { frameCalls += "menu;"; }

TEST(DispatchFrameTest, SplashFrameServesARepaintRequestOnce)
{
    ResetShellState();
    frameCalls.clear();
    frameCallees.clearFrame = FrameNoGl;
    frameCallees.finish = FrameNoGl;
    frameCallees.repaintCarTextures = FrameRepaint;
    frameCallees.drawSplashLoadingScreen = FrameSplash;
    // The request carries the slot with 100 added: 103 reaches the callee as slot 3. It must be
    // back at 0 after the first frame, or the second would repaint again.
    repaintRequest = 103;
    repaintColour[0] = 0.5f;
    EXPECT_EQ(DispatchFrame(), 1);
    EXPECT_EQ(DispatchFrame(), 1);
    EXPECT_EQ(frameCalls, "repaint3@5;splash;splash;");
    EXPECT_EQ(repaintRequest, 0);
}

TEST(DispatchFrameTest, TheFrameThatEndsTheRaceIsFollowedByAMenuFrame)
{
    ResetShellState();
    frameCalls.clear();
    startupLoading = 0;
    frameCallees.clearFrame = FrameNoGl;
    frameCallees.enableDepthTest = FrameNoGl;
    frameCallees.hostLobbyStep = FrameNoGl;
    frameCallees.setViewportAndProjection = FrameNoViewport;
    frameCallees.runFrontEndFrame = FrameMenu;
    // The race frame: it takes the step and the finish switches the screens.
    frameCallees.renderRaceFrame = [] {
        frameCalls += "race;";
        renderStepToggle = simStepToggle.load();
        requestedScreen = currentScreen = ScreenRaceUnloading;
    };
    // With renderStepToggle still at 0 this is an undrawn step, so the dispatch finds something to
    // draw and does not wait.
    simStepToggle = 1;
    DispatchFrame();
    EXPECT_EQ(frameCalls, "race;menu;");
    // A lone request during a race ends the wait for a step that will never come.
    frameCalls.clear();
    // Both toggles are 1 after the first dispatch, so no step is waiting and no worker runs here
    // to make one. The dispatch must notice that the screens differ and return with nothing drawn;
    // otherwise this test would hang.
    requestedScreen = ScreenPause;
    currentScreen = ScreenRace;
    frameCallees.renderRaceFrame = FrameRace;
    DispatchFrame();
    EXPECT_EQ(frameCalls, "");
}

}  // namespace
