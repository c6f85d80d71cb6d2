// Settled pictures of the menu, career and market screens through the real pass, probed in menu
// units. Each screen is drawn three ways on the same frozen clock: settled (fade 1), half-way in
// (fade 0.5: the buttons and the second card are still hidden, panels, drums and the first card
// already stand at their places) and bare (a screen without a block, only the picture under the
// menus). What differs between two of them is what one of them draws.
// With VT_MENU_SHOTS set to a folder, the settled pictures are written there as PPM files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "menus_text_fixture.h"
#include "shell/settings.h"
#include "shell/shell.h"

namespace {

using fegame::Picture;

constexpr uint32_t kFrozenPassMs = 150;  // above 0.1 s: dt100 0, so nothing moves between pictures

struct Box {
    const char* what;
    float x0, y0, x1, y1;
};

// The screen after a few frozen passes at a fade, with the pointer out of the way.
Picture Draw(int32_t screen, float fade)
{
    fegame::ShowScreen(screen, fade);
    fegame::MouseAtMenu(798, 2);
    fegame::Passes(3, kFrozenPassMs);
    return fegame::ReadFrame();
}

void WriteShot(const Picture& p, const std::string& name)
{
    const char* folder = std::getenv("VT_MENU_SHOTS");
    if (!folder)
        return;
    FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x)
            std::fwrite(p.At(x, y), 1, 3, f);
    std::fclose(f);
}

struct ScreenShots {
    const char* name;
    int32_t screen;
    std::vector<Box> buttons;  // drawn once the screen is shown: the buttons, the second card
    std::vector<Box> still;    // nothing there changes between fade 0.5 and 1
    std::vector<Box> content;  // the panel, drum, banner or first card
};

constexpr float kDrawn = 6.0;   // mean difference per channel where something is drawn
constexpr float kSame = 1.0;    // ... where nothing is

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        MakeBuiltInCareer(career);
        RestoreOwnedCar();
        career.episode = 0;
        career.raceInEpisode = 1;
        career.raceKind = RaceKindCircle;
        settingsChanged = 0;
        uiLanguage = 1;
        // The pictures compare drawn parts against the showroom under them: the same showroom and
        // option values in every process, whatever another test (the whole program's run among
        // them) left behind.
        garagePitch = 5.0f;
        garageYaw = 320.0f;
        garageZoom = garagePitchVelocity = garageYawVelocity = garageSwayClock = 0.0f;
        carReflection = cityTraffic = motionBlur = blurSmoke = 0;
        for (int r = 0; r < kDrivingKeyCount; ++r)
            liveKeyBindings[r] = keyBindings[r];
        // One pass with the garage, so the picture under the menus is the showroom; then the scene
        // is left out so every picture has the same one.
        fegame::ShowScreen(ScreenMainMenu);
        fegame::Pass();
        fegame::SkipGarageScene(true);
    }
    void TearDown() override { fegame::SkipGarageScene(false); }

    void Check(const ScreenShots& s)
    {
        const Picture bare = Draw(ScreenExteriorTuning, 1.0f);
        const Picture half = Draw(s.screen, 0.5f);
        const Picture full = Draw(s.screen, 1.0f);
        WriteShot(full, s.name);
        for (const Box& b : s.buttons)
            EXPECT_GT(full.DifferenceOverMenu(half, b.x0, b.y0, b.x1, b.y1), kDrawn) << s.name << ": " << b.what;
        for (const Box& b : s.still)
            EXPECT_LT(full.DifferenceOverMenu(half, b.x0, b.y0, b.x1, b.y1), kSame) << s.name << ": " << b.what;
        for (const Box& b : s.content)
            EXPECT_GT(half.DifferenceOverMenu(bare, b.x0, b.y0, b.x1, b.y1), kDrawn) << s.name << ": " << b.what;
    }
};

// A button's frame: 140 x 70 around its centre; probed on its inner part.
Box Button(const char* what, float x, float y) { return {what, x - 60.0f, y - 25.0f, x + 60.0f, y + 25.0f}; }

TEST_F(Screenshots, MainMenuOptionsAndQuit)
{
    Check({"main_menu", ScreenMainMenu,
           {Button("Quit", 155, 82), Button("Options", 305, 82)},
           {Button("no button", 645, 82), {"emblem", 40, 480, 420, 560}},
           {{"drum band", 250, 100, 550, 140}, {"emblem", 40, 480, 420, 560}}});
    Check({"options", ScreenOptions, {Button("Back", 155, 82)}, {Button("no button", 305, 82)},
           {{"drum band", 250, 100, 550, 140}}});
    Check({"quit", ScreenQuit, {Button("Yes", 200, 261), Button("No", 585, 261)}, {{"banner", 300, 300, 500, 340}},
           {{"banner", 300, 300, 500, 340}}});
}

