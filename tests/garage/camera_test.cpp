// Garage camera: view presets, the glide to a preset, the mouse orbit, placement and the underglow pulse.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/screens.h"
#include "render/camera.h"
#include "render/garage.h"
#include "shell/shell.h"

namespace {

// The camera state lives in globals, so SetUp puts the ones these tests steer back to known
// values: a view at pitch 10, yaw 100, zoom 1, no spin, and the garage as both current and
// requested screen. Several tests also call SetUp by hand between table rows, so that nothing
// carries over from one row to the next.
class GarageCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        garagePitch = 10.0f;
        garageYaw = 100.0f;
        garageZoom = 1.0f;
        garagePitchVelocity = garageYawVelocity = 0.0f;
        garageSwayClock = 0.0f;
        garageDragAllowed = 1;
        carSwitchFade = 0.0f;
        leftButtonDown = rightButtonDown = 0;
        clickLatch = 0;
        // Full fade, equal screens and no car change are what let the camera move: a fade of 0.9
        // already stops the mouse zoom, and a carSwitchFade of 1 stops the glide.
        screenFade = 1.0f;
        currentScreen = requestedScreen = ScreenGarage;
        menuCursorX = 400;
        menuCursorY = 300;
        // The drag is measured from here to the cursor. With both at (400, 300) a held button
        // turns nothing until a test moves the cursor.
        buttonEventPos[0] = buttonEventPos[1] = {400, 300};
        dt100 = 1.0f;
    }
    void TearDown() override
    {
        leftButtonDown = rightButtonDown = 0;
        clickLatch = 0;
        dt100 = 0.0f;
    }
};

// The key is a screen number, and numbers without a view of their own, such as 4, 33 or -1, share
// the default of pitch 2, yaw 320, zoom 2.
TEST_F(GarageCamera, PresetsByScreenAndTheDefault)
{
    struct Case {
        int screen;
        float pitch, yaw, zoom;
    } cases[] = {
        {1, 7, 297, 1.04f}, {10, 11, 324, 3.4f}, {25, 3, 322, 0.46f}, {60, 11, 142, 0},
        {100, 12, 315, 4},  {4, 2, 320, 2},      {0, 2, 320, 2},      {-1, 2, 320, 2}, {33, 2, 320, 2},
    };
    for (const Case& c : cases) {
        const GaragePreset p = GaragePresetFor(c.screen);
        EXPECT_FLOAT_EQ(p.pitch, c.pitch) << c.screen;
        EXPECT_FLOAT_EQ(p.yaw, c.yaw) << c.screen;
        EXPECT_FLOAT_EQ(p.zoom, c.zoom) << c.screen;
    }
}

// Glides frame by frame until the camera stops; false when a yaw inside (avoidLow, avoidHigh) was seen.
bool GlideUntilStill(int screen, float avoidLow, float avoidHigh, int* frames)
{
    bool avoided = true;
    // The cap ends a glide that never settles. The count is then 5001, so the callers' check for
    // fewer than 5000 frames fails instead of the test hanging.
    for (*frames = 1; *frames <= 5000; ++*frames) {
        const float y = garageYaw, p = garagePitch, z = garageZoom;
        MoveGarageCameraToPreset(screen);
        if (garageYaw > avoidLow && garageYaw < avoidHigh) avoided = false;
        // Exact comparison is intended: a camera still creeping towards its target counts as
        // moving.
        if (y == garageYaw && p == garagePitch && z == garageZoom) break;
    }
    return avoided;
}

// From 350 to 18 is 28 degrees up through 360 but 332 degrees down. The forbidden band of 20 to
// 348 leaves 2 degrees of margin at each end, so a single frame spent on the long way is noticed.
TEST_F(GarageCamera, GlideTakesTheShortWayAndArrivesWithPitchAndZoom)
{
    struct Case {
        const char* what;
        float startYaw, startPitch, startZoom;
        int screen;                  // its preset is the target
        float avoidLow, avoidHigh;   // the long way round, never entered
    } cases[] = {
        {"350 to 18 through 360", 350, 20, 0, ScreenControls, 20, 348},
        {"10 to 337 through 0", 10, 20, 4, ScreenFrontWheels, 12, 335},
        {"300 to 28 through 360", 300, 5, 4.5f, 2, 30, 298},
        {"plain turn up", 100, 20, 0, ScreenExteriorTuning, 178, 360},
        {"plain turn down", 300, 5, 4.5f, ScreenOptions, 0, 223},
    };
    for (const Case& c : cases) {
        garageYaw = c.startYaw;
        garagePitch = c.startPitch;
        garageZoom = c.startZoom;
        int frames = 0;
        EXPECT_TRUE(GlideUntilStill(c.screen, c.avoidLow, c.avoidHigh, &frames)) << c.what;
        const GaragePreset p = GaragePresetFor(c.screen);
        EXPECT_LT(frames, 5000) << c.what;
        EXPECT_FLOAT_EQ(garageYaw, p.yaw) << c.what;
        // The preset table may hold a pitch below the camera's lower limit, so the arrival value
        // is the clamped one, not the raw preset.
        EXPECT_FLOAT_EQ(garagePitch, std::fmax(p.pitch, kGaragePitchMin)) << c.what;
        EXPECT_FLOAT_EQ(garageZoom, p.zoom) << c.what;
    }
}

