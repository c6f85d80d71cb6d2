// Menu buttons: the hover box and its sound, the latch, the fade gates, the actions by screen and
// kind with their refusals, the quick-race draw and the drawn frame.
#include <cmath>
#include <functional>

#include "shell/random.h"
#include "sim/drivetrain.h"
#include "../support/frontend_game.h"

namespace {

using namespace fegame;

constexpr int kEsc = 0x1B, kOne = 0x31, kEnter = 0x0D;
constexpr int kKindKeys[5] = {kEsc, kOne, 0x32, 0x33, kEnter};
constexpr float kX = 400.0f, kY = 300.0f;   // where the tests draw their button
constexpr int kQuickRaceCount = 15;         // quick races are career races 1..15

// A new career with its own car shown, sound off, no quit, no settings edit.
void ResetGameState()
{
    MakeBuiltInCareer(career);
    RestoreOwnedCar();
    soundOn = 0;
    quitRequested = 0;
    settingsChanged = resolutionEdited = 0;
    loadPhase = LoadPhaseIdle;
}

struct ButtonTest : ::testing::Test {
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        ResetGameState();
        RewindSounds();
        menuCursorX = menuCursorY = 0;
    }
    void TearDown() override
    {
        ReleaseInput();
        ResetGameState();
    }
};

// One frame of a lone button on the current screen, then the loop's latch release.
void ButtonFrame(int32_t kind, int32_t slot = 0)
{
    Deliver();
    BlankMenuView();
    DrawMenuButton(kX, kY, 0.0f, "Button", kind, slot);
    HandleFixedKeys();
}

// Presses the key of a kind on a settled screen and lets it go again.
void PressOnce(int32_t kind)
{
    KeyDown(kKindKeys[kind]);
    ButtonFrame(kind);
    KeyUp(kKindKeys[kind]);
    Deliver();
    HandleFixedKeys();
}

struct Sounds {
    bool s1, s4, s5, s6;
};
Sounds PlayedSounds()
{
    return {WasPlayed(menuSound1), WasPlayed(menuSound4), WasPlayed(menuSound5), WasPlayed(menuSound6)};
}

