// One front-end pass of the main menu on llvmpipe at 1024 x 768, finished with glFinish: the
// machine (composite and bloom of the last garage frame, freeze-frame copy, pointer) and the main
// menu's block (emblem, drum, buttons, texts). range(0) 0 leaves the garage frame out, 1 draws it
// too; range(1) is the screen: 1 the main menu, 11 a screen without a block (the machine alone).
// The median of the passes is the counter median_ms. Run from the build folder:
// LP_NUM_THREADS=8 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_frontend_pass
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/support/frontend_game.h"

namespace {

void BM_MainMenuPass(benchmark::State& state)
{
    setenv("LP_NUM_THREADS", "8", 0);   // read when the GL driver starts
    if (!fegame::StartFrontEndGame().ok) {
        state.SkipWithError(fegame::StartFrontEndGame().error.c_str());
        return;
    }
    fegame::ShowScreen(static_cast<int32_t>(state.range(1)));
    fegame::MouseAtPixel(300, 600);
    fegame::SkipGarageScene(false);
    fegame::Passes(3);   // a garage frame in the composite, the screen settled
    fegame::SkipGarageScene(state.range(0) == 0);
    glFinish();

    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        fegame::Deliver();
        SysTestAdvanceClock(fegame::kPassMs);
        UpdateFrameClock();
        frameCallees.clearFrame();
        SetViewportAndProjection(fegame::kWidth, fegame::kHeight);
        glFinish();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        RunFrontEndFrame();
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        HandleFixedKeys();
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) state.counters["median_ms"] = ms[ms.size() / 2];
    fegame::SkipGarageScene(false);
}

BENCHMARK(BM_MainMenuPass)->Args({0, 1})->Args({0, 11})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