TEST_F(Screenshots, OptionScreens)
{
    const Box panel = {"panel", 620, 470, 720, 540};
    Check({"graphics", ScreenGraphics, {Button("Back", 185, 140), Button("Accept", 560, 140)}, {panel}, {panel}});
    Check({"sound", ScreenSound, {Button("Back", 185, 140)}, {Button("no button", 560, 140), panel}, {panel}});
    Check({"controls", ScreenControls, {Button("Back", 185, 140), Button("Change", 560, 140)}, {panel}, {panel}});
}

TEST_F(Screenshots, CareerScreens)
{
    Check({"career", ScreenCareer, {Button("Back", 155, 82)}, {Button("no button", 305, 82)},
           {{"drum band", 250, 100, 550, 140}}});
    Check({"new_career", ScreenNewCareer, {Button("Yes", 200, 261), Button("No", 585, 261)},
           {{"banner", 300, 300, 500, 340}}, {{"banner", 300, 300, 500, 340}}});
    // The rating card and "Continue" arrive in the second half of the fade; the bank card before.
    Check({"name_entry", ScreenNameEntry,
           {{"rating card", 400, 330, 520, 400}, Button("Continue", 460, 233)},
           {{"bank card", 260, 190, 330, 260}},
           {{"bank card", 260, 190, 330, 260}}});
    Check({"garage_hub", ScreenGarage,
           {Button("Back", 150, 23), Button("Garage", 468, 23), Button("Race", 618, 23),
            {"rating card", 150, 520, 230, 580}, {"episode list", 600, 430, 740, 510}},
           {{"bank card", 35, 405, 58, 435}},
           {{"race drum band", 200, 170, 600, 230}, {"bank card", 35, 405, 58, 435}}});
    Check({"race_info", ScreenRaceInfo, {Button("Back", 185, 140), Button("Start!", 560, 140)},
           {{"panel", 600, 200, 720, 260}}, {{"panel", 600, 200, 720, 260}, {"medal", 505, 195, 575, 265}}});
}

TEST_F(Screenshots, CarMarket)
{
    Check({"car_market", ScreenCarMarket, {Button("Back", 155, 82), Button("Buy", 305, 82)},
           {{"bank card", 60, 420, 110, 470}, {"bars", 590, 425, 770, 500}},
           {{"bank card", 60, 420, 110, 470}, {"bars", 590, 425, 770, 500}, {"drum band", 250, 100, 550, 140}}});
}

// The emblem's blue and red glows pulse in turn around (195, 530) and (280, 520): at a clock where
// only the blue one shows, the blue rises beside its place and not beside the red one's.
TEST_F(Screenshots, TheEmblemGlowsPulseInTurnAtTheirPlaces)
{
    const auto at = [](float clock) {
        animationClock = clock;
        return Draw(ScreenMainMenu, 1.0f);
    };
    const Picture blue = at(0.2244f);  // sin(7t) = 1, cos(7t) < 0
    const Picture red = at(0.8976f);   // cos(7t) = 1, sin(7t) < 0
    const auto excess = [](const Picture& a, const Picture& b, int channel, float x, float y) {
        return a.MeanOverMenu(x - 5, y - 5, x + 5, y + 5)[channel] - b.MeanOverMenu(x - 5, y - 5, x + 5, y + 5)[channel];
    };
    // Left of the blue glow (outside the red one's square) and right of the red glow (outside the blue one's).
    const float leftX = 110, leftY = 450, rightX = 370, rightY = 440;
    EXPECT_GT(excess(blue, red, 2, leftX, leftY), 20.0);
    EXPECT_LT(std::abs(excess(blue, red, 2, rightX, rightY)), 2.0);
    EXPECT_GT(excess(red, blue, 0, rightX, rightY), 20.0);
    EXPECT_LT(std::abs(excess(red, blue, 0, leftX, leftY)), 2.0);
}

// The route's dots lie inside the map's circle on the panel: against the same screen with a
// one-point route, which draws no map, only the circle differs.
TEST_F(Screenshots, RaceInformationMapDotsStayInsideTheMap)
{
    const Picture withMap = Draw(ScreenRaceInfo, 1.0f);
    menus::RouteFolder routes;
    routes.Write(1, 1, 0.0f);
    routes.Enter();
    const Picture noMap = Draw(ScreenRaceInfo, 1.0f);
    routes.Leave();
    EXPECT_GT(withMap.DifferenceOverMenu(noMap, 145, 165, 415, 435), 1.0) << "dots inside the map";
    // Outside the map's circle of 135 around (280, 300), apart from the rows' length value.
    EXPECT_LT(withMap.DifferenceOverMenu(noMap, 440, 290, 560, 410), 0.2) << "the rows' labels";
    EXPECT_LT(withMap.DifferenceOverMenu(noMap, 120, 120, 170, 170), 0.2) << "below the map's circle";
    EXPECT_LT(withMap.DifferenceOverMenu(noMap, 400, 420, 450, 470), 0.2) << "above the map's circle";
}

}  // namespace
