// What the race screens' tests share: the fixture that starts the game once and drives the real
// pass without the garage scene, the cars' results as a race leaves them, a worker pass whose loads
// are counted instead of run, and the printed text at a place.
#pragma once

#include <cstring>

#include "../support/frontend_game.h"
#include "assets/route.h"
#include "hud/routemap.h"
#include "net/net.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"

namespace racescreens {

using namespace fegame;

struct RaceScreensTest : ::testing::Test {
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        SkipGarageScene(true);
        soundOn = 0;
        musicOn = 0;
        MakeBuiltInCareer(career);
        std::strcpy(career.playerName, "Ace");
    }
    void TearDown() override
    {
        SkipGarageScene(false);
        soundOn = 0;
        musicOn = 0;
        loadPhase = LoadPhaseIdle;
        netRole = NetRoleSingle;
        netSlotCount = 0;
        netHostState = 0;
        netClientState = -1;
    }
};

inline RaceTime Time(int32_t minutes, int32_t seconds, float hundredths) { return {minutes, seconds, hundredths}; }

// Loads and unloads the worker did since the last reset, with nothing really loaded.
inline int racesLoaded = 0;
inline int racesUnloaded = 0;
inline void CountLoad(int) { racesLoaded++; }
inline void CountUnload() { racesUnloaded++; }
inline void NoGl() {}
inline void NoCurrent(bool) {}
inline void NoCarLoad(int) {}

// One worker pass on this thread, its race loads and unloads counted.
inline void ServeCounted()
{
    const WorkerCallees saved = workerCallees;
    workerCallees.loadRaceScene = CountLoad;
    workerCallees.unloadRaceScene = CountUnload;
    workerCallees.loadCarSlotModels = NoCarLoad;
    workerCallees.finish = NoGl;
    workerCallees.makeLoaderCurrent = NoCurrent;
    RunWorkerPass();
    workerCallees = saved;
}

// The text printed at (x, y) as passed to the printer, or null.
inline const PrintedText* TextAt(const TextCapture& capture, float x, float y)
{
    for (const PrintedText& t : capture.texts)
        if (t.x == x && t.y == y) return &t;
    return nullptr;
}

inline std::string TextOrNone(const TextCapture& capture, float x, float y)
{
    const PrintedText* t = TextAt(capture, x, y);
    return t ? t->text : std::string("<none>");
}

}  // namespace racescreens