TEST_F(ButtonTest, ActionsByScreenAndKindWithTheirSounds)
{
    struct Case {
        const char* what;
        int32_t screen, kind;
        std::function<void()> setup;
        int32_t requested;        // the screen asked for afterwards (the screen itself: it stays)
        int32_t nextIndex;        // nextMenuIndex afterwards; it starts at 9
        Sounds sounds;            // with sound on
        std::function<bool()> check;
    };
    const Sounds kMove{true, false, false, true}, kClick{true, false, false, false}, kNone{};
    const auto none = [] {};
    const auto ok = [] { return true; };
    const Case cases[] = {
        {"quit question", 1, 0, none, 44, 9, kMove, ok},
        {"options", 1, 1, none, 3, 9, kMove, ok},
        {"quick race back", 50, 0, none, 1, 1, kMove, ok},
        {"chase back", 60, 0, none, 1, 2, kMove, ok},
        {"career back", 8, 0, none, 1, 0, kMove, ok},
        {"new career no", 9, 0, none, 8, 0, kMove, ok},
        {"new career yes", 9, 4, [] { career.money = 5.0f; }, 67, 0, kMove,
         [] { return career.money == 10000.0f; }},
        {"name continue", 67, 4, none, 10, 0, kMove, ok},
        {"hub back", 10, 0, none, 1, 0, kMove, ok},
        {"race info back", 31, 0, [] { career.raceInEpisode = 3; }, 10, 2, kMove, ok},
        {"table career", 34, 4, [] { career.gameMode = 0; }, 10, 0, kMove, ok},
        {"table quick", 34, 4, [] { career.gameMode = 1; }, 50, 0, kMove, ok},
        {"table chase", 34, 4, [] { career.gameMode = 2; }, 60, 0, kMove, ok},
        {"table bad mode", 34, 4, [] { career.gameMode = 5; }, 34, 0, kMove, ok},
        {"performance back", 14, 0, none, 10, 3, kMove, ok},
        {"market back", 15, 0, none, 10, 0, kMove, ok},
        {"options back", 3, 0, none, 1, 0, kMove, ok},
        {"graphics back", 5, 0, none, 3, 0, kMove, ok},
        {"accept edited", 5, 4, [] { resolutionEdited = 1; }, 5, 9, kClick, [] { return settingsChanged == 1; }},
        {"accept unedited", 5, 4, none, 5, 9, kClick, [] { return settingsChanged == 0; }},
        {"sound back", 6, 0, none, 3, 1, kMove, ok},
        {"controls back", 7, 0, [] { keyCaptureActive = 1; }, 3, 2, kMove, [] { return keyCaptureActive == 0; }},
        {"controls change", 7, 4, none, 7, 9, kClick, [] { return keyCaptureActive == 1; }},
        {"quit no", 44, 0, none, 1, 0, kMove, ok},
        {"quit yes", 44, 4, none, 44, 9, kNone, [] { return quitRequested == 1; }},
        {"part buy", 16, 4, none, 16, 9, kNone, ok},      // no action: the press is used up
        {"main enter", 1, 4, none, 1, 9, kNone, ok},
    };
    for (const uint8_t sound : {1, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (sound ? "" : ", sound off"));
            MakeBuiltInCareer(career);
            ShowScreen(c.screen);
            soundOn = sound;
            quitRequested = 0;
            settingsChanged = resolutionEdited = 0;
            nextMenuIndex = 9;
            c.setup();
            RewindSounds();
            KeyDown(kKindKeys[c.kind]);
            ButtonFrame(c.kind);
            EXPECT_EQ(inputLatch, 1);   // held: the latch stays
            EXPECT_EQ(requestedScreen.load(), c.requested);
            EXPECT_EQ(nextMenuIndex, c.nextIndex);
            EXPECT_TRUE(c.check());
            const Sounds s = PlayedSounds();
            EXPECT_EQ(s.s1, sound && c.sounds.s1);
            EXPECT_EQ(s.s6, sound && c.sounds.s6);
            EXPECT_FALSE(s.s4 || s.s5);
            if (!sound) {
                EXPECT_FALSE(AnySoundPlayed());
            }
        }
    }
}

