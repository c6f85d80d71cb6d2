// Journeys 2, 3, 4 and 10 in one career, in-process: a new career with a typed name, its first race
// driven to the results table, a car bought in the market, the quit. A test program of its own, since
// a whole circuit race of four laps takes longer than the other journeys' time limit.
#include <gtest/gtest.h>

#include <cstring>

#include "../inprocess.h"
#include "../picture_probes.h"

namespace journey {
namespace {

Outcome Play(const RunOptions& options)
{
    Outcome o = RunInProcess(options);
    std::printf("%s", Summary(o).c_str());
    return o;
}

#define SKIP_UNLESS_RUNNABLE() \
    if (std::string reason; !CanRun(&reason)) GTEST_SKIP() << reason

// A career that goes straight to the career menu (no name asked).
void NoNameAsked()
{
    career.askName = 0;
}

TEST(Journey, NewCareerFirstRaceAndCarMarketInOneCareer)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "02_03_04_10_career";
    options.journeys = {"02_new_career", "03_first_race", "04_car_market", "back_to_menu", "10_quit"};
    options.adjustFixtures = NoNameAsked;
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(ScreensText(o.Screens()),
              ScreensText({ScreenNone, ScreenMainMenu, ScreenCareer, ScreenNewCareer, ScreenNameEntry, ScreenGarage,
                           ScreenRaceInfo, ScreenRaceLoading, ScreenRace, ScreenRaceUnloading, ScreenFinishTable,
                           ScreenGarage, ScreenCarMarket, ScreenGarage, ScreenMainMenu, ScreenQuit, ScreenMainMenu,
                           ScreenQuit}));

    // The first race's record: a start, a place, a best lap; the name and the bought car kept.
    const std::vector<uint8_t> bytes = UserFile(o.folder, "career.inf");
    ASSERT_EQ(bytes.size(), sizeof(CareerRecord));
    CareerRecord saved;
    std::memcpy(&saved, bytes.data(), sizeof saved);
    EXPECT_EQ(saved.raceStarts[0], 1);
    EXPECT_GE(saved.raceResult[0], 1);
    EXPECT_LE(saved.raceResult[0], 4);
    EXPECT_GT(saved.raceBestMinutes[0] * 6000 + saved.raceBestSeconds[0] * 100 + saved.raceBestHundredths[0], 1000);
    EXPECT_STREQ(saved.playerName, "Annett");
    EXPECT_EQ(saved.ownedCarModel, 1);
    EXPECT_EQ(SysTestMessageCount(), 0);
    EXPECT_EQ(SysTestShellOpenCount(), 1);

    ExpectNameCards(o.Shot("name-entry"));
    ExpectGarageHub(o.Shot("hub"));
    ExpectRaceInfo(o.Shot("race-info"));
    ExpectCountdownThree(o.Shot("countdown"));
    ExpectRaceHud(o.Shot("race-hud"));
    ExpectDrawn(o.Shot("banners"), "finish banners");
    ExpectResultsTable(o.Shot("results"));
    ExpectCarMarket(o.Shot("market"));
    ExpectGarageHub(o.Shot("hub-bought"));
}

}  // namespace
}  // namespace journey