TEST_F(GarageCamera, GlideStepIsProportionalAndSnapsWhenItPassesTheTarget)
{
    // Yaw 200 -> 224 (screen 3): s = 24, step 24 x 0.06 x dt100; pitch and zoom in proportion.
    garageYaw = 200.0f;
    garagePitch = 15.0f;   // target 3, clamped to 5 once arrived
    garageZoom = 3.0f;     // target 0
    dt100 = 2.0f;
    MoveGarageCameraToPreset(3);
    // Here the step is 2.88, which takes the yaw to 202.88 and the pitch from 15 to 13.56.
    const float step = 24.0f * 0.06f * 2.0f;
    EXPECT_NEAR(garageYaw, 200.0f + step, 1e-4f);
    EXPECT_NEAR(garagePitch, 15.0f - 12.0f / 24.0f * step, 1e-4f);
    // The zoom share is divided by the yaw distance left after the yaw has moved, 21.12, while the
    // pitch share uses the full 24 from before. The zoom therefore lands at about 2.59; dividing
    // by 24 would give 2.64. Reordering the yaw, pitch and zoom updates changes these results.
    const float yawLeft = 224.0f - garageYaw;
    EXPECT_NEAR(garageZoom, 3.0f - 3.0f / yawLeft * step, 1e-4f);

    // A long frame passes the target yaw: yaw, pitch and zoom snap to the preset together.
    garageYaw = 200.0f;
    garagePitch = 15.0f;
    garageZoom = 3.0f;
    // The step would be 24 x 0.06 x 20 = 28.8, more than the 24 degrees left. Any dt100 above
    // about 16.7 overshoots like this, whatever the distance.
    dt100 = 20.0f;
    MoveGarageCameraToPreset(3);
    EXPECT_FLOAT_EQ(garageYaw, 224.0f);
    EXPECT_FLOAT_EQ(garagePitch, 5.0f);   // preset 3 ends at 5
    EXPECT_FLOAT_EQ(garageZoom, 0.0f);
}

// Pitch and zoom normally move in proportion to the yaw distance, which is zero here. They must
// still arrive, and no division by that zero may leave a NaN behind.
TEST_F(GarageCamera, GlideWithTheYawAlreadyThereStillSettlesPitchAndZoom)
{
    garageYaw = 324.0f;   // screen 10: (11, 324, 3.4)
    garagePitch = 20.0f;
    garageZoom = 0.0f;
    int frames = 0;
    // Equal bounds make an empty band, so the avoidance check is off and only the frame count
    // matters.
    GlideUntilStill(ScreenGarage, 0, 0, &frames);
    EXPECT_LT(frames, 5000);
    EXPECT_FLOAT_EQ(garageYaw, 324.0f);
    EXPECT_FLOAT_EQ(garagePitch, 11.0f);
    EXPECT_FLOAT_EQ(garageZoom, 3.4f);
    EXPECT_FALSE(std::isnan(garagePitch) || std::isnan(garageZoom));
}

TEST_F(GarageCamera, GlideWrapsTheYawOnce)
{
    garageYaw = 365.0f;   // counts as 5
    garagePitch = 11.0f;
    garageZoom = 3.4f;
    dt100 = 1.0f;
    MoveGarageCameraToPreset(ScreenGarage);   // 5 -> 324: the short way is down through 0
    // Taken as a plain 365, the yaw would turn down towards 324 and stay far above 5, so this
    // bound shows that the wrap came first.
    EXPECT_LT(garageYaw, 5.0f);
    garageYaw = -5.0f;                        // counts as 355
    MoveGarageCameraToPreset(ScreenGarage);
    EXPECT_LT(garageYaw, 355.0f);
    EXPECT_GT(garageYaw, 324.0f);
}

