// The race frame and the viewport set-up. Not built yet: the race frame only hands the turn back
// to the worker, so races run but are not drawn.
#include "render/camera.h"
#include "render/exhaust.h"
#include "render/renderer.h"
#include "shell/shell.h"
#include "sim/props.h"
#include "sim/simstep.h"
#include "sim/tyremarks.h"

void SetViewportAndProjection(int32_t, int32_t) {}

void RenderRaceFrame()
{
    CopyWorldPropsDraw();   // the props' draw copies, taken while the worker waits
    SnapshotTyreEffects();  // the tyre marks' and smoke's draw copies, likewise
    TakeRaceStatusSnapshot();
    TakeExhaustSnapshot();  // the exhaust's car values and emission strengths
    TakeCameraSnapshot();   // the camera vectors, the cars' draw matrices and the frame step
    renderStepToggle.store(renderStepToggle.load(std::memory_order_relaxed) ^ 1u, std::memory_order_release);
}
