// One race load on the generated base/: world models, props, quadtree, physics world and race music.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>

#include "assets/route.h"
#include "assets/scene.h"
#include "physics/physics.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"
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

// The props' share of a race step with the full prop set of race 1: the player's car drives along the
// route past them, so props wake, stand, freeze and rest as in a race. One iteration: one physics step
// and UpdateWorldProps (with its step copy) and the race frame's draw copy.
void BM_WorldPropsStep(benchmark::State& state) {
    if (!SetUpLoader()) {
        state.SkipWithError("no generated base/ or no GL context");
        return;
    }
    career.gameMode = GameModeCareer;
    career.raceKind = RaceKindCircle;
    LoadRaceScene(1);
    glFinish();
    int point = 0;
    double propSeconds = 0.0;
    for (auto _ : state) {
        const neV3 at = racePath[point].position;
        raceCars[0].body->SetPos(at + MakeV3(0.0f, 1.0f, 0.0f));
        raceCars[0].body->SetVelocity(MakeV3(0.0f, 0.0f, 0.0f));
        point = (point + 1) % (racePathLastIndex + 1);
        physicsSimulator->Advance(2.5f * 0.016f, 4);
        const auto start = std::chrono::steady_clock::now();
        UpdateWorldProps(1.6f);
        CopyWorldPropsDraw();
        propSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["props"] = worldPropCount;
    state.counters["props_us_per_step"] = propSeconds * 1e6 / double(state.iterations());
    UnloadRaceScene();
}
BENCHMARK(BM_WorldPropsStep)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
