// The whole game in a fresh home: from the main menu, Escape opens the quit question and Enter
// answers "Yes"; the game then shuts down in order and ends with exit code 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frontend/screens.h"
#include "shell/settings.h"
#include "shell/shell_test_support.h"
#include "support/game_owner.h"

namespace {

namespace fs = std::filesystem;

// The player's keys, pressed from the swap hook on the main thread as each screen settles.
int scriptStep = 0;
fs::file_time_type careerWrittenAtStart;  // the start-up's own write of the career file

void PressWhenSettled()
{
    const bool settled = requestedScreen.load() == currentScreen.load() && screenFade >= 1.0f;
    switch (scriptStep) {
    case 0:
        if (startupLoading.load() == 0 && currentScreen.load() == ScreenMainMenu && settled) {
            SysEvent e;
            e.kind = SysEventKind::KeyDown;
            e.key = 0x1B;
            SysTestPushEvent(e);
            std::error_code error;
            careerWrittenAtStart = fs::last_write_time(UserCareerPath(), error);
            scriptStep = 1;
        }
        break;
    case 1:
        if (requestedScreen.load() == ScreenQuit) {
            SysEvent e;
            e.kind = SysEventKind::KeyUp;
            e.key = 0x1B;
            SysTestPushEvent(e);
            scriptStep = 2;
        }
        break;
    case 2:
        if (currentScreen.load() == ScreenQuit && settled) {
            SysEvent e;
            e.kind = SysEventKind::KeyDown;
            e.key = 0x0D;
            SysTestPushEvent(e);
            scriptStep = 3;
        }
        break;
    default:
        break;
    }
    // A game that never gets there is closed, and the test fails on the step it reached.
    if (SysTestSwapCount() > 1500) {
        SysEvent close;
        close.kind = SysEventKind::Close;
        SysTestPushEvent(close);
    }
}

TEST(QuitQuestion, YesEndsTheGameInOrderWithExitCodeZero)
{
    const fs::path base = fs::path(VT_BUILD_DIR) / "base";
    if (!fs::exists(base / "textures") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the generated base/ and a display";
    testgame::CloseOpenGame();   // the whole program opens its own game, after another test's
    ResetShellState();
    const int modes[][2] = {{1024, 768}};
    SysTestSetDisplayModes(modes, 1);
    char pattern[] = "/tmp/vt-quit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    setenv("HOME", folder.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    fs::create_directory_symlink(base, folder / "base");
    FILE* url = std::fopen("play.url", "w");
    std::fputs("[InternetShortcut]\nURL=about:blank\n", url);
    std::fclose(url);

    scriptStep = 0;
    SysTestSetClock(1000);
    SysTestSetSwapClockStep(60);
    SysTestSetSwapHook(PressWhenSettled);
    const int code = GameMain();
    SysTestSetSwapHook(nullptr);
    SysTestSetSwapClockStep(0);

    EXPECT_EQ(scriptStep, 3) << "the step the keys reached";
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SysTestMessageCount(), 0);
    EXPECT_FALSE(SysWindowExists());
    EXPECT_EQ(SysTestShellOpenCount(), 1) << "the shutdown opens play.url";
    ASSERT_TRUE(fs::exists(UserCareerPath()));
    EXPECT_GT(fs::last_write_time(UserCareerPath()), careerWrittenAtStart) << "the career is saved again at shutdown";
    EXPECT_TRUE(fs::exists(UserSettingsPath()));

    fs::current_path(previous);
    fs::remove_all(folder);
    testgame::CloseOpenGame();   // the models the program's start-up load left behind
}

}  // namespace
