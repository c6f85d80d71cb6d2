// The simulation step of a race on the worker thread.
#include "sim/simstep.h"

#include <algorithm>
#include <cstring>

#include "assets/quadtree.h"
#include "net/net.h"
#include "physics/physics.h"
#include "render/camera.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/traffic.h"
#include "sim/tyremarks.h"
#include "sim/rules.h"

float frameRate = 0.0f;
float stepDt100 = 0.0f;
float stepSeconds = 0.0f;
float raceAmbientFade = 0.0f;

std::atomic<int> raceClockMinutes{0};
std::atomic<float> raceClockSeconds{0.0f};
std::atomic<uint8_t> raceTimeUp{0};

Matrix4 raceCarMatrixStep0, raceCarMatrixStep1, raceCarMatrixStep2, raceCarMatrixStep3;
Matrix4 trafficCarMatrixStep0, trafficCarMatrixStep1, trafficCarMatrixStep2, trafficCarMatrixStep3;
Matrix4* const raceCarMatrixSteps[MaxRaceCars] = {&raceCarMatrixStep0, &raceCarMatrixStep1, &raceCarMatrixStep2,
                                                  &raceCarMatrixStep3};
Matrix4* const trafficCarMatrixSteps[kMaxTrafficMatrices] = {&trafficCarMatrixStep0, &trafficCarMatrixStep1,
                                                             &trafficCarMatrixStep2, &trafficCarMatrixStep3};

int32_t simVisibleCells[kMaxCellList + 1];
int32_t simReflectionCells[kMaxCellList + 1];
int32_t stepVisibleCells[kMaxCellList];
float stepVisibleCellDistanceSq[kMaxCellList];
int32_t stepVisibleCellCount = 0;
int32_t stepReflectionCells[kMaxCellList];
int32_t stepReflectionCellCount = 0;

RaceCarStatus raceStatusStep[MaxRaceCars];
RaceCarStatus raceStatusDraw[MaxRaceCars];

namespace {

// A body transform as a GL column-major matrix: rotation in the upper 3x3, position in the last column.
void BodyMatrix(const neRigidBody* body, Matrix4& out)
{
    neT3 t = body->GetTransform();
    for (int c = 0; c < 3; c++) {
        out.m[c * 4 + 0] = t.rot.M[c][0];
        out.m[c * 4 + 1] = t.rot.M[c][1];
        out.m[c * 4 + 2] = t.rot.M[c][2];
        out.m[c * 4 + 3] = 0.0f;
    }
    out.m[12] = t.pos[0];
    out.m[13] = t.pos[1];
    out.m[14] = t.pos[2];
    out.m[15] = 1.0f;
}

// The race values the HUD reads; a client's places come from the received progress, its speeds from
// the received velocities.
void PublishStatus(const RaceCar& car);

// Every live field of a car into its step copy.
void PublishCar(RaceCar& car)
{
    std::memcpy(car.wheelDropStep, car.wheelDrop, sizeof car.wheelDrop);
    std::memcpy(car.wheelSpinStep, car.wheelSpin, sizeof car.wheelSpin);
    std::memcpy(car.skidHeadStep, car.skidHead, sizeof car.skidHead);
    car.velocityStep = car.velocity;
    car.speedBlendStep = car.speedBlend;
    car.nitroGlowStep = car.nitroGlow;
    car.respawnCooldownStep = car.respawnCooldown;
    car.leanXStep = car.leanX;
    car.leanZStep = car.leanZ;
    car.leanBoostStep = car.leanBoost;
    PublishStatus(car);
}

void PublishStatus(const RaceCar& car)
{
    RaceCarStatus& s = raceStatusStep[car.index];
    s.place = car.place;
    s.lap = car.lap;
    s.gear = car.gear;
    s.rpm = car.rpm;
    s.speed = car.speed;
    s.nitro = car.nitro;
    s.raceTime = car.raceTime;
    s.lapTime = car.lapTime;
    s.bestLap = car.bestLap;
    s.trapBest = car.trapBest;
    s.trapCount = car.trapCount;
    s.trapAverage = car.trapAverage;
    s.arrestMeter = car.arrestMeter;
    s.arrestedCount = car.arrestedCount;
    s.progress = car.progress;
    s.nitroExhausted = car.nitroExhausted;
    s.nextCheckpoint = car.nextCheckpoint;
}

// Traffic drives only in single-player races with the city traffic on.
bool TrafficRuns() { return cityTraffic > 0 && netRole.load() == NetRoleSingle; }

void CollectCells(int32_t* list)
{
    list[kMaxCellList] = 0;
    if (worldQuadtreeRoot) worldQuadtreeRoot->CollectVisibleLeaves(frustumPlanes, list);
}

}  // namespace

float SmoothedStepSeconds(float a, float previous)
{
    if (previous != 0.0f) {
        if (a < 0.8f * previous) a = 0.8f * previous;
        if (a > 1.2f * previous) a = 1.2f * previous;
        if (a > kStepCapSeconds) a = kStepCapSeconds;
    }
    return a;
}

