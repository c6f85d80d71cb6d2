// The race step's copies of the tyre-mark and tyre-smoke rings: the publish at the end of a step
// and the frame's snapshot, as a race makes them (four cars, one skidding with marks and smoke on
// its rear wheels), against copying the rings whole.
#include <benchmark/benchmark.h>

#include <cstring>

#include "sim/racecar.h"
#include "sim/tyremarks.h"

namespace {

// A few mark segments and puffs per rear wheel, as one skidding car lays them in a step.
void LayStep(int step)
{
    for (int w = 2; w < kTyreEffectWheels; ++w) {
        RaceCar& car = raceCars[0];
        for (int k = 0; k < 3; ++k) {
            TyreMarkQuad& q = tyreMarks[0][w][car.skidHead[w]];
            q.newAlpha = q.oldAlpha = 0.5f;
            q.newLeft.X() = static_cast<float>(step);
            car.skidHead[w] = (car.skidHead[w] + 1) % kTyreMarkSlots;
        }
        SmokePuff& puff = tyreSmoke[0][w][car.smokeHead[w]];
        puff.alive = 1;
        puff.age = 0.0f;
        car.smokeHead[w] = (car.smokeHead[w] + 1) % kTyreSmokeSlots;
    }
    AgeTyreSmoke(3.3f);
}

// range(0): 1 the step copies as the race makes them, 0 the rings copied whole.
void BM_TyreEffectCopies(benchmark::State& state)
{
    const bool live = state.range(0) != 0;
    MarkTyreRingsChanged();
    PublishTyreEffects();
    SnapshotTyreEffects();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LayStep(step++);
        state.ResumeTiming();
        if (live) {
            PublishTyreEffects();
            SnapshotTyreEffects();
        } else {
            std::memcpy(tyreMarksStep, tyreMarks, sizeof(tyreMarks));
            std::memcpy(tyreSmokeStep, tyreSmoke, sizeof(tyreSmoke));
            std::memcpy(tyreMarksDraw, tyreMarksStep, sizeof(tyreMarksStep));
            std::memcpy(tyreSmokeDraw, tyreSmokeStep, sizeof(tyreSmokeStep));
        }
        benchmark::DoNotOptimize(tyreMarksDraw[0][2][0].newLeft.X());
    }
    state.counters["ring_bytes"] = sizeof(tyreMarks) + sizeof(tyreSmoke);
}
BENCHMARK(BM_TyreEffectCopies)->ArgName("live")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
