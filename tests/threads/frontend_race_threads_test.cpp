// Races entered and left through the front end on the game's two threads: this thread runs the main
// loop's passes (menus, race frames, the fixed keys), the worker thread loads, steps and unloads the
// races. Each race's first race frame must draw a step of that race, never one the worker left over
// from the race before. Run under ThreadSanitizer in CI.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "assets/scene.h"
#include "hud/banners.h"
#include "sim/rules.h"
#include "sim/simstep.h"
#include "../support/frontend_game.h"

namespace {

using namespace fegame;

constexpr uint32_t kRaceFrameMs = 90;   // every pass a big step (dt100 9) that still moves the fades and banners

// The worker's race loads and steps, tagged with the race they belong to, and what each race's first
// frame drew from.
std::atomic<int> racesLoaded{0};        // written by the worker
std::atomic<int> lastStepOfRace{0};     // the race whose step the worker ran last
int racesFramed = 0;                    // main thread: races whose first frame has been drawn
int firstFrameStepOf[8] = {};           // by race: the race of the step its first frame drew
int raceFrames = 0;

void LoadRaceCounted(int race)
{
    LoadRaceScene(race);
    racesLoaded.fetch_add(1);
}

void StepTagged()
{
    SimulateRaceStep();
    lastStepOfRace.store(racesLoaded.load());
}

void RaceFrameChecked()
{
    const int race = racesLoaded.load();
    if (race > racesFramed && race < 8) {
        racesFramed = race;
        firstFrameStepOf[race] = lastStepOfRace.load();
    }
    raceFrames++;
    RenderRaceFrame();
}

struct FrontEndRaceThreads : ::testing::Test {
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        SkipGarageScene(true);
        soundOn = 0;
        musicOn = 0;
        cityTraffic = 0;
        trafficCarCount = 0;
        std::strcpy(career.playerName, "Ace");
        racesLoaded = 0;
        lastStepOfRace = 0;
        racesFramed = 0;
        raceFrames = 0;
        std::memset(firstFrameStepOf, 0, sizeof firstFrameStepOf);
        workerCallees.loadRaceScene = LoadRaceCounted;
        workerCallees.simulateRaceStep = StepTagged;
        frameCallees.renderRaceFrame = RaceFrameChecked;
        started = true;
    }
    void TearDown() override
    {
        if (!started) return;
        StopWorkerThread();
        workerCallees = DefaultWorkerCallees();
        frameCallees = DefaultFrameCallees();
        SkipGarageScene(false);
        if (raceSceneLoaded.load()) {
            requestedScreen = currentScreen = ScreenExitRace;
            loadPhase = LoadPhaseUnloadRace;
            ServeLoad(true);
        }
        ShowScreen(ScreenMainMenu);
    }
    bool started = false;
};

// Passes until done() holds, at most `limit`; true when it held.
template <class Done>
bool PassUntil(Done done, int limit = 3000, uint32_t ms = kRaceFrameMs, PassKind kind = PassKind::Dispatch)
{
    for (int i = 0; i < limit; i++) {
        if (done()) return true;
        Pass(ms, kind);
    }
    return done();
}

void Press(int vk)
{
    KeyDown(vk);
    Pass(kRaceFrameMs);
    KeyUp(vk);
    Pass(kRaceFrameMs);
}

bool Settled(int32_t screen)
{
    return currentScreen.load() == screen && requestedScreen.load() == screen && screenFade >= 1.0f;
}

// From the quick race screen: the drawn car shown (the worker loads it), then "Start!", the worker's
// load on the race-loading screen and the race's start. True once the race runs.
bool StartQuickRace()
{
    if (!PassUntil([] { return Settled(ScreenQuickRace) && previewCar.model == career.quickRaceCar &&
                               loadPhase.load() == LoadPhaseIdle && !carSwitchBusy; }))
        return false;
    Press(0x0D);
    return PassUntil([] { return currentScreen.load() == ScreenRace; });
}

// Race frames, then the race's end as its rules end it (here, from this thread between two frames),
// with the finish banners' first seconds skipped: the frames that remain run the award and the switch.
void RaceThenFinish(int frames)
{
    for (int i = 0; i < frames; i++) Pass(kRaceFrameMs);
    EndRace();
    racePhaseTimer = kFinishSwitchTime - 0.5f;
}

// Escape in a running race, then the pause drum's item chosen with Enter.
bool PauseAndChoose(int item)
{
    KeyDown(0x1B);
    Pass(kRaceFrameMs);
    KeyUp(0x1B);
    if (currentScreen.load() != ScreenPause) return false;
    if (!PassUntil([] { return Settled(ScreenPause); })) return false;
    menuIndex = item;
    Press(0x0D);
    return true;
}

