// What a player sees, frame by frame, on the software renderer: the whole race frame (snapshot,
// reflection map, layers, composite, post-processing, HUD) with the buffer swap and glFinish, the
// player's car driven along the route by the test driver; and the garage frame behind the menus with
// the composite and bloom put on the screen. The worker's step stays outside the timing. Counters:
// the median wall time, the process CPU time per frame (all of llvmpipe's threads; stable on a loaded
// machine) and the main thread's CPU time per frame. Run from the build folder:
// LP_NUM_THREADS=8 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_scene_frame
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "assets/model.h"
#include "frame_common.h"
#include "render/lights.h"
#include "render/shaders.h"

namespace {

using frames::Seconds;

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

// range(0): race; range(1): 0 the shipped settings, 1 every effect.
void BM_RaceFrame(benchmark::State& state)
{
    if (!frames::StartOrSkip(state)) return;
    const bool everyEffect = state.range(1) != 0;
    const auto race = frames::StartDrivenRace(static_cast<int>(state.range(0)), everyEffect);
    if (!race) {
        state.SkipWithError("race load");
        return;
    }
    glFinish();

    FrameTimes times;
    for (auto _ : state) {
        race->Step();
        times.Time(state, [] { RenderRaceFrame(); });
        frames::CopiesOfTheDrawnFrame(race->copies);
    }
    times.Report(state);
    state.counters["speed_kmh"] = 3.6 * race->copies.status[0].speed;
    state.counters["visible_cells"] = visibleCellCount;
    frames::EndDrivenRace();
}

// The first frames of a race after the hand-over, every effect on: the main thread's CPU time of the
// slowest frame (and of the slowest after the first three, which meet the race's targets and world
// programs first) and the builds of the car lighting program made while they were drawn. range(1): 1
// with the builds made ahead as the race-loading screen makes them, 0 without. The builds last for
// the process, so run each case in a process of its own
// (--benchmark_filter=RaceFirstFrames/race:13/prepared:0).
void BM_RaceFirstFrames(benchmark::State& state)
{
    if (!frames::StartOrSkip(state)) return;
    const int before = LeanBuildCount(ProgramKindLight);
    const auto race = frames::StartDrivenRace(static_cast<int>(state.range(0)), true, state.range(1) != 0, 0);
    if (!race) {
        state.SkipWithError("race load");
        return;
    }
    glFinish();
    const int prepared = LeanBuildCount(ProgramKindLight), otherBuilds = LeanBuildCount() - prepared;
    FrameTimes times;
    double slowest = 0.0, slowestLater = 0.0;
    int frame = 0;
    for (auto _ : state) {
        race->Step();
        const double t0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
        times.Time(state, [] { RenderRaceFrame(); });
        const double t = Seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        slowest = std::max(slowest, t);
        if (++frame > 3) slowestLater = std::max(slowestLater, t);
        frames::CopiesOfTheDrawnFrame(race->copies);
    }
    times.Report(state);
    state.counters["main_slowest_ms"] = 1e3 * slowest;
    state.counters["main_slowest_after_3_ms"] = 1e3 * slowestLater;
    state.counters["light_builds_at_load"] = prepared - before;
    state.counters["light_builds_in_frames"] = LeanBuildCount(ProgramKindLight) - prepared;
    state.counters["world_builds_in_frames"] = LeanBuildCount() - LeanBuildCount(ProgramKindLight) - otherBuilds;
    frames::EndDrivenRace();
}

// range(0): the front-end screen whose view the camera glides to; the shipped settings.
void BM_GarageFrame(benchmark::State& state)
{
    if (!frames::StartOrSkip(state)) return;
    frames::ShowScreenGarage(static_cast<int32_t>(state.range(0)));
    const auto frame = frames::GarageFrame;
    for (int i = 0; i < 60; i++) frame();   // the glide to the screen's view
    glFinish();
    FrameTimes times;
    for (auto _ : state) times.Time(state, frame);
    times.Report(state);
    currentScreen = requestedScreen = ScreenMainMenu;
}

// The process's resident memory in MB (from /proc/self/statm).
double ResidentMb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1048576.0);
}

// The GL objects of each kind the renderer makes per race that exist now, counted over every name
// handed out so far (the driver does not give freed names again).
struct LiveObjects {
    int textures = 0, lists = 0, buffers = 0;
    static LiveObjects Count()
    {
        LiveObjects n;
        GLuint texture = 0, buffer = 0;
        glGenTextures(1, &texture);
        const GLuint list = glGenLists(1);
        glGenBuffers(1, &buffer);
        for (GLuint k = 1; k < texture; k++) n.textures += glIsTexture(k) ? 1 : 0;
        for (GLuint k = 1; k < list; k++) n.lists += glIsList(k) ? 1 : 0;
        for (GLuint k = 1; k < buffer; k++) n.buffers += glIsBuffer(k) ? 1 : 0;
        glDeleteTextures(1, &texture);
        glDeleteLists(list, 1);
        glDeleteBuffers(1, &buffer);
        return n;
    }
};

// Loads, draws and unloads race 1 twenty times (every effect on): the GL objects and memory left.
void BM_TwentyRaceLoads(benchmark::State& state)
{
    if (!frames::StartOrSkip(state)) return;
    frames::UsePictureSettings(true);
    races::RaceSetup setup;
    setup.race = 1;
    setup.traffic = 2;
    setup.sound = false;
    const auto loadDrawUnload = [&] {
        if (!races::LoadAndStartRace(setup)) return false;
        SysMakeCurrent(mainRc);
        PrepareRaceFrames();
        for (int i = 0; i < 3; i++) scene::StepAndDraw();
        scene::UnloadRace();
        return true;
    };
    loadDrawUnload();   // the first load makes what lives for the whole run (car and garage models)
    const LiveObjects before = LiveObjects::Count();
    const int listsBefore = liveDrawLists;
    const double memoryBefore = ResidentMb();
    for (auto _ : state)
        for (int i = 0; i < 20; i++)
            if (!loadDrawUnload()) state.SkipWithError("race load");
    const LiveObjects after = LiveObjects::Count();
    state.counters["lists_counted_left"] = liveDrawLists - listsBefore;
    state.counters["textures_left"] = after.textures - before.textures;
    state.counters["lists_left"] = after.lists - before.lists;
    state.counters["buffers_left"] = after.buffers - before.buffers;
    state.counters["lists_live"] = after.lists;
    state.counters["rss_before_mb"] = memoryBefore;
    state.counters["rss_after_mb"] = ResidentMb();
    frames::UsePictureSettings(false);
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

BENCHMARK(BM_RaceFirstFrames)
    ->ArgNames({"race", "prepared"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({13, 0})
    ->Args({13, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120);

BENCHMARK(BM_TwentyRaceLoads)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(BM_GarageFrame)
    ->ArgName("screen")
    ->Arg(10)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace
