// Loading every texture and model of the generated base/ through the game's loaders, as the
// start-up load and a race load do. Needs a display: run under xvfb-run from any folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/model.h"
#include "assets/texture.h"
#include "tests/assets/gl_context.h"

namespace fs = std::filesystem;

namespace {

// Both checks come before the folder change, so a skipped case leaves the working directory as it
// was. The caller must return at once on false, since SkipWithError only marks the case and does
// not leave the function.
bool Ready(benchmark::State& state, const TestGlContext& gl) {
    if (!fs::is_directory(fs::path(VT_BUILD_DIR) / "base")) {
        state.SkipWithError("no generated base/: build the base target first");
        return false;
    }
    if (!gl.ok()) {
        state.SkipWithError("no GL context: run under xvfb-run");
        return false;
    }
    // The loaders and ModelFiles use paths relative to the build folder, such as base/textures, so
    // this must come before them.
    fs::current_path(VT_BUILD_DIR);
    return true;
}

// Directory iteration has no set order, so the paths are sorted to give each run the same
// sequence. They stay relative, which the folder comparison in BM_LoadEveryModel relies on.
std::vector<fs::path> ModelFiles() {
    std::vector<fs::path> models;
    for (const auto& entry : fs::recursive_directory_iterator("base"))
        if (entry.is_regular_file() && entry.path().extension() == ".sbm") models.push_back(entry.path());
    std::sort(models.begin(), models.end());
    return models;
}

// The 61 numbered TGA textures, the BMP set and the menu BMPs.
void BM_LoadNumberedTextures(benchmark::State& state) {
    TestGlContext gl;
    if (!Ready(state, gl)) return;
    for (auto _ : state) {
        LoadTgaTextureTable();
        for (int n = 0; n < kTextureTableSize; ++n) {
            if (TgaTableEntryLoadedByWorker(n)) continue;
            char path[64];
            // Two digits at least, zero-padded: n = 7 gives tex07.tga.
            std::snprintf(path, sizeof path, "base/textures/tex%02d.tga", n);
            textureTable[n].ReadTgaFile(path, 0);
        }
        benchmark::DoNotOptimize(LoadBmpTextureSet());
        benchmark::DoNotOptimize(LoadMenuBmpTextures());
        // Waits for the queued GL work, so that it counts in this iteration's time.
        glFinish();
        // Textures are released with the clock stopped, and the next iteration loads them anew.
        state.PauseTiming();
        for (Texture& t : textureTable) t.Release();
        glDeleteTextures(kBmpTextureCount, bmpTextures);
        glDeleteTextures(kMenuBmpTextureCount, menuBmpTextures);
        // glDeleteTextures leaves the names in the caller's array, so they are zeroed to keep no
        // deleted name.
        std::fill(std::begin(bmpTextures), std::end(bmpTextures), 0u);
        std::fill(std::begin(menuBmpTextures), std::end(menuBmpTextures), 0u);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadNumberedTextures)->Unit(benchmark::kMillisecond);

// Every model file with its material textures and tangents.
void BM_LoadEveryModel(benchmark::State& state) {
    TestGlContext gl;
    if (!Ready(state, gl)) return;
    const std::vector<fs::path> files = ModelFiles();
    int64_t triangles = 0;
    for (auto _ : state) {
        std::vector<Ms3dModel> models(files.size());
        // Reset on each pass, so the counter reports one pass over the files and not the sum of
        // all iterations.
        triangles = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            models[i].Load(files[i].c_str());
            // Models in base/world/models take their textures from the sibling folder
            // base/world/textures; a model elsewhere takes them from its own folder.
            const fs::path folder = files[i].parent_path() == fs::path("base/world/models")
                                        ? fs::path("base/world/textures")
                                        : files[i].parent_path();
            models[i].LoadTextures((folder.string() + "/").c_str());
            models[i].ComputeTangents();
            triangles += models[i].triangleCount;
        }
        glFinish();
        state.PauseTiming();
        // Cleared by hand while the clock is stopped; left to the end of the scope, the
        // destructors would run after ResumeTiming and be timed.
        models.clear();
        state.ResumeTiming();
    }
    state.counters["models"] = double(files.size());
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_LoadEveryModel)->Unit(benchmark::kMillisecond);

// MilkShape decoding alone, from memory, over every model file.
void BM_DecodeEveryModel(benchmark::State& state) {
    // Decoding needs no GL context, so only the folder is checked here and Ready is not used.
    if (!fs::is_directory(fs::path(VT_BUILD_DIR) / "base")) {
        state.SkipWithError("no generated base/");
        return;
    }
    fs::current_path(VT_BUILD_DIR);
    std::vector<std::vector<uint8_t>> files;
    size_t bytes = 0;
    for (const fs::path& path : ModelFiles()) {
        files.emplace_back();
        // All files are read before the loop, which keeps disk access out of the timing.
        ReadFileBytes(path.c_str(), files.back());
        bytes += files.back().size();
    }
    for (auto _ : state) {
        for (const auto& file : files) {
            Ms3dModel model;
            benchmark::DoNotOptimize(DecodeMs3d(file.data(), file.size(), model));
        }
    }
    // The byte count covers one pass, so it is multiplied by the passes: 3 iterations over
    // 2,000,000 bytes give 6,000,000.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_DecodeEveryModel)->Unit(benchmark::kMillisecond);

}  // namespace