TEST_F(ButtonTest, RaceStartsNeedAnIdleLoaderTheFullFadeAndTheRaceCarShown)
{
    struct Case {
        const char* what;
        int32_t screen;
        float fade;
        uint8_t busy;
        int32_t phase;
        int32_t raceKind;
        int32_t shownModel;
        bool starts;
    };
    // The race's car: quickRaceCar 4 on 50, chaseCarModel 15 on 60, the owned car 0 on 31, the
    // police car 16 on 31 for a chase.
    const Case cases[] = {
        {"quick", 50, 1.0f, 0, LoadPhaseIdle, 0, 4, true},
        {"quick at 0.97", 50, 0.97f, 0, LoadPhaseIdle, 0, 4, false},
        {"quick while switching", 50, 1.0f, 1, LoadPhaseIdle, 0, 4, false},
        {"quick while loading", 50, 1.0f, 0, LoadPhaseReloadPreviewCar, 0, 4, false},
        {"quick, other car shown", 50, 1.0f, 0, LoadPhaseIdle, 0, 7, false},
        {"chase", 60, 1.0f, 0, LoadPhaseIdle, 0, 15, true},
        {"chase, civilian shown", 60, 1.0f, 0, LoadPhaseIdle, 0, 0, false},
        {"career", 31, 1.0f, 0, LoadPhaseIdle, RaceKindCircle, 0, true},
        {"career at 0.99", 31, 0.99f, 0, LoadPhaseIdle, RaceKindCircle, 0, false},
        {"career, police shown", 31, 1.0f, 0, LoadPhaseIdle, RaceKindCircle, 16, false},
        {"career chase", 31, 1.0f, 0, LoadPhaseIdle, RaceKindChase, 16, true},
        {"career chase, own car shown", 31, 1.0f, 0, LoadPhaseIdle, RaceKindChase, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeBuiltInCareer(career);
        career.quickRaceCar = 4;
        career.chaseCarModel = 15;
        career.raceKind = c.raceKind;
        chasePoliceModel = 16;
        enginePower = speedRating = handlingRating = 1.0f;
        ShowScreen(c.screen, c.fade);
        carSwitchBusy = c.busy;
        loadPhase = c.phase;
        previewCar.model = c.shownModel;
        nextMenuIndex = 9;
        KeyDown(kEnter);
        ButtonFrame(4);
        EXPECT_EQ(inputLatch, 1);   // a refused press is used up too
        EXPECT_EQ(requestedScreen.load(), c.starts ? ScreenRaceLoading : c.screen);
        EXPECT_EQ(loadPhase.load(), c.starts ? LoadPhaseLoadRace : c.phase);
        if (c.starts) {
            EXPECT_EQ(nextMenuIndex, 0);
            if (c.screen == 60) {
                EXPECT_EQ(career.raceKind, RaceKindChase);
            }
            EXPECT_EQ(enginePower, c.screen == 31 ? 0.75f : 1.0f);
            EXPECT_EQ(handlingRating, c.screen == 31 ? 0.75f : 1.0f);
        }
        ReleaseInput();
    }
}

TEST_F(ButtonTest, AStartPressedBeforeTheFadeEndsMustBePressedAgain)
{
    career.quickRaceCar = previewCar.model;
    ShowScreen(ScreenQuickRace, 0.97f);
    KeyDown(kEnter);
    ButtonFrame(4);
    EXPECT_EQ(inputLatch, 1);
    EXPECT_EQ(requestedScreen.load(), ScreenQuickRace);
    screenFade = 1.0f;
    ButtonFrame(4);   // still held: the press was used up
    EXPECT_EQ(requestedScreen.load(), ScreenQuickRace);
    KeyUp(kEnter);
    ButtonFrame(4);   // released: the loop frees the latch
    EXPECT_EQ(inputLatch, 0);
    KeyDown(kEnter);
    ButtonFrame(4);
    EXPECT_EQ(requestedScreen.load(), ScreenRaceLoading);
}

TEST_F(ButtonTest, EnterHeldOnTheNewCareerQuestionFiresOnce)
{
    // The real screen and pass; after the first fire the request is put back, so only the latch
    // stands between the held key and a second new career.
    SkipGarageScene(true);
    ShowScreen(ScreenNewCareer);
    career.money = 5.0f;
    KeyDown(kEnter);
    Pass();
    EXPECT_EQ(requestedScreen.load(), ScreenNameEntry);
    EXPECT_EQ(career.money, 10000.0f);
    requestedScreen = ScreenNewCareer;
    career.money = 5.0f;
    for (int i = 0; i < 29; i++) Pass();
    EXPECT_EQ(career.money, 5.0f);
    EXPECT_EQ(requestedScreen.load(), ScreenNewCareer);
    KeyUp(kEnter);
    Pass();
    KeyDown(kEnter);
    Pass();
    EXPECT_EQ(career.money, 10000.0f);
    SkipGarageScene(false);
}

TEST_F(ButtonTest, TheHoverBoxIsStrictAndItsSoundPlaysOncePerEntry)
{
    // The box of a button at (400, 300): 321 < x < 477 and 285 < y < 315, y from the top.
    struct Case {
        int32_t mx, my;
        bool over;
    };
    const Case cases[] = {
        {400, 300, true}, {322, 300, true}, {321, 300, false}, {476, 300, true}, {477, 300, false},
        {400, 286, true}, {400, 285, false}, {400, 314, true}, {400, 315, false},
    };
    soundOn = 1;
    for (const Case& c : cases) {
        ShowScreen(ScreenFinishTable);
        menuCursorX = c.mx;
        menuCursorY = c.my;
        garageDragAllowed = 1;
        RewindSounds();
        ButtonFrame(4, 3);
        EXPECT_EQ(menuHoverFlags[3], c.over) << c.mx << ", " << c.my;
        EXPECT_EQ(WasPlayed(menuSound2), c.over);
        EXPECT_EQ(garageDragAllowed, c.over ? 0 : 1);
    }

    // Resting on the button: no second sound; after a screen switch cleared the flags, again.
    ShowScreen(ScreenFinishTable);
    menuCursorX = 400;
    menuCursorY = 300;
    ButtonFrame(4, 3);
    RewindSounds();
    ButtonFrame(4, 3);
    EXPECT_FALSE(WasPlayed(menuSound2));
    ClearMenuHoverFlags();
    ButtonFrame(4, 3);
    EXPECT_TRUE(WasPlayed(menuSound2));

    // While the screen fades in, nothing hovers.
    ShowScreen(ScreenFinishTable, 0.9f);
    menuCursorX = 400;
    menuCursorY = 300;
    RewindSounds();
    ButtonFrame(4, 3);
    EXPECT_EQ(menuHoverFlags[3], 0);
    EXPECT_FALSE(WasPlayed(menuSound2));
}

TEST_F(ButtonTest, AClickActsOnlyOverTheButtonOfASettledScreen)
{
    struct Case {
        float fade;
        int32_t mx;
        bool fires;
    };
    const Case cases[] = {{1.0f, 400, true}, {0.9f, 400, false}, {1.0f, 600, false}};
    for (const Case& c : cases) {
        ShowScreen(ScreenQuit, c.fade);
        menuCursorX = c.mx;
        menuCursorY = 300;
        Push(SysEventKind::ButtonDown);
        ButtonFrame(4);
        EXPECT_EQ(quitRequested, c.fires) << c.fade << " " << c.mx;
        EXPECT_EQ(inputLatch, c.fires);   // a click that does nothing takes no latch
        quitRequested = 0;
    }
}

TEST_F(ButtonTest, TheGarageHubOpensTheMarketAndTheRaceOnlyWithTheOwnedCarShown)
{
    // "Garage": the market on the shown car, back to its catalogue parts and paint.
    career.ownedCarModel = 6;
    career.ownedCar = carCatalogue[6];
    career.ownedCar.decals1 = 17;
    career.ownedCar.package = 3;
    career.ownedCar.paintRed = 0.9f;
    RestoreOwnedCar();
    ShowScreen(ScreenGarage);
    PressOnce(1);
    EXPECT_EQ(requestedScreen.load(), ScreenCarMarket);
    EXPECT_EQ(nextMenuIndex, 6);
    EXPECT_EQ(previewCar.model, 6);
    EXPECT_EQ(previewCar.decals1, 0);
    EXPECT_EQ(previewCar.package, 0);
    EXPECT_EQ(previewCar.paintRed, carCatalogue[6].paintRed);

    // Not while a police car from the last chase is still shown.
    ShowScreen(ScreenGarage);
    previewCar.model = 16;
    PressOnce(1);
    EXPECT_EQ(requestedScreen.load(), ScreenGarage);
    PressOnce(4);
    EXPECT_EQ(requestedScreen.load(), ScreenGarage);

    // "Race": the kind of the career race; a chase gets a police car.
    RestoreOwnedCar();
    for (int k = 0; k < kRaceNumberCount; k++) career.raceKinds[k] = RaceKindChase;
    career.episode = 1;
    career.raceInEpisode = 2;
    career.raceKinds[5] = RaceKindSpeed;   // race 6
    ShowScreen(ScreenGarage);
    loadPhase = LoadPhaseReloadPreviewCar;
    PressOnce(4);
    EXPECT_EQ(requestedScreen.load(), ScreenGarage);   // only while nothing loads
    loadPhase = LoadPhaseIdle;
    PressOnce(4);
    EXPECT_EQ(requestedScreen.load(), ScreenRaceInfo);
    EXPECT_EQ(career.raceKind, RaceKindSpeed);
    career.raceKinds[5] = RaceKindChase;
    for (int i = 0; i < 20; i++) {
        ShowScreen(ScreenGarage);
        chasePoliceModel = 0;
        PressOnce(4);
        EXPECT_EQ(career.raceKind, RaceKindChase);
        EXPECT_TRUE(chasePoliceModel == 15 || chasePoliceModel == 16);
    }
}

TEST_F(ButtonTest, TheMarketSellsOnlyTheLoadedCarTheDrumRestsOn)
{
    struct Case {
        const char* what;
        float money;
        int32_t index, shown, phase;
        bool sold;
        float moneyAfter;
    };
    const Case cases[] = {
        {"exactly the price", 9600.0f, 1, 1, LoadPhaseIdle, true, 0.0f},
        {"one short", 7999.0f, 0, 0, LoadPhaseIdle, false, 7999.0f},
        {"drum moved on", 50000.0f, 3, 2, LoadPhaseIdle, false, 50000.0f},
        {"still loading", 50000.0f, 3, 3, LoadPhaseReloadPreviewCar, false, 50000.0f},
        {"past the cars for sale", 100000.0f, 15, 15, LoadPhaseIdle, false, 100000.0f},
    };
    soundOn = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeBuiltInCareer(career);
        career.money = c.money;
        ShowScreen(ScreenCarMarket);
        menuIndex = c.index;
        LoadCatalogueCar(c.shown);
        loadPhase = c.phase;
        RewindSounds();
        PressOnce(4);
        EXPECT_EQ(career.money, c.moneyAfter);
        EXPECT_EQ(requestedScreen.load(), c.sold ? ScreenGarage : ScreenCarMarket);
        EXPECT_EQ(career.ownedCarModel, c.sold ? c.index : 0);
        EXPECT_EQ(career.rating, c.sold ? 100.0f : 0.0f);
        EXPECT_EQ(WasPlayed(menuSound4), c.sold);
        EXPECT_EQ(WasPlayed(menuSound6), c.sold);
        EXPECT_EQ(WasPlayed(menuSound5), !c.sold);
    }
}

