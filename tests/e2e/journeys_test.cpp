// The journeys in-process: GameMain() on the test platform with a 40 ms frame clock, each journey
// checked by its screen trail, the files it leaves and probes of its pictures.
#include <gtest/gtest.h>

#include "inprocess.h"
#include "picture_probes.h"

namespace journey {
namespace {

// Runs the journeys and reports them in the test log; skips without a display or base/.
Outcome Play(RunOptions options)
{
    Outcome o = RunInProcess(options);
    std::printf("%s", Summary(o).c_str());
    return o;
}

#define SKIP_UNLESS_RUNNABLE()                                   \
    if (std::string reason; !CanRun(&reason)) GTEST_SKIP() << reason

TEST(Journey, FirstStartCopiesTheShippedFilesAndOpensTheLinkOnce)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "01_first_start";
    options.journeys = {"01_first_start"};
    options.userFiles = false;
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(ScreensText(o.Screens()), ScreensText({ScreenNone, ScreenMainMenu, ScreenQuit}));

    ExpectShippedFilesCopied(o.folder, o.work);
    EXPECT_EQ(SysTestMessageCount(), 0);
    ASSERT_EQ(SysTestShellOpenCount(), 1);
    EXPECT_EQ(SysTestShellOpenPath(0), "play.url");

    ExpectSplash(o.Shot("splash"));
    ExpectLoadingScreen(o.Shot("loading"), o.Shot("splash"));
    ExpectMainMenu(o.Shot("main-menu"));
}

TEST(Journey, QuitAskedTwiceEndsOnlyOnYesWithTheFilesWhole)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "10_quit";
    options.journeys = {"10_quit"};
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(ScreensText(o.Screens()),
              ScreensText({ScreenNone, ScreenMainMenu, ScreenQuit, ScreenMainMenu, ScreenQuit}));
    ExpectFilesWhole(o.folder);
    EXPECT_EQ(SysTestMessageCount(), 0);
    EXPECT_EQ(SysTestShellOpenCount(), 1);
    ExpectQuitBanner(o.Shot("quit"));
}

}  // namespace
}  // namespace journey
