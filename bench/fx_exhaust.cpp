// The exhaust's per-frame work without GL: the snapshot and the advance of four cars' plumes and the
// player's sparks with the generated effect files, strength on (every particle live); and one emitter's
// update at the largest effect file the reader accepts. Run from the build folder, where base/ lies.
#include <benchmark/benchmark.h>

#include "render/exhaust.h"
#include "render/particles.h"
#include "sim/racecar.h"
#include "sim/simstep.h"

namespace {

void BM_AdvanceCarExhaust(benchmark::State& state)
{
    if (LoadParticleEffects() != 0) {
        state.SkipWithError("base/effects not found: run from the build folder");
        return;
    }
    for (int i = 0; i < MaxRaceCars; i++) {
        RaceCar& car = raceCars[i];
        car.model = i;
        car.exhaustFactor = 1.0f;
        car.crashGain = 1.0f;
        car.velocityStep.Set(20.0f, 0.0f, 0.0f);
        car.fxState.fxFireOn = car.fxState.fxSmokeOn = 1;
        car.fxState.fxFireAlpha = 1.0f;
        car.fxState.fxSmokeAlpha = 1.0f;
        raceCarMatrixSteps[i]->SetIdentity();
    }
    stepDt100 = 1.6f;   // 60 frames a second: one tick
    for (auto _ : state) {
        TakeExhaustSnapshot();
        AdvanceCarExhaust();
        benchmark::DoNotOptimize(exhaustFireEmitters[0].posX[0]);
    }
}
BENCHMARK(BM_AdvanceCarExhaust);

void BM_UpdateLargestEmitter(benchmark::State& state)
{
    ParticleEmitter e;
    EffectFile f{};
    f.count = kMaxEmitterParticles;
    f.maxSize = 1.0f;
    f.motionScale[0] = f.motionScale[1] = f.motionScale[2] = 0.001f;
    f.fadeScale = 1.0f;
    f.spawnRange[0] = f.spawnRange[1] = f.spawnRange[2] = 11;
    f.fadeRandom = 50;
    f.fadeDivisor = 1000.0f;
    f.fadeBase = 0.02f;
    f.sizeGrowth = 0.01f;
    f.startSize = 0.1f;
    f.energyDecrement = 0.02f;
    if (!e.ApplyEffect(f)) {
        state.SkipWithError("no memory for the particles");
        return;
    }
    e.initialAlpha = 1.0f;
    const float step = float(state.range(0));
    for (auto _ : state) {
        e.Update(step, -120.0f, 0.0f, 0.0f);
        benchmark::DoNotOptimize(e.posX[0]);
    }
    state.SetItemsProcessed(state.iterations() * e.count);
}
BENCHMARK(BM_UpdateLargestEmitter)->Arg(1)->Arg(13);

}  // namespace