TEST_F(ButtonTest, ThePerformanceScreenBuysThePackage)
{
    career.money = 2500.0f;
    previewCar.package = 1;
    ShowScreen(ScreenPerformance);
    menuIndex = 1;   // 2500
    PressOnce(4);
    EXPECT_EQ(career.money, 0.0f);
    EXPECT_EQ(career.ownedCar.package, 1);
    EXPECT_EQ(requestedScreen.load(), ScreenGarage);
    EXPECT_EQ(nextMenuIndex, 3);
}

TEST_F(ButtonTest, ChangeDrawsAQuickRaceThatIsNeverAChase)
{
    SeedGameRand(7);
    for (int k = 0; k < kRaceNumberCount; k++) career.raceKinds[k] = k % 4;
    for (int i = 0; i < 40; i++) {
        ShowScreen(ScreenQuickRace);
        PressOnce(1);
        EXPECT_EQ(requestedScreen.load(), ScreenQuickRace);
        EXPECT_GE(career.quickRaceNumber, 1);
        EXPECT_LE(career.quickRaceNumber, 15);
        EXPECT_GE(career.quickRaceCar, 0);
        EXPECT_LE(career.quickRaceCar, 14);
        EXPECT_EQ(career.raceKind, career.raceKinds[career.quickRaceNumber - 1]);
        EXPECT_NE(career.raceKind, RaceKindChase);
    }

    // A crafted career with every quick race a chase: the draw refuses and changes nothing.
    for (int k = 0; k < kRaceNumberCount; k++) career.raceKinds[k] = RaceKindChase;
    career.raceKinds[20] = RaceKindCircle;   // not a quick race
    career.quickRaceNumber = 3;
    career.quickRaceCar = 5;
    career.raceKind = RaceKindSpeed;
    EXPECT_FALSE(DrawQuickRace());
    ShowScreen(ScreenQuickRace);
    PressOnce(1);
    EXPECT_EQ(career.quickRaceNumber, 3);
    EXPECT_EQ(career.quickRaceCar, 5);
    EXPECT_EQ(career.raceKind, RaceKindSpeed);

    // One open race: every draw lands on it.
    career.raceKinds[8] = RaceKindPursuit;
    for (int i = 0; i < 5; i++) {
        ASSERT_TRUE(DrawQuickRace());
        EXPECT_EQ(career.quickRaceNumber, 9);
    }
}

