// The scene loads of the worker: start-up load, garage scene, race scene, car slot cache; the text reader.
#include "assets/scene.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "assets/model.h"
#include "assets/quadtree.h"
#include "assets/route.h"
#include "assets/texture.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "hud/countdown.h"
#include "net/net.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"
#include "sim/remote.h"
#include "render/camera.h"
#include "sim/rules.h"
#include "sim/simstep.h"

// Switches the program between its garage and race scenes by filling and emptying global model
// pointers. RunStartupLoad fills the whole-run sets and the garage; LoadRaceScene then drops the
// garage, chooses cars, reads the route, loads the world and builds the props, quadtree and
// physics from it in that order; UnloadRaceScene reverses this and brings the garage back. Models
// are created through LoadSceneModel and released through DeleteModel, so a pointer is either null
// or owns one model. Car slots act as a cache that outlives a race, and ReadTextFile stands apart
// from all of this.
int carSlotModel[kCarSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
Model* carBodyModels[kCarSlots] = {};
Model* carGlassModels[kCarSlots] = {};
Model* carLightModels[kCarSlots] = {};
Model* carWheelModels[kCarSlots] = {};

Model* trafficBodyModels[kTrafficModelCount] = {};
Model* trafficGlassModels[kTrafficModelCount] = {};
Model* trafficLightModels[kTrafficModelCount] = {};
Model* trafficWheelModels[4] = {};
Model* propModels[kPropModelTypes][kMaxPropParts] = {};
Model* wheelSupportModel = nullptr;

Model* garageModel = nullptr;
Model* garageSpecialModel = nullptr;
Model* garageGroundModel = nullptr;
Model* garageGlassModel = nullptr;
Model* garageTreesModel = nullptr;
Model* garageLightModel = nullptr;

Model* physicsModel = nullptr;
Model* mainRoadModel = nullptr;
Model* mainMapModel = nullptr;
Model* mainTransparencyModel = nullptr;
Model* addMapModel = nullptr;
Model* addTransparencyModel = nullptr;
Model* worldLightModel = nullptr;
Model* objectsModel = nullptr;

std::atomic<uint8_t> raceSceneLoaded{0};
int markerCheckpoint = 0;
float markerFade = 1.0f;
unsigned char raceAwardGiven = 0;
int introPathVariant = 0;
int countdownBeepCount = 0;

namespace {

constexpr size_t kTextLineChunk = 128;   // the buffer takes 128 characters per line of the file
constexpr int kRacerModels = 15;         // models 0 to 14 race; 15 and 16 are the police cars
constexpr int kPoliceModelFirst = 15;
constexpr int kRaceMusicCount = 4;

// Creates a model, loads it (a missing file leaves it empty), then its textures, tangents and light
// points as asked.
Model* LoadSceneModel(const char* path, const char* textureFolder, bool tangents, bool lightPoints = false) {
    // The result is a real object even when path is null, so callers can store it and call methods
    // on it without a null test. Loading comes first because the later steps work on the loaded
    // geometry.
    Model* model = new Ms3dModel;
    if (path) model->Load(path);
    if (textureFolder) model->LoadTextures(textureFolder);
    if (tangents) model->ComputeTangents();
    if (lightPoints) model->CollectLightPoints();
    return model;
}

// Takes the pointer by reference so that it is null after the delete. A second call, or a call for
// an entry that was never loaded, then does nothing.
void DeleteModel(Model*& model) {
    delete model;
    model = nullptr;
}

int ClampCarModel(int model) { return model < 0 || model >= kCarModelCount ? 0 : model; }

// The race's first car by game mode; the shown car in a police chase.
int FirstCarModel() {
    int model;
    switch (career.gameMode) {
    case GameModeCareer: model = career.ownedCarModel; break;
    case GameModeQuickRace: model = career.quickRaceCar; break;
    case GameModePoliceChase: model = career.chaseCarModel; break;
    default: model = 0; break;
    }
    // Placed after the switch because a chase overrides whatever the game mode selected.
    if (career.raceKind == RaceKindChase) model = previewCar.model;
    return ClampCarModel(model);
}

// A racer model 0 to 14 that none of the first `taken` cars has.
int DrawRivalModel(const int* models, int taken) {
    // The loop ends because callers pass at most three taken models out of 15. With 3 and 7 taken,
    // a draw of 7 is thrown away and another is made, so the number of GameRand calls varies from
    // race to race.
    for (;;) {
        const int m = GameRand() % kRacerModels;
        bool used = false;
        for (int k = 0; k < taken; ++k) used |= models[k] == m;
        if (!used) return m;
    }
}

void DeleteGarageScene() {
    DeleteModel(garageModel);
    DeleteModel(garageSpecialModel);
    DeleteModel(garageGroundModel);
    DeleteModel(garageGlassModel);
    DeleteModel(garageTreesModel);
    DeleteModel(garageLightModel);
}

void DeleteWorldModels() {
    DeleteModel(physicsModel);
    DeleteModel(mainRoadModel);
    DeleteModel(mainMapModel);
    DeleteModel(mainTransparencyModel);
    DeleteModel(addMapModel);
    DeleteModel(addTransparencyModel);
    DeleteModel(objectsModel);
    DeleteModel(worldLightModel);
}

void ResetRaceState() {
    raceLaps = 4;
    raceCountdown = 1;
    raceOver = 0;
    racePhaseTimer = 7.0f;
    raceTimeUp = 0;
    markerCheckpoint = 0;
    markerFade = 1.0f;
    cameraOffsetTargetX = 1.0f;
    cameraOffsetTargetZ = 0.0f;
    cameraOffsetX = -5.5f;
    cameraOffsetZ = -1.0f;
    cameraUpTarget = MakeV3(0.0f, 1.0f, 0.0f);
    cameraUp = MakeV3(0.0f, 1.0f, 0.0f);
    // Clears the times of the whole car array, not just the four cars that a race load fills.
    for (int i = 0; i < MaxRaceCars; ++i) {
        raceCars[i].raceTime = RaceTime();
        raceCars[i].lapTime = RaceTime();
        raceCars[i].bestLap = RaceTime();
    }
    raceAwardGiven = 0;
    introPathVariant = GameRand() % 3;
    countdownBeepCount = 0;
    countdownFlash = 0.0f;   // a race left during a flash starts the next countdown undimmed
}

}  // namespace

// Fills all four entries on both paths, because LoadRaceScene uses them as indices into
// carCatalogue without checking them.
void ChooseRaceCarModels(int models[kRaceCarSlots]) {
    if (netRole.load() != NetRoleSingle) {
        // A network race's cars are not chosen here.
        for (int i = 0; i < kRaceCarSlots; ++i) models[i] = 0;
        return;
    }
    models[0] = FirstCarModel();
    // Each draw sees only the entries already written: car 2 is checked against models[0] and
    // models[1]. A first car outside 0 to 14 excludes no rival.
    for (int i = 1; i < kRaceCarSlots; ++i) models[i] = DrawRivalModel(models, i);
    // Replaces the rival already drawn for entry 3, so it must follow the loop. The remainder is 0
    // or 1, giving model 15 or 16.
    if (career.raceKind == RaceKindPursuit) models[3] = kPoliceModelFirst + GameRand() % 2;
}

void LoadCarSlotModels(int slot) {
    if (slot < 0 || slot >= kCarSlots) return;
    const int wanted = slot == 0 ? previewCar.model : raceCars[slot].model;
    // The pointer test matters on the first call: carSlotModel starts at -1, so a wanted model of
    // -1 would match an unloaded slot and leave its four pointers null.
    if (carSlotModel[slot] == wanted && carBodyModels[slot]) return;
    DeleteModel(carBodyModels[slot]);
    DeleteModel(carGlassModels[slot]);
    DeleteModel(carLightModels[slot]);
    DeleteModel(carWheelModels[slot]);
    // An unloadable number still goes through the loads below, but with null paths, which gives
    // four empty models. The folder name then uses 0 only as a filler and is not read from.
    const bool loadable = wanted >= 0 && wanted < kLoadableCarModels;
    char folder[32], body[48], glass[48], light[48], wheel[48];
    std::snprintf(folder, sizeof folder, "base/cars/%d/", loadable ? wanted : 0);
    std::snprintf(body, sizeof body, "%scar.sbm", folder);
    std::snprintf(glass, sizeof glass, "%sglass_car.sbm", folder);
    std::snprintf(light, sizeof light, "%soptika0.sbm", folder);
    std::snprintf(wheel, sizeof wheel, "%swheel.sbm", folder);
    carBodyModels[slot] = LoadSceneModel(loadable ? body : nullptr, loadable ? folder : nullptr, loadable);
    carGlassModels[slot] = LoadSceneModel(loadable ? glass : nullptr, loadable ? folder : nullptr, loadable);
    carLightModels[slot] = LoadSceneModel(loadable ? light : nullptr, loadable ? folder : nullptr, loadable);
    carWheelModels[slot] = LoadSceneModel(loadable ? wheel : nullptr, loadable ? folder : nullptr, loadable);
    // Records the wanted number even when it was not loadable, so asking for the same number again
    // returns early instead of rebuilding the empty models.
    carSlotModel[slot] = wanted;
}

void LoadTrafficModels() {
    const char* const files[3] = {"car.sbm", "glass_car.sbm", "optika.sbm"};
    Model** const sets[3] = {trafficBodyModels, trafficGlassModels, trafficLightModels};
    // Each pass fills one set across all traffic folders: kind 1 with i = 2 loads
    // base/city/2/glass_car.sbm into trafficGlassModels[2]. Old entries are deleted first, so the
    // function can be called again without leaking.
    for (int kind = 0; kind < 3; ++kind) {
        for (int i = 0; i < kTrafficModelCount; ++i) {
            char folder[32], path[64];
            std::snprintf(folder, sizeof folder, "base/city/%d/", i);
            std::snprintf(path, sizeof path, "%s%s", folder, files[kind]);
            DeleteModel(sets[kind][i]);
            sets[kind][i] = LoadSceneModel(path, folder, true);
        }
    }
    // Wheels are listed by hand because only folders 0 and 1 supply them, as front and rear pairs.
    // The row number is the index into trafficWheelModels.
    const char* const wheels[4][2] = {{"base/city/0/wheel_front.sbm", "base/city/0/"},
                                      {"base/city/0/wheel_rear.sbm", "base/city/0/"},
                                      {"base/city/1/wheel_front.sbm", "base/city/1/"},
                                      {"base/city/1/wheel_rear.sbm", "base/city/1/"}};
    for (int i = 0; i < 4; ++i) {
        DeleteModel(trafficWheelModels[i]);
        trafficWheelModels[i] = LoadSceneModel(wheels[i][0], wheels[i][1], true);
    }
}

void LoadPropModels() {
    for (int type = 0; type < kPropModelTypes; ++type) {
        const int bodies = PropBodyCount(type);   // parts 0 to bodies - 1 have files
        // Parts from bodies upward get an empty model rather than a null pointer: with 5 parts and
        // 3 bodies, parts 3 and 4 are empty. The second limit keeps part inside the propModels
        // row.
        for (int part = 0; part < propPartCounts[type] && part < kMaxPropParts; ++part) {
            char path[64];
            std::snprintf(path, sizeof path, "base/objects/object%dpart%d.sbm", type, part);
            DeleteModel(propModels[type][part]);
            propModels[type][part] = LoadSceneModel(part < bodies ? path : nullptr, nullptr, true);
        }
    }
}

void LoadGarageScene() {
    DeleteGarageScene();
    garageModel = LoadSceneModel("base/garage/garage.sbm", "base/garage/", false);
    garageSpecialModel = LoadSceneModel("base/garage/special.sbm", "base/garage/", true);
    garageGroundModel = LoadSceneModel("base/garage/ground.sbm", "base/garage/", true);
    garageGlassModel = LoadSceneModel("base/garage/glass_garage.sbm", nullptr, false);
    garageTreesModel = LoadSceneModel("base/garage/trees.sbm", "base/garage/", false);
    // The only garage model whose light points are collected; it needs neither textures nor
    // tangents for that.
    garageLightModel = LoadSceneModel("base/garage/light.sbm", nullptr, false, true);
}

void RunStartupLoad() {
    musicSource.Load("base/music/menu.wav", true);
    if (musicOn) musicSource.Play();
    LoadBmpTextureSet();
    LoadTgaTextureTable();
    InitGameTables();
    RestoreOwnedCar();
    // Slot 0 takes its number from previewCar.model, so the shown car has to be settled before
    // this call.
    LoadCarSlotModels(0);
    LoadTrafficModels();
    LoadPropModels();
    DeleteModel(wheelSupportModel);
    wheelSupportModel = LoadSceneModel("base/cars/wheels/support.sbm", "base/cars/wheels/", true);
    LoadGarageScene();
}

namespace {

// A load or unload frees far more than it keeps (file bytes, decoded images, the last race's world),
// and the C heap holds the freed pages wherever a live block sits above them: about 40 MB after an
// unload, more with every race. Giving them back keeps the process's memory flat from race to race.
void ReturnFreedHeapPages() {
#ifdef __GLIBC__
    // The argument is the free space to keep at the top of the heap, so 0 asks for as much as
    // possible to be returned. The scene functions call this last, when their own frees are done.
    malloc_trim(0);
#endif
}

}  // namespace

void LoadRaceScene(int race) {
    if (musicOn) musicSource.Stop();
    musicSource.Release();

    int models[kRaceCarSlots];
    ChooseRaceCarModels(models);
    for (int i = 0; i < kRaceCarSlots; ++i) {
        // models[i] is a catalogue index; the model number used for the car folders comes from the
        // record and may differ from it.
        const CarRecord& record = carCatalogue[models[i]];
        static_assert(sizeof(raceCars[i].carSpec) == offsetof(CarRecord, package) - offsetof(CarRecord, scoop));
        // Copies the run of fields from scoop up to, but not including, package as one block. The
        // assertion above stops the build if either side changes size; reordering fields within
        // the run would go unnoticed.
        std::memcpy(raceCars[i].carSpec, &record.scoop, sizeof(raceCars[i].carSpec));
        raceCars[i].model = ClampCarModel(record.model);
        raceSceneLoaded = 1;
        // Must follow the assignment to raceCars[i].model, which slots 1 to 3 read; slot 0 reads
        // previewCar.model instead. A slot that already holds the wanted car costs nothing here.
        LoadCarSlotModels(i);
    }

    // The garage goes before the world is loaded, so the two sets of models are not held in memory
    // together.
    DeleteGarageScene();
    // The result is not needed: a failed read has already put the fallback route in place.
    LoadRacePath(race);
    if (racePathLastIndex < 1) {   // a one-point route still needs a direction for the start grid
        // Copies the only point and moves the copy 7 m along x. Its kind is then set to 0, so that
        // a checkpoint is not duplicated.
        racePath[1] = racePath[0];
        racePath[1].position.v[0] += 7.0f;
        racePath[1].kind = 0;
        racePathLastIndex = 1;
    }

    DeleteWorldModels();
    physicsModel = LoadSceneModel("base/world/models/physic.sbm", nullptr, false);
    mainRoadModel = LoadSceneModel("base/world/models/main_road.sbm", "base/world/textures/", false);
    mainMapModel = LoadSceneModel("base/world/models/main_map.sbm", "base/world/textures/", false);
    mainTransparencyModel = LoadSceneModel("base/world/models/main_transparency.sbm", "base/world/textures/", false);
    addMapModel = LoadSceneModel("base/world/models/add_map.sbm", nullptr, false);
    addTransparencyModel = LoadSceneModel("base/world/models/add_transparency.sbm", nullptr, false);
    worldLightModel = LoadSceneModel("base/world/models/light.sbm", nullptr, false, true);
    char objects[64];
    std::snprintf(objects, sizeof objects, "base/world/models/objects%d.sbm", race);
    // For a race number outside the range the model stays empty but not null, so the calls on
    // objectsModel below still have an object to work on.
    const bool hasObjects = race >= kFirstRaceNumber && race <= kLastRaceNumber;
    objectsModel = LoadSceneModel(hasObjects ? objects : nullptr, nullptr, false);

    objectsModel->PlaceWorldProps();
    // Runs after the props are placed, because the cells list them, and before the layer meshes
    // are released, because the cells take their triangles from those meshes.
    BuildWorldQuadtree();
    // The layers' triangles are in the cells now, tangent frames included (about 8 MB kept twice).
    for (Model* layer : {mainRoadModel, mainMapModel, mainTransparencyModel, addMapModel, addTransparencyModel})
        layer->ReleaseMesh();
    ResetRaceState();
    ResetRemoteDrivers();
    CreatePhysicsWorld();

    char music[32];
    // The remainder is taken before the addition, so the draw picks a track from 1 to 4.
    std::snprintf(music, sizeof music, "base/music/%d.wav", GameRand() % kRaceMusicCount + 1);
    musicSource.Load(music, true);
    if (musicOn) musicSource.Play();
    ReturnFreedHeapPages();
}

void UnloadRaceScene() {
    // The role is changed only after the shutdown. Left as it was, the next ChooseRaceCarModels
    // would take its network branch and set all four cars to 0.
    if (netRole.load() != NetRoleSingle) {
        ShutdownNetwork();
        // The socket is gone: a later race from the menus is a single-player race again.
        netRole.store(NetRoleSingle);
    }
    StopRaceSounds();
    if (musicOn) musicSource.Stop();
    musicSource.Release();
    DestroyPhysicsWorld();
    // Only the world goes; the car slots keep their models, so a later race that wants the same
    // cars skips those loads.
    DeleteWorldModels();
    FreeWorldQuadtree();
    racePhaseTimer = 0.0f;
    raceCountdown = 1;
    raceOver = 0;
    raceTimeUp = 0;
    raceSceneLoaded = 0;
    LoadGarageScene();
    musicSource.Load("base/music/menu.wav", true);
    // The menu track is loaded in any case, but stays silent when another race has already been
    // requested.
    if (musicOn && requestedScreen != ScreenRace) musicSource.Play();
    ReturnFreedHeapPages();
}

std::unique_ptr<char[]> ReadTextFile(const char* path, size_t* bufferSize) {
    FILE* f = std::fopen(path, "r");
    if (!f) return nullptr;
    // Lines as a 128-character line reader sees them: a longer line counts once per 127 characters,
    // so the buffer always holds the whole text and its terminating zero.
    size_t lines = 0;
    char line[kTextLineChunk];
    while (std::fgets(line, sizeof line, f)) ++lines;
    std::rewind(f);
    // A 300-character line is read in pieces of 127, 127 and the rest, so it counts as 3 and
    // reserves 384 characters. An empty file gets 1, enough for the terminating zero.
    const size_t size = lines > 0 ? lines * kTextLineChunk : 1;
    std::unique_ptr<char[]> text(new char[size]);
    // Reads at most size - 1 characters, which leaves room for the zero at text[got].
    const size_t got = std::fread(text.get(), 1, size - 1, f);
    text[got] = '\0';
    std::fclose(f);
    if (bufferSize) *bufferSize = size;
    return text;
}
