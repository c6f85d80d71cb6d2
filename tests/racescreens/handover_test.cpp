// The hand-over between the race screens and the worker on the real pass: the race start once the
// race is loaded (alone, as host, as client), the unloading screen's one request per visit and the
// screen it returns to, and the restart and exit screens' answers.
#include "racescreens.h"

namespace {

using namespace racescreens;

using RaceScreensHandOver = RaceScreensTest;

// The race-loading screen with the worker's answer waiting.
void ShowLoadedRace()
{
    ShowScreen(ScreenRaceLoading);
    loadPhase = LoadPhaseRaceLoaded;
    simStepToggle = 1;   // the worker's last step of an earlier race left the toggles unequal
    renderStepToggle = 0;
    raceClockMinutes = 0;
    raceClockSeconds = 21.0f;
}

TEST_F(RaceScreensHandOver, ALoadedRaceStartsInTheSamePassOnceEveryMachineIsReady)
{
    ASSERT_NE(NetSlotState(0), 7) << "a slot starts out not ready";
    struct Case {
        const char* why;
        int32_t role, slots, hostState;
        bool starts;
        int32_t hostStateAfter, clientStateAfter;
    };
    const Case cases[] = {
        {"alone, at once", NetRoleSingle, 0, 0, true, 0, -1},
        {"a host without slots is ready itself", NetRoleHost, 0, 0, true, 7, -1},
        {"a host waits for a slot that is not ready", NetRoleHost, 1, 0, false, 0, -1},
        {"a client says it is ready and waits for the host", NetRoleClient, 0, 5, false, 5, 7},
        {"a client starts with a ready host", NetRoleClient, 0, 7, true, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ShowLoadedRace();
        netRole = c.role;
        netSlotCount = c.slots;
        netHostState = c.hostState;
        netClientState = -1;
        LoadRacePath(3);
        routeMapRadius = -1.0f;
        Pass(kPassMs, PassKind::FrontEnd);
        EXPECT_EQ(netHostState.load(), c.hostStateAfter);
        EXPECT_EQ(netClientState.load(), c.clientStateAfter);
        if (!c.starts) {
            EXPECT_EQ(loadPhase.load(), LoadPhaseRaceLoaded);
            EXPECT_EQ(currentScreen.load(), ScreenRaceLoading);
            continue;
        }
        EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
        EXPECT_EQ(currentScreen.load(), ScreenRace);
        EXPECT_EQ(requestedScreen.load(), ScreenRace);
        EXPECT_EQ(simStepToggle.load(), renderStepToggle.load());
        EXPECT_EQ(raceClockMinutes.load(), 5);
        EXPECT_EQ(raceClockSeconds.load(), 59.0f);
        EXPECT_GT(routeMapRadius, 0.0f) << "the race's map is built at the start";
        EXPECT_EQ(screenFade, 1.0f);
    }

    // Still loading: nothing starts.
    ShowScreen(ScreenRaceLoading);
    loadPhase = LoadPhaseLoadRace;
    Pass(kPassMs, PassKind::FrontEnd);
    EXPECT_EQ(currentScreen.load(), ScreenRaceLoading);
    EXPECT_EQ(loadPhase.load(), LoadPhaseLoadRace);
}

// The unloading screen as the finish banners open it, run until the worker has been asked.
void EnterUnloading()
{
    ShowScreen(ScreenRaceUnloading, 0.0f);
    for (int i = 0; i < 100 && screenFade < 0.999f; i++) {
        EXPECT_EQ(loadPhase.load(), LoadPhaseIdle) << "no request while the screen fades in";
        Pass();
    }
}

TEST_F(RaceScreensHandOver, TheUnloadingScreenAsksOncePerVisitAndNeverOverwritesTheAnswer)
{
    racesUnloaded = 0;
    career.raceKind = RaceKindCircle;
    EnterUnloading();
    EXPECT_EQ(loadPhase.load(), LoadPhaseUnloadRace);
    Passes(3);   // the request waits for the worker
    EXPECT_EQ(loadPhase.load(), LoadPhaseUnloadRace);

    // The worker answers; a pass finds the answer, takes it and switches at once.
    ServeCounted();
    EXPECT_EQ(loadPhase.load(), LoadPhaseRaceUnloaded);
    Pass();
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    EXPECT_EQ(requestedScreen.load(), ScreenFinishTable);
    EXPECT_EQ(screenFade, -1.0f);

    // Had the visit gone on (its switch held back), it would ask for nothing more.
    requestedScreen = ScreenRaceUnloading;
    screenFade = 1.0f;
    Passes(3);
    ServeCounted();
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    EXPECT_EQ(racesUnloaded, 1);

    // A new visit asks again; an answer already there when it would ask is taken, not written over.
    EnterUnloading();
    ServeCounted();
    EXPECT_EQ(racesUnloaded, 2);
    ShowScreen(ScreenRaceUnloading, 0.0f);
    Pass();
    screenFade = 0.98f;
    loadPhase = LoadPhaseRaceUnloaded;
    Pass();
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    EXPECT_EQ(requestedScreen.load(), ScreenFinishTable);
    ServeCounted();
    EXPECT_EQ(racesUnloaded, 2);
}

TEST_F(RaceScreensHandOver, AfterTheUnloadTheRaceKindArrestAndModeChooseTheScreen)
{
    struct Case {
        const char* why;
        int32_t kind, mode;
        float arrest;
        int32_t screen, menuIndex;
    };
    const Case cases[] = {
        {"circuit", RaceKindCircle, GameModeCareer, 0.0f, ScreenFinishTable, 0},
        {"speed trap", RaceKindSpeed, GameModeQuickRace, 0.0f, ScreenFinishTable, 0},
        {"pursuit, got away", RaceKindPursuit, GameModeQuickRace, 99.9f, ScreenFinishTable, 0},
        {"pursuit, arrested in the career", RaceKindPursuit, GameModeCareer, 100.0f, ScreenGarage, 0},
        {"pursuit, arrested in a quick race", RaceKindPursuit, GameModeQuickRace, 100.0f, ScreenQuickRace, 0},
        {"pursuit, arrested in a mode without menus: the hub, so the visit ends", RaceKindPursuit, 7, 100.0f,
         ScreenGarage, 0},
        {"chase in the career", RaceKindChase, GameModeCareer, 0.0f, ScreenGarage, 0},
        {"chase in the police-chase mode opens the newest episode", RaceKindChase, GameModePoliceChase, 0.0f,
         ScreenPoliceChase, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        career.raceKind = c.kind;
        career.gameMode = c.mode;
        career.chaseEpisodesUnlocked = 4;
        raceCars[0].arrestMeter = c.arrest;
        EnterUnloading();
        ServeCounted();
        nextMenuIndex = 7;
        clickLatch = 1;
        Pass();
        EXPECT_EQ(requestedScreen.load(), c.screen);
        EXPECT_EQ(nextMenuIndex, c.menuIndex);
        EXPECT_EQ(clickLatch, 0);
        Pass();   // the switch, without a fade-out
        EXPECT_EQ(currentScreen.load(), c.screen);
        EXPECT_EQ(menuIndex, c.menuIndex);
    }
    raceCars[0].arrestMeter = 0.0f;
}

TEST_F(RaceScreensHandOver, RestartStartsTheRaceAgainAndExitReturnsByGameMode)
{
    // Restart: the race starts at once from the answer, the toggles equal before the screens change;
    // the race clock keeps the 21 seconds of the switch.
    ShowScreen(ScreenPause);
    requestedScreen = ScreenRestartRace;
    screenFade = 0.01f;
    Pass();
    ASSERT_EQ(currentScreen.load(), ScreenRestartRace);
    EXPECT_EQ(loadPhase.load(), LoadPhaseLoadRace);
    racesLoaded = racesUnloaded = 0;
    ServeCounted();
    EXPECT_EQ(racesUnloaded, 1);
    EXPECT_EQ(racesLoaded, 1);
    simStepToggle = 0;
    renderStepToggle = 1;
    Pass(kPassMs, PassKind::FrontEnd);
    EXPECT_EQ(currentScreen.load(), ScreenRace);
    EXPECT_EQ(requestedScreen.load(), ScreenRace);
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    EXPECT_EQ(screenFade, 0.0f);
    EXPECT_EQ(simStepToggle.load(), renderStepToggle.load());
    EXPECT_EQ(raceClockSeconds.load(), 21.0f);

    // Exit: the menus of the game mode come back at once; an unknown mode asks for nothing.
    struct Case {
        int32_t mode, screen;
    };
    const Case cases[] = {{GameModeCareer, ScreenGarage},
                          {GameModeQuickRace, ScreenQuickRace},
                          {GameModePoliceChase, ScreenPoliceChase},
                          {7, ScreenExitRace}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        career.gameMode = c.mode;
        ShowScreen(ScreenPause);
        requestedScreen = ScreenExitRace;
        screenFade = 0.01f;
        Pass();
        ASSERT_EQ(loadPhase.load(), LoadPhaseUnloadRace);
        ServeCounted();
        nextMenuIndex = 5;
        clickLatch = 1;
        Pass();
        EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
        EXPECT_EQ(requestedScreen.load(), c.screen);
        EXPECT_EQ(screenFade, -1.0f);
        EXPECT_EQ(nextMenuIndex, 0);
        EXPECT_EQ(clickLatch, 0);
    }
    career.gameMode = GameModeCareer;
}

}  // namespace
