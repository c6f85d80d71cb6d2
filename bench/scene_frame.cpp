// What a player sees, frame by frame, on the software renderer: the whole race frame (snapshot,
// reflection map, layers, composite, post-processing, HUD) with the buffer swap and glFinish, the
// player's car driven along the route by the test driver; and the garage frame behind the menus with
// the composite and bloom put on the screen. The worker's step stays outside the timing. Counters:
// the median wall time, the process CPU time per frame (all of llvmpipe's threads; stable on a loaded
// machine) and the main thread's CPU time per frame. Run from the build folder:
// LP_NUM_THREADS=8 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_scene_frame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "frame_common.h"

namespace {

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Wall, process and main-thread times of the timed frames.
struct FrameTimes {
    std::vector<double> wall;
    double process = 0.0, thread = 0.0;

    template <class Draw>
    void Time(benchmark::State& state, Draw draw)
    {
        const double w0 = Seconds(CLOCK_MONOTONIC), p0 = Seconds(CLOCK_PROCESS_CPUTIME_ID),
                     t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
        draw();
        SysSwapBuffers();
        glFinish();
        const double w = Seconds(CLOCK_MONOTONIC) - w0;
        process += Seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        thread += Seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        wall.push_back(w);
        state.SetIterationTime(w);
    }

    void Report(benchmark::State& state) const
    {
        if (wall.empty()) return;
        std::vector<double> sorted = wall;
        std::sort(sorted.begin(), sorted.end());
        const double n = static_cast<double>(wall.size());
        state.counters["wall_median_ms"] = 1e3 * sorted[sorted.size() / 2];
        state.counters["cpu_ms"] = 1e3 * process / n;
        state.counters["main_ms"] = 1e3 * thread / n;
    }
};

bool StartOrSkip(benchmark::State& state)
{
    if (!frames::StartGame()) state.SkipWithError(scene::StartSceneGame().error.c_str());
    return frames::StartGame();
}

// range(0): race; range(1): 0 the shipped settings, 1 every effect.
void BM_RaceFrame(benchmark::State& state)
{
    if (!StartOrSkip(state)) return;
    const int race = static_cast<int>(state.range(0));
    const bool everyEffect = state.range(1) != 0;
    races::RaceSetup setup;
    setup.race = race;
    setup.traffic = frames::TrafficSetting(everyEffect);
    setup.seed = 3;
    setup.sound = false;
    if (!races::LoadAndStartRace(setup)) {
        state.SkipWithError("race load");
        return;
    }
    SysMakeCurrent(mainRc);
    frames::UsePictureSettings(everyEffect);

    // Through the countdown without drawing, then a few seconds of driving with frames.
    auto run = std::make_unique<races::RaceRun>();
    run->RunUntil(12.0f, [] { return !raceCountdown.load(); });
    races::TestDriver& driver = run->driver;
    races::FrameCopies copies = run->copies;
    const auto step = [&] {
        driver.Drive(copies);
        SysTestAdvanceClock(races::frameMs);
        RunWorkerPass();
    };
    for (int i = 0; i < 30; i++) {
        step();
        RenderRaceFrame();
        frames::CopiesOfTheDrawnFrame(copies);
    }
    glFinish();

    FrameTimes times;
    for (auto _ : state) {
        step();
        times.Time(state, [] { RenderRaceFrame(); });
        frames::CopiesOfTheDrawnFrame(copies);
    }
    times.Report(state);
    state.counters["speed_kmh"] = 3.6 * copies.status[0].speed;
    state.counters["visible_cells"] = visibleCellCount;
    scene::UnloadRace();
    races::TestDriver::Press(false, false, false, false);
    frames::UsePictureSettings(false);
}

// range(0): the front-end screen whose view the camera glides to; the shipped settings.
void BM_GarageFrame(benchmark::State& state)
{
    if (!StartOrSkip(state)) return;
    frames::UsePictureSettings(false);
    const int32_t screen = static_cast<int32_t>(state.range(0));
    currentScreen = requestedScreen = screen;
    clickLatch = 0;
    carSwitchFade = 0.0f;
    const auto frame = [] {
        SysTestAdvanceClock(races::frameMs);
        ReadFrameClock();
        SetViewportAndProjection(scene::kWidth, scene::kHeight);
        RenderGarageScene();
        frames::ShowGarageComposite();
    };
    for (int i = 0; i < 60; i++) frame();   // the glide to the screen's view
    glFinish();
    FrameTimes times;
    for (auto _ : state) times.Time(state, frame);
    times.Report(state);
    currentScreen = requestedScreen = ScreenMainMenu;
}

BENCHMARK(BM_RaceFrame)
    ->ArgNames({"race", "every_effect"})
    ->Args({1, 0})
    ->Args({13, 0})
    ->Args({1, 1})
    ->Args({13, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

BENCHMARK(BM_GarageFrame)
    ->ArgName("screen")
    ->Arg(10)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace
