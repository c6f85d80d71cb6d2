// Test fixture of the race rules: four bare car bodies without gravity in a simulator of their own, a
// generated circular route, and the race state reset to a running race.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "assets/route.h"
#include "frontend/career.h"
#include "physics/physics.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/drivers.h"
#include "sim/drivetrain.h"
#include "sim/racecar.h"
#include "sim/rules.h"

// A closed circle of points about spacing metres apart, 1 m up; every checkpointEvery-th point (and
// point 0 when point0Kind says so) is a checkpoint.
inline void MakeCircleRoute(int points, float spacing, int checkpointEvery, int point0Kind = 1)
{
    const double radius = points * spacing / (2.0 * 3.14159265358979);
    for (int i = 0; i < points; i++) {
        double a = 2.0 * 3.14159265358979 * i / points;
        racePath[i].position = MakeV3((float)(radius * std::sin(a)), 1.0f, (float)(-radius * std::cos(a) + radius));
        racePath[i].kind = (checkpointEvery > 0 && i % checkpointEvery == 0) ? 1 : 0;
    }
    racePath[0].kind = point0Kind;
    racePathLastIndex = points - 1;
}

inline neV3 RoutePoint(int i) { return racePath[WrapRouteIndex(i)].position; }

class RaceRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = neSimulator::CreateSimulator(neSimulatorSizeInfo{});
        for (int i = 0; i < MaxRaceCars; i++) {
            raceCars[i] = RaceCar();
            neRigidBody* body = sim->CreateRigidBody();
            body->GravityEnable(false);
            body->SetMass(100.0f);
            raceCars[i].body = body;
            raceCars[i].index = i;
            raceCars[i].place = 4;
            raceCars[i].nitro = 0.0f;
            raceCars[i].exhaustFactor = 1.0f;
            raceCars[i].revPhase = 1.0f + 0.5f * i;
            Place(i, MakeV3(1000.0f + 50.0f * i, 1.0f, 1000.0f));
        }
        MakeCircleRoute(200, 7.0f, 25);
        raceLaps = kRaceLaps;
        raceCountdown = 0;
        raceOver = 0;
        racePhaseTimer = 7.0f;
        netHostState = -1;
        career.raceKind = RaceKindCircle;
        soundOn = 0;
        enginePower = 0.75f;
        playerShiftTimer = 0.0f;
        engineVolume = kMinEngineVolume;
        playerUpsideDownTimer = 0.0f;
        aiWobblePhase = 0.0f;
        const int32_t keys[kKeyBindingCount] = {0x25, 0x27, 0x26, 0x28, 0x20};
        for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = keys[k];
        ReleaseKeys();
    }

    void TearDown() override
    {
        for (int i = 0; i < MaxRaceCars; i++) raceCars[i].body = nullptr;
        neSimulator::DestroySimulator(sim);
        ReleaseKeys();
    }

    static void ReleaseKeys()
    {
        for (auto& k : keyDown) k.store(0);
    }
    static void Hold(int binding, bool down) { keyDown[keyBindings[binding]].store(down ? 1 : 0); }

    static void Place(int car, const neV3& pos) { raceCars[car].body->SetPos(pos); }
    static void SetVelocity(int car, const neV3& v) { raceCars[car].body->SetVelocity(v); }
    // The car's speed as its update would have read it.
    static void SetSpeed(int car, float v)
    {
        raceCars[car].velocity = MakeV3(v, 0.0f, 0.0f);
        raceCars[car].speed = v;
    }

    neSimulator* sim = nullptr;
};