TEST_F(FrontEndRaceThreads, ARaceFinishesIntoItsResultsAndASecondRaceDrawsOnlyItsOwnSteps)
{
    career.gameMode = GameModeQuickRace;
    career.quickRaceNumber = 1;   // a circuit
    career.quickRaceCar = 2;
    career.raceKind = career.raceKinds[0];
    ShowScreen(ScreenQuickRace);
    StartWorkerThread();

    ASSERT_TRUE(StartQuickRace());
    nextMenuIndex = 2;
    RaceThenFinish(4);
    // The banners end, then the unloading screen takes over.
    ASSERT_TRUE(PassUntil([] { return currentScreen.load() == ScreenRaceUnloading; }, 200));
    EXPECT_EQ(nextMenuIndex, 0);
    ASSERT_TRUE(PassUntil([] { return currentScreen.load() == ScreenFinishTable; }));
    EXPECT_EQ(raceSceneLoaded.load(), 0);
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    {
        TextCapture texts;
        ASSERT_TRUE(PassUntil([] { return Settled(ScreenFinishTable); }));
        texts.Clear();
        Pass();
        EXPECT_NE(texts.Find("Finish Table"), nullptr);
        EXPECT_EQ(texts.Count("Ace"), 1);
        EXPECT_EQ(texts.Count(" 4 Place"), 1);
    }

    // "Continue" goes back to the quick race, which starts the same race again.
    Press(0x0D);
    ASSERT_TRUE(PassUntil([] { return Settled(ScreenQuickRace); }));
    ASSERT_TRUE(StartQuickRace());
    RaceThenFinish(3);
    ASSERT_TRUE(PassUntil([] { return currentScreen.load() == ScreenFinishTable; }, 400));

    EXPECT_EQ(racesLoaded.load(), 2);
    ASSERT_EQ(racesFramed, 2);
    EXPECT_EQ(firstFrameStepOf[1], 1);
    EXPECT_EQ(firstFrameStepOf[2], 2) << "the second race's first frame drew a step of the first race";
    std::printf("two races through the front end: %d race frames\n", raceFrames);
}

TEST_F(FrontEndRaceThreads, PauseRestartsTheRaceAndPauseExitReturnsToTheQuickRace)
{
    career.gameMode = GameModeQuickRace;
    career.quickRaceNumber = 2;   // a speed trap
    career.quickRaceCar = 5;
    career.raceKind = career.raceKinds[1];
    ShowScreen(ScreenQuickRace);
    StartWorkerThread();

    ASSERT_TRUE(StartQuickRace());
    for (int i = 0; i < 4; i++) Pass(kRaceFrameMs);

    // Restart: the worker unloads and loads the race again, which starts at once.
    ASSERT_TRUE(PauseAndChoose(1));
    ASSERT_TRUE(PassUntil([] { return currentScreen.load() == ScreenRestartRace; }));
    ASSERT_TRUE(PassUntil([] { return currentScreen.load() == ScreenRace; }));
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    for (int i = 0; i < 4; i++) Pass(kRaceFrameMs);
    EXPECT_EQ(racesLoaded.load(), 2);
    ASSERT_EQ(racesFramed, 2);
    EXPECT_EQ(firstFrameStepOf[2], 2) << "the restarted race's first frame drew a step of the race before";

    // Exit: the worker unloads the race and the quick race screen comes back with the same race.
    ASSERT_TRUE(PauseAndChoose(2));
    ASSERT_TRUE(PassUntil([] { return Settled(ScreenQuickRace); }));
    EXPECT_EQ(raceSceneLoaded.load(), 0);
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
    EXPECT_EQ(career.quickRaceNumber, 2);
    EXPECT_EQ(career.quickRaceCar, 5);
}

// The worker's unload, counted; it takes a moment, as a real one does, while the screen's passes go on.
std::atomic<int> unloads{0};
void UnloadCounted()
{
    unloads.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
void NoGl() {}
void NoCurrent(bool) {}

TEST_F(FrontEndRaceThreads, EveryVisitOfTheUnloadingScreenUnloadsOnceWhileTheWorkerAnswers)
{
    workerCallees.unloadRaceScene = UnloadCounted;
    workerCallees.finish = NoGl;
    workerCallees.makeLoaderCurrent = NoCurrent;
    career.raceKind = RaceKindCircle;
    unloads = 0;
    StartWorkerThread();
    constexpr int kVisits = 20;
    int visits = 0;
    for (; visits < kVisits; visits++) {
        // Opened as the finish opens it, nearly faded in; passes until the screen has moved on.
        requestedScreen = currentScreen = ScreenRaceUnloading;
        screenFade = 0.99f;
        if (!PassUntil([] { return requestedScreen.load() != ScreenRaceUnloading; }, 2000, 1, PassKind::FrontEnd))
            break;
        EXPECT_EQ(requestedScreen.load(), ScreenFinishTable);
        Pass(1, PassKind::FrontEnd);   // the switch
    }
    StopWorkerThread();
    EXPECT_EQ(visits, kVisits);
    EXPECT_EQ(unloads.load(), kVisits);
    EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
}

}  // namespace
