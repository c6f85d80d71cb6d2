// One race frame on llvmpipe: the whole frame (snapshot, reflection map, scene layers, composite,
// post-processing, the frame on screen) at the grid of a race, with the picture settings as
// arguments, finished with glFinish. Run from the build folder under xvfb-run:
// ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x1024x24" ./bench/bench_scene_frame
#include <benchmark/benchmark.h>

#include "tests/scene/scene_fixture.h"

namespace {

// range(0): race; range(1): motionBlur; range(2): blurSmoke; range(3): carReflection.
void BM_RaceFrame(benchmark::State& state)
{
    if (!scene::StartSceneGame().ok) {
        state.SkipWithError(scene::StartSceneGame().error.c_str());
        return;
    }
    if (!scene::LoadRace(static_cast<int>(state.range(0)), 1)) {
        state.SkipWithError("race load");
        return;
    }
    motionBlur = static_cast<int32_t>(state.range(1));
    blurSmoke = static_cast<int32_t>(state.range(2));
    carReflection = static_cast<int32_t>(state.range(3));
    for (int i = 0; i < 5; i++) scene::StepAndDraw();
    glFinish();
    for (auto _ : state) {
        // The worker's step is outside the timing; the frame takes its copies and draws.
        state.PauseTiming();
        SysTestAdvanceClock(races::frameMs);
        RunWorkerPass();
        state.ResumeTiming();
        RenderRaceFrame();
        glFinish();
    }
    state.counters["visibleCells"] = visibleCellCount;
    scene::UnloadRace();
}

BENCHMARK(BM_RaceFrame)
    ->Args({1, 0, 1, 2})
    ->Args({1, 1, 1, 2})
    ->Args({1, 0, 0, 0})
    ->Args({7, 0, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
