// The cost of one race step's hand-over between the worker thread and the main thread's frame,
// with empty step and frame bodies: the overhead the two waits add to every race frame.
#include <benchmark/benchmark.h>

#include "frontend/screens.h"
#include "shell/shell.h"
#include "tests/shell/shell_test_support.h"

namespace {

void NoGl() {}
void NoLoad(int) {}
void NoCurrent(bool) {}
void TakeStep() { renderStepToggle.store(renderStepToggle.load() ^ 1u); }

void BM_StepHandOver(benchmark::State& state)
{
    SysTestSetWindowless(true);
    workerCallees = {NoGl, NoGl, NoLoad, NoLoad, NoGl, NoGl, NoCurrent};
    LeaveOutFrameGl();
    frameCallees.runFrontEndFrame = NoFrameCall;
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
