// Whole races on the generated base/: the game started as the shell starts it (window, both contexts,
// audio and the sound set, the worker's start-up load), a race set up as the front end sets it and
// loaded by the worker pass, the race frame's share of each step (copies, countdown, toggle), a fixed
// frame clock, and a small test driver that presses the player's bound keys.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "assets/route.h"
#include "assets/scene.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "net/net.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/drivers.h"
#include "sim/drivetrain.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"
#include "sim/traffic.h"
#include "sim/tyremarks.h"
#include "../support/game_owner.h"

namespace races {

// The frame time of the fixed clock: 33 ms (30 Hz) by default, so every step advances the world by
// 2.5 x 0.033 s in four sub-steps. A test may choose another before its race.
inline uint32_t frameMs = 33;
inline float FrameSeconds() { return frameMs / 1000.0f; }

inline bool HaveBase()
{
    return std::filesystem::exists("base/world/models/qt.qt") && std::filesystem::exists("base/world/races/30.ai");
}

// ---------------------------------------------------------------------------------------------
// The game up to the menus: window and contexts, audio, settings and career values, start-up load.

struct GameStart {
    bool ok = false;
    std::string error;
};

// The values the race tests start from (the shipped key bindings, sound on, music off, the built-in
// career), set again for each test, since another test in the process may have changed them.
inline void SetStartValues()
{
    SysTestReset();
    for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = kBuiltInSettingsWords[13 + k];
    soundOn = 1;
    musicOn = 0;
    MakeBuiltInCareer(career);
    workerCallees = DefaultWorkerCallees();
    frameCallees = DefaultFrameCallees();
    currentScreen = requestedScreen = ScreenMainMenu;
    loadPhase = LoadPhaseIdle;
    // Every race's end marks the host's state; a lobby opened later starts from none, as at start-up.
    netHostState = NetStateNone;
    netClientState = NetStateNone;
}

inline GameStart OpenGame()
{
    GameStart s;
    if (!std::getenv("DISPLAY")) {
        s.error = "no display: run under xvfb-run";
        return s;
    }
    testgame::CloseOpenGame();
    if (!SysInitVideo()) {
        s.error = "video";
        return s;
    }
    const SysPixelFormat format{32, 8, 24, 8, true};
    if (SysCreateWindow("races", 64, 64, false, format) != SysWindowResult::Ok) {
        s.error = "window";
        return s;
    }
    testgame::GameOwner() = "races";
    mainRc = SysCreateGlContext(false);
    loaderRc = mainRc ? SysCreateGlContext(true) : nullptr;
    if (!loaderRc) {
        s.error = "GL contexts";
        return s;
    }
    SysMakeCurrent(nullptr);   // the worker pass makes the loader context current itself
    if (!OpenAudioDevice()) {
        s.error = "audio device";
        return s;
    }
    SetAudioParameters();
    LoadSoundSet();

    // The worker's start-up load, as the splash screen releases it.
    SetStartValues();
    startupLoading = 1;
    splashTimer = 10.0f;
    RunWorkerPass();
    s.ok = startupLoading.load() == 0;
    if (!s.ok) s.error = "start-up load";
    return s;
}

// Opened once, and again when another test closed the window or opened a game of its own.
inline GameStart& StartGame()
{
    static GameStart state;
    if (!state.ok || !testgame::GameOpenedBy("races"))
        state = OpenGame();
    else
        SetStartValues();
    return state;
}

// ---------------------------------------------------------------------------------------------
// Setting up, loading, starting and unloading a race as the front end and the worker do.

struct RaceSetup {
    int race = 1;                 // route and scene 1 to 30
    int kind = RaceKindCircle;
    int mode = GameModeQuickRace;
    int car = 0;                  // the player's model: the quick-race car, or the police car of a chase
    int traffic = 0;              // cityTraffic 0 to 2
    unsigned seed = 1;            // this thread's random sequence: the rivals' models, the traffic
    // Sound on plays the race's sources on the null device, whose playing states follow the wall
    // clock, not race time; the prop impacts and the nitro read those states, so a race with them is
    // repeatable only with sound off.
    bool sound = true;
};

// The career fields, the shown car and the power factor the front end leaves before "Start!".
inline void SetUpFrontEnd(const RaceSetup& setup)
{
    career.gameMode = setup.mode;
    career.raceKind = setup.kind;
    switch (setup.mode) {
    case GameModeQuickRace:
        // The quick race screen shows the drawn car; its ratings become the power factor.
        career.quickRaceNumber = setup.race;
        career.quickRaceCar = setup.car;
        LoadCatalogueCar(setup.car);
        enginePower = ShownRating(previewCar.acceleration, previewCar.package);
        break;
    case GameModePoliceChase:
        // The main menu leaves 1.0; the chase screen shows the police car.
        career.chaseEpisode = setup.race;
        career.chaseCarModel = setup.car;
        LoadCatalogueCar(setup.car);
        enginePower = 1.0f;
        break;
    default:
        // Career: race number = race in episode + 4 x episode; "Start!" sets 0.75.
        career.episode = (setup.race - 1) / 4;
        career.raceInEpisode = setup.race - 4 * career.episode;
        RestoreOwnedCar();
        // A chase race's information screen shows the police car instead.
        if (setup.kind == RaceKindChase) LoadCatalogueCar(setup.car);
        enginePower = 0.75f;
        break;
    }
    cityTraffic = setup.traffic;
    trafficCarCount = 2 * cityTraffic;   // as the start-up sets it
}

// "Start!": the worker loads the race on the race-loading screen, then the race starts. False when the
// worker did not answer.
inline bool LoadAndStartRace(const RaceSetup& setup)
{
    SetUpFrontEnd(setup);
    soundOn = setup.sound ? 1 : 0;
    SeedGameRand(setup.seed);
    requestedScreen = currentScreen = ScreenRaceLoading;
    loadPhase = LoadPhaseLoadRace;
    RunWorkerPass();
    if (loadPhase.load() != LoadPhaseRaceLoaded) return false;
    // The race-loading screen's start: the toggles are equal before either screen is the race.
    loadPhase = LoadPhaseIdle;
    simStepToggle.store(renderStepToggle.load());
    requestedScreen = ScreenRace;
    currentScreen = ScreenRace;
    raceClockMinutes = 5;
    raceClockSeconds = 59.0f;
    SysTestSetClock(100000);
    ReadFrameClock();   // the menu frames read the clock last
    return true;
}

// True while the worker has handed the turn to the frame: it has published a step and waits.
inline bool TogglesDiffer() { return simStepToggle.load() != renderStepToggle.load(); }

// Waits for the worker thread's answer to a load request; false after about a minute of real time.
inline bool WaitForLoadPhase(int32_t phase)
{
    for (int i = 0; i < 60000 && loadPhase.load() != phase; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return loadPhase.load() == phase;
}

// "Start!" with the worker thread running: it loads the race on the race-loading screen. False when
// it has not answered.
inline bool LoadRaceOnTheWorker()
{
    requestedScreen = currentScreen = ScreenRaceLoading;
    loadPhase = LoadPhaseLoadRace;
    return WaitForLoadPhase(LoadPhaseRaceLoaded);
}

// The race-loading screen's end with the worker thread running: the frame clock starts again and
// the race is entered with the toggles equal, so the worker takes the first step at once.
inline void EnterLoadedRace()
{
    SysTestSetClock(100000);
    ReadFrameClock();   // the menu frames read the clock last
    loadPhase = LoadPhaseIdle;
    requestedScreen = currentScreen = ScreenRace;
    simStepToggle.store(renderStepToggle.load());
}

// The race-unloading screen with the worker thread running, then the main menu. False when the
// worker has not answered.
inline bool UnloadRaceOnTheWorker()
{
    requestedScreen = currentScreen = ScreenRaceUnloading;
    loadPhase = LoadPhaseUnloadRace;
    const bool unloaded = WaitForLoadPhase(LoadPhaseRaceUnloaded);
    loadPhase = LoadPhaseIdle;
    requestedScreen = currentScreen = ScreenMainMenu;
    return unloaded;
}

// The race-unloading screen: the worker unloads the race and loads the garage again.
inline bool UnloadRace()
{
    for (auto& k : keyDown) k.store(0);
    requestedScreen = currentScreen = ScreenRaceUnloading;
    loadPhase = LoadPhaseUnloadRace;
    RunWorkerPass();
    const bool ok = loadPhase.load() == LoadPhaseRaceUnloaded;
    loadPhase = LoadPhaseIdle;
    requestedScreen = currentScreen = ScreenMainMenu;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The race frame's share of a step (main thread, while the worker waits): the copies it draws from,
// the start countdown and the finish banners' timer, and the toggle.

struct FrameCopies {
    Matrix4 carMatrix[MaxRaceCars];
    Matrix4 trafficMatrix[kMaxTrafficMatrices];
    RaceCarStatus status[MaxRaceCars];
    float stepDt = 0.0f;
};

inline void CopyStepForFrame(FrameCopies& copies)
{
    for (int i = 0; i < MaxRaceCars; i++) copies.carMatrix[i] = *raceCarMatrixSteps[i];
    for (int i = 0; i < kMaxTrafficMatrices; i++) copies.trafficMatrix[i] = *trafficCarMatrixSteps[i];
    TakeRaceStatusSnapshot();
    std::copy(raceStatusDraw, raceStatusDraw + MaxRaceCars, copies.status);
    CopyWorldPropsDraw();
    SnapshotTyreEffects();
    copies.stepDt = stepDt100;
    // The countdown releases the race once its timer passes 11 s; after the finish the banners count it.
    const bool over = raceOver.load() != 0;
    if (!over && (raceCountdown.load() || (racePhaseTimer.load() > 0.0f && racePhaseTimer.load() < 13.0f))) {
        if (stepDt100 < 9.5f) racePhaseTimer = racePhaseTimer.load() + 0.01f * stepDt100;
        if (racePhaseTimer.load() > 11.0f) raceCountdown = 0;
        if (racePhaseTimer.load() > 13.0f) racePhaseTimer = 0.0f;
    } else if (over && stepDt100 < 9.5f) {
        racePhaseTimer = racePhaseTimer.load() + 0.01f * stepDt100;
    }
}

// The frame hands the turn back to the worker.
inline void HandTurnBack() { renderStepToggle.store(renderStepToggle.load() ^ 1u); }

// ---------------------------------------------------------------------------------------------
// The player's test driver. It sees only what the race frame sees (the step copies of car 0 and the
// route) and presses the bound keys.

inline neV3 MatrixPos(const Matrix4& m) { return MakeV3(m.m[12], m.m[13], m.m[14]); }
inline neV3 MatrixForward(const Matrix4& m) { return MakeV3(m.m[0], m.m[1], m.m[2]); }

inline float FlatDistance(const neV3& a, const neV3& b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

// Signed angle from the flat forward axis to the flat direction d, positive toward the car's left
// (the side the steer-left key turns to).
inline float AngleToLeft(const neV3& forward, const neV3& d)
{
    const float fx = forward[0], fz = forward[2], dx = d[0], dz = d[2];
    const float cross = fz * dx - fx * dz;   // y of d x forward: positive when d lies to the left
    const float dot = fx * dx + fz * dz;
    return std::atan2(cross, dot);
}

inline int RoutePoints() { return racePathLastIndex + 1; }
inline const neV3& RoutePos(int i) { return racePath[((i % RoutePoints()) + RoutePoints()) % RoutePoints()].position; }

class TestDriver {
public:
    enum class Mode { Race, Stop, Hunt };

    Mode mode = Mode::Race;
    float topSpeed = 40.0f;        // m/s on a straight
    float holdBackPoint = -1.0f;   // Race: wait before this progress until released (route points)
    bool released = true;

    // The bound keys one frame of driving holds.
    struct Keys {
        bool left = false, right = false, accelerate = false, brake = false, nitro = false;
    };

    // One frame of driving from the frame's copies: presses the keys it decides on.
    void Drive(const FrameCopies& f)
    {
        const Keys k = Decide(f);
        Press(k.left, k.right, k.accelerate, k.brake, k.nitro);
    }

    // One frame of driving from the frame's copies: the keys to hold, without touching keyDown.
    Keys Decide(const FrameCopies& f)
    {
        const neV3 p = MatrixPos(f.carMatrix[0]);
        const neV3 forward = MatrixForward(f.carMatrix[0]);
        const float v = f.status[0].speed;
        Track(p);
        yawRate = haveForward ? AngleToLeft(lastForward, forward) / FrameSeconds() : 0.0f;
        lastForward = forward;
        haveForward = true;

        bool left = false, right = false, accelerate = false, brake = false;
        if (mode == Mode::Stop || (!released && holdBackPoint >= 0.0f && f.status[0].progress >= holdBackPoint)) {
            brake = v > 0.3f;
        } else {
            // Aim a little ahead along the route; slow for the sharpest bend within braking reach.
            const neV3 target = PointAhead(p, 12.0f + 0.4f * v);
            float want = topSpeed;
            const float bend = BendAhead(p, 25.0f + 2.0f * v + v * v / 14.0f);
            if (bend > 0.35f) want = std::max(12.0f, topSpeed * (1.0f - 0.9f * std::min(bend - 0.35f, 1.0f)));
            neV3 aim = target - p;
            if (mode == Mode::Hunt) Hunt(f, p, aim, want);
            if (const neV3* prop = PropAhead(p, forward)) {
                aim = *prop - p;
                want = std::min(want, 22.0f);
            }
            // Steer by the error the car will have in a moment at its present rate of turn, so that the
            // keys (which only ramp the steering up or let it snap back) do not make it weave.
            const float angle = AngleToLeft(forward, aim) - 0.3f * yawRate;
            left = angle > 0.03f;
            right = angle < -0.03f;
            accelerate = v < want;
            brake = v > want + 4.0f;
            Unstick(f, v, left, right, accelerate, brake);
        }
        return Keys{left, right && !left, accelerate, brake && !accelerate, nitro && accelerate};
    }

    static void Press(bool left, bool right, bool accelerate, bool brake, bool nitroKey = false)
    {
        keyDown[keyBindings[0]].store(left ? 1 : 0);
        keyDown[keyBindings[1]].store(right ? 1 : 0);
        keyDown[keyBindings[2]].store(accelerate ? 1 : 0);
        keyDown[keyBindings[3]].store(brake ? 1 : 0);
        keyDown[keyBindings[4]].store(nitroKey ? 1 : 0);
    }

    // Road-side places to drive into on the way (props to knock over); each is tried once.
    static constexpr int kMaxTargets = 16;
    neV3 targets[kMaxTargets];
    int targetCount = 0;
    int reverseEpisodes = 0;

private:
    // Police chase: go for the nearest racer that is not held yet (from the frame's copies): along the
    // route while it is far, after it once close, closing the last metres gently (a police car that
    // rams its racer at full speed can throw it off the road), then at its own speed beside it.
    void Hunt(const FrameCopies& f, const neV3& p, neV3& aim, float& want)
    {
        nitro = false;
        int best = -1;
        float bestD = 1e30f;
        for (int j = 1; j < MaxRaceCars; j++) {
            if (f.status[j].arrestMeter >= kArrestFull) continue;
            const float d = FlatDistance(p, MatrixPos(f.carMatrix[j]));
            if (d < bestD) best = j, bestD = d;
        }
        if (best < 0) return;
        nitro = bestD > 20.0f;
        if (bestD > 60.0f) return;
        // Within 40 m it follows the racer's own line through the bends.
        const float racerSpeed = f.status[best].speed;
        if (bestD < 40.0f) {
            const neV3 q = MatrixPos(f.carMatrix[best]);
            aim = q + MatrixForward(f.carMatrix[best]) * std::min(bestD * 0.3f, 8.0f) - p;
            want = bestD < 8.0f ? std::max(racerSpeed, 3.0f) : bestD < 20.0f ? racerSpeed + 6.0f : topSpeed;
        }
    }

    // The first untried target within 45 m ahead of the car (within 60 degrees of its heading).
    const neV3* PropAhead(const neV3& p, const neV3& forward)
    {
        for (int k = 0; k < targetCount; k++) {
            if (tried[k]) continue;
            const neV3 d = targets[k] - p;
            const float dist = FlatDistance(p, targets[k]);
            if (dist < 3.0f) {
                tried[k] = true;
                continue;
            }
            if (dist < 45.0f && std::fabs(AngleToLeft(forward, d)) < 1.0f) return &targets[k];
            if (dist < 10.0f) tried[k] = true;   // passed it
        }
        return nullptr;
    }

    bool tried[kMaxTargets] = {};

    // The route point nearest the car, searched a little ahead of the last one (from the whole route at first).
    void Track(const neV3& p)
    {
        const int n = RoutePoints();
        int best = tracked;
        float bestD = 1e30f;
        const int from = tracked < 0 ? 0 : tracked - 3;
        const int count = tracked < 0 ? n : 25;
        for (int k = 0; k < count; k++) {
            const int i = ((from + k) % n + n) % n;
            const float d = FlatDistance(p, racePath[i].position);
            if (d < bestD) best = i, bestD = d;
        }
        // Far from where it was (the game put the car back on the route): search everything again.
        if (bestD > 40.0f && tracked >= 0) {
            tracked = -1;
            Track(p);
            return;
        }
        tracked = best;
    }

    neV3 PointAhead(const neV3& p, float distance) const
    {
        int i = tracked;
        for (int k = 0; k < RoutePoints(); k++, i++)
            if (FlatDistance(p, RoutePos(i)) >= distance) return RoutePos(i);
        return RoutePos(tracked + 1);
    }

    // The largest turn of the route between the car and the point about `distance` ahead.
    float BendAhead(const neV3& p, float distance) const
    {
        float worst = 0.0f;
        int i = tracked;
        neV3 d0 = RoutePos(i + 1) - RoutePos(i);
        for (int k = 1; k < RoutePoints() && FlatDistance(p, RoutePos(i + k)) < distance; k++) {
            const neV3 d1 = RoutePos(i + k + 1) - RoutePos(i + k);
            worst = std::max(worst, std::fabs(AngleToLeft(d0, d1)));
        }
        return worst;
    }

    // Nearly stopped for two seconds after the start: let go (the next brake press engages reverse),
    // back out with the steering turned the other way, then drive on.
    void Unstick(const FrameCopies& f, float v, bool& left, bool& right, bool& accelerate, bool& brake)
    {
        if (backFrames == 0) {
            const bool running = !raceCountdown.load() && !raceOver.load();
            slowFrames = running && v < 1.0f && accelerate ? slowFrames + 1 : 0;
            if (slowFrames * FrameSeconds() > 2.0f) {
                backFrames = static_cast<int>(1.6f / FrameSeconds());
                slowFrames = 0;
                reverseEpisodes++;
            }
            return;
        }
        const int total = static_cast<int>(1.6f / FrameSeconds());
        const int frame = total - backFrames--;
        accelerate = false;
        // Brake to a stop, let go (that arms the reverse), then hold the brake to back out.
        const int settle = static_cast<int>(0.15f / FrameSeconds()) + 1;
        brake = frame < settle || frame >= 2 * settle;
        std::swap(left, right);
        (void)f;
    }

    bool nitro = false;
    int tracked = -1;
    neV3 lastForward;
    bool haveForward = false;
    float yawRate = 0.0f;   // radians per second, positive to the left
    int slowFrames = 0;
    int backFrames = 0;
};

// ---------------------------------------------------------------------------------------------
// What a race showed, gathered from the frame copies after every step.

inline float Seconds(const RaceTime& t) { return t.minutes * 60.0f + t.seconds + t.hundredths * 0.01f; }

struct RaceLog {
    int steps = 0;
    int lapsCompleted[MaxRaceCars] = {};
    float lapSeconds[MaxRaceCars][kRaceLaps] = {};   // the laps of the race, each car
    float slowestLap[MaxRaceCars] = {};
    float finishSeconds[MaxRaceCars] = {-1.0f, -1.0f, -1.0f, -1.0f};   // race time at the 4th completed lap
    int playerRecoveries = 0;
    int reverseEpisodes[MaxRaceCars] = {};
    float longestStall[MaxRaceCars] = {};    // seconds without any rise of the progress while the race ran
    bool finite = true;
    int lastLap[MaxRaceCars] = {};
    float lastLapKey[MaxRaceCars] = {};
    float lastRaceSeconds[MaxRaceCars] = {};
    float lastLapStart[MaxRaceCars] = {};
    float bestProgress[MaxRaceCars] = {};
    float stall[MaxRaceCars] = {};
    uint8_t lastReversing[MaxRaceCars] = {};
    float lastCooldown = 0.0f;

    // Traffic, from the published matrices: how far from the route line a placed car got, its longest
    // standstill, and its placements (jumps).
    float trafficMaxRouteDistance[kMaxTrafficMatrices] = {};
    float trafficLongestStop[kMaxTrafficMatrices] = {};
    float trafficDriven[kMaxTrafficMatrices] = {};     // metres
    int trafficPlacements[kMaxTrafficMatrices] = {};
    float trafficStop[kMaxTrafficMatrices] = {};
    neV3 trafficLast[kMaxTrafficMatrices];
    bool trafficSeen[kMaxTrafficMatrices] = {};

    // Tyre marks and smoke as the frame's draw copies show them (every tenth frame).
    float strongestMark = 0.0f;
    int livePuffs = 0;         // most puffs alive in one frame
    float oldestPuff = 0.0f;

    // Props knocked over, from the props' draw copies: a body tipped or moved off its rest place.
    int propsKnocked = 0;
    bool knocked[kMaxWorldProps] = {};

    bool Finished(int car) const { return finishSeconds[car] >= 0.0f; }
    void ObserveTraffic(const FrameCopies& f);
    void ObserveProps();
    void ObserveTyreEffects();

    // Reads the worker's live records too: call it only between steps (single-thread tests, or on the
    // worker's side of the hand-over).
    void Observe(const FrameCopies& f)
    {
        steps++;
        const bool running = !raceCountdown.load() && !raceOver.load();
        for (int c = 0; c < MaxRaceCars; c++) {
            const RaceCarStatus& s = f.status[c];
            const float now = Seconds(s.raceTime);
            // A car's lap counter goes 0 -> 1 at the start line; every later pass completes a lap and
            // restarts the lap clock (the player's last pass leaves the counter at 4).
            const float lapKey = TimeKey(s.lapTime.minutes, s.lapTime.seconds, s.lapTime.hundredths);
            const bool passed = s.lap > lastLap[c] || (lastLap[c] >= 1 && lapKey < lastLapKey[c]);
            if (passed && lastLap[c] >= 1 && lapsCompleted[c] < kRaceLaps) {
                const int n = lapsCompleted[c]++;
                const float lap = now - lastLapStart[c];
                lapSeconds[c][n] = lap;
                slowestLap[c] = std::max(slowestLap[c], lap);
                if (lapsCompleted[c] == kRaceLaps) finishSeconds[c] = now;
            }
            if (passed) lastLapStart[c] = now;
            lastLap[c] = s.lap;
            lastLapKey[c] = lapKey;
            lastRaceSeconds[c] = now;
            if (s.progress > bestProgress[c] + 0.05f) {
                bestProgress[c] = s.progress;
                stall[c] = 0.0f;
            } else if (running && !Finished(c)) {
                stall[c] += FrameSeconds();
                longestStall[c] = std::max(longestStall[c], stall[c]);
            }
            const RaceCar& car = raceCars[c];
            if (car.aiReversing && !lastReversing[c]) reverseEpisodes[c]++;
            lastReversing[c] = car.aiReversing;
            for (int k = 0; k < 16; k++)
                if (!std::isfinite(f.carMatrix[c].m[k])) finite = false;
        }
        ObserveTraffic(f);
        ObserveProps();
        if (steps % 10 == 0) ObserveTyreEffects();
        // The player's car put back on the route.
        const float cooldown = raceCars[0].respawnCooldown;
        if (cooldown > lastCooldown + 0.5f) playerRecoveries++;
        lastCooldown = cooldown;
    }
};

inline void RaceLog::ObserveTraffic(const FrameCopies& f)
{
    const int count = cityTraffic > 0 ? std::min<int>(trafficCarCount, kMaxTrafficMatrices) : 0;
    for (int k = 0; k < count; k++) {
        const neV3 p = MatrixPos(f.trafficMatrix[k]);
        if (p[1] < -1000.0f || !std::isfinite(p[1])) continue;   // still waiting below the world
        if (trafficSeen[k]) {
            const float moved = FlatDistance(trafficLast[k], p);
            if (moved > 30.0f) {
                trafficPlacements[k]++;
                trafficStop[k] = 0.0f;
            } else {
                trafficDriven[k] += moved;
                trafficStop[k] = moved < 0.3f * FrameSeconds() ? trafficStop[k] + FrameSeconds() : 0.0f;
                trafficLongestStop[k] = std::max(trafficLongestStop[k], trafficStop[k]);
            }
        } else {
            trafficPlacements[k]++;
        }
        trafficSeen[k] = true;
        trafficLast[k] = p;
        float nearest = 1e30f;
        for (int i = 0; i < RoutePoints(); i++) nearest = std::min(nearest, FlatDistance(p, racePath[i].position));
        trafficMaxRouteDistance[k] = std::max(trafficMaxRouteDistance[k], nearest);
    }
}

inline void RaceLog::ObserveTyreEffects()
{
    int live = 0;
    for (int c = 0; c < kTyreEffectCars; c++)
        for (int w = 0; w < kTyreEffectWheels; w++) {
            for (const TyreMarkQuad& q : tyreMarksDraw[c][w]) strongestMark = std::max(strongestMark, q.newAlpha);
            for (const SmokePuff& p : tyreSmokeDraw[c][w])
                if (p.alive) {
                    live++;
                    oldestPuff = std::max(oldestPuff, p.age);
                }
        }
    livePuffs = std::max(livePuffs, live);
}

inline void RaceLog::ObserveProps()
{
    for (int i = 0; i < propCountDraw && i < kMaxWorldProps; i++) {
        const PropDrawState& d = propsDraw[i];
        if (knocked[i] || !d.awake || d.bodyCount < 1) continue;
        const neV3 rest = worldProps[i].position + worldProps[i].bodyOffsets[0];
        const neT3& t = d.bodyTransforms[0];
        const float moved = std::sqrt((t.pos - rest).LengthSq());
        if (moved > 0.5f || t.rot.M[1][1] < 0.8f) {
            knocked[i] = true;
            propsKnocked++;
        }
    }
}

// A single-thread race: each frame drives, advances the clock, runs the worker's pass (the step) and
// takes the frame's share; the copies start from the loaded grid.
struct RaceRun {
    TestDriver driver;
    FrameCopies copies;
    RaceLog log;

    RaceRun()
    {
        for (int i = 0; i < MaxRaceCars; i++) copies.carMatrix[i] = *raceCarMatrixSteps[i];
    }

    void Frame()
    {
        driver.Drive(copies);
        SysTestAdvanceClock(frameMs);
        RunWorkerPass();
        CopyStepForFrame(copies);
        log.Observe(copies);
        HandTurnBack();
    }

    // Frames until done() or `seconds` of race time more; true when done() held.
    template <class Done>
    bool RunUntil(float seconds, Done done)
    {
        const int last = log.steps + static_cast<int>(seconds / FrameSeconds());
        while (log.steps < last)
            if (done()) return true;
            else Frame();
        return done();
    }
};

inline std::string LapsText(const RaceLog& log, int car)
{
    std::string s;
    char buf[32];
    for (int n = 0; n < log.lapsCompleted[car]; n++) {
        std::snprintf(buf, sizeof buf, "%s%.1f", n ? " " : "", log.lapSeconds[car][n]);
        s += buf;
    }
    return s;
}

}  // namespace races
