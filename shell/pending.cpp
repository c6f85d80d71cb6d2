// Empty stand-ins for functions and globals the shell calls whose own files have not landed yet.
// Each goes away when its real definition lands.
#include "assets/scene.h"
#include "sim/physworld.h"
#include "sim/props.h"

// Scene loads.
void RunStartupLoad() {}
void LoadCarSlotModels(int) {}
void LoadRaceScene(int) {}
void UnloadRaceScene() {}

// Physics world and props.
neSimulator* physicsSimulator = nullptr;
void UpdateWorldProps(float) {}
