// The race information screen's block on llvmpipe: the route read, the route map build and the
// screen's drawing (panel, episode mark, turning map, medal, rows, buttons), without the garage
// scene under it, finished with glFinish. Run from the build folder under xvfb-run:
// LP_NUM_THREADS=8 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_raceinfo_block
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/route.h"
#include "frontend/frontend_local.h"
#include "hud/routemap.h"
#include "tests/menus/menu_view.h"
#include "tests/support/renderer_game.h"

namespace {

bool StartOnce(std::string* error)
{
    static std::string startError;
    static const bool started = testgame::StartRendererGame("raceinfo block", 0, ScreenRaceInfo, &startError);
    *error = startError;
    return started;
}

// range(0): the career race 1..28 shown (episode and race in the episode follow from it).
// range(1): 0 the whole block; 1 the route read and the map build only; 2 the route read only.
void BM_RaceInfoBlock(benchmark::State& state)
{
    std::string error;
    if (!StartOnce(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int race = int(state.range(0));
    career.episode = (race - 1) / 4;
    career.raceInEpisode = (race - 1) % 4 + 1;
    career.raceKind = career.raceKinds[race - 1];
    currentScreen = requestedScreen = ScreenRaceInfo;
    screenFade = 1.0f;
    for (int i = 0; i < 3; ++i) {
        menus::EnterMenuView(testgame::kWidth, testgame::kHeight);
        RunRaceInfoScreen();
    }
    glFinish();
    for (auto _ : state) {
        state.PauseTiming();
        SysTestAdvanceClock(16);
        UpdateFrameClock();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        state.ResumeTiming();
        menus::EnterMenuView(testgame::kWidth, testgame::kHeight);
        if (state.range(1) == 0) {
            RunRaceInfoScreen();
        } else {
            LoadRacePath(race);
            if (state.range(1) == 1)
                BuildRouteMapTexture();
        }
        glFinish();
    }
    state.counters["routePoints"] = racePathLastIndex + 1;
}

BENCHMARK(BM_RaceInfoBlock)
    ->Args({1, 0})
    ->Args({6, 0})
    ->Args({27, 0})
    ->Args({6, 1})
    ->Args({6, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
