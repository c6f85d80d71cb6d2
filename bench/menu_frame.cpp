// One whole menu frame on the settled main menu as DispatchFrame runs it (the garage scene, the menu's
// widgets, the pointer), finished with glFinish: against the 0.1 s above which a menu frame gives
// dt100 0 and every fade stops. 1024 x 768, llvmpipe with 8 threads, five repetitions.
// Run from the build folder:
// ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_menu_frame
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/renderer_game.h"

namespace {

constexpr uint32_t kFrameMs = 40;

// One menu frame as the main loop's idle pass runs it, the clock one frame on.
void MenuFrame()
{
    SysTestAdvanceClock(kFrameMs);
    DispatchFrame();
    // A car switch asks the worker: serve it on this thread, then give the main context back.
    if (loadPhase.load() == LoadPhaseReloadPreviewCar) {
        RunWorkerPass();
        SysMakeCurrent(mainRc);
    }
}

bool StartOnTheMainMenu(std::string* error)
{
    static bool started = false;
    static std::string startError;
    if (started) {
        *error = startError;
        return startError.empty();
    }
    started = true;
    setenv("LP_NUM_THREADS", "8", 1);   // read when the first GL context is made
    if (!std::filesystem::exists("base/textures")) {
        startError = "no generated base/: run from the build folder";
    } else {
        SysTestSetClock(100000);
        if (testgame::StartRendererGame("menu frame", 0, ScreenMainMenu, &startError)) {
            // The menu fades in and shows the owned car: settle it.
            for (int i = 0; i < 400; i++) {
                MenuFrame();
                if (screenFade >= 1.0f && !carSwitchBusy && loadPhase.load() == LoadPhaseIdle && i > 60) break;
            }
            if (screenFade < 1.0f || carSwitchBusy) startError = "the main menu did not settle";
        }
    }
    *error = startError;
    return startError.empty();
}

void BM_MenuFrame(benchmark::State& state)
{
    std::string error;
    if (!StartOnTheMainMenu(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    glFinish();
    for (auto _ : state) {
        MenuFrame();
        glFinish();
    }
    state.counters["screen"] = currentScreen.load();
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_MenuFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max)
    ->UseRealTime();

}  // namespace
