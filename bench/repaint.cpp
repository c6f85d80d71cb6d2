// One repaint of car slot 0 (the generated car's paint textures composed tile by tile in the window)
// on llvmpipe, glFinish included: the cost a repaint request adds to the frame that serves it. Run
// from the build folder under xvfb-run:
// LP_NUM_THREADS=8 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_repaint
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/scene.h"
#include "render/renderer.h"
#include "render/repaint.h"
#include "tests/support/renderer_game.h"

namespace {

bool StartOnce(std::string* error)
{
    static std::string startError;
    static const bool started = testgame::StartRendererGame("repaint", 0, ScreenGarage, &startError);
    *error = startError;
    return started;
}

void BM_RepaintSlot0(benchmark::State& state)
{
    std::string error;
    if (!StartOnce(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (carSlotModel[0] < 0 || !carBodyModels[0]) {
        state.SkipWithError("no car in slot 0");
        return;
    }
    SetViewportAndProjection(testgame::kWidth, testgame::kHeight);
    RepaintCarTextures(0, 0.3f, 0.6f, 0.9f);  // first use of the layers
    glFinish();
    float shade = 0.0f;
    for (auto _ : state) {
        shade = shade > 0.9f ? 0.0f : shade + 0.1f;
        RepaintCarTextures(0, shade, 0.5f, 1.0f - shade);
        glFinish();
    }
}

BENCHMARK(BM_RepaintSlot0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