TEST_F(GarageCamera, MouseZoomFollowsButtonsFadeAndWidgets)
{
    struct Case {
        const char* what;
        uint8_t left, right, dragAllowed;
        float fade;
        int requested;
        float zoomBefore, zoomAfter;   // dt100 = 4: 0.1 per frame
    } cases[] = {
        {"left zooms in", 1, 0, 1, 1.0f, ScreenGarage, 1.0f, 0.9f},
        {"left over a widget does not", 1, 0, 0, 1.0f, ScreenGarage, 1.0f, 1.0f},
        {"right zooms out even over a widget", 0, 1, 0, 1.0f, ScreenGarage, 1.0f, 1.1f},
        {"not while fading in", 1, 0, 1, 0.9f, ScreenGarage, 1.0f, 1.0f},
        {"not while the screen changes", 0, 1, 1, 1.0f, ScreenMainMenu, 1.0f, 1.0f},
        {"in stops at 0", 1, 0, 1, 1.0f, ScreenGarage, 0.05f, 0.0f},
        {"out stops at 4.5", 0, 1, 1, 1.0f, ScreenGarage, 4.45f, 4.5f},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, not per row; this call clears the zoom, buttons
        // and spin of the row before.
        SetUp();
        dt100 = 4.0f;
        leftButtonDown = c.left;
        rightButtonDown = c.right;
        garageDragAllowed = c.dragAllowed;
        screenFade = c.fade;
        requestedScreen = c.requested;
        garageZoom = c.zoomBefore;
        OrbitGarageCameraByMouse();
        EXPECT_NEAR(garageZoom, c.zoomAfter, 1e-5f) << c.what;
        // The flag is back at 1 even when it went in as 0, so a widget's block lasts for one call
        // and has to be set again for the next.
        EXPECT_EQ(garageDragAllowed, 1) << c.what;
    }
}

TEST_F(GarageCamera, MouseDragTurnsTheCameraAndTheSpinDiesAway)
{
    rightButtonDown = 1;
    // The right button also zooms out, so starting at the far stop keeps the zoom constant during
    // the drag.
    garageZoom = 4.5f;
    dt100 = 1.0f;
    menuCursorX = 420;   // 20 px right: yaw velocity -0.2
    menuCursorY = 290;   // 10 px up: pitch velocity -0.075
    OrbitGarageCameraByMouse();
    // The 3% damping comes before the turn: the yaw velocity is -0.194 and the yaw moves by 0.65
    // of that, to about 99.874.
    const float yawV = -0.2f * (1.0f - 0.03f), pitchV = -0.075f * (1.0f - 0.03f);
    EXPECT_NEAR(garageYawVelocity, yawV, 1e-5f);
    EXPECT_NEAR(garagePitchVelocity, pitchV, 1e-5f);
    EXPECT_NEAR(garageYaw, 100.0f + 0.65f * yawV, 1e-4f);
    EXPECT_NEAR(garagePitch, 10.0f + 0.65f * pitchV, 1e-4f);
    // The drag origin follows the cursor, so each call measures only the movement since the last
    // one.
    EXPECT_EQ(buttonEventPos[0].x, 420);
    EXPECT_EQ(buttonEventPos[0].y, 290);

    // A large drag is held at full speed; the pitch stops at its range.
    menuCursorX = 0;
    menuCursorY = 600;
    OrbitGarageCameraByMouse();
    // 420 px at 0.01 and 310 px at 0.0075 both exceed the limit of 1. The speed is limited first
    // and damped afterwards, hence 0.97.
    EXPECT_NEAR(garageYawVelocity, 1.0f * 0.97f, 1e-5f);
    EXPECT_NEAR(garagePitchVelocity, 1.0f * 0.97f, 1e-5f);
    rightButtonDown = 0;
    for (int i = 0; i < 100; i++) OrbitGarageCameraByMouse();
    EXPECT_FLOAT_EQ(garagePitch, kGaragePitchMax);
    // The spin decays to a stop, not to a creep.
    for (int i = 0; i < 200; i++) OrbitGarageCameraByMouse();
    // Damping alone would still leave about 0.0001 after 300 frames, so an exact zero requires
    // small speeds to be cut off.
    EXPECT_EQ(garageYawVelocity, 0.0f);
    EXPECT_EQ(garagePitchVelocity, 0.0f);
    const float still = garageYaw;
    OrbitGarageCameraByMouse();
    EXPECT_EQ(garageYaw, still);
}

