// The journeys against the real program under Xvfb: GameMain() on the SDL platform played through
// XTEST, pictured by xwd; the shipped executable then plays journeys 1 and 10 the same way.
#include <gtest/gtest.h>

#include "../picture_probes.h"
#include "real_runner.h"

namespace journey {
namespace {

// The opener stub's record: one call, with the absolute path of play.url, after both files were written.
void ExpectOpenedOnceAfterTheFiles(const RealOutcome& o)
{
    ASSERT_EQ(o.openerLog.size(), 3u) << "the opener was not called exactly once";
    EXPECT_EQ(o.openerLog[0], "open " + o.work + "/play.url");
    EXPECT_EQ(o.openerLog[1], "size 92 menu.inf");
    EXPECT_EQ(o.openerLog[2], "size 2476 career.inf");
}

uint8_t SettingsByte(const RealOutcome& o, size_t offset)
{
    const std::vector<uint8_t> menu = UserFile(o.folder, "menu.inf");
    return menu.size() == 92u ? menu[offset] : 0xff;
}

struct RealJourney {
    const char* folder;
    std::vector<std::string> journeys;
    void (*fixture)();                   // adjusts the fixtures; null: the shipped files
    bool userFiles;                      // false: a first start
    std::vector<int32_t> trail;          // held in order by the sampled trail
    void (*check)(const RealOutcome&);   // the files and the pictures
    void (*shipped)(const RealOutcome&); // the same checks when the shipped program plays it too (the
                                         // shipped program has no trail: its pictures tell its screens)
};

void PrintTo(const RealJourney& j, std::ostream* os) { *os << j.folder; }

void NoNameAsked() { career.askName = 0; }

void StandingAtRace3()
{
    career.askName = 0;
    career.rating = 150.0f;   // the arrest takes 200, held at 0
}

const RealJourney kJourneys[] = {
    {"01_first_start", {"01_first_start"}, nullptr, false, {ScreenNone, ScreenMainMenu, ScreenQuit},
     [](const RealOutcome& o) {
         ExpectShippedFilesCopied(o.folder, o.work);
         ExpectSplash(o.Shot("splash"));
         ExpectLoadingScreen(o.Shot("loading"), o.Shot("splash"));
         ExpectMainMenu(o.Shot("main-menu"));
     },
     [](const RealOutcome& o) {
         ExpectShippedFilesCopied(o.folder, o.work);
         ExpectMainMenu(o.Shot("main-menu"));
     }},
    {"02_04_career", {"02_new_career", "04_car_market", "back_to_menu", "quit_from_menu"}, NoNameAsked, true,
     {ScreenMainMenu, ScreenCareer, ScreenNewCareer, ScreenNameEntry, ScreenGarage, ScreenCarMarket, ScreenGarage,
      ScreenMainMenu, ScreenQuit},
     [](const RealOutcome& o) {
         ExpectNameCards(o.Shot("name-entry"));
         ExpectCarMarket(o.Shot("market"));
     },
     nullptr},
    {"05_quick_race", {"05_quick_race", "quit_from_menu"}, nullptr, true,
     {ScreenMainMenu, ScreenQuickRace, ScreenRaceLoading, ScreenRace, ScreenPause, ScreenRace, ScreenPause,
      ScreenRestartRace, ScreenRace, ScreenPause, ScreenExitRace, ScreenQuickRace},
     [](const RealOutcome& o) { ExpectPauseOverlay(o.Shot("pause")); }, nullptr},
    {"06_police_chase", {"06_police_chase", "quit_from_menu"}, nullptr, true,
     {ScreenMainMenu, ScreenPoliceChase, ScreenRaceLoading, ScreenRace, ScreenPause, ScreenExitRace,
      ScreenPoliceChase, ScreenMainMenu},
     [](const RealOutcome& o) { ExpectPoliceGarage(o.Shot("police-garage")); }, nullptr},
    {"07_pursuit_arrest", {"07_pursuit_arrest", "quit_from_menu"}, StandingAtRace3, true,
     {ScreenMainMenu, ScreenCareer, ScreenGarage, ScreenRaceInfo, ScreenRaceLoading, ScreenRace,
      ScreenRaceUnloading, ScreenGarage, ScreenMainMenu},
     [](const RealOutcome& o) {
         ExpectRaceInterrupted(o.Shot("arrested"));
         EXPECT_EQ(cameraMode.load(), 1) << "the race was not played in the bumper view";
     },
     nullptr},
    {"08_options", {"08_options", "quit_from_menu"}, nullptr, true,
     {ScreenMainMenu, ScreenOptions, ScreenGraphics, ScreenOptions, ScreenSound, ScreenOptions, ScreenMainMenu,
      ScreenQuit},
     [](const RealOutcome& o) {
         EXPECT_EQ(SettingsByte(o, 48), 4) << "anti-aliasing";
         EXPECT_EQ(SettingsByte(o, 28), 2) << "traffic";
         EXPECT_EQ(SettingsByte(o, 16), 0) << "music";
         ExpectRestartNotice(o.Shot("restart-notice"), o.Shot("restart-notice-2"));
     },
     nullptr},
    {"09_key_rebinding", {"09_key_rebinding", "quit_from_menu"}, nullptr, true,
     {ScreenMainMenu, ScreenOptions, ScreenControls, ScreenOptions, ScreenMainMenu, ScreenQuit},
     [](const RealOutcome& o) {
         EXPECT_EQ(SettingsByte(o, 60), 0x57) << "accelerate";
         ExpectPressOnTheRow(o.Shot("press-key"));
     },
     nullptr},
    {"10_quit", {"10_quit"}, nullptr, true, {ScreenMainMenu, ScreenQuit, ScreenMainMenu, ScreenQuit},
     [](const RealOutcome& o) {
         ExpectFilesWhole(o.folder);
         ExpectQuitBanner(o.Shot("quit"));
     },
     [](const RealOutcome& o) {
         ExpectFilesWhole(o.folder);
         ExpectQuitBanner(o.Shot("quit"));
     }},
};

class RealProgram : public ::testing::TestWithParam<RealJourney> {};

TEST_P(RealProgram, PlaysTheJourney)
{
    std::string reason;
    if (!CanRunReal(&reason)) GTEST_SKIP() << reason;
    const RealJourney& j = GetParam();
    RealOptions options;
    options.folder = j.folder;
    options.journeys = j.journeys;
    options.userFiles = j.userFiles;
    options.adjustFixtures = j.fixture;
    const RealOutcome o = RunRealProgram(options);
    std::printf("%s", Summary(o).c_str());
    // A machine that cannot draw the game at the rate its clock needs proves nothing about the game:
    // the run is stopped at once and reported, with the frame time and the limit, as skipped.
    if (o.tooSlow) GTEST_SKIP() << o.slowMessage;
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(HoldsInOrder(o.Screens(), j.trail)) << ScreensText(o.Screens());
    ExpectOpenedOnceAfterTheFiles(o);
    j.check(o);
    if (!j.shipped) return;

    // The shipped program has no trail to time its frames by: when the journey just played showed
    // menu frames over the game's 0.1 s fade cut, the shipped run is left out with that reason (on a
    // busy machine its key presses then fell on frozen fades).
    if (o.medianMenuFrameMs > 1000.0 * kMenuFrameLimit)
        GTEST_SKIP() << "shipped program not run: menu frames of the journey took " << o.medianMenuFrameMs
                     << " ms (median), over the limit of " << 1000.0 * kMenuFrameLimit << " ms";

    // The shipped program, the same way, known by its pictures.
    options.folder = std::string(j.folder) + "_shipped";
    options.shipped = true;
    const RealOutcome shipped = RunRealProgram(options);
    std::printf("shipped: %s", Summary(shipped).c_str());
    ASSERT_TRUE(shipped.passed) << shipped.failure;
    EXPECT_EQ(shipped.exitCode, 0);
    ExpectOpenedOnceAfterTheFiles(shipped);
    j.shipped(shipped);
}

INSTANTIATE_TEST_SUITE_P(Journeys, RealProgram, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<RealJourney>& info) {
                             return std::string("j") + info.param.folder;
                         });

}  // namespace
}  // namespace journey
