// The whole start-up, loop and shutdown of the game in a fresh working folder under Xvfb, with
// the real worker thread: also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "shell/shell_test_support.h"
#include "support/game_owner.h"

namespace {

namespace fs = std::filesystem;

class GameMainRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole program opens and closes its own game.
        testgame::CloseOpenGame();
        ResetShellState();
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        char pattern[] = "/tmp/vt-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        previous = fs::current_path();
        fs::current_path(folder);
        setenv("HOME", folder.c_str(), 1);
        // The generated data, when the build has made it.
        const fs::path base = fs::path(VT_BUILD_DIR) / "base";
        if (fs::exists(base))
            fs::create_directory_symlink(base, folder / "base");
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(folder);
        testgame::CloseOpenGame();   // the models the program's start-up load left behind
        SysTestFailAt("");
    }
    void WritePlayUrl() const
    {
        FILE* f = std::fopen((folder / "play.url").c_str(), "w");
        std::fputs("[InternetShortcut]\nURL=about:blank\n", f);
        std::fclose(f);
    }

    fs::path folder;
    fs::path previous;
};

TEST_F(GameMainRun, AMissingPlayUrlIsReportedAndTheGameStartsFullyWithoutAFrame)
{
    EXPECT_EQ(GameMain(), 0);
    ASSERT_EQ(SysTestMessageCount(), 1);
    const SysRecordedMessage m = SysTestMessage(0);
    EXPECT_EQ(m.caption, "ERROR");
    EXPECT_EQ(m.text, "Some  files  are  corrupt. The game may not run. Please reinstall the game.");
    EXPECT_EQ(m.icon, SysIcon::Warning);
    EXPECT_EQ(SysTestSwapCount(), 0);
    EXPECT_FALSE(SysWindowExists());
    ASSERT_EQ(SysTestShellOpenCount(), 1);
    EXPECT_EQ(SysTestShellOpenPath(0), "play.url");
}

TEST_F(GameMainRun, AFailedWindowEndsWithExitCodeOne)
{
    WritePlayUrl();
    SysTestFailAt("window");
    EXPECT_EQ(GameMain(), 1);
    ASSERT_EQ(SysTestMessageCount(), 1);
    EXPECT_EQ(SysTestMessage(0).text, "Window Creation Error.");
    EXPECT_EQ(SysTestShellOpenCount(), 0);
}

TEST_F(GameMainRun, FramesRunUntilTheWindowIsClosedAndTheGameEndsWithZero)
{
    WritePlayUrl();
    std::thread closer([] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (SysTestSwapCount() < 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SysEvent close;
        close.kind = SysEventKind::Close;
        SysTestPushEvent(close);
    });
    const int code = GameMain();
    closer.join();
    EXPECT_EQ(code, 0);
    EXPECT_GE(SysTestSwapCount(), 5);
    EXPECT_EQ(SysTestMessageCount(), 0);
    EXPECT_FALSE(SysWindowExists());
    EXPECT_EQ(SysTestShellOpenCount(), 1);
}

TEST_F(GameMainRun, TheStartupLoadRunsOnTheWorkerOnceTheSplashTimeHasPassed)
{
    if (!fs::exists(folder / "base" / "textures"))
        GTEST_SKIP() << "no generated base/ in the build folder";
    WritePlayUrl();
    // Every frame moves the game's clock by 50 ms, however long it really takes, so the splash's six
    // seconds pass in 120 frames on any machine.
    SysTestSetClock(1000);
    SysTestSetSwapClockStep(50);
    std::atomic<bool> loadEnded{false};
    std::thread driver([&loadEnded] {
        // Only a guard against a hang: the load ends after a fixed number of frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (std::chrono::steady_clock::now() < deadline) {
            if (SysTestSwapCount() > 0 && startupLoading.load() == 0) {
                loadEnded = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A few menu frames after the load, then close.
        const int swaps = SysTestSwapCount();
        while (SysTestSwapCount() < swaps + 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SysEvent close;
        close.kind = SysEventKind::Close;
        SysTestPushEvent(close);
    });
    const int code = GameMain();
    driver.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(loadEnded.load());
    EXPECT_GT(splashTimer.load(), 9.0f);
    EXPECT_EQ(SysTestMessageCount(), 0);
}

}  // namespace
