// Which car each screen asks the garage to show, and when: through the real front-end pass.
#include <gtest/gtest.h>

#include "support/frontend_game.h"

namespace {

class CarSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        fegame::SkipGarageScene(true);
        MakeBuiltInCareer(career);
        LoadCatalogueCar(0);
    }
    void TearDown() override
    {
        loadPhase = LoadPhaseIdle;
        carSwitchBusy = 0;
        carSwitchFade = 0.0f;
        carouselAngle = 0.0f;
        fegame::SkipGarageScene(false);
    }
    static void FrontEndPass() { fegame::Pass(fegame::kPassMs, fegame::PassKind::FrontEnd); }
    static bool SwitchAsked() { return loadPhase.load() == LoadPhaseReloadPreviewCar && carSwitchBusy; }
};

// The main menu shows the stock car of the owned model, once the drum rests and the menu is shown.
TEST_F(CarSwitch, TheMainMenuWaitsForTheDrumToRest)
{
    career.ownedCarModel = 5;
    career.ownedCar.package = 3;
    fegame::ShowScreen(ScreenMainMenu);
    carouselAngle = 40.0f;
    FrontEndPass();
    EXPECT_FALSE(SwitchAsked()) << "the drum still turns";
    EXPECT_EQ(previewCar.model, 0);

    fegame::ShowScreen(ScreenMainMenu, 0.9f);
    carouselAngle = 0.0f;
    FrontEndPass();
    EXPECT_FALSE(SwitchAsked()) << "the menu is still fading in";

    fegame::ShowScreen(ScreenMainMenu);
    carouselAngle = 0.5f;
    FrontEndPass();
    EXPECT_TRUE(SwitchAsked());
    EXPECT_EQ(previewCar.model, 5);
    EXPECT_EQ(previewCar.package, 0) << "the catalogue car, not the owned one";
}

// The hub shows the owned car itself, whatever the drum does.
TEST_F(CarSwitch, TheGarageHubRestoresTheOwnedCar)
{
    career.ownedCarModel = 3;
    career.ownedCar = carCatalogue[3];
    career.ownedCar.package = 2;
    career.ownedCar.paintRed = 0.25f;
    LoadCatalogueCar(15);  // back from a police-chase race
    fegame::ShowScreen(ScreenGarage);
    carouselAngle = 60.0f;
    FrontEndPass();
    EXPECT_TRUE(SwitchAsked());
    EXPECT_EQ(previewCar.model, 3);
    EXPECT_EQ(previewCar.package, 2);
    EXPECT_FLOAT_EQ(previewCar.paintRed, 0.25f);

    // While the worker loads, no second switch is asked for.
    RestoreOwnedCar();
    LoadCatalogueCar(1);
    FrontEndPass();
    EXPECT_EQ(previewCar.model, 1);
}

// The race information screen shows the police car only for a career chase, once fully shown.
TEST_F(CarSwitch, RaceInformationShowsThePoliceCarOfAChase)
{
    career.episode = 0;
    career.raceInEpisode = 4;
    chasePoliceModel = 16;
    career.raceKind = RaceKindCircle;
    fegame::ShowScreen(ScreenRaceInfo);
    FrontEndPass();
    EXPECT_FALSE(SwitchAsked()) << "a circuit race keeps the owned car";

    career.raceKind = RaceKindChase;
    FrontEndPass();
    EXPECT_TRUE(SwitchAsked());
    EXPECT_EQ(previewCar.model, 16);
}

// The market shows the car under the drum once the drum rests.
TEST_F(CarSwitch, TheMarketShowsTheCarUnderTheRestingDrum)
{
    fegame::ShowScreen(ScreenCarMarket);
    menuIndex = 9;
    carouselAngle = -20.0f;
    FrontEndPass();
    EXPECT_FALSE(SwitchAsked());
    carouselAngle = 0.0f;
    FrontEndPass();
    EXPECT_TRUE(SwitchAsked());
    EXPECT_EQ(previewCar.model, 9);
}

}  // namespace
