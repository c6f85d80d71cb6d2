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

// Neighbours of the race cars' physics world.
#include "render/camera.h"
#include "sim/racecar.h"
#include "sim/traffic.h"
float cameraOffsetTargetX = 1.0f, cameraOffsetTargetZ = 0.0f;
float cameraOffsetX = -5.5f, cameraOffsetZ = -1.0f;
TrafficCar trafficCars[kTrafficCarRecords];
TrafficCar::TrafficCar() {}
TrafficCar::~TrafficCar() {}
void TrafficCar::CreateBody(neSimulator*, const neV3&) {}
void RaceCar::EmitTyreEffects(int, const neV3&, const neV3&, const neV3&, const neV3&, const neV3&, const neV3&, float) {}
