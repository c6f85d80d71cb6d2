// Whole headless races on the generated base/: the route and the physics terrain of a race loaded
// without GL, the race state reset as the race load does, a frame clock of fixed frame times, and a
// small test driver that presses the player's bound keys.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "assets/model.h"
#include "assets/route.h"
#include "assets/scene.h"
#include "frontend/career.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/vecmath.h"
#include "sim/drivers.h"
#include "sim/drivetrain.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"

namespace racetest {

constexpr const char* kTerrainFile = "base/world/models/physic.sbm";
constexpr uint32_t kFrameMs = 33;   // a 30 Hz frame: 2.5 x 0.033 s of physics per step

inline bool HaveGeneratedBase()
{
    return std::filesystem::exists(kTerrainFile) && std::filesystem::exists("base/world/races/1.ai");
}

// The race load's part that needs no GL: route, terrain, the cars' models, the race state, the world
// (with traffic cars when asked; no props).
inline bool LoadHeadlessRace(int race, int kind, float power, int traffic = 0)
{
    InitGameTables();
    if (!LoadRacePath(race)) return false;
    career.raceKind = kind;
    enginePower = power;
    soundOn = 0;
    cityTraffic = traffic > 0 ? 1 : 0;
    trafficCarCount = traffic;
    worldPropCount = 0;
    for (int c = 0; c < MaxRaceCars; c++) {
        raceCars[c].model = (race + 3 * c) % 15;
        raceCars[c].raceTime = raceCars[c].lapTime = raceCars[c].bestLap = RaceTime{};
    }
    if (kind == RaceKindPursuit) raceCars[3].model = 15;
    if (kind == RaceKindChase) raceCars[0].model = 16;
    raceLaps = kRaceLaps;
    raceCountdown = 1;
    raceOver = 0;
    racePhaseTimer = 7.0f;
    raceTimeUp = 0;
    netHostState = -1;
    // The process-wide driving state as at program start, so a race runs the same in any process.
    stepSeconds = 0.0f;
    aiWobblePhase = 0.0f;
    playerShiftTimer = 0.0f;
    engineVolume = kMinEngineVolume;
    playerUpsideDownTimer = 0.0f;
    for (int c = 0; c < MaxRaceCars; c++) {
        RaceCar& car = raceCars[c];
        car.gear = 0;
        car.braking = car.reverseEngaged = car.aiReversing = 0;
        car.aiReverseTimer = car.bumpTimer = car.respawnCooldown = car.crashGain = car.backfire = 0.0f;
        car.rpm = car.targetRpm = car.throttle = 0.0f;
    }
    SeedGameRand(9);
    physicsModel = new Ms3dModel();
    if (!physicsModel->Load(kTerrainFile)) return false;
    CreatePhysicsWorld();
    SysTestSetClock(1000);
    ReadFrameClock();
    return true;
}

inline void UnloadHeadlessRace()
{
    DestroyPhysicsWorld();
    for (auto& k : keyDown) k.store(0);
    SysTestUseRealClock();
}

inline void SetKey(int binding, bool down) { keyDown[keyBindings[binding]].store(down ? 1 : 0); }

inline float FlatHeading(const neV3& from, const neV3& to, const neV3& forward)
{
    neV3 d = to - from;
    d[1] = 0.0f;
    neV3 f = forward;
    f[1] = 0.0f;
    if (d.LengthSq() < 1e-6f || f.LengthSq() < 1e-6f) return 0.0f;
    return SafeHeadingDelta(f, d);
}

// Stuck against something (under 1 m/s for 60 frames after the countdown): brake, let go to arm
// reverse, then hold the brake to back out for the rest of 70 frames, steering the other way.
inline void BackOutWhenStuck(float v, int& stuckFrames, int& backingFrames, bool& left, bool& right,
                             bool& accelerate, bool& brake)
{
    constexpr int kBackingFrames = 70;
    if (backingFrames == 0) {
        stuckFrames = (v < 1.0f && !raceCountdown.load()) ? stuckFrames + 1 : 0;
        if (stuckFrames > 60) {
            backingFrames = kBackingFrames;
            stuckFrames = 0;
        }
    }
    if (backingFrames > 0) {
        const int frame = kBackingFrames - backingFrames;
        backingFrames--;
        accelerate = false;
        brake = frame < 5 || frame >= 10;
        std::swap(left, right);
    }
}

// The player's test driver: follows the route a few points ahead of the car, slows for corners, backs
// out when it is stuck; or brakes to a stop and keeps still.
class TestDriver {
public:
    enum class Mode { Race, Stop };
    Mode mode = Mode::Race;
    float cornerSpeed = 16.0f;   // m/s it slows to for a sharp corner ahead
    float topSpeed = 1000.0f;    // m/s it never accelerates beyond

