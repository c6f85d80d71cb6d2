// The per-frame light work: the nearest-lamp choice over a light model's lamps (worst case: every
// lamp within reach, in reverse order of distance), and the model-space lights of one lit draw.
// No display needed.
#include <benchmark/benchmark.h>

#include "render/camera.h"
#include "render/lights.h"

namespace {

// `count` lamps ahead of the camera, farthest first, all within 200 m.
void PlaceLamps(int count)
{
    lightPointCount = count;
    for (int i = 0; i < count; ++i) {
        const float distance = 190.0f - 180.0f * static_cast<float>(i) / static_cast<float>(count);
        lightPoints[i] = {static_cast<float>(i % 7) - 3.0f, 6.0f, -distance, 0.0f, 0.0f};
    }
}

void BM_SelectNearestLights(benchmark::State& state)
{
    cameraEye.Set(0, 2, 0);
    cameraDir.Set(0, 0, -1);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        PlaceLamps(count);  // the sort leaves them in order: start each frame from the worst case
        state.ResumeTiming();
        SelectNearestLights();
        benchmark::DoNotOptimize(worldLightPositions);
    }
    state.SetItemsProcessed(state.iterations() * count);
    lightPointCount = 0;
}
BENCHMARK(BM_SelectNearestLights)->Arg(16)->Arg(100)->Arg(400)->Arg(kMaxLightPoints);

void BM_ComputeModelSpaceLights(benchmark::State& state)
{
    cameraEye.Set(0, 2, 0);
    cameraDir.Set(0, 0, -1);
    Matrix4 model;
    model.Set(0.6f, 0.0f, 0.8f, 12.0f, 0.0f, 1.0f, 0.0f, 0.5f, -0.8f, 0.0f, 0.6f, -30.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    for (auto _ : state) {
        modelviewSnapshot = model;
        ComputeModelSpaceLights();
        benchmark::DoNotOptimize(lightUniformValues);
    }
}
BENCHMARK(BM_ComputeModelSpaceLights);

}  // namespace
