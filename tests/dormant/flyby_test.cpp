// The start's fly-by on a race of the generated base/: while the countdown runs and the race-phase
// clock is short of seven seconds the race frame looks from the fly-by eye; from seven seconds on it
// looks from the chase camera again.
#include <cmath>

#include "render/camera.h"
#include "render/introcam.h"
#include "scene/scene_fixture.h"
#include "sim/rules.h"

namespace {

// One step taken with the race-phase clock at t, then the frame drawn from that step.
scene::Picture FrameAt(float t)
{
    raceCountdown = 1;
    racePhaseTimer = t;
    scene::StepAndDraw();
    return scene::ReadWindow();
}

double MeanDifference(const scene::Picture& a, const scene::Picture& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = 0; c < 3; c++) sum += std::abs(a.rgba[i + c] - b.rgba[i + c]);
    return sum / (3.0 * a.width * a.height);
}

}  // namespace

TEST(FlyBy, DrawsFromTheFlyByEyeUntilSevenSeconds)
{
    REQUIRE_SCENE_GAME();
    ASSERT_TRUE(scene::LoadRace(1));
    for (int i = 0; i < 4; i++) FrameAt(0.5f);

    scene::Picture flyBy[3];
    const float times[3] = {1.0f, 3.0f, 5.0f};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(times[k]);
        flyBy[k] = FrameAt(times[k]);
        for (int c = 0; c < 3; c++) {
            EXPECT_FLOAT_EQ(cameraEye[c], introCameraEye[c]);
            EXPECT_TRUE(std::isfinite(cameraEye[c]));
        }
    }
    const neV3 lastFlyByEye = introCameraEye;
    const scene::Picture chase = FrameAt(7.0f);
    const float dx = cameraEye[0] - lastFlyByEye[0], dy = cameraEye[1] - lastFlyByEye[1],
                dz = cameraEye[2] - lastFlyByEye[2];
    EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f) << "the chase camera, not the fly-by";
    for (int k = 0; k < 3; k++) EXPECT_GT(MeanDifference(flyBy[k], chase), 3.0) << times[k];
    EXPECT_GT(MeanDifference(flyBy[0], flyBy[2]), 3.0) << "the flight moves";
    scene::UnloadRace();
}