    void Drive()
    {
        const RaceCar& car = raceCars[0];
        const neT3 t = car.body->GetTransform();
        const neV3 p = t.pos;
        const float v = std::sqrt(car.body->GetVelocity().LengthSq());
        bool left = false, right = false, accelerate = false, brake = false;
        if (mode == Mode::Stop) {
            brake = v > 0.5f;
        } else {
            const int n = racePathLastIndex + 1;
            int base = std::max(car.pathPoint, aimFloor);
            neV3 target = racePath[(base + 3) % n].position;
            neV3 ahead = racePath[(base + 10) % n].position;
            const float steer = FlatHeading(p, target, t.rot.M[0]);
            const float corner = std::fabs(FlatHeading(p, ahead, t.rot.M[0]));
            left = steer > 0.03f;
            right = steer < -0.03f;
            const bool sharp = corner > 0.5f;
            accelerate = !(sharp && v > cornerSpeed) && v < topSpeed;
            brake = sharp && v > cornerSpeed + 4.0f;
            BackOutWhenStuck(v, stuckTime, backing, left, right, accelerate, brake);
        }
        SetKey(0, left);
        SetKey(1, right && !left);
        SetKey(2, accelerate);
        SetKey(3, brake && !accelerate);
        SetKey(4, false);
    }

    int aimFloor = 0;
    int stuckTime = 0;
    int backing = 0;
};

// What one race showed.
struct RaceLog {
    int steps = 0;
    int playerRecoveries = 0;
    int reverseEpisodes[MaxRaceCars] = {};
    float slowestLap = 0.0f;        // seconds, over all completed laps of the computer cars
    int lapsCompleted[MaxRaceCars] = {};
    bool finite = true;
    int finishStep[MaxRaceCars] = {-1, -1, -1, -1};   // the step at which a car completed its 4th lap
};

inline float Seconds(const RaceTime& t) { return t.minutes * 60.0f + t.seconds + t.hundredths * 0.01f; }

// Runs race steps until done() or the step budget; the main thread's share (countdown, phase timer,
// the snapshot) is done inline.
template <class Done>
RaceLog RunRace(TestDriver& driver, int maxSteps, int countdownSteps, Done done)
{
    RaceLog log;
    int prevLap[MaxRaceCars];
    uint8_t prevReversing[MaxRaceCars];
    RaceTime prevLapTime[MaxRaceCars];
    for (int c = 0; c < MaxRaceCars; c++) {
        prevLap[c] = raceCars[c].lap;
        prevReversing[c] = raceCars[c].aiReversing;
        prevLapTime[c] = raceCars[c].lapTime;
    }
    for (int step = 0; step < maxSteps && !done(); step++) {
        driver.Drive();
        SysTestAdvanceClock(kFrameMs);
        SimulateRaceStep();
        TakeRaceStatusSnapshot();
        log.steps++;
        if (step == countdownSteps) raceCountdown = 0;
        if (stepDt100 < 9.5f) racePhaseTimer += 0.01f * stepDt100;
        for (int c = 0; c < MaxRaceCars; c++) {
            RaceCar& car = raceCars[c];
            // A completed lap restarts the lap clock (the start pass, from lap 0, is not one).
            const bool restarted = TimeKey(car.lapTime.minutes, car.lapTime.seconds, car.lapTime.hundredths) <
                                   TimeKey(prevLapTime[c].minutes, prevLapTime[c].seconds, prevLapTime[c].hundredths);
            if (prevLap[c] >= 1 && restarted) {
                log.lapsCompleted[c]++;
                if (c > 0) log.slowestLap = std::max(log.slowestLap, Seconds(prevLapTime[c]));
                if (log.lapsCompleted[c] == kRaceLaps) log.finishStep[c] = step;
            }
            if (c > 0 && car.aiReversing && !prevReversing[c]) log.reverseEpisodes[c]++;
            if (c == 0 && car.respawnCooldown == 1.0f) log.playerRecoveries++;
            const neV3 p = car.body->GetPos();
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) log.finite = false;
            prevLap[c] = car.lap;
            prevReversing[c] = car.aiReversing;
            prevLapTime[c] = car.lapTime;
        }
    }
    return log;
}

}  // namespace racetest