void StepPhysics()
{
    float a = SmoothedStepSeconds(dtSeconds, stepSeconds);
    stepSeconds = a;
    // Kept as designed: a step whose time reaches the cap runs neither the cars nor the physics.
    if (!(a < kStepCapSeconds)) return;
    raceCars[0].UpdatePlayer(dt100);
    // On a host the first cars after the player's belong to its remote players.
    const int remote = netRole.load() == NetRoleHost ? std::clamp<int>(netRemoteCarCount.load(), 0, MaxRaceCars - 1) : 0;
    for (int i = 1; i < MaxRaceCars; i++) {
        if (i - 1 < remote) raceCars[i].UpdateRemotePlayer(dt100, i - 1);
        else raceCars[i].UpdateAi(dt100);
    }
    if (TrafficRuns())
        for (int k = 0; k < trafficCarCount && k < kTrafficCarRecords; k++) trafficCars[k].Update(dt100);
    physicsSimulator->Advance(kPhysicsTimeScale * a, kPhysicsSubSteps, nullptr);
}

void SimulateRaceStep()
{
    if (!physicsSimulator) return;   // no race world: nothing to step
    const int role = netRole.load();
    if (role == NetRoleHost) HostReceiveInputs(kNetPort);
    else if (role == NetRoleClient) ClientReceiveRaceState(kNetPort);
    const bool client = role == NetRoleClient;
    UpdateFrameClock();
    frameRate = 1.0f / frameSeconds.load();
    stepDt100 = dt100;

    // The race clock: nothing lowers its seconds in a single-player race, so it never runs out there.
    // A client runs no clock, physics, traffic or props: its host's packet set them.
    if (!client && raceClockSeconds.load(std::memory_order_acquire) < 0.0f) {
        raceClockMinutes.fetch_sub(1);
        raceClockSeconds.store(59.0f);
        if (raceClockMinutes.load() < 0) {
            raceClockMinutes.store(0);
            raceClockSeconds.store(0.0f);
            raceTimeUp.store(1);
            EndRace();
        }
    }
    if (!client) {
        StepPhysics();
        if (TrafficRuns()) UpdateTraffic();
        UpdateWorldProps(dt100);
    } else {
        for (int i = 0; i < MaxRaceCars; i++) raceCars[i].ApplyReplicatedEffects();
    }
    AgeTyreSmoke(dt100);

    raceAmbientFade += 0.004f * dt100;
    pointSound.SetGain(std::min(std::max(raceAmbientFade, 0.0f), 1.0f));

    if (!client) {
        for (int i = 0; i < MaxRaceCars; i++) BodyMatrix(raceCars[i].body, *raceCarMatrixSteps[i]);
        if (TrafficRuns())
            for (int k = 0; k < kMaxTrafficMatrices && k < trafficCarCount; k++)
                if (trafficCars[k].body) BodyMatrix(trafficCars[k].body, *trafficCarMatrixSteps[k]);
        for (int i = 0; i < MaxRaceCars; i++) PublishCar(raceCars[i]);
    } else {
        // The packet wrote the matrices and the step copies.
        for (int i = 0; i < MaxRaceCars; i++) PublishStatus(raceCars[i]);
    }
    PublishTyreEffects();

    UpdateCamera(0, 0);
    stepCameraUp = simCameraUp;
    stepCameraEye = simCameraEye;
    stepCameraTarget = simCameraTarget;
    stepCameraDir = simCameraDir;

    ComputeViewFrustum(0);
    CollectCells(simVisibleCells);
    const int visible = std::clamp<int>(simVisibleCells[kMaxCellList], 0, kMaxCellList);
    for (int k = 0; k < visible; k++) {
        int cell = simVisibleCells[k];
        float dx = 0.0f, dz = 0.0f;
        if (cell >= 0 && cell < worldCellCount && worldCells) {
            dx = worldCells[cell].centre[0] - cameraEye[0];
            dz = worldCells[cell].centre[2] - cameraEye[2];
        }
        stepVisibleCells[k] = cell;
        stepVisibleCellDistanceSq[k] = dx * dx + dz * dz;
    }
    stepVisibleCellCount = visible;

    ComputeViewFrustum(1);
    CollectCells(simReflectionCells);
    const int reflected = std::clamp<int>(simReflectionCells[kMaxCellList], 0, kMaxCellList);
    std::memcpy(stepReflectionCells, simReflectionCells, sizeof(int32_t) * reflected);
    stepReflectionCellCount = reflected;

    if (role == NetRoleHost) HostSendRaceState(kNetPort);
    else if (role == NetRoleClient) ClientSendInput(kNetPort);
}

void TakeRaceStatusSnapshot()
{
    std::memcpy(raceStatusDraw, raceStatusStep, sizeof raceStatusStep);
}
