// The scenes the worker loads: the start-up load, the garage scene, the race scene (cars, world models,
// props, quadtree, physics world, race music), the per-slot car model cache, and the text-file reader.
// Written only by the worker thread with its GL context current (ReadTextFile: any thread). The garage
// models live from the start-up load to the race load and again after each unload; the world models
// from LoadRaceScene to UnloadRaceScene; traffic, prop and wheel-support models for the whole run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class Model;

constexpr int kCarSlots = 8;               // slots 0 to 3 are used: the four cars of a race
constexpr int kRaceCarSlots = 4;
constexpr int kLoadableCarModels = 17;     // car folders base/cars/0 to base/cars/16
constexpr int kTrafficModelCount = 4;      // traffic folders base/city/0 to base/city/3
constexpr int kPropModelTypes = 22;        // prop types with models (type 22 has no bodies)
constexpr int kMaxPropParts = 10;

// Per car slot, until the slot needs another model.
extern int carSlotModel[kCarSlots];        // car model loaded in the slot, -1 before its first load
extern Model* carBodyModels[kCarSlots];
extern Model* carGlassModels[kCarSlots];
extern Model* carLightModels[kCarSlots];
extern Model* carWheelModels[kCarSlots];

// Whole run, from the start-up load.
extern Model* trafficBodyModels[kTrafficModelCount];
extern Model* trafficGlassModels[kTrafficModelCount];
extern Model* trafficLightModels[kTrafficModelCount];
extern Model* trafficWheelModels[4];       // city 0 front, city 0 rear, city 1 front, city 1 rear
extern Model* propModels[kPropModelTypes][kMaxPropParts];   // by type and body number
extern Model* wheelSupportModel;

// Garage scene.
extern Model* garageModel;
extern Model* garageSpecialModel;
extern Model* garageGroundModel;
extern Model* garageGlassModel;
extern Model* garageTreesModel;
extern Model* garageLightModel;

// Race scene (null outside a race). physicsModel lives until the physics terrain is built from it.
extern Model* physicsModel;
extern Model* mainRoadModel;               // world layer 1
extern Model* mainMapModel;                // layer 2
extern Model* mainTransparencyModel;       // layer 3
extern Model* addMapModel;                 // layer 4
extern Model* addTransparencyModel;        // layer 5
extern Model* worldLightModel;
extern Model* objectsModel;                // the prop placement model of the race

extern std::atomic<uint8_t> raceSceneLoaded;  // 1 from the car choice of a race load to the unload (worker)

// Race state of the checkpoint markers, the start countdown, the award banner and the intro fly-by
// that the race load resets (race lifetime; the main thread's race frames read and advance them).
extern int markerCheckpoint;               // route index where the checkpoint columns stand
extern float markerFade;                   // column brightness: 1 shown, down to -3 while fading
extern unsigned char raceAwardGiven;       // the race's award has been applied
extern int introPathVariant;               // fly-by path 0 to 2
extern int countdownBeepCount;             // countdown sounds played so far, 0 to 4

// The start-up load: menu music, texture sets, game tables and the shown car, car slot 0, traffic and
// prop models, wheel support, garage scene. Worker thread, once, with its context current.
void RunStartupLoad();

// Loads the four models of a car slot unless it already holds the wanted car (slot 0: the car shown
// in the garage; others: raceCars[slot].model). A model outside 0 to 16 gives four empty models.
void LoadCarSlotModels(int slot);

void LoadTrafficModels();
void LoadPropModels();

// Loads the garage scene's six models (start-up load and race unload).
void LoadGarageScene();

// The four car models of a race from the career's game mode and race kind: the player's car, three
// different rivals 0 to 14 drawn from this thread's random sequence, a police car last in a pursuit.
void ChooseRaceCarModels(int models[kRaceCarSlots]);

// Loads race 1 to 30 (another number gives the fallback route and no props) and resets the race state.
void LoadRaceScene(int race);

// Releases the race scene and loads the garage scene and the menu music again.
void UnloadRaceScene();

// The whole text file as one zero-terminated buffer, or null when it cannot be opened. An empty file
// gives "". bufferSize, when given, receives the buffer's size (128 per line of the file, at least 1).
std::unique_ptr<char[]> ReadTextFile(const char* path, size_t* bufferSize = nullptr);
