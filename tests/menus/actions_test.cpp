// The buttons of the market and the race information screen pressed through the real pass: what a
// purchase costs and commits, and the ratings a career race starts with.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/drivetrain.h"
#include "support/frontend_game.h"

namespace {

// A purchase saves the career: into the fixture's own home.
class ScreenActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        fegame::SkipGarageScene(true);
        MakeBuiltInCareer(career);
        soundOn = 1;
    }
    void TearDown() override
    {
        soundOn = 0;
        fegame::SkipGarageScene(false);
        fegame::ReleaseInput();
    }
    // Enter pressed and held for one pass, then let go.
    static void PressEnter()
    {
        fegame::RewindSounds();
        fegame::KeyDown(0x0D);
        fegame::Pass(fegame::kPassMs, fegame::PassKind::FrontEnd);
        fegame::KeyUp(0x0D);
        fegame::Pass(fegame::kPassMs, fegame::PassKind::FrontEnd);
    }
};

TEST_F(ScreenActions, BuyingACar)
{
    const struct {
        const char* why;
        float money;
        int32_t item;
        int32_t owned;
        float moneyAfter;
        bool bought;
    } cases[] = {
        {"money exactly the price", 9600.0f, 1, 0, 0.0f, true},
        {"one short of the price", 7999.0f, 0, 3, 7999.0f, false},
        {"the owned model again is charged", 20000.0f, 2, 2, 8800.0f, true},
    };
    for (const auto& c : cases) {
        career.money = c.money;
        career.rating = 50.0f;
        career.ownedCarModel = c.owned;
        fegame::ShowScreen(ScreenCarMarket);
        menuIndex = c.item;
        LoadCatalogueCar(c.item);  // the car under the drum is the one shown
        PressEnter();
        EXPECT_FLOAT_EQ(career.money, c.moneyAfter) << c.why;
        if (c.bought) {
            EXPECT_FLOAT_EQ(career.rating, 150.0f) << c.why;
            EXPECT_EQ(career.ownedCarModel, c.item) << c.why;
            EXPECT_EQ(requestedScreen.load(), ScreenGarage) << c.why;
            EXPECT_TRUE(fegame::WasPlayed(menuSound4)) << c.why;
            EXPECT_TRUE(fegame::WasPlayed(menuSound6)) << c.why;
            EXPECT_FALSE(fegame::WasPlayed(menuSound5)) << c.why;
        } else {
            EXPECT_FLOAT_EQ(career.rating, 50.0f) << c.why;
            EXPECT_EQ(career.ownedCarModel, c.owned) << c.why;
            EXPECT_EQ(requestedScreen.load(), ScreenCarMarket) << c.why;
            EXPECT_TRUE(fegame::WasPlayed(menuSound5)) << c.why;
            for (const SoundSource* s : {&menuSound1, &menuSound4, &menuSound6})
                EXPECT_FALSE(fegame::WasPlayed(*s)) << c.why << ": only the refusal sounds";
        }
    }
}

// While the drum has moved on but its car is not shown yet, a purchase would pay for one car and
// commit another: it is refused.
TEST_F(ScreenActions, NoPurchaseWhileTheCarUnderTheDrumIsNotShown)
{
    career.money = 50000.0f;
    fegame::ShowScreen(ScreenCarMarket);
    menuIndex = 4;
    LoadCatalogueCar(2);
    carouselAngle = 0.0f;
    loadPhase = LoadPhaseIdle;
    fegame::RewindSounds();
    fegame::KeyDown(0x0D);
    // The pass draws the button before the market asks for the car under the drum.
    fegame::Pass(fegame::kPassMs, fegame::PassKind::FrontEnd);
    fegame::KeyUp(0x0D);
    EXPECT_FLOAT_EQ(career.money, 50000.0f);
    EXPECT_EQ(career.ownedCarModel, 0);
    EXPECT_EQ(requestedScreen.load(), ScreenCarMarket);
    loadPhase = LoadPhaseIdle;
    carSwitchBusy = 0;
    carSwitchFade = 0.0f;
}

// Every career race starts with the three ratings at 0.75, whatever car is owned.
TEST_F(ScreenActions, StartOnRaceInformationSetsTheCareerRatings)
{
    career.ownedCarModel = 14;
    career.ownedCar = carCatalogue[14];
    career.episode = 0;
    career.raceInEpisode = 1;
    career.raceKind = RaceKindCircle;
    RestoreOwnedCar();
    fegame::ShowScreen(ScreenRaceInfo);
    enginePower = speedRating = handlingRating = 1.0f;
    fegame::KeyDown(0x0D);
    fegame::Pass(fegame::kPassMs, fegame::PassKind::FrontEnd);
    fegame::KeyUp(0x0D);
    EXPECT_FLOAT_EQ(enginePower, 0.75f);
    EXPECT_FLOAT_EQ(speedRating, 0.75f);
    EXPECT_FLOAT_EQ(handlingRating, 0.75f);
    EXPECT_EQ(requestedScreen.load(), ScreenRaceLoading);
    EXPECT_EQ(loadPhase.load(), LoadPhaseLoadRace);
    loadPhase = LoadPhaseIdle;
}

}  // namespace
