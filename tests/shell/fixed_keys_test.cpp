// The fixed keys after each idle pass: pause, camera, key capture, F1 and the latch.
#include <gtest/gtest.h>

#include <initializer_list>

#include "shell_test_support.h"
#include "sim/rules.h"

namespace {

class FixedKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellState();
        raceOver = 0;
    }
    void TearDown() override { raceOver = 0; }

    static void Hold(std::initializer_list<int> keys, bool down = true)
    {
        for (int k : keys)
            keyDown[k] = down ? 1 : 0;
    }
};

TEST_F(FixedKeys, EscapeHeldThroughSeveralPassesPausesOnce)
{
    Hold({0x1B});
    HandleFixedKeys();
    EXPECT_EQ(requestedScreen.load(), ScreenPause);
    EXPECT_EQ(currentScreen.load(), ScreenPause);
    EXPECT_EQ(screenFade, 0.0f);
    EXPECT_EQ(inputLatch, 1);

    // Back in the race with Escape still held: the latch keeps it from pausing again.
    requestedScreen = currentScreen = ScreenRace;
    screenFade = 1.0f;
    HandleFixedKeys();
    HandleFixedKeys();
    EXPECT_EQ(currentScreen.load(), ScreenRace);
    EXPECT_EQ(screenFade, 1.0f);
}

TEST_F(FixedKeys, EscapeDoesNothingWhenRaceOverOrScreenChangePending)
{
    struct Case {
        const char* name;
        uint8_t over;
        int32_t requested;
        int32_t current;
    };
    for (const Case& c : {Case{"finish banner", 1, ScreenRace, ScreenRace},
                          Case{"switch pending", 0, ScreenRaceUnloading, ScreenRace},
                          Case{"not in a race", 0, ScreenMainMenu, ScreenMainMenu}}) {
        SCOPED_TRACE(c.name);
        ResetShellState();
        raceOver = c.over;
        requestedScreen = c.requested;
        currentScreen = c.current;
        screenFade = 0.5f;
        Hold({0x1B});
        HandleFixedKeys();
        EXPECT_EQ(requestedScreen.load(), c.requested);
        EXPECT_EQ(currentScreen.load(), c.current);
        EXPECT_EQ(screenFade, 0.5f);
    }
}

TEST_F(FixedKeys, LatchHeldByAnyWatchedKeyOrTheLeftButtonOnly)
{
    // Escape pauses, is released, but Space (watched) is still held: no second pause.
    Hold({0x1B, 0x20});
    HandleFixedKeys();
    requestedScreen = currentScreen = ScreenRace;
    Hold({0x1B}, false);
    HandleFixedKeys();
    EXPECT_EQ(inputLatch, 1);
    Hold({0x1B});
    HandleFixedKeys();
    EXPECT_EQ(currentScreen.load(), ScreenRace);

    // Everything up: released. A non-watched letter (A) does not hold the latch; the left button does.
    Hold({0x1B, 0x20}, false);
    Hold({'A'});
    HandleFixedKeys();
    EXPECT_EQ(inputLatch, 0);
    inputLatch = 1;
    leftButtonDown = 1;
    HandleFixedKeys();
    EXPECT_EQ(inputLatch, 1);
}

TEST_F(FixedKeys, CCyclesTheCameraOnlyWhileTheRaceIsRequested)
{
    const int expected[] = {1, 0, 1};
    for (int want : expected) {
        Hold({'C'});
        HandleFixedKeys();
        EXPECT_EQ(cameraMode.load(), want);
        Hold({'C'}, false);
        HandleFixedKeys();  // C is watched: the latch lets go once it is up
        EXPECT_EQ(inputLatch, 0);
    }
    requestedScreen = ScreenPause;
    Hold({'C'});
    HandleFixedKeys();
    EXPECT_EQ(cameraMode.load(), 1);
}

TEST_F(FixedKeys, KeyCapture)
{
    struct Case {
        const char* name;
        std::initializer_list<int> held;
        uint8_t latch;
        int32_t row;
        int bound;          // code expected in the row, 0 when nothing is stored
        bool stillActive;
        uint8_t latchAfter; // the capture sets the latch; the release lets go unless a watched key is held
    };
    const Case cases[] = {
        {"Shift and A: the lowest accepted code", {0x10, 'A'}, 0, 2, 0x10, false, 0},
        {"only F5: nothing bound", {0x74}, 0, 2, 0, true, 0},
        {"while latched", {'Q'}, 1, 0, 'Q', false, 1},
        {"row outside 0..4", {'W', 0x20}, 0, 5, 0, false, 1},
        {"semicolon and right bracket", {0xDD, 0xBA}, 0, 4, 0xBA, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetShellState();
        requestedScreen = currentScreen = ScreenControls;
        keyCaptureActive = 1;
        inputLatch = c.latch;
        optionRow = c.row;
        Hold(c.held);
        HandleFixedKeys();
        EXPECT_EQ(keyCaptureActive, c.stillActive ? 1 : 0);
        for (int row = 0; row < kDrivingKeyCount; ++row) {
            const int want = (row == c.row) ? c.bound : 0;
            EXPECT_EQ(liveKeyBindings[row], want) << "row " << row;
            EXPECT_EQ(keyBindings[row], want) << "row " << row;
        }
        EXPECT_EQ(inputLatch, c.latchAfter);
    }
}

TEST_F(FixedKeys, F1OnlySetsTheLatch)
{
    requestedScreen = currentScreen = ScreenMainMenu;
    Hold({0x70});
    HandleFixedKeys();
    EXPECT_EQ(inputLatch, 1);
    EXPECT_EQ(currentScreen.load(), ScreenMainMenu);
    EXPECT_EQ(cameraMode.load(), 0);
}

}  // namespace