TEST_F(GarageCamera, ControlPicksMouseGlideOrNothing)
{
    struct Case {
        const char* what;
        uint8_t latch;
        int requested;
        float carFade;
        bool yawMoves;
        bool dragSet;
    } cases[] = {
        {"latched click: the mouse", 1, ScreenGarage, 0.0f, false, true},
        {"settled screen: the glide", 0, ScreenGarage, 0.0f, true, false},
        {"screen changing: stays", 0, ScreenMainMenu, 0.0f, false, false},
        {"car change fading: stays", 0, ScreenGarage, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        clickLatch = c.latch;
        requestedScreen = c.requested;
        carSwitchFade = c.carFade;
        // The mouse path sets this flag to 1, so clearing it first reveals whether that path ran.
        // In the latched row the yaw stays at 100 because the cursor has not moved, while the
        // glide row must leave 100 for the garage preset's 324.
        garageDragAllowed = 0;
        ControlGarageCamera();
        EXPECT_EQ(garageYaw != 100.0f, c.yawMoves) << c.what;
        EXPECT_EQ(garageDragAllowed == 1, c.dragSet) << c.what;
    }
}

TEST_F(GarageCamera, PlacementOrbitsTheCarAndLooksAtIt)
{
    struct Case {
        float pitch, yaw, zoom;
    } cases[] = {{5, 0, 0}, {23, 90, 4.5f}, {12, 315, 2}, {5, 180, 1}};
    for (const Case& c : cases) {
        garagePitch = c.pitch;
        garageYaw = c.yaw;
        garageZoom = c.zoom;
        garageSwayClock = 0.0f;
        // PlaceGarageCamera advances the sway clock by dt100 / 100 seconds itself, so both the
        // clock and the frame time must be zero for an exact comparison.
        dt100 = 0.0f;   // sway at t = 0 turns nothing
        PlaceGarageCamera();
        const float a = c.pitch / 57.2957f, b = c.yaw / 57.2957f;
        const float r = 11.5f + c.zoom;
        // (0, -0.85, -r) about x by a, then about y by b.
        const float y = std::cos(a) * -0.85f + std::sin(a) * r;
        const float z0 = std::sin(a) * -0.85f - std::cos(a) * r;
        const float x = std::sin(b) * z0, z = std::cos(b) * z0;
        EXPECT_NEAR(cameraEye.X(), x, 1e-4f);
        EXPECT_NEAR(cameraEye.Y(), y, 1e-4f);
        EXPECT_NEAR(cameraEye.Z(), z, 1e-4f);
        // The view aims at (0, -6.5, 0), below the origin that the eye circles. For pitch 5, yaw
        // 0, zoom 0 the eye is near (0, 0.16, -11.53), giving a dy of about -6.66.
        const float dx = -x, dy = -y - 6.5f, dz = -z;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_NEAR(cameraDir.X(), dx / len, 1e-5f);
        EXPECT_NEAR(cameraDir.Y(), dy / len, 1e-5f);
        EXPECT_NEAR(cameraDir.Z(), dz / len, 1e-5f);
    }

    // The sway turns the direction a little and keeps it a unit vector.
    garageSwayClock = 0.0f;
    dt100 = 100.0f;   // t = 1 s
    PlaceGarageCamera();
    EXPECT_FLOAT_EQ(garageSwayClock, 1.0f);
    const float len = std::sqrt(cameraDir.X() * cameraDir.X() + cameraDir.Y() * cameraDir.Y() +
                                cameraDir.Z() * cameraDir.Z());
    EXPECT_NEAR(len, 1.0f, 1e-5f);
}

// Model and clock are passed as arguments, so no fixture is needed. The nonzero clocks put the
// sine at its top or bottom: model 1 at pi / 16 gives sin(pi / 2) and alpha 1, while model 12 is
// at the bottom with 0.7 - 0.5 = 0.2. Models 15 and 16 and the out-of-range -1 and 17 have no glow
// and alpha 0.
TEST(GarageUnderglow, ColoursAndPulseByModel)
{
    struct Case {
        int model;
        bool has;
        float r, g, b, clock, alpha;
    } cases[] = {
        {0, true, 1, 0, 0, 0.0f, 0.5f},
        {1, true, 0.3f, 0.3f, 1, 3.14159265f / 16.0f, 1.0f},      // 0.5 + 0.5 sin(8 t) at its top
        {5, true, 0, 0, 1, 3.14159265f / 10.0f, 1.0f},
        {8, true, 1, 0.75f, 0, 3.14159265f / 24.0f, 1.0f},
        {11, true, 0.1f, 0.9f, 0.1f, 3.14159265f / 14.0f, 1.0f},   // 0.7 + 0.5 held at 1
        {12, true, 1, 0.75f, 0, 3 * 3.14159265f / 14.0f, 0.2f},
        {14, true, 1, 1, 0, 3 * 3.14159265f / 20.0f, 0.0f},
        {15, false, 0, 0, 0, 0.0f, 0.0f},
        {16, false, 0, 0, 0, 0.0f, 0.0f},
        {-1, false, 0, 0, 0, 0.0f, 0.0f},
        {17, false, 0, 0, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const UnderglowStyle s = UnderglowStyleFor(c.model);
        EXPECT_EQ(s.has, c.has) << c.model;
        // Without a glow the colour is left unchecked, but the alpha below must still be 0.
        if (c.has) {
            EXPECT_FLOAT_EQ(s.r, c.r) << c.model;
            EXPECT_FLOAT_EQ(s.g, c.g) << c.model;
            EXPECT_FLOAT_EQ(s.b, c.b) << c.model;
        }
        EXPECT_NEAR(UnderglowAlpha(c.model, c.clock), c.alpha, 1e-5f) << c.model;
    }
}

}  // namespace