TEST_F(ButtonTest, TheMainMenuDrumDrawsTheQuickRaceTheSameWay)
{
    // The real pass: Enter on the drum's "Quick Race".
    SkipGarageScene(true);
    for (const bool crafted : {false, true}) {
        SCOPED_TRACE(crafted);
        MakeBuiltInCareer(career);
        if (crafted)
            for (int k = 0; k < kQuickRaceCount; k++) career.raceKinds[k] = RaceKindChase;
        career.quickRaceNumber = 4;   // a chase in the built-in career
        career.raceKind = RaceKindChase;
        ShowScreen(ScreenMainMenu);
        menuIndex = nextMenuIndex = 1;
        KeyDown(kEnter);
        Pass();
        ReleaseInput();
        if (crafted) {
            EXPECT_EQ(requestedScreen.load(), ScreenMainMenu);
            EXPECT_EQ(career.quickRaceNumber, 4);
        } else {
            EXPECT_EQ(requestedScreen.load(), ScreenQuickRace);
            EXPECT_EQ(career.gameMode, GameModeQuickRace);
            EXPECT_NE(career.raceKind, RaceKindChase);
            EXPECT_EQ(career.raceKind, career.raceKinds[career.quickRaceNumber - 1]);
        }
    }
    SkipGarageScene(false);
}

