// The message loop: one message per pass, frames only on idle passes, swaps, quit.
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace {

int frontEndFrames = 0;

void CountFrontEndFrame() { ++frontEndFrames; }

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellState();
        SysTestSetWindowless(true);
        frontEndFrames = 0;
        LeaveOutFrameGl();
        frameCallees.runFrontEndFrame = CountFrontEndFrame;
        startupLoading = 0;
        requestedScreen = currentScreen = ScreenMainMenu;
    }
};

TEST_F(MainLoop, OneMessagePerPassAndFramesOnlyWhenTheQueueIsEmpty)
{
    SysEvent move;
    move.kind = SysEventKind::MouseMove;
    SysTestPushEvent(move);
    SysTestPushEvent(move);
    bool quit = false;
    EXPECT_TRUE(RunMainLoopPass(&quit));
    EXPECT_TRUE(RunMainLoopPass(&quit));
    EXPECT_EQ(frontEndFrames, 0);
    EXPECT_EQ(SysTestSwapCount(), 0);
    EXPECT_TRUE(RunMainLoopPass(&quit));
    EXPECT_EQ(frontEndFrames, 1);
    EXPECT_EQ(SysTestSwapCount(), 1);
}

TEST_F(MainLoop, AnInactiveWindowSwapsButDrawsNothing)
{
    appActive = 0;
    bool quit = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(RunMainLoopPass(&quit));
    EXPECT_EQ(frontEndFrames, 0);
    EXPECT_EQ(SysTestSwapCount(), 3);
}

TEST_F(MainLoop, QuitRequestedEndsTheLoopWithoutASwap)
{
    quitRequested = 1;
    bool quit = false;
    EXPECT_FALSE(RunMainLoopPass(&quit));
    EXPECT_TRUE(quit);
    EXPECT_EQ(frontEndFrames, 1);  // the frame that asked to quit has run
    EXPECT_EQ(SysTestSwapCount(), 0);
}

TEST_F(MainLoop, ClosingTheWindowPostsAQuitThatEndsTheLoopWithCodeZero)
{
    SysEvent close;
    close.kind = SysEventKind::Close;
    SysTestPushEvent(close);
    quitExitCode = 7;
    bool quit = false;
    EXPECT_TRUE(RunMainLoopPass(&quit));  // WM_CLOSE: posts the quit
    EXPECT_FALSE(RunMainLoopPass(&quit)); // the quit message
    EXPECT_TRUE(quit);
    EXPECT_EQ(quitExitCode, 0);
    EXPECT_EQ(frontEndFrames, 0);
}

TEST_F(MainLoop, FixedKeysRunAfterIdlePassesOnly)
{
    // F1 held: a pass that takes a message does not touch the latch; an idle pass does.
    keyDown[0x70] = 1;
    SysEvent other;
    other.kind = SysEventKind::Other;
    SysTestPushEvent(other);
    bool quit = false;
    RunMainLoopPass(&quit);
    EXPECT_EQ(inputLatch, 0);
    RunMainLoopPass(&quit);
    EXPECT_EQ(inputLatch, 1);
}

}  // namespace
