// The front-end pass on this thread while the real worker thread reloads the shown car: the car
// market asks for the car its drum rests on, the worker loads it in its own context, the pass
// keeps the frozen picture until the answer and then fades it out over the new car.
#include "../support/frontend_game.h"

namespace {

using namespace fegame;

TEST(FrontEndPassThreads, TheWorkerReloadsTheShownCarWhileThePassRuns)
{
    REQUIRE_FRONTEND_GAME();
    MakeBuiltInCareer(career);
    RestoreOwnedCar();
    ShowScreen(ScreenCarMarket);
    carouselAngle = 0.0f;
    StartWorkerThread();

    // Two switches, the second while the first one's frozen picture may still be fading.
    for (const int32_t model : {7, 2}) {
        SCOPED_TRACE(model);
        menuIndex = model;
        // Bounded by passes only: each pass steps the game's clock by a fixed amount, so the fade
        // takes the same number of passes however slow the machine (the ctest limit catches a hang).
        int passes = 0;
        bool sawSwitch = false, heldWhileLoading = true;
        while ((previewCar.model != model || loadPhase.load() != LoadPhaseIdle || carSwitchBusy) && passes < 5000) {
            Pass();
            passes++;
            sawSwitch = sawSwitch || carSwitchBusy;
            if (loadPhase.load() == LoadPhaseReloadPreviewCar)
                heldWhileLoading = heldWhileLoading && carSwitchFade == 1.0f && carSwitchBusy;
        }
        EXPECT_EQ(previewCar.model, model);
        EXPECT_EQ(loadPhase.load(), LoadPhaseIdle);
        EXPECT_EQ(carSwitchBusy, 0);
        EXPECT_EQ(carSwitchFade, 0.0f);
        EXPECT_TRUE(sawSwitch);
        EXPECT_TRUE(heldWhileLoading);   // the frozen picture is opaque until the worker answers
        EXPECT_EQ(carSlotModel[0], model);
    }

    StopWorkerThread();
    MakeBuiltInCareer(career);
    RestoreOwnedCar();
}

}  // namespace
