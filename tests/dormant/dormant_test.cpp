// The screens no path reaches, entered by setting both screen numbers and driven by the real pass:
// the performance and part screens, the paint grid, the title, the network synchronisation screens.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <cstring>
#include <functional>

#include "assets/texture.h"
#include "net/net.h"
#include "sim/drivetrain.h"
#include "sim/rules.h"
#include "support/frontend_game.h"

namespace {

// Puts the front end on a dormant screen, runs whole passes of the real loop and checks what they
// leave behind: globals, captured texts, sounds and, in the screenshot tests, pixels. Most tests
// start from EnterDormant, change a few globals or press a key or button, call fegame::Pass and
// compare. All of this state is global and shared between tests, so the fixture puts back input,
// sound, network role and garage scene afterwards. Order matters: the pointer computed in one pass
// is used by the next, and a key must be released before another case presses it.
constexpr int kEnter = 0x0D;

// Settled on a dormant screen with sound on, the garage scene left out, a fresh career.
void EnterDormant(int32_t screen, int32_t item = 0)
{
    fegame::SkipGarageScene(true);
    // The career has to be built before the next call, which takes the car model from it.
    MakeBuiltInCareer(career);
    LoadCatalogueCar(career.ownedCarModel);
    fegame::ShowScreen(screen);
    // Written after ShowScreen, so the item and the resting drum hold whatever that call leaves in
    // them.
    menuIndex = item;
    carouselAngle = 0.0f;
    soundOn = 1;
    menuCursorX = 400;
    menuCursorY = 300;
    // Last, so that a later WasPlayed check answers for the test's own passes and not for the
    // set-up.
    fegame::RewindSounds();
}

// Fixture for the dormant screens. The clean-up sits in TearDown because a failed ASSERT leaves
// the test body early, and a held key or a changed role would then reach the next test.
class Dormant : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_FRONTEND_GAME(); }
    void TearDown() override
    {
        fegame::ReleaseInput();
        fegame::SkipGarageScene(false);
        soundOn = 0;
        netRole = NetRoleSingle;
    }
};

}  // namespace

