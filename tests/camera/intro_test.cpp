// The intro fly-by: its three paths at a few times, the jump between segments, the frame of the start
// heading, and the hand-off from and to the race camera.
#include "camera_fixture.h"

namespace {

using namespace cameratest;

class IntroCamera : public CameraTest {};

TEST_F(IntroCamera, PathsAtAFewTimes)
{
    // Start heading +z: F = (0, 0, 1), S = Up x F = (1, 0, 0). The car stands at P = (5, 1, -3).
    racePath[0].position = MakeV3(2.0f, 7.0f, 0.0f);
    racePath[1].position = MakeV3(2.0f, 9.0f, 30.0f);   // the climb does not tilt the frame
    const neV3 p = MakeV3(5.0f, 1.0f, -3.0f);
    raceCars[0].body->SetPos(p);
    // eye/target = P + a F + b S + c Up = P + (b, c, a)
    struct Case {
        int variant;
        float t;
        float eyeA, eyeB, eyeC, targetA, targetB, targetC;
    };
    const Case cases[] = {
        {0, 0.0f, 3.69f, 3.72f, 1.9f, -3.16f, -4.04f, -2.51f},
        {0, 3.0f, 13.6575f, 3.09f, 0.4825f, 2.435f, -4.04f, -2.51f},
        {0, 4.0f, 23.15f, 9.36f, 3.74f, -4.46f, -4.04f, -10.72f},          // the jump: segment 2 from u = 0
        {1, 2.0f, 6.58f, -5.095f, 4.78f, 2.745f, 2.295f, -0.125f},
        {1, 5.0f, 0.0875f, 10.305f, 0.5375f, 19.675f, -4.4375f, -1.8875f},
        {2, 6.5f, 13.4425f, 3.3225f, 1.8225f, -15.555f, 4.85875f, -7.22125f},
        {2, 6.999f, 10.570755f, 3.374895f, 1.405835f, -16.85739f, 4.283653f, -6.548848f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " t " << c.t);
        introPathVariant = c.variant;
        racePhaseTimer = c.t;
        UpdateIntroCamera();
        ExpectNear(introCameraEye, p[0] + c.eyeB, p[1] + c.eyeC, p[2] + c.eyeA, 1e-3f);
        ExpectNear(introCameraTarget, p[0] + c.targetB, p[1] + c.targetC, p[2] + c.targetA, 1e-3f);
        ExpectNear(simCameraEye, introCameraEye[0], introCameraEye[1], introCameraEye[2], 0.0f);
        ExpectNear(simCameraTarget, introCameraTarget[0], introCameraTarget[1], introCameraTarget[2], 0.0f);
    }

    // Just before the jump: the end of segment 1 lies far from the start of segment 2.
    introPathVariant = 0;
    racePhaseTimer = 3.9999f;
    UpdateIntroCamera();
    ExpectNear(introCameraEye, p[0] + 2.88f, p[1] + 0.01f, p[2] + 16.98f, 2e-3f);

    // Outside 0..7 the points stay as the last update left them.
    const neV3 eye = introCameraEye;
    for (float t : {-1.0f, 7.0f, 12.0f}) {
        racePhaseTimer = t;
        raceCars[0].body->SetPos(MakeV3(100.0f, 0.0f, 0.0f));
        UpdateIntroCamera();
        ExpectNear(introCameraEye, eye[0], eye[1], eye[2], 0.0f);
    }
}

TEST_F(IntroCamera, FollowsTheCarInTheFrameOfTheStartHeading)
{
    // Start heading +x; the car has moved and turned during the countdown.
    introPathVariant = 0;
    racePhaseTimer = 0.0f;
    raceCars[0].body->SetPos(MakeV3(40.0f, 2.0f, 10.0f));
    raceCars[0].body->SetRotation(HeadingRotation(MakeV3(0.0f, 0.0f, 1.0f)));
    UpdateIntroCamera();
    // F = (1, 0, 0), S = (0, 0, -1): eye = P + (3.69, 1.9, -3.72)
    ExpectNear(introCameraEye, 43.69f, 3.9f, 6.28f);
    ExpectNear(introCameraTarget, 36.84f, -0.51f, 14.04f);
}

TEST_F(IntroCamera, ReplacesTheRaceViewOnlyDuringTheCountdownsFirstSevenSeconds)
{
    PlaceCar(MakeV3(0.0f, 0.0f, 0.0f), MakeV3(1, 0, 0));
    struct Case {
        const char* what;
        bool countdown;
        float t;
        bool intro;
    };
    const Case cases[] = {
        {"countdown at 2 s", true, 2.0f, true},
        {"countdown at 6.99 s", true, 6.99f, true},
        {"countdown from 7 s, as every race from the menus starts", true, 7.0f, false},
        {"no countdown", false, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raceCountdown = c.countdown ? 1 : 0;
        racePhaseTimer = c.t;
        for (int mode = 0; mode < 2; mode++) {
            cameraMode = mode;
            UpdateCamera(0, 0);
            if (c.intro) {
                ExpectNear(simCameraEye, introCameraEye[0], introCameraEye[1], introCameraEye[2], 0.0f);
                neV3 dir = introCameraTarget - introCameraEye;
                dir.Normalize();
                ExpectNear(simCameraDir, dir[0], dir[1], dir[2]);
            } else {
                ExpectNear(simCameraEye, mode == 0 ? -8.5f : 0.9f, mode == 0 ? 1.6f : 1.25f, 0.0f);
            }
        }
    }
}

}  // namespace
