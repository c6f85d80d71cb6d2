// What the HUD and the smoke layer cost on the software renderer, in process CPU time per frame (all of
// llvmpipe's threads; steadiest with one raster thread). Race 1 while the test driver drives:
//  - BM_HudParts, the shipped settings: the race frame drawn, then, each finished with glFinish and
//    timed alone, the whole HUD, the frame put on the screen, and the rev and nitro dials;
//  - BM_SmokeLayer, every effect: each step drawn twice, with and without the smoke layer; the
//    difference is what the layer costs. live_puffs counts the tyre-smoke puffs drawn.
// Run from the build folder:
// LP_NUM_THREADS=1 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_hud_frame
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "frame_common.h"
#include "hud/racehud.h"
#include "sim/tyremarks.h"

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Process CPU time of draw() and the rendering it queues, alone.
template <class Draw>
double TimedAlone(Draw draw)
{
    glFinish();
    const double t0 = CpuSeconds();
    draw();
    glFinish();
    return CpuSeconds() - t0;
}

// Race 1 loaded with the settings of the case, through the countdown and 30 driven frames.
struct DrivenRace {
    std::unique_ptr<races::RaceRun> run;
    races::FrameCopies copies;
    bool ok = false;

    explicit DrivenRace(bool everyEffect)
    {
        if (!frames::StartGame()) return;
        races::RaceSetup setup;
        setup.race = 1;
        setup.traffic = frames::TrafficSetting(everyEffect);
        setup.seed = 3;
        setup.sound = false;
        if (!races::LoadAndStartRace(setup)) return;
        SysMakeCurrent(mainRc);
        frames::UsePictureSettings(everyEffect);
        run = std::make_unique<races::RaceRun>();
        run->RunUntil(12.0f, [] { return !raceCountdown.load(); });
        copies = run->copies;
        for (int i = 0; i < 30; i++) {
            Step();
            RenderRaceFrame();
            frames::CopiesOfTheDrawnFrame(copies);
        }
        ok = true;
    }
    ~DrivenRace()
    {
        if (!ok) return;
        scene::UnloadRace();
        races::TestDriver::Press(false, false, false, false);
        frames::UsePictureSettings(false);
    }
    void Step()
    {
        run->driver.Drive(copies);
        SysTestAdvanceClock(races::frameMs);
        RunWorkerPass();
    }
};

void BM_HudParts(benchmark::State& state)
{
    DrivenRace race(false);
    if (!race.ok) {
        state.SkipWithError("game start or race load");
        return;
    }
    double hud = 0.0, blit = 0.0, dials = 0.0, frame = 0.0;
    for (auto _ : state) {
        race.Step();
        frame += TimedAlone([] { RenderRaceFrame(); });
        frames::CopiesOfTheDrawnFrame(race.copies);
        hud += TimedAlone([] { DrawHud(); });
        blit += TimedAlone([] {
            PushHudView();
            ShowScreenTexture(sceneTexture);
            PopHudView();
        });
        dials += TimedAlone([] {
            PushHudView();
            glDisable(GL_DEPTH_TEST);
            DrawHudDials(raceStatusDraw[0], 1.0f);
            glEnable(GL_DEPTH_TEST);
            PopHudView();
        });
        SysSwapBuffers();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_cpu_ms"] = 1e3 * frame / n;
    state.counters["hud_cpu_ms"] = 1e3 * hud / n;
    state.counters["blit_cpu_ms"] = 1e3 * blit / n;
    state.counters["dials_cpu_ms"] = 1e3 * dials / n;
}

int LivePuffs()
{
    int n = 0;
    for (auto& car : tyreSmokeDraw)
        for (auto& wheel : car)
            for (const SmokePuff& puff : wheel) n += puff.alive ? 1 : 0;
    return n;
}

void BM_SmokeLayer(benchmark::State& state)
{
    DrivenRace race(true);
    if (!race.ok) {
        state.SkipWithError("game start or race load");
        return;
    }
    double with = 0.0, without = 0.0;
    long puffs = 0;
    for (auto _ : state) {
        race.Step();
        blurSmoke = 1;
        with += TimedAlone([] { RenderRaceFrame(); });
        puffs += LivePuffs();
        renderStepToggle.store(renderStepToggle.load() ^ 1u);   // the same step once more
        blurSmoke = 0;
        without += TimedAlone([] { RenderRaceFrame(); });
        blurSmoke = 1;
        frames::CopiesOfTheDrawnFrame(race.copies);
        SysSwapBuffers();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_cpu_ms"] = 1e3 * with / n;
    state.counters["no_smoke_cpu_ms"] = 1e3 * without / n;
    state.counters["smoke_cpu_ms"] = 1e3 * (with - without) / n;
    state.counters["live_puffs"] = static_cast<double>(puffs) / n;
}

BENCHMARK(BM_HudParts)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmokeLayer)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
