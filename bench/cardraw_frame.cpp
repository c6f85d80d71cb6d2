// The car drawing of one race frame on Mesa with the generated base/: four race cars in the opaque,
// glass and effects passes (lamps on, a police car among them), four traffic cars in both passes,
// all shadows and underglows, into a 320 x 240 view (glFinish included); and the hand-over copy alone.
// Run from the build folder under xvfb-run: xvfb-run -a ./bench/bench_cardraw_frame
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cstdlib>

#include "assets/route.h"
#include "assets/scene.h"
#include "frontend/screens.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/cardraw.h"
#include "render/raceframe.h"
#include "render/renderer.h"
#include "render/shadows.h"
#include "render/trafficdraw.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/traffic.h"

namespace {

// Times the car drawing and the snapshot copy that feeds it. The drawing benchmark opens the game
// once, places the cars and sets the view outside the timed loop; each pass then takes the
// snapshot before any draw call. The copy benchmark opens nothing and works on whatever state the
// cars hold.
bool OpenGame()
{
    // Runs once per process and remembers failure too; the benchmark library may call the function
    // several times while it settles the iteration count.
    static const bool open = [] {
        if (!std::getenv("DISPLAY")) return false;
        SysTestReset();
        SysTestSetWindowless(false);
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        frameCallees = DefaultFrameCallees();
        rendererHooks = DefaultRendererHooks();
        screenWidth = 1024;
        screenHeight = 768;
        // A quarter of the 1024 x 768 screen in each direction.
        glowTextureSize[0] = 256;
        glowTextureSize[1] = 192;
        antiAliasSamples = 0;
        musicOn = 0;
        if (!OpenGameWindow("Vortaline", screenWidth, screenHeight, 32, true)) return false;
        RunStartupLoad();
        LoadCarLightPositions();
        return true;
    }();
    return open;
}

// Elements 12 to 14 are the translation in GL's column-major order; the height is fixed at 1.
Matrix4 At(float x, float z)
{
    Matrix4 m;
    m.m[12] = x;
    m.m[13] = 1.0f;
    m.m[14] = z;
    return m;
}

void BM_DrawCarsOfAFrame(benchmark::State& state)
{
    if (!OpenGame()) {
        state.SkipWithError("no display or no generated base/: run from the build folder under xvfb-run");
        return;
    }
    const int models[4] = {3, 7, 12, 15};
    for (int i = 0; i < MaxRaceCars; i++) {
        raceCars[i].model = models[i];
        raceCars[i].index = i;
        raceCars[i].headlightLevel = 1.0f;
        raceCars[i].brakeLights = i % 2;
        raceCars[i].reverseLights = 0.0f;
        raceCars[i].brakeLight = 0.5f;
        for (float& d : raceCars[i].wheelDropDraw) d = 1.0f;
        if (i > 0) LoadCarSlotModels(i);
        *raceCarMatrixDraws[i] = At(6.0f * i, -4.0f);
    }
    for (int i = 0; i < kTrafficCarRecords; i++) {
        // For i from 0 to 3 this gives model and variant 0/0, 1/0, 0/1 and 1/1, so each car draws
        // a different pair.
        trafficCars[i].model = i % 2;
        trafficCars[i].variant = i / 2;
        trafficCars[i].headlightLevel = 1.0f;
        trafficCars[i].leftLamp = 1.0f;
        for (float& d : trafficCars[i].wheelDrop) d = 1.0f;
        *trafficCarMatrixDraws[i] = At(10.0f * i, 6.0f);
    }
    // Places the path points thousands of units from the cars, far outside the 500-unit view depth
    // set below.
    for (int k = 0; k < 3; k++) racePath[k].position.Set(5000.0f + 7.0f * k, 0.0f, 5000.0f);
    racePathLastIndex = 2;
    cityTraffic = 2;
    trafficCarCount = 4;
    currentScreen = ScreenRace;
    renderFrameStep = 1.6f;

    // Framebuffer 0 is the window's own, so the cars are not drawn into an off-screen target.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, 320, 240);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50.0, 320.0 / 240.0, 0.5, 500.0);
    glMatrixMode(GL_MODELVIEW);
    for (auto _ : state) {
        TakeCarDrawSnapshot();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // gluLookAt multiplies the current matrix, so without this reset the views would pile up
        // from one iteration to the next.
        glLoadIdentity();
        gluLookAt(-14.0, 6.0, 0.0, 10.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        // Same position as the gluLookAt eye above; change both together.
        cameraEye.Set(-14.0f, 6.0f, 0.0f);
        // Pass 0 of both car kinds and the shadows come before passes 1 and 2, so the glass and
        // effects go over finished opaque surfaces.
        DrawRacerCars(0);
        DrawTrafficCars(0);
        DrawCarShadowsAndUnderglow();
        DrawRacerCars(1);
        DrawTrafficCars(1);
        DrawRacerCars(2);
        // Waits for the rendering to end; otherwise the time could cover little more than queuing
        // the commands.
        glFinish();
    }
}
BENCHMARK(BM_DrawCarsOfAFrame)->Unit(benchmark::kMillisecond);

void BM_CarDrawSnapshot(benchmark::State& state)
{
    for (auto _ : state) {
        TakeCarDrawSnapshot();
        // Uses a value from the end of the copied data so that the compiler keeps the copy.
        benchmark::DoNotOptimize(trafficCarsDraw[3].wheelSpin[3]);
    }
}
BENCHMARK(BM_CarDrawSnapshot);

}  // namespace