// The box of the pixels brighter than black, in menu units, y up.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Box LitBox(const Picture& p)
{
    Box b;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const uint8_t* c = p.At(x, y);
            if (c[0] + c[1] + c[2] < 30) continue;
            const float mx = x * 800.0f / p.width, my = y * 600.0f / p.height;
            b.x0 = std::min(b.x0, mx);
            b.y0 = std::min(b.y0, my);
            b.x1 = std::max(b.x1, mx);
            b.y1 = std::max(b.y1, my);
        }
    return b;
}

TEST_F(ButtonTest, TheFrameIsDrawnCentredOnTheButtonAndSinksWhilePressed)
{
    ShowScreen(ScreenOptions);
    buttonHide = 0.0f;
    menuCursorX = menuCursorY = 0;
    ButtonFrame(0);
    const Box rest = LitBox(ReadFrame());
    // Within the 140 x 70 frame centred on (400, 300), and most of it.
    EXPECT_GE(rest.x0, 325.0f);   // the key icon starts 74 left of the centre
    EXPECT_LE(rest.x1, 471.0f);
    EXPECT_GE(rest.y0, 264.0f);
    EXPECT_LE(rest.y1, 336.0f);
    EXPECT_GT(rest.x1 - rest.x0, 100.0f);
    EXPECT_GT(rest.y1 - rest.y0, 20.0f);

    // Hovered, the button sinks by up to 3 units (0.4 x dt100 a frame).
    menuCursorX = 400;
    menuCursorY = 300;
    dt100 = 10.0f;
    ButtonFrame(0);
    dt100 = 1.6f;
    const Box pressed = LitBox(ReadFrame());
    EXPECT_EQ(widgetAnim[0], 3.0f);
    EXPECT_NEAR(pressed.y0, rest.y0 - 3.0f, 1.0f);
    EXPECT_NEAR(pressed.y1, rest.y1 - 3.0f, 1.0f);
    EXPECT_NEAR(pressed.x0, rest.x0, 1.0f);

    // Fully hidden, nothing shows.
    buttonHide = 1.0f;
    menuCursorX = menuCursorY = 0;
    ButtonFrame(0);
    EXPECT_GT(LitBox(ReadFrame()).x0, 800.0f);
    widgetAnim[0] = 0.0f;
}

}  // namespace
