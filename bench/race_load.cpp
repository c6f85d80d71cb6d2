// One race load on the generated base/: world models, props, quadtree, physics world and race music.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <filesystem>

#include "assets/scene.h"
#include "frontend/career.h"
#include "platform/platform.h"
#include "shell/settings.h"
#include "shell/sound.h"

namespace {

bool SetUpLoader() {
    static bool ready = false;
    if (ready) return true;
    std::filesystem::current_path(VT_BUILD_DIR);
    if (!std::filesystem::exists("base/world/models/qt.qt")) return false;
    if (!SysInitVideo()) return false;
    const SysPixelFormat format{32, 8, 24, 8, true};
    if (SysCreateWindow("race load", 64, 64, false, format) != SysWindowResult::Ok) return false;
    if (!SysCreateGlContext(false)) return false;
    OpenAudioDevice();
    musicOn = 0;
    RunStartupLoad();
    ready = true;
    return true;
}

void BM_LoadRaceScene(benchmark::State& state) {
    if (!SetUpLoader()) {
        state.SkipWithError("no generated base/ or no GL context");
        return;
    }
    career.gameMode = GameModeCareer;
    career.raceKind = RaceKindCircle;
    int race = 1;
    for (auto _ : state) {
        LoadRaceScene(race);
        glFinish();
        state.PauseTiming();
        UnloadRaceScene();
        glFinish();
        race = race % 28 + 1;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadRaceScene)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
