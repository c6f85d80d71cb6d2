// Empty stand-ins for functions and globals the shell calls whose own files have not landed yet.
// Each goes away when its real definition lands.
#include "assets/scene.h"
#include "sim/rules.h"
#include "sim/simstep.h"

// Scene loads.
void RunStartupLoad() {}
void LoadCarSlotModels(int) {}
void LoadRaceScene(int) {}
void UnloadRaceScene() {}

// Race step and rules.
void SimulateRaceStep() {}
std::atomic<uint8_t> raceOver{0};