TEST_F(Dormant, PerformanceScreenTakesThePackageOnlyAtRestAndCapsTheBars)
{
    // The price follows the drum's item at any angle, 2000 for each step (item 3 gives 6000),
    // while the package is taken only near rest: 0.9 degrees still counts, -30 leaves it at 0.
    struct Case {
        const char* why;
        int32_t item;
        float angle;
        int32_t package;  // previewCar.package after the pass
        const char* cost;
    } cases[] = {
        {"at rest", 3, 0.0f, 3, "Cost: $6000"},
        {"nearly at rest", 4, 0.9f, 4, "Cost: $8000"},
        {"still turning", 2, -30.0f, 0, "Cost: $4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EnterDormant(ScreenPerformance, c.item);
        previewCar.acceleration = 0.9f;
        previewCar.topSpeed = 0.5f;
        previewCar.handling = 0.97f;
        carouselAngle = c.angle;
        fegame::TextCapture texts;
        fegame::Pass(0);  // no easing in this pass
        EXPECT_EQ(previewCar.package, c.package);
        // Package 3 would give 0.9 + 0.15 = 1.05, so the bar stops at 1; package 0 leaves 0.9. Top
        // speed reaches 0.7 at most in these cases and needs no cap in the expected value.
        EXPECT_FLOAT_EQ(enginePower, std::fmin(1.0f, 0.9f + 0.05f * c.package));
        EXPECT_FLOAT_EQ(speedRating, 0.5f + 0.05f * c.package);
        EXPECT_FLOAT_EQ(handlingRating, std::fmin(1.0f, 0.97f + 0.05f * c.package));
        const PrintedText* cost = texts.Find(c.cost);
        ASSERT_NE(cost, nullptr);
        EXPECT_TRUE(cost->listPrinter);
        EXPECT_EQ(cost->colour, 1);
        EXPECT_FLOAT_EQ(cost->x, 325.0f);
        ASSERT_NE(texts.Find("Cash: $10000"), nullptr);
        ASSERT_NE(texts.Find("  Performance"), nullptr);
        // The price was printed in colour 1, so this shows that the pass sets the shared list text
        // state back and later text does not inherit it.
        EXPECT_EQ(listTextColour, 0);
        EXPECT_EQ(listTextAlpha, 1.0f);
    }
}

TEST_F(Dormant, PartScreensTakeTheirFieldAndShowTheirPrice)
{
    // The member pointer lets one loop check that each screen writes its own field of the car.
    struct Case {
        int32_t screen, item;
        int32_t CarRecord::*field;
        const char* cost;
        const char* title;
    } cases[] = {
        {ScreenBodyKit, 2, &CarRecord::bodyKit, "Cost: $3250", "  Parts Tuning"},
        {ScreenFrontWheels, 5, &CarRecord::wheels, "Cost: $2750", "  Parts Tuning"},
        {ScreenLights, 7, &CarRecord::lights, "Cost: $2750", "  Parts Tuning"},
        {ScreenSpoiler, 3, &CarRecord::spoiler, "Cost: $1750", "  Parts Tuning"},
        {ScreenScoop, 1, &CarRecord::scoop, "Cost: $500", "  Parts Tuning"},
        {ScreenCompressor, 4, &CarRecord::compressor, "Cost: $1500", "  Parts Tuning"},
        {ScreenDecals1, 100, &CarRecord::decals1, "Cost: $500", "  Visual"},
        {ScreenDecals2, 60, &CarRecord::decals2, "Cost: $500", "  Visual"},
        {ScreenNeon, 20, &CarRecord::neon, "Cost: $750", "  Visual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EnterDormant(c.screen, c.item);
        // No case uses -1 as its item, so finding the item afterwards proves that this pass wrote
        // it.
        previewCar.*c.field = -1;
        fegame::TextCapture texts;
        fegame::Pass();
        EXPECT_EQ(previewCar.*c.field, c.item);
        const PrintedText* cost = texts.Find(c.cost);
        ASSERT_NE(cost, nullptr);
        EXPECT_FLOAT_EQ(cost->viewX, 24.0f);
        EXPECT_FLOAT_EQ(cost->viewY, 510.0f);
        EXPECT_NE(texts.Find(c.title), nullptr);
        EXPECT_NE(texts.Find("Cash: $10000"), nullptr);
    }
}

TEST_F(Dormant, APartIndexFromADamagedCareerReadsNoPriceAndChangesNothing)
{
    // ClampCareerRecord holds a part field to 0..20 only; the drums have fewer items.
    struct Case {
        // The items lie outside their drums on both sides: past the end (20, 25, 30) and below
        // zero (-3).
        int32_t screen, item;
        int32_t CarRecord::*field;
    } cases[] = {
        {ScreenBodyKit, 20, &CarRecord::bodyKit},
        {ScreenLights, 25, &CarRecord::lights},
        {ScreenSpoiler, -3, &CarRecord::spoiler},
        {ScreenPerformance, 30, &CarRecord::package},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EnterDormant(c.screen, c.item);
        // A value that differs from the items above, so any write from the bad index would show.
        previewCar.*c.field = 1;
        fegame::TextCapture texts;
        fegame::Pass();
        EXPECT_EQ(previewCar.*c.field, 1);
        EXPECT_NE(texts.Find("Cost: $ 0"), nullptr);
    }
}

namespace {

// One pointer position and the cell expected for it. Cells repeat every 14 units from x 344 and
// from 26 above the bottom, while y here counts from the top. For (398, 573): (398 - 344) / 14 =
// 3.86 gives column 3, and (600 - 573 - 26) / 14 = 0.07 gives row 0.
struct PaintCase {
    const char* why;
    int x, y;        // the pointer, menu units with y from the top
    int column, row; // the cell it picks, or -1
};

}  // namespace

TEST_F(Dormant, PaintGridPicksTheCellUnderThePointerWhileTheButtonIsHeld)
{
    // 23 columns and 5 rows of 14 units make a box from x 344 to 666 and y 504 to 574. The last
    // four cases lie exactly on those borders, which belong to no cell.
    const PaintCase cases[] = {
        {"lower left corner cell", 345, 573, 0, 0},
        {"upper right corner cell, the lightest grey", 665, 505, 22, 4},
        {"the grey column", 629, 541, 20, 2},
        {"the gap right of a cell belongs to it", 398, 573, 3, 0},
        {"the gap above a cell belongs to it", 350, 600 - 26 - 13, 0, 0},
        {"the left edge of the box", 344, 540, -1, -1},
        {"the right edge", 666, 540, -1, -1},
        {"the top edge", 500, 504, -1, -1},
        {"the bottom edge", 500, 574, -1, -1},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.why);
        EnterDormant(ScreenPaint);
        // No cell gives a negative colour, so -1 left in place means that nothing was picked.
        previewCar.paintRed = previewCar.paintGreen = previewCar.paintBlue = -1.0f;
        fegame::MouseAtMenu(c.x, c.y);
        fegame::Pass();   // the pass computes the pointer the next one uses
        ASSERT_EQ(menuCursorX, c.x);
        ASSERT_EQ(menuCursorY, c.y);
        fegame::ButtonDown();
        int sounds = 0;
        for (int pass = 0; pass < 3; ++pass) {
            // A pass that picks a cell clears this flag, so it is set again each time to show that
            // every held pass blocks the garage drag, not only the first.
            garageDragAllowed = 1;
            // Rewound before each pass so that the sum counts passes with the sound: 3 for a hit,
            // 0 for a miss.
            fegame::RewindSounds();
            fegame::Pass();
            sounds += fegame::WasPlayed(menuSound3);
            EXPECT_EQ(garageDragAllowed == 0, c.column >= 0);
        }
        // The pass after the release lets the game see the button up before the next case moves
        // the pointer.
        fegame::ButtonUp();
        fegame::Pass();
        if (c.column < 0) {
            EXPECT_EQ(previewCar.paintRed, -1.0f);
            EXPECT_EQ(sounds, 0);
            continue;
        }
        // The stored paint is hue times row brightness times 0.93, so full red in the top row
        // gives 0.93 and not 1.
        const PaintHue hue = PaintGridHue(c.column);
        const float b = PaintGridBrightness(c.row);
        EXPECT_FLOAT_EQ(previewCar.paintRed, 0.93f * b * hue.red);
        EXPECT_FLOAT_EQ(previewCar.paintGreen, 0.93f * b * hue.green);
        EXPECT_FLOAT_EQ(previewCar.paintBlue, 0.93f * b * hue.blue);
        EXPECT_EQ(sounds, 3) << "the sound plays again on every held pass";
    }
}

TEST_F(Dormant, PaintHuesByColumn)
{
    // Columns 0 to 17 go round the colour circle in six runs of three, one channel moving by 0.333
    // per column while the other two stand still. In column 5 red has fallen two steps, 1 - 0.666
    // = 0.334. Columns 18 to 22 are greys from 0.2 up to nearly 1.
    struct Case {
        int32_t column;
        float r, g, b;
    } cases[] = {
        {0, 1, 0, 0},          {2, 1, 0.666f, 0},     {3, 1, 1, 0},       {5, 0.334f, 1, 0},
        {6, 0, 1, 0.333f},     {8, 0, 1, 0.999f},     {9, 0, 0.667f, 1},  {11, 0, 0.001f, 1},
        {12, 0.333f, 0, 1},    {14, 0.999f, 0, 1},    {15, 1, 0, 0.667f}, {17, 1, 0, 0.001f},
        {18, 0.2f, 0.2f, 0.2f}, {22, 0.999f, 0.999f, 0.999f},
    };
    for (const Case& c : cases) {
        const PaintHue h = PaintGridHue(c.column);
        EXPECT_NEAR(h.red, c.r, 1e-4f) << c.column;
        EXPECT_NEAR(h.green, c.g, 1e-4f) << c.column;
        EXPECT_NEAR(h.blue, c.b, 1e-4f) << c.column;
    }
    EXPECT_FLOAT_EQ(PaintGridBrightness(0), 0.2f);
    EXPECT_FLOAT_EQ(PaintGridBrightness(4), 1.0f);
}

TEST_F(Dormant, TitleShowsItsTextsAndEnterOpensTheMainMenuWithoutAFadeOut)
{
    // While requested the title shows " Loading..." fading out; while current "  Press Enter".
    EnterDormant(ScreenTitle);
    screenFade = 0.2f;
    {
        fegame::TextCapture texts;
        fegame::Pass();
        const PrintedText* loading = texts.Find(" Loading...");
        const PrintedText* press = texts.Find("  Press Enter");
        ASSERT_NE(loading, nullptr);
        ASSERT_NE(press, nullptr);
        // At a fade of 0.2 the loading text would have alpha 0.6, and it is gone at 0.5. The
        // prompt instead grows with the fade and pulses with the sine of the animation clock.
        EXPECT_NEAR(loading->alpha, 1.0f - 2.0f * screenFade, 1e-5f);
        EXPECT_NEAR(press->alpha, std::sin(6.5f * animationClock.load()) * screenFade, 1e-5f);
        EXPECT_EQ(loading->colour, 1);
    }
    {
        requestedScreen = ScreenMainMenu;  // leaving: only the prompt, fading out
        fegame::TextCapture texts;
        fegame::Pass();
        EXPECT_EQ(texts.Find(" Loading..."), nullptr);
        EXPECT_NE(texts.Find("  Press Enter"), nullptr);
    }

    // Enter before the title has settled does nothing.
    EnterDormant(ScreenTitle);
    // Half faded in, so not settled; the latch staying 0 below shows that the press was not used
    // up.
    screenFade = 0.5f;
    fegame::KeyDown(kEnter);
    fegame::Pass();
    EXPECT_EQ(currentScreen.load(), ScreenTitle);
    EXPECT_EQ(inputLatch, 0);
    // Released and passed once, so that the next press is a new one.
    fegame::KeyUp(kEnter);
    fegame::Pass();

    // Settled, Enter switches both numbers at once and the menu fades in from 0.
    EnterDormant(ScreenTitle);
    fegame::KeyDown(kEnter);
    fegame::Pass();
    EXPECT_EQ(requestedScreen.load(), ScreenMainMenu);
    // Both numbers change within a single pass: there is no stretch in which the title is current
    // and the menu only requested. The fade therefore starts from 0 on the menu itself.
    EXPECT_EQ(currentScreen.load(), ScreenMainMenu);
    EXPECT_EQ(screenFade, 0.0f);
    EXPECT_EQ(inputLatch, 1);
    EXPECT_EQ(screenArrivalSound, 1);
    EXPECT_TRUE(fegame::WasPlayed(menuSound3));
    fegame::KeyUp(kEnter);
    fegame::Pass();
    EXPECT_EQ(currentScreen.load(), ScreenMainMenu);
    // One pass later the fade has begun to rise but is still near its start, so the menu did not
    // appear at full strength.
    EXPECT_GT(screenFade, 0.0f);
    EXPECT_LT(screenFade, 0.1f);
}

TEST_F(Dormant, NoCarReloadWhileTheTitleIsShown)
{
    EnterDormant(ScreenTitle);
    // A reload request made during the title is held, not dropped: the phase is unchanged after
    // the first ServeLoad, and the same request is served to idle once the main menu is shown.
    loadPhase = LoadPhaseReloadPreviewCar;
    fegame::ServeLoad();
    EXPECT_EQ(loadPhase.load(), LoadPhaseReloadPreviewCar);
    currentScreen = requestedScreen = ScreenMainMenu;
    fegame::ServeLoad();
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
}

TEST_F(Dormant, EnteringANetworkSyncScreenSetsThisMachinesState)
{
    struct Case {
        // The screen picks the value, 5 for the first and 6 for the second, and the role picks
        // which state receives it. The other machine's state has to stay 0.
        int32_t screen, role, host, client;
    } cases[] = {
        {ScreenNetSyncOne, NetRoleHost, 5, 0},
        {ScreenNetSyncTwo, NetRoleHost, 6, 0},
        {ScreenNetSyncOne, NetRoleClient, 0, 5},
        {ScreenNetSyncTwo, NetRoleClient, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " role " << c.role);
        EnterDormant(ScreenMainMenu);
        netRole = c.role;
        // Both are cleared for each case, since a value from the case before could pass for a
        // fresh write.
        netHostState = 0;
        netClientState = 0;
        requestedScreen = c.screen;
        screenFade = -1.0f;  // the switch at once
        fegame::TextCapture texts;
        fegame::Pass();
        ASSERT_EQ(currentScreen.load(), c.screen);
        EXPECT_EQ(netHostState.load(), c.host);
        EXPECT_EQ(netClientState.load(), c.client);
        // Nothing but the scene and the pointer.
        texts.Clear();
        fegame::Pass();
        EXPECT_TRUE(texts.texts.empty());
    }
    // TearDown resets the role but not these two states, so they are cleared here.
    netHostState = 0;
    netClientState = 0;
}

TEST_F(Dormant, ScreenshotPaintGridCellsInTheirColours)
{
    EnterDormant(ScreenPaint);
    fegame::Passes(2);
    const fegame::Picture shot = fegame::ReadFrame();
    // Cell (c, r) covers menu x 344 + 14c .. +11 and y 26 + 14r .. +11.
    auto cell = [&shot](int c, int r) {
        const float x = 344.0f + 14.0f * c, y = 26.0f + 14.0f * r;
        // Only the middle 5 by 5 units of the 11 unit cell are averaged, which keeps blended edge
        // pixels out of the mean.
        return shot.MeanOverMenu(x + 3, y + 3, x + 8, y + 8);
    };
    // Expected colours are 255 times hue times row brightness, without the 0.93 that applies to
    // the car's paint. Cell (0, 0) gives 255 * 0.2 = 51, and the grey cell (20, 2) gives 255 * 0.6
    // * 0.6 = 92.
    struct Case {
        int c, r;
        double red, green, blue;
    } cases[] = {
        {0, 4, 255, 0, 0},   {4, 4, 170, 255, 0}, {8, 4, 0, 255, 255},
        {13, 4, 170, 0, 255}, {0, 0, 51, 0, 0},   {20, 2, 92, 92, 92},
    };
    for (const Case& c : cases) {
        const auto got = cell(c.c, c.r);
        EXPECT_NEAR(got[0], c.red, 6.0) << c.c << "," << c.r;
        EXPECT_NEAR(got[1], c.green, 6.0) << c.c << "," << c.r;
        EXPECT_NEAR(got[2], c.blue, 6.0) << c.c << "," << c.r;
    }
    // The gaps between cells are not painted.
    const auto gap = shot.MeanOverMenu(344 + 11.5f, 26 + 14 * 4, 344 + 13.5f, 26 + 14 * 4 + 11);
    EXPECT_LT(gap[0], 128.0);
}

TEST_F(Dormant, ScreenshotTitlePicture)
{
    const std::optional<BmpImage> picture = ReadBmpImage("base/textures/tex41.bmp");
    ASSERT_TRUE(picture.has_value());
    EnterDormant(ScreenTitle);
    fegame::Passes(2);
    const fegame::Picture shot = fegame::ReadFrame();
    // The picture's own colour at a few places, away from the prompt at the bottom.
    auto source = [&picture](float fx, float fy) {
        // The minimum keeps a fraction of 1 on the last column instead of one past it; the row
        // below is held the same way.
        const int x = std::min(picture->width - 1, int(fx * picture->width));
        const int y = std::min(picture->height - 1, int(fy * picture->height));
        const uint8_t* p = &picture->data[3 * (size_t(y) * picture->width + x)];
        return std::array<double, 3>{double(p[0]), double(p[1]), double(p[2])};
    };
    for (auto [fx, fy] : {std::pair{0.5f, 0.5f}, {0.1f, 0.9f}, {0.9f, 0.3f}, {0.5f, 0.7f}}) {
        const auto want = source(fx, fy);
        // The same fractions address the picture and the 800 by 600 menu area, so picture row 0
        // has to land at the bottom of the screen. The wide tolerance leaves room for scaling.
        const auto got = shot.MeanOverMenu(800 * fx - 1, 600 * fy - 1, 800 * fx + 1, 600 * fy + 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 24.0) << fx << "," << fy << " channel " << k;
    }
}

TEST_F(Dormant, ScreenshotPerformanceLabelAndPriceTexts)
{
    // The same settled screen with and without the list printers' glyphs.
    auto shot = [](bool lists) {
        EnterDormant(ScreenPerformance, 1);
        // The list bases are globals used by every list printer, so they are saved and put back
        // before the lambda returns; otherwise later tests would draw without these glyphs.
        const uint32_t saved1 = font1ListBase, saved2 = font2ListBase;
        if (!lists) font1ListBase = font2ListBase = 0;
        fegame::Passes(2);
        font1ListBase = saved1;
        font2ListBase = saved2;
        return fegame::ReadFrame();
    };
    const fegame::Picture with = shot(true);
    const fegame::Picture without = shot(false);
    // The two frames should differ only where list text stands. The third area is the control: a
    // difference there would mean that something else changed between the shots.
    EXPECT_GT(with.DifferenceOverMenu(without, 298, 526, 450, 556), 2.0) << "the drum's label";
    EXPECT_GT(with.DifferenceOverMenu(without, 325, 491, 440, 513), 2.0) << "the price";
    EXPECT_LT(with.DifferenceOverMenu(without, 500, 300, 700, 400), 0.5) << "no text there";
}

TEST_F(Dormant, PerformanceBuySellsOnlyThePackageTheDrumRestsOn)
{
    // Item 2 costs 4000, so having exactly that much is enough and 3999 is not. The last case has
    // the item on the car but the drum 5 degrees off, which shows that wearing it does not replace
    // the check for rest.
    struct Case {
        const char* why;
        float money;
        float angle;
        bool wearsIt;      // previewCar.package set to the drum's item before the press
        bool sold;
    } cases[] = {
        {"affordable, at rest", 10000.0f, 0.0f, true, true},
        {"the money exactly", 4000.0f, 0.0f, true, true},
        {"one short", 3999.0f, 0.0f, true, false},
        {"the drum still turning", 10000.0f, 30.0f, false, false},
        {"turning, though the car wears the item", 10000.0f, -5.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EnterDormant(ScreenPerformance, 2);
        career.money = c.money;
        career.rating = 50.0f;
        // The owned car starts without a package, so both a sale (2) and a refusal (still 0) can
        // be seen.
        career.ownedCar.package = 0;
        carouselAngle = c.angle;
        fegame::Pass(0);
        // Set after the first pass and before the press, so that the buying pass starts with the
        // preview this case asks for.
        if (c.wearsIt) previewCar.package = 2;
        fegame::RewindSounds();
        fegame::KeyDown(kEnter);
        fegame::Pass(0);
        fegame::KeyUp(kEnter);
        EXPECT_EQ(inputLatch, 1) << "the press is used up either way";
        // A sale plays two sounds and a refusal a third one, so each outcome also checks that the
        // other's sounds stay silent.
        EXPECT_EQ(fegame::WasPlayed(menuSound4), c.sold);
        EXPECT_EQ(fegame::WasPlayed(menuSound6), c.sold);
        EXPECT_EQ(fegame::WasPlayed(menuSound5), !c.sold);
        if (c.sold) {
            EXPECT_FLOAT_EQ(career.money, c.money - 4000.0f);
            // A sale adds 100 to the rating, from 50 to 150.
            EXPECT_FLOAT_EQ(career.rating, 150.0f);
            EXPECT_EQ(career.ownedCar.package, 2);
            EXPECT_EQ(requestedScreen.load(), ScreenGarage);
            EXPECT_EQ(nextMenuIndex, 3);
        } else {
            EXPECT_FLOAT_EQ(career.money, c.money);
            EXPECT_FLOAT_EQ(career.rating, 50.0f);
            EXPECT_EQ(career.ownedCar.package, 0);
            EXPECT_EQ(requestedScreen.load(), ScreenPerformance);
        }
    }
}

TEST_F(Dormant, PartScreensBackAndBuyOnlyTakeThePress)
{
    // Enter and Escape, tried on one parts screen and one visual screen.
    for (const int key : {kEnter, 0x1B}) {
        for (const int32_t screen : {ScreenBodyKit, ScreenNeon}) {
            SCOPED_TRACE(testing::Message() << screen << " key " << key);
            EnterDormant(screen, 1);
            // This pass lets the screen write its own item into the preview car first. Without it
            // the copy below would be out of date and the comparison would blame the key for that
            // write.
            fegame::Pass(0);
            const CarRecord before = previewCar;
            fegame::KeyDown(key);
            fegame::Pass(0);
            fegame::KeyUp(key);
            EXPECT_EQ(inputLatch, 1);
            EXPECT_EQ(requestedScreen.load(), screen);
            EXPECT_FLOAT_EQ(career.money, 10000.0f);
            // Comparing the whole record catches a change in any field, not only in the one this
            // screen edits.
            EXPECT_EQ(std::memcmp(&before, &previewCar, sizeof before), 0);
        }
    }
}
