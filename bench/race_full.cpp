// The race step in a race loaded as the game loads it (four cars, four traffic cars, the race's whole
// prop set, sound on the null device): the median time of one step at 30 Hz and 60 Hz frames, and the
// time a whole 4-lap race takes to simulate. Run from the build folder, where base/ lies, under
// xvfb-run (the load needs a GL context): ALSOFT_DRIVERS=null xvfb-run -a ./bench/bench_race_full
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/races/race_session.h"

using namespace races;

namespace {

bool StartGameOrSkip(benchmark::State& state)
{
    if (!HaveBase()) {
        state.SkipWithError("no generated base/ in the working folder");
        return false;
    }
    if (!StartGame().ok) {
        state.SkipWithError(StartGame().error.c_str());
        return false;
    }
    return true;
}

bool LoadFullRace(int race)
{
    RaceSetup setup;
    setup.race = race;
    setup.car = 7;
    setup.traffic = 2;
    setup.seed = 7;
    return LoadAndStartRace(setup);
}

// range(0): race number; range(1): frame milliseconds.
void BM_RaceStepFull(benchmark::State& state)
{
    if (!StartGameOrSkip(state)) return;
    const int race = static_cast<int>(state.range(0));
    frameMs = static_cast<uint32_t>(state.range(1));
    if (!LoadFullRace(race)) {
        state.SkipWithError("race did not load");
        return;
    }
    auto run = std::make_unique<RaceRun>();
    run->RunUntil(4.5f, [] { return !raceCountdown.load(); });   // through the countdown
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        if (raceOver.load()) {
            state.PauseTiming();
            UnloadRace();
            LoadFullRace(race);
            run = std::make_unique<RaceRun>();
            run->RunUntil(4.5f, [] { return !raceCountdown.load(); });
            state.ResumeTiming();
        }
        run->driver.Drive(run->copies);
        SysTestAdvanceClock(frameMs);
        const auto start = std::chrono::steady_clock::now();
        RunWorkerPass();   // the worker's pass: one SimulateRaceStep
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        CopyStepForFrame(run->copies);
        run->log.Observe(run->copies);
        HandTurnBack();
    }
    state.counters["props"] = worldPropCount;
    state.counters["traffic"] = trafficCarCount;
    UnloadRace();
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p95_us"] = times[times.size() * 95 / 100];
        state.counters["max_us"] = times.back();
    }
    frameMs = 33;
}
BENCHMARK(BM_RaceStepFull)->Args({13, 33})->Args({13, 16})->Args({1, 33})->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A whole race: load, countdown, four laps of the player (the rivals and traffic racing along), the
// frames' share included; the counters give the simulated and the wall-clock seconds.
void BM_WholeRace(benchmark::State& state)
{
    if (!StartGameOrSkip(state)) return;
    const int race = static_cast<int>(state.range(0));
    frameMs = static_cast<uint32_t>(state.range(1));
    double raceSeconds = 0.0, steps = 0.0;
    for (auto _ : state) {
        if (!LoadFullRace(race)) {
            state.SkipWithError("race did not load");
            return;
        }
        RaceRun run;
        run.RunUntil(1500.0f, [] { return raceOver.load() != 0; });
        raceSeconds = Seconds(run.copies.status[0].raceTime);
        steps = run.log.steps;
        state.PauseTiming();
        UnloadRace();
        state.ResumeTiming();
    }
    state.counters["race_s"] = raceSeconds;
    state.counters["steps"] = steps;
    frameMs = 33;
}
BENCHMARK(BM_WholeRace)->Args({13, 33})->Args({1, 33})->Args({1, 16})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
