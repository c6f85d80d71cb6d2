// The race step in a loaded race (four cars on a generated route, the player's car driven by the test
// driver, with and without four traffic cars): the median time of one SimulateRaceStep at 60 Hz frames, and the time a whole 4-lap race
// takes to simulate. Run from the build folder, where base/ lies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/race/race_harness.h"

using namespace racetest;

namespace {

// Two benchmarks share the headless race harness and its global race state, so each load is paired
// with an unload before the next race. One keeps a race running and clocks single steps itself,
// restarting when the race ends. The other lets the framework time one complete run per iteration,
// with loading and unloading paused out.
constexpr uint32_t kBenchFrameMs = 16;
constexpr int kCountdownSteps = 60;

// Returns false before any step when the load fails. The stop test given to RunRace is constantly
// false, so only the step argument of 61 can end this warm-up.
bool StartRace(int race, int traffic)
{
    const int32_t keys[kKeyBindingCount] = {0x25, 0x27, 0x26, 0x28, 0x20};
    for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = keys[k];
    if (!LoadHeadlessRace(race, RaceKindCircle, 0.75f, traffic)) return false;
    TestDriver driver;
    RunRace(driver, kCountdownSteps + 1, kCountdownSteps, [] { return false; });
    return true;
}

void BM_SimulateRaceStep(benchmark::State& state)
{
    if (!HaveGeneratedBase()) {
        state.SkipWithError("no generated base/ in the working folder");
        return;
    }
    const int race = static_cast<int>(state.range(0));
    const int traffic = static_cast<int>(state.range(1));
    if (!StartRace(race, traffic)) {
        state.SkipWithError("race did not load");
        return;
    }
    TestDriver driver;
    std::vector<double> times;
    // Room for 65536 samples keeps the vector from reallocating during the loop until that many
    // steps are taken.
    times.reserve(1 << 16);
    for (auto _ : state) {
        if (raceOver.load()) {
            state.PauseTiming();
            UnloadHeadlessRace();
            StartRace(race, traffic);
            state.ResumeTiming();
        }
        // Driving and the clock advance come before the start stamp, so the samples hold the step
        // alone, while the framework's own time per iteration includes them.
        driver.Drive();
        SysTestAdvanceClock(kBenchFrameMs);
        const auto start = std::chrono::steady_clock::now();
        SimulateRaceStep();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    UnloadHeadlessRace();
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_us"] = times[times.size() / 2];
        // With 250 sorted samples the median is index 125, the upper of the middle two, and this
        // picks index 247.
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        state.counters["max_us"] = times.back();
    }
}
BENCHMARK(BM_SimulateRaceStep)->Args({1, 0})->Args({13, 0})->Args({1, 4})->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_WholeRace(benchmark::State& state)
{
    if (!HaveGeneratedBase()) {
        state.SkipWithError("no generated base/ in the working folder");
        return;
    }
    const int race = static_cast<int>(state.range(0));
    int steps = 0;
    float raceSeconds = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t keys[kKeyBindingCount] = {0x25, 0x27, 0x26, 0x28, 0x20};
        for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = keys[k];
        const bool loaded = LoadHeadlessRace(race, RaceKindCircle, 0.75f);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("race did not load");
            break;
        }
        TestDriver driver;
        // Here the race's own end stops the run, with 100000 as the step argument.
        RaceLog log = RunRace(driver, 100000, kCountdownSteps, [] { return raceOver.load() != 0; });
        steps = log.steps;
        // Read before the unload; both counters report the last completed iteration.
        raceSeconds = Seconds(raceCars[0].raceTime);
        state.PauseTiming();
        UnloadHeadlessRace();
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    state.counters["race_s"] = raceSeconds;
}
BENCHMARK(BM_WholeRace)->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
