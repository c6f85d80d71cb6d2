// The tests of one executable share one process, and so one game at a time: one window with its two GL
// contexts, one audio device and the models of one start-up load. Each way a test starts the game (the
// race session, the renderer game, the whole program) names itself the owner of what it opened; a start
// that finds another owner's game closes it first, and a cached start runs again when its game was
// closed under it. So a test gets the game it expects whatever ran before it in the process.
#pragma once

#include <cstdlib>
#include <string>

#include "assets/model.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "shell/sound.h"

namespace testgame {

void CloseGameAtExit();

inline std::string& GameOwner()
{
    static std::string owner;
    static const bool closedAtExit = std::atexit(CloseGameAtExit) == 0;
    (void)closedAtExit;
    return owner;
}

inline bool GameOpenedBy(const std::string& owner) { return !owner.empty() && GameOwner() == owner && SysWindowExists(); }

// Every model and texture the start-up and race loads keep. With the context that made them current
// their GL names go with them; with no context left the deletes do nothing, and the names are never
// freed in a later context where they would name that context's objects.
inline void FreeGameModels()
{
    auto free = [](Model*& model) {
        delete model;
        model = nullptr;
    };
    for (int slot = 0; slot < kCarSlots; slot++) {
        free(carBodyModels[slot]);
        free(carGlassModels[slot]);
        free(carLightModels[slot]);
        free(carWheelModels[slot]);
        carSlotModel[slot] = -1;
    }
    for (int i = 0; i < kTrafficModelCount; i++) {
        free(trafficBodyModels[i]);
        free(trafficGlassModels[i]);
        free(trafficLightModels[i]);
    }
    for (Model*& m : trafficWheelModels) free(m);
    for (auto& parts : propModels)
        for (Model*& m : parts) free(m);
    for (Model** m : {&wheelSupportModel, &garageModel, &garageSpecialModel, &garageGroundModel, &garageGlassModel,
                      &garageTreesModel, &garageLightModel, &physicsModel, &mainRoadModel, &mainMapModel,
                      &mainTransparencyModel, &addMapModel, &addTransparencyModel, &worldLightModel, &objectsModel})
        free(*m);
    for (Texture& texture : textureTable) texture.Release();
    ReleaseBmpTextures();
}

// Closes whatever game is open: the worker stopped, the models freed in their own context, the sound
// set and the audio device released, the window and both contexts closed.
inline void CloseOpenGame()
{
    StopWorkerThread();
    workerStopRequested = false;   // the single worker passes of the tests stop waiting while it is set
    SysTestSetWindowless(false);
    if (SysWindowExists() && mainRc) SysMakeCurrent(mainRc);
    FreeGameModels();
    ReleaseSoundSet();
    CloseAudioDevice();
    CloseGameWindow();
    SysTestReset();   // CloseGameWindow's own messages when there was nothing to close
    GameOwner().clear();
}

// Whatever game the last test left open is closed when the process ends (before the leak check at exit,
// which was registered earlier), so the process ends with its worker, its audio device and its GL
// contexts gone: the leak check then stops only this thread, not a mixer or rasterizer thread in the
// middle of its own work.
inline void CloseGameAtExit()
{
    if (!GameOwner().empty() || SysWindowExists()) CloseOpenGame();
}

}  // namespace testgame
