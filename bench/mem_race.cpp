// Memory of a race: the peak resident size of races 1 and 13 with every effect (anti-aliasing, motion blur,
// smoke, the buildings in the reflection map, traffic 2) while the test driver drives, and the
// resident size and the C heap after each of twenty loads and unloads, with what giving the heap's
// free pages back to the system (malloc_trim) would change. Run from the build folder:
// LP_NUM_THREADS=8 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_mem_race
// Each case wants a process of its own for a clean peak: --benchmark_filter=BM_RacePeakMemory/race:1.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "frame_common.h"
#include "render/lights.h"
#include "render/shaders.h"

namespace {

// A "Vm...:" line of /proc/self/status, in MB.
double StatusMb(const char* key)
{
    double kb = 0.0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
        std::fclose(f);
    }
    return kb / 1024.0;
}

// The C heap: bytes handed out, and bytes the allocator holds from the system (arenas and mappings).
struct Heap {
    double inUseMb = 0.0, heldMb = 0.0;
    static Heap Now()
    {
        const struct mallinfo2 m = mallinfo2();
        return {(m.uordblks + m.hblkhd) / 1048576.0, (m.arena + m.hblkhd) / 1048576.0};
    }
};

bool Start(benchmark::State& state)
{
    if (frames::StartGame()) return true;
    state.SkipWithError(scene::StartSceneGame().error.c_str());
    return false;
}

races::RaceSetup EveryEffectRace(int race = 1)
{
    races::RaceSetup setup;
    setup.race = race;
    setup.traffic = frames::TrafficSetting(true);
    setup.seed = 3;
    setup.sound = false;
    return setup;
}

// A race with every effect, handed over as the race-loading screen hands it over, driven for `frames`
// frames after the countdown.
bool DriveRace(int race, int frames)
{
    frames::UsePictureSettings(true);
    if (!races::LoadAndStartRace(EveryEffectRace(race))) return false;
    SysMakeCurrent(mainRc);
    PrepareRaceFrames();
    auto run = std::make_unique<races::RaceRun>();
    run->RunUntil(12.0f, [] { return !raceCountdown.load(); });
    races::FrameCopies copies = run->copies;
    for (int i = 0; i < frames; i++) {
        run->driver.Drive(copies);
        SysTestAdvanceClock(races::frameMs);
        RunWorkerPass();
        RenderRaceFrame();
        SysSwapBuffers();
        frames::CopiesOfTheDrawnFrame(copies);
    }
    glFinish();
    races::TestDriver::Press(false, false, false, false);
    return true;
}

// range(0): the race.
void BM_RacePeakMemory(benchmark::State& state)
{
    if (!Start(state)) return;
    const double startedMb = StatusMb("VmHWM");
    for (auto _ : state)
        if (!DriveRace(static_cast<int>(state.range(0)), 150)) state.SkipWithError("race load");
    const Heap inRace = Heap::Now();
    state.counters["started_peak_mb"] = startedMb;
    state.counters["race_rss_mb"] = StatusMb("VmRSS");
    state.counters["heap_in_use_mb"] = inRace.inUseMb;
    state.counters["heap_held_mb"] = inRace.heldMb;
    state.counters["peak_mb"] = StatusMb("VmHWM");
    // Each build of a lit program holds about 1.4 MB of the driver's.
    state.counters["light_builds"] = LeanBuildCount(ProgramKindLight);
    state.counters["world_builds"] = LeanBuildCount() - LeanBuildCount(ProgramKindLight);
    scene::UnloadRace();
    frames::UsePictureSettings(false);
}

// Twenty loads and unloads, a few frames each; one line per load on stdout.
void BM_TwentyLoadsMemory(benchmark::State& state)
{
    if (!Start(state)) return;
    const auto loadDrawUnload = [] {
        frames::UsePictureSettings(true);
        if (!races::LoadAndStartRace(EveryEffectRace())) return false;
        SysMakeCurrent(mainRc);
        PrepareRaceFrames();
        for (int i = 0; i < 3; i++) scene::StepAndDraw();
        scene::UnloadRace();
        return true;
    };
    loadDrawUnload();   // what lives for the whole run is made by the first load
    double first = 0.0, last = 0.0;
    for (auto _ : state) {
        std::printf("%4s %9s %13s %11s\n", "load", "rss_mb", "heap_used_mb", "heap_held_mb");
        for (int i = 1; i <= 20; i++) {
            if (!loadDrawUnload()) state.SkipWithError("race load");
            const Heap h = Heap::Now();
            last = StatusMb("VmRSS");
            if (i == 1) first = last;
            std::printf("%4d %9.1f %13.1f %11.1f\n", i, last, h.inUseMb, h.heldMb);
        }
    }
    const Heap before = Heap::Now();
    malloc_trim(0);
    state.counters["rss_first_mb"] = first;
    state.counters["rss_last_mb"] = last;
    state.counters["heap_used_mb"] = before.inUseMb;
    state.counters["heap_held_mb"] = before.heldMb;
    state.counters["rss_after_trim_mb"] = StatusMb("VmRSS");
    frames::UsePictureSettings(false);
}

BENCHMARK(BM_RacePeakMemory)->ArgName("race")->Arg(1)->Arg(13)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_TwentyLoadsMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
