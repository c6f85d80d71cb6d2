// Empty stand-ins for functions and globals the shell calls whose own files have not landed yet.
// Each goes away when its real definition lands.
#include "assets/scene.h"

// Scene loads.
void RunStartupLoad() {}
void LoadCarSlotModels(int) {}
void LoadRaceScene(int) {}
void UnloadRaceScene() {}

// Neighbours of the race cars' physics world.
#include "sim/racecar.h"
#include "sim/traffic.h"
TrafficCar trafficCars[kTrafficCarRecords];
TrafficCar::TrafficCar() {}
TrafficCar::~TrafficCar() {}
void TrafficCar::CreateBody(neSimulator*, const neV3&) {}
void RaceCar::EmitTyreEffects(int, const neV3&, const neV3&, const neV3&, const neV3&, const neV3&, const neV3&, float) {}
