// The scene loads of the worker: start-up load, garage scene, race scene, car slot cache; the text reader.
#include "assets/scene.h"

#include <cstdio>
#include <cstring>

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

unsigned char raceSceneLoaded = 0;

namespace {

constexpr size_t kTextLineChunk = 128;   // the buffer takes 128 characters per line of the file

}  // namespace

std::unique_ptr<char[]> ReadTextFile(const char* path, size_t* bufferSize) {
    FILE* f = std::fopen(path, "r");
    if (!f) return nullptr;
    // Lines as a 128-character line reader sees them: a longer line counts once per 127 characters,
    // so the buffer always holds the whole text and its terminating zero.
    size_t lines = 0;
    char line[kTextLineChunk];
    while (std::fgets(line, sizeof line, f)) ++lines;
    std::rewind(f);
    const size_t size = lines > 0 ? lines * kTextLineChunk : 1;
    std::unique_ptr<char[]> text(new char[size]);
    const size_t got = std::fread(text.get(), 1, size - 1, f);
    text[got] = '\0';
    std::fclose(f);
    if (bufferSize) *bufferSize = size;
    return text;
}
