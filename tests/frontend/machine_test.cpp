// The front end's machine on the real pass: fade and switch, the eases and transforms, the repaint
// service, the car switch with its frozen picture, and the pointer.
#include <cmath>

#include "net/net.h"
#include "sim/rules.h"
#include "sim/simstep.h"
#include "../support/frontend_game.h"

namespace {

using namespace fegame;

// Screens without a block of their own: the pass shows only the scene and the pointer there.
constexpr int32_t kBare = ScreenExteriorTuning, kBareToo = ScreenVisualTuning;

struct MachineTest : ::testing::Test {
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        SkipGarageScene(true);
        soundOn = 0;
        RewindSounds();
    }
    void TearDown() override
    {
        SkipGarageScene(false);
        soundOn = 0;
        loadPhase = LoadPhaseIdle;
        netRole = NetRoleSingle;
    }
};

// Passes until currentScreen changes (at most limit); the number of passes run.
int PassesUntilSwitch(int limit = 200)
{
    const int32_t from = currentScreen.load();
    for (int n = 1; n <= limit; n++) {
        Pass();
        if (currentScreen.load() != from) return n;
    }
    return -1;
}

TEST_F(MachineTest, ASwitchFadesOutThenResetsTheScreensSelectionAndFadesIn)
{
    for (const uint8_t sound : {0, 1}) {
        SCOPED_TRACE(int(sound));
        ShowScreen(kBare);
        soundOn = sound;
        RewindSounds();
        requestedScreen = kBareToo;
        nextMenuIndex = 3;
        carouselAngle = 12.0f;
        optionRow = 2;
        menuHoverFlags[4] = 1;
        clickLatch = 1;
        raceClockSeconds = 0.0f;

        // 1 / (0.015 x 1.6) = 41.7 passes of fade-out; the fade falls and the arrival sound waits.
        Pass();
        EXPECT_NEAR(screenFade, 1.0f - 0.024f, 1e-5f);
        EXPECT_EQ(PassesUntilSwitch(), 41);
        EXPECT_EQ(screenFade, 0.0f);
        EXPECT_EQ(menuIndex, 3);
        EXPECT_EQ(carouselAngle, 0.0f);
        EXPECT_EQ(optionRow, 0);
        EXPECT_EQ(menuHoverFlags[4], 0);
        EXPECT_EQ(clickLatch, 0);
        EXPECT_EQ(raceClockSeconds.load(), 21.0f);
        // The arrival sound is due and played in the switching pass, only with sound on.
        EXPECT_EQ(screenArrivalSound, 0);
        EXPECT_EQ(WasPlayed(menuSound7), sound == 1);

        Pass();
        EXPECT_NEAR(screenFade, 0.024f, 1e-5f);
        for (int i = 0; i < 50; i++) Pass();
        EXPECT_EQ(screenFade, 1.0f);
    }
}

TEST_F(MachineTest, TheArrivalSoundWaitsWhileARaceSceneIsLoaded)
{
    ShowScreen(kBare, 0.01f);
    soundOn = 1;
    requestedScreen = kBareToo;
    raceSceneLoaded = 1;
    Pass();
    EXPECT_EQ(currentScreen.load(), kBareToo);
    EXPECT_EQ(screenArrivalSound, 1);
    EXPECT_FALSE(WasPlayed(menuSound7));
    raceSceneLoaded = 0;
    Pass();
    EXPECT_EQ(screenArrivalSound, 0);
    EXPECT_TRUE(WasPlayed(menuSound7));
}

TEST_F(MachineTest, ARequestDuringTheFadeOutRetargetsAndARequestBackCancels)
{
    // Retarget: the switch goes to the last request, with that screen's entering action.
    ShowScreen(kBare, 0.5f);
    requestedScreen = kBareToo;
    Passes(5);
    requestedScreen = ScreenExitRace;
    EXPECT_GT(PassesUntilSwitch(), 0);
    EXPECT_EQ(currentScreen.load(), ScreenExitRace);
    EXPECT_EQ(loadPhase.load(), LoadPhaseUnloadRace);

    // Back to the current screen: the fade rises again, nothing switches or resets.
    ShowScreen(kBare, 0.5f);
    menuIndex = 7;
    nextMenuIndex = 2;
    requestedScreen = kBareToo;
    Passes(5);
    const float low = screenFade;
    requestedScreen = kBare;
    Passes(10);
    EXPECT_EQ(currentScreen.load(), kBare);
    EXPECT_EQ(menuIndex, 7);
    EXPECT_GT(screenFade, low);
}

