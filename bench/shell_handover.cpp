// The cost of one race step's hand-over between the worker thread and the main thread's frame,
// with empty step and frame bodies: the overhead the two waits add to every race frame.
#include <benchmark/benchmark.h>

#include "frontend/screens.h"
#include "shell/shell.h"

namespace {

void NoGl() {}
void NoViewport(int, int) {}
void NoLoad(int) {}
void NoCurrent(bool) {}
void TakeStep() { renderStepToggle.store(renderStepToggle.load() ^ 1u); }

void BM_StepHandOver(benchmark::State& state)
{
    SysTestSetWindowless(true);
    workerCallees = {NoGl, NoGl, NoLoad, NoLoad, NoGl, NoGl, NoCurrent};
    frameCallees.clearFrame = NoGl;
    frameCallees.finish = NoGl;
    frameCallees.enableDepthTest = NoGl;
    frameCallees.hostLobbyStep = NoGl;
    frameCallees.setViewportAndProjection = NoViewport;
    frameCallees.runFrontEndFrame = NoGl;
    frameCallees.renderRaceFrame = TakeStep;
    startupLoading = 0;
    simStepToggle = 0;
    renderStepToggle = 0;
    requestedScreen = currentScreen = ScreenRace;
    StartWorkerThread();
    for (auto _ : state)
        DispatchFrame();
    requestedScreen = currentScreen = ScreenMainMenu;
    StopWorkerThread();
    workerCallees = DefaultWorkerCallees();
    frameCallees = DefaultFrameCallees();
}
BENCHMARK(BM_StepHandOver)->UseRealTime();

}  // namespace
