// The quick race and police chase screens on the real pass: the drawn race's facts and the shown
// car's ratings (enginePower reaches the race), the turning route map (its dots inside the map's
// circle, no map for a route without extent), and the chase screen's car switch once its drum rests.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "sim/drivetrain.h"
#include "racescreens.h"

namespace {

using namespace racescreens;

using RaceScreensQuick = RaceScreensTest;

// The quick race of race number `race` with car `car`, the car already shown.
void ShowQuickRace(int32_t race, int32_t car)
{
    career.gameMode = GameModeQuickRace;
    career.quickRaceNumber = race;
    career.quickRaceCar = car;
    career.raceKind = career.raceKinds[race - 1];
    LoadCatalogueCar(car);
    ShowScreen(ScreenQuickRace);
}

TEST_F(RaceScreensQuick, ShowsTheDrawnRaceAndTheShownCarsRatingsWhichReachTheRace)
{
    struct Case {
        int32_t race, car;
        const char *carName, *kind, *record;
    };
    career.raceTopSpeed[1] = 187;
    career.raceBestMinutes[4] = 1;
    career.raceBestSeconds[4] = 7;
    career.raceBestHundredths[4] = 5;
    const Case cases[] = {{2, 9, "Star RS", "Speed", "187"}, {5, 14, "Ayron GTR", "Circle", " 1:07.05"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.race);
        ShowQuickRace(c.race, c.car);
        // The shown car's ratings with its package, each held at 1.
        previewCar.acceleration = 0.62f;
        previewCar.topSpeed = 0.97f;
        previewCar.handling = 0.5f;
        previewCar.package = 2;
        enginePower = speedRating = handlingRating = 0.0f;
        TextCapture texts;
        Pass();
        EXPECT_NEAR(enginePower, 0.72f, 1e-6f);
        EXPECT_EQ(speedRating, 1.0f);
        EXPECT_NEAR(handlingRating, 0.6f, 1e-6f);
        EXPECT_EQ(loadPhase.load(), LoadPhaseIdle) << "the car shown is the race's car";

        EXPECT_EQ(TextOrNone(texts, 100.0f, 240.0f), c.carName);
        EXPECT_EQ(TextOrNone(texts, 540.0f, 240.0f), c.kind);
        EXPECT_EQ(TextOrNone(texts, 540.0f, 190.0f), c.record);
        LoadRacePath(c.race);
        char length[32];
        std::snprintf(length, sizeof length, "%1.2f km", racePathLastIndex * 7.0f / 1000.0f);
        EXPECT_EQ(TextOrNone(texts, 540.0f, 215.0f), length);
        EXPECT_EQ(TextAt(texts, 540.0f, 215.0f)->align, TextAlignRight);
        EXPECT_NE(texts.Find("Single race on random track."), nullptr);
        EXPECT_NE(texts.Find("Single Race"), nullptr);
        EXPECT_NE(texts.Find("Acceleration"), nullptr);
    }

    // Another car drawn: the switch to it starts once the screen has settled.
    career.quickRaceCar = 3;
    Pass();
    EXPECT_EQ(loadPhase.load(), LoadPhaseReloadPreviewCar);
    EXPECT_EQ(previewCar.model, 3);
    ServeLoad();
}

// A base/ folder whose route of race `race` is a single point; the rest is not needed by the pass.
struct OnePointRoute {
    std::filesystem::path dir;
    explicit OnePointRoute(int race)
    {
        dir = std::filesystem::temp_directory_path() / ("vt-racescreens-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "base/world/races");
        const std::string file = (dir / "base/world/races" / (std::to_string(race) + ".ai")).string();
        FILE* f = std::fopen(file.c_str(), "wb");
        const int32_t last = 0, kind = 1;
        const float point[3] = {120.0f, 0.0f, -300.0f};
        std::fwrite(&last, 4, 1, f);
        std::fwrite(point, 4, 3, f);
        std::fwrite(&kind, 4, 1, f);
        std::fclose(f);
    }
    ~OnePointRoute() { std::filesystem::remove_all(dir); }
};

// One pass at a fixed animation clock (the map's turn and the panel's shine), no time passing.
Picture PassAtClock(float clock)
{
    animationClock = clock;
    Pass(0);
    return ReadFrame();
}

TEST_F(RaceScreensQuick, TheRouteMapsDotsLieInsideItsCircleAndARouteWithoutExtentDrawsNoMap)
{
    ShowQuickRace(1, 2);
    Passes(2);
    const Picture withMap = PassAtClock(40.0f);
    ASSERT_GT(routeMapRadius, 1.0f);

    const OnePointRoute onePoint(1);
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(onePoint.dir);
    const Picture noMap = PassAtClock(40.0f);
    std::filesystem::current_path(home);
    EXPECT_EQ(routeMapRadius, 0.0f);
    EXPECT_EQ(racePathLastIndex, 0);

    // The map turns about the route's centre, which stands at (625, 185): every point of the route
    // lies within 67.5 units of it. Outside that circle only the route's length differs.
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const uint8_t* a = withMap.At(x, y);
            const uint8_t* b = noMap.At(x, y);
            const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            if (d < 30) continue;
            const float mx = x * 800.0f / kWidth, my = y * 600.0f / kHeight;
            const float r = std::hypot(mx - 625.0f, my - 185.0f);
            const bool lengthText = mx > 440.0f && mx < 545.0f && my > 200.0f && my < 230.0f;
            if (r < 72.0f) inside++;
            else if (!lengthText) outside++;
        }
    EXPECT_GT(inside, 200) << "the route's dots";
    EXPECT_EQ(outside, 0);
    LoadRacePath(1);
}

TEST_F(RaceScreensQuick, TheChaseScreenBuildsTheEpisodesRouteAndSwitchesTheCarOnceTheDrumRests)
{
    career.gameMode = GameModePoliceChase;
    career.chaseEpisode = 3;
    career.chaseEpisodesUnlocked = 4;
    ShowScreen(ScreenPoliceChase);
    menuIndex = nextMenuIndex = 2;
    LoadCatalogueCar(16);
    career.chaseCarModel = 15;
    routeMapRadius = -1.0f;
    racePathLastIndex = 0;

    carouselAngle = 30.0f;   // the drum still turns: no switch
    Pass();
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    const int built = racePathLastIndex;
    EXPECT_GT(routeMapRadius, 0.0f);
    LoadRacePath(career.chaseEpisode);
    EXPECT_EQ(built, racePathLastIndex) << "the route of the chase episode";

    // Any angle below 0.1 counts as at rest, a negative one too.
    carouselAngle = -5.0f;
    Pass();
    EXPECT_EQ(loadPhase.load(), LoadPhaseReloadPreviewCar);
    EXPECT_EQ(previewCar.model, career.chaseCarModel);
    ServeLoad();
}

}  // namespace