TEST_F(MachineTest, AFadeOfMinusOneSwitchesAtOnceAndALongFrameMovesNoFade)
{
    ShowScreen(kBare, -1.0f);
    requestedScreen = kBareToo;
    Pass();
    EXPECT_EQ(currentScreen.load(), kBareToo);
    EXPECT_EQ(screenFade, 0.0f);

    // A frame above 0.1 s has dt100 0, leaving or entering.
    for (const bool leaving : {true, false}) {
        ShowScreen(kBare, 0.5f);
        if (leaving) requestedScreen = kBareToo;
        Pass(150);
        EXPECT_EQ(dt100.load(), 0.0f);
        EXPECT_EQ(screenFade, 0.5f);
        EXPECT_EQ(currentScreen.load(), kBare);
    }
}

TEST_F(MachineTest, EnteringActionsOfTheNewScreen)
{
    soundOn = 1;
    struct Case {
        int32_t screen;
        int32_t role;
        int32_t loadPhaseAfter;
        bool raceLoadingSound;
        int32_t hostState, clientState;
    };
    const Case cases[] = {
        {ScreenRestartRace, NetRoleSingle, LoadPhaseLoadRace, false, -1, -1},
        {ScreenExitRace, NetRoleSingle, LoadPhaseUnloadRace, false, -1, -1},
        {ScreenRaceLoading, NetRoleSingle, LoadPhaseIdle, true, -1, -1},
        {ScreenNetSyncOne, NetRoleHost, LoadPhaseIdle, false, 5, -1},
        {ScreenNetSyncTwo, NetRoleClient, LoadPhaseIdle, false, -1, 6},
        {ScreenNetSyncOne, NetRoleSingle, LoadPhaseIdle, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ShowScreen(kBare, -1.0f);
        netRole = c.role;
        netHostState = -1;
        netClientState = -1;
        RewindSounds();
        requestedScreen = c.screen;
        Pass(kPassMs, PassKind::FrontEnd);
        EXPECT_EQ(currentScreen.load(), c.screen);
        EXPECT_EQ(loadPhase.load(), c.loadPhaseAfter);
        EXPECT_EQ(WasPlayed(menuSound8), c.raceLoadingSound);
        EXPECT_EQ(netHostState.load(), c.hostState);
        EXPECT_EQ(netClientState.load(), c.clientState);
    }
    netHostState = -1;
}

TEST_F(MachineTest, EasesAndTransformsFollowTheFade)
{
    struct Case {
        float fade;
        bool leaving;
        float slide, textAlpha, hide, rowOffset200, rowOffset300;
    };
    const Case cases[] = {
        {0.0f, false, 1.0f, 0.0f, 1.0f, -20.0f, -20.0f},
        {0.6f, false, 0.0f, 1.0f, 0.6910f, -12.0f, -12.0f},     // the row drops into place
        {0.8125f, false, 0.0f, 1.0f, 0.1687f, 7.0711f, 7.0711f},// then bounces
        {1.0f, false, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, true, 0.0f, 1.0f, 1.0f, 58.579f, 87.868f},      // leaving, the row sinks
        {0.01f, true, 0.9686f, 0.0314f, 1.0f, 196.858f, 295.288f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        ShowScreen(kBare, c.fade);
        if (c.leaving) requestedScreen = kBareToo;
        Pass(150);   // dt100 0: the fade stays, the eases are recomputed
        EXPECT_NEAR(screenSlide, c.slide, 1e-3f);
        EXPECT_NEAR(screenTextAlpha, c.textAlpha, 1e-3f);
        EXPECT_NEAR(listTextAlpha, 1.0f, 1e-6f);   // back to 1 at the end of the pass
        EXPECT_NEAR(buttonHide, c.hide, 1e-3f);
        EXPECT_NEAR(ButtonRowOffset(200.0f), c.rowOffset200, 1e-3f);
        EXPECT_NEAR(ButtonRowOffset(300.0f), c.rowOffset300, 1e-3f);
    }
}

TEST_F(MachineTest, ThePanelFallsInWithAPulseAndSinksAndGrowsWhenLeaving)
{
    // Where the panel transform puts two menu points.
    auto place = [](float x, float y) {
        float m[16];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        PushPanelTransform(250.0f);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        PopPanelTransform();
        return std::array<float, 2>{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
    };
    struct Case {
        float fade;
        bool leaving;
        float centreY, rightX;   // where (400, 300) lands in y and (500, 300) in x
    };
    const Case cases[] = {
        {1.0f, false, 300.0f, 500.0f},
        {0.0f, false, 550.0f, 500.0f},
        {0.375f, false, 319.03f, 535.0f},   // pop scale 1.35 at the pulse's top
        {0.5f, true, 241.42f, 550.0f},
        {0.0f, true, 100.0f, 600.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        ShowScreen(kBare, c.fade);
        if (c.leaving) requestedScreen = kBareToo;
        const auto centre = place(400.0f, 300.0f);
        const auto right = place(500.0f, 300.0f);
        EXPECT_NEAR(centre[0], 400.0f, 1e-3f);
        EXPECT_NEAR(centre[1], c.centreY, 0.02f);
        EXPECT_NEAR(right[0], c.rightX, 0.02f);
    }
    glLoadIdentity();
}

// ---- Repaint requests ---------------------------------------------------------------------------

int repaintedSlot = -1;
float repaintedRed = 0.0f;
void RecordRepaint(int slot, float red, float, float)
{
    repaintedSlot = slot;
    repaintedRed = red;
}
void NoSplash() {}

TEST_F(MachineTest, RepaintRequestsOfTheMenuPassAndTheStartUpFrame)
{
    struct Case {
        int32_t request;
        int repainted;   // slot, or -1 for none
        int32_t after;
    };
    const Case cases[] = {
        {99, -1, 99},   {100, 0, 0},   {101, 1, 0},  {103, 3, 0},  // slots with paint textures
        {104, -1, 0},   {107, -1, 0},                               // cleared, no textures to paint
        {108, -1, 108}, {0, -1, 0},
    };
    const FrameCallees saved = frameCallees;
    frameCallees.repaintCarTextures = RecordRepaint;
    frameCallees.drawSplashLoadingScreen = NoSplash;
    repaintColour[0] = 0.25f;
    for (const bool startupFrame : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.request << (startupFrame ? " start-up" : " menu"));
            ShowScreen(kBare);
            repaintRequest = c.request;
            repaintedSlot = -1;
            repaintedRed = 0.0f;
            startupLoading = startupFrame ? 1 : 0;
            Pass();
            startupLoading = 0;
            EXPECT_EQ(repaintedSlot, c.repainted);
            if (c.repainted >= 0) {
                EXPECT_EQ(repaintedRed, 0.25f);
            }
            EXPECT_EQ(repaintRequest, c.after);
        }
    }
    frameCallees = saved;
    repaintRequest = 0;
}

// ---- Pointer ------------------------------------------------------------------------------------

TEST(MenuPointer, WindowPixelsMapByTheTableAndNeverReachTheViewEdge)
{
    struct Case {
        int32_t resolution;
        ScreenPoint pixel, menu;
    };
    const Case cases[] = {
        {0, {1023, 767}, {799, 599}},
        {8, {1919, 1079}, {798, 598}},
        {0, {0, 0}, {0, 0}},
        {0, {512, 384}, {400, 300}},
        {4, {1599, 899}, {799, 599}},
        {-3, {1023, 767}, {799, 599}},   // outside the table: held to its ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        const ScreenPoint m = MenuPointFor(c.resolution, c.pixel);
        EXPECT_EQ(m.x, c.menu.x);
        EXPECT_EQ(m.y, c.menu.y);
    }
    for (int r = 0; r < kDisplayModeCount; r++) {
        const ScreenPoint last = MenuPointFor(r, {displayModes[r].width - 1, displayModes[r].height - 1});
        EXPECT_GE(last.x, 798) << r;
        EXPECT_LE(last.x, 799) << r;
        EXPECT_GE(last.y, 598) << r;
        EXPECT_LE(last.y, 599) << r;
    }
}

TEST_F(MachineTest, ThePointerSquareIsDrawnAtTheMappedPlaceAfterThePass)
{
    ShowScreen(kBare);
    MouseAtPixel(512, 384);
    Pass();
    EXPECT_EQ(menuCursorX, 400);
    EXPECT_EQ(menuCursorY, 300);
    const Picture at = ReadFrame();
    MouseAtPixel(100, 100);
    Pass();
    const Picture away = ReadFrame();

    // The square runs from (400, 280) to (420, 300), y up; its texture is magenta.
    const uint8_t* p = at.AtMenu(410.0f, 290.0f);
    EXPECT_GT(p[0], 200);
    EXPECT_LT(p[1], 60);
    EXPECT_GT(p[2], 200);
    EXPECT_GT(at.DifferenceOverMenu(away, 404, 284, 416, 296), 60.0);
    EXPECT_LT(at.DifferenceOverMenu(away, 430, 200, 600, 270), 1.0);   // nothing else moved
}

// ---- The garage scene, the first pass and the car switch ---------------------------------------

TEST_F(MachineTest, TheFirstPassDrawsNoCompositeAndTheSecondShowsTheGarage)
{
    SkipGarageScene(false);
    ShowScreen(kBare);
    MouseAtPixel(0, 0);
    firstMenuFrame = 1;
    Pass();
    EXPECT_EQ(firstMenuFrame, 0);
    const Picture first = ReadFrame();
    Pass();
    const Picture second = ReadFrame();
    const auto dark = first.MeanOverMenu(100, 100, 700, 500);
    const auto lit = second.MeanOverMenu(100, 100, 700, 500);
    EXPECT_LT(dark[0] + dark[1] + dark[2], 3.0);
    EXPECT_GT(lit[0] + lit[1] + lit[2], 30.0);
}

TEST_F(MachineTest, TheCarSwitchFadeFallsOnlyWhileNothingLoadsAndClearsBusyAtZero)
{
    ShowScreen(kBare);
    carSwitchFade = 1.0f;
    carSwitchBusy = 1;
    loadPhase = LoadPhaseReloadPreviewCar;
    Passes(30, 10);
    EXPECT_EQ(carSwitchFade, 1.0f);
    EXPECT_EQ(carSwitchBusy, 1);

    loadPhase = LoadPhaseIdle;
    int passes = 0;
    while (carSwitchBusy && passes < 200) {
        Pass(10);   // dt100 1: the fade falls 0.01 a pass
        passes++;
        EXPECT_TRUE(!carSwitchBusy || carSwitchFade > 0.0f);
    }
    EXPECT_GE(passes, 99);
    EXPECT_LE(passes, 101);
    EXPECT_EQ(carSwitchFade, 0.0f);
}

TEST_F(MachineTest, ASwitchNeedsTheSettledScreenAnIdleLoaderAndAnotherModel)
{
    struct Case {
        float fade;
        bool settled;
        uint8_t busy;
        int32_t phase;
        int32_t shownModel;
        float minFade;
        bool wanted;
    };
    const Case cases[] = {
        {1.0f, true, 0, LoadPhaseIdle, 2, 0.999f, true},
        {0.999f, true, 0, LoadPhaseIdle, 2, 0.999f, true},
        {0.998f, true, 0, LoadPhaseIdle, 2, 0.999f, false},
        {0.999f, true, 0, LoadPhaseIdle, 2, 1.0f, false},   // race information's stricter gate
        {1.0f, false, 0, LoadPhaseIdle, 2, 0.999f, false},
        {1.0f, true, 1, LoadPhaseIdle, 2, 0.999f, false},
        {1.0f, true, 0, LoadPhaseReloadPreviewCar, 2, 0.999f, false},
        {1.0f, true, 0, LoadPhaseIdle, 5, 0.999f, false},   // already shown
    };
    for (const Case& c : cases) {
        ShowScreen(kBare, c.fade);
        if (!c.settled) requestedScreen = kBareToo;
        carSwitchBusy = c.busy;
        loadPhase = c.phase;
        previewCar.model = c.shownModel;
        EXPECT_EQ(PreviewCarSwitchWanted(5, c.minFade), c.wanted) << c.fade << " " << c.minFade;
    }

    ShowScreen(kBare);
    float spinner = 0.7f;
    SwitchPreviewCar(5, false, &spinner);
    EXPECT_EQ(previewCar.model, 5);
    EXPECT_EQ(previewCar.acceleration, carCatalogue[5].acceleration);
    EXPECT_EQ(loadPhase.load(), LoadPhaseReloadPreviewCar);
    EXPECT_EQ(carSwitchFade, 1.0f);
    EXPECT_EQ(carSwitchBusy, 1);
    EXPECT_EQ(spinner, 0.0f);
    ServeLoad();
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);

    career.ownedCarModel = 3;
    career.ownedCar = carCatalogue[3];
    career.ownedCar.package = 2;
    SwitchPreviewCar(0, true, nullptr);
    EXPECT_EQ(previewCar.model, 3);
    EXPECT_EQ(previewCar.package, 2);
    MakeBuiltInCareer(career);
    RestoreOwnedCar();
    loadPhase = LoadPhaseIdle;
}

TEST_F(MachineTest, TheSpinnerAlphaGrowsWhileTheWorkerLoads)
{
    struct Case {
        int32_t phase;
        bool onlyWhileCarLoads;
        float before, after;
    };
    const Case cases[] = {
        {LoadPhaseIdle, false, 0.5f, 0.0f},
        {LoadPhaseReloadPreviewCar, false, 0.5f, 0.52f},
        {LoadPhaseLoadRace, false, 0.5f, 0.52f},
        {LoadPhaseLoadRace, true, 0.5f, 0.5f},   // race information: only a car load grows it
        {LoadPhaseReloadPreviewCar, true, 0.99f, 1.0f},
    };
    ShowScreen(kBare);
    Pass(10);   // dt100 1
    for (const Case& c : cases) {
        loadPhase = c.phase;
        float alpha = c.before;
        UpdatePreviewSpinner(&alpha, c.onlyWhileCarLoads, 400.0f, 300.0f);
        EXPECT_NEAR(alpha, c.after, 1e-5f) << c.phase << " " << c.onlyWhileCarLoads;
    }
    loadPhase = LoadPhaseIdle;
}

TEST_F(MachineTest, TheFrozenPictureIsHeldWhileTheNewCarLoads)
{
    SkipGarageScene(false);
    ShowScreen(kBare);
    MouseAtMenu(700, 50);   // the pointer square from (700, 530) to (720, 550), y up
    RestoreOwnedCar();
    // The graphics options may have edited the screen size to a smaller mode; the copy still
    // fills the whole frozen picture, which starts out white here.
    screenWidth = 800;
    screenHeight = 600;
    const std::vector<uint8_t> white(size_t(kWidth) * kHeight * 4, 255);
    glBindTexture(GL_TEXTURE_2D, freezeFrameTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    Passes(2);
    const Picture before = ReadFrame();
    EXPECT_GT(before.AtMenu(710.0f, 540.0f)[2], 200);

    SwitchPreviewCar(previewCar.model == 9 ? 4 : 9, false, nullptr);
    MouseAtPixel(0, 0);
    Passes(3);   // the worker has not answered: no garage frame, the old picture at full alpha
    const Picture loading = ReadFrame();
    EXPECT_LT(loading.DifferenceOverMenu(before, 200, 150, 600, 450), 1.0);
    EXPECT_LT(loading.DifferenceOverMenu(before, 0, 0, 800, 500), 1.0);
    screenWidth = kWidth;
    screenHeight = kHeight;
    // The frozen picture was taken before the pointer was drawn: no square is left behind.
    EXPECT_LT(loading.DifferenceOverMenu(before, 690, 480, 740, 525), 1.0);
    EXPECT_GT(loading.DifferenceOverMenu(before, 703, 533, 717, 547), 40.0);

    ServeLoad(true);   // the new car really loads into slot 0
    ASSERT_EQ(loadPhase.load(), LoadPhaseIdle);
    Pass();
    const Picture arrived = ReadFrame();   // drawn under the frozen picture at 1 - 0.016
    EXPECT_LT(arrived.DifferenceOverMenu(before, 200, 150, 600, 450), 3.0);
    Passes(70);
    EXPECT_EQ(carSwitchBusy, 0);
    const Picture after = ReadFrame();
    EXPECT_GT(after.DifferenceOverMenu(before, 200, 150, 600, 450), 3.0);

    RestoreOwnedCar();
    loadPhase = LoadPhaseReloadPreviewCar;
    ServeLoad(true);
}

}  // namespace
