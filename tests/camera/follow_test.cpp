// The race camera following the player's car: chase and bumper views, trailing, jolt, recovery, finish,
// the smoothing rates, the roll of the up vector and the sway.
#include "camera_fixture.h"

#include <algorithm>

namespace {

using namespace cameratest;

// Adds nothing to CameraTest; it gives these tests their own suite name. Each test starts from a
// running race, with the car at the origin heading +x, the trailing offset at (1, 0) and dt100 at
// 1.6.
class FollowCamera : public CameraTest {};

TEST_F(FollowCamera, ViewsAfterTheCar)
{
    const neV3 p = MakeV3(10.0f, 2.0f, -5.0f);
    const float r = 0.70710677f;   // the finish view's trailing direction is (-r, 0, r)
    struct Case {
        const char* what;
        int mode;
        neV3 forward;       // step matrix column 0
        // Counts only for the bumper view, which takes its direction from the draw matrix; the
        // chase view trails the step matrix's heading.
        neV3 drawForward;   // draw matrix column 0
        float offsetX, offsetZ;
        float respawn, backfire, speed, blend, nitro;
        bool finished;
        neV3 eye, target;
        float wantOffsetX, wantOffsetZ;
    };
    const neV3 x = MakeV3(1.0f, 0.0f, 0.0f);
    // Chase rows put the eye at p - 8.5 * offset, 1.6 up, and the target at p + 8 * offset. One
    // step moves the offset 0.017 * 1.6 = 0.0272 of the way to its goal. Turning from +x to +z
    // gives (0.9728, 0.0272), so the eye's x is 10 - 8.5 * 0.9728 = 1.7312. After a recovery the
    // offset jumps to 3 and eases at once to 3 - 2 * 0.0272 = 2.9456. Bumper rows ignore the
    // offset for the view, but it goes on easing.
    const Case cases[] = {
        {"chase, straight up a slope: trails the flat heading", 0, MakeV3(0.8f, 0.6f, 0.0f), x, 1, 0, 0, 0, 0, 0, 0,
         false, MakeV3(1.5f, 3.6f, -5.0f), MakeV3(18.0f, 2.0f, -5.0f), 1, 0},
        {"chase, turning to +z: the trailing lags", 0, MakeV3(0, 0, 1), x, 1, 0, 0, 0, 0, 0, 0, false,
         MakeV3(1.7312f, 3.6f, -5.2312f), MakeV3(17.7824f, 2.0f, -4.7824f), 0.9728f, 0.0272f},
        {"chase, reversing at 10 m/s: still behind the nose", 0, x, x, 1, 0, 0, 0, -10, 0, 0, false,
         MakeV3(1.5f, 3.6f, -5.0f), MakeV3(18.0f, 2.0f, -5.0f), 1, 0},
        {"chase, gear change at 1.75 below 15 m/s", 0, x, x, 1, 0, 0, 1.75f, 5, 0, 0, false,
         MakeV3(1.641421f, 3.6f, -5.0f), MakeV3(18.0f, 2.0f, -5.0f), 1, 0},
        {"chase, gear change at 1.5: the deepest pull-in", 0, x, x, 1, 0, 0, 1.5f, 5, 0, 0, false,
         MakeV3(1.7f, 3.6f, -5.0f), MakeV3(18.0f, 2.0f, -5.0f), 1, 0},
        {"chase, gear change at 1.0, 20 m/s, speed blend 0.5", 0, x, x, 1, 0, 0, 1.0f, 20, 0.5f, 0, false,
         MakeV3(2.117839f, 3.6f, -5.0f), MakeV3(18.0f, 2.0f, -5.0f), 1, 0},
        {"chase, gear change at 30 m/s: no jolt", 0, x, x, 1, 0, 0, 1.5f, 30, 0, 0, false, MakeV3(1.5f, 3.6f, -5.0f),
         MakeV3(18.0f, 2.0f, -5.0f), 1, 0},
        {"chase, after a recovery: three times as far, easing in", 0, x, x, 1, 0, 1.0f, 0, 0, 0, 0, false,
         MakeV3(-15.0376f, 3.6f, -5.0f), MakeV3(33.5648f, 2.0f, -5.0f), 2.9456f, 0},
        {"chase, cooldown down to 0.95: no new jump", 0, x, x, 2, 0, 0.95f, 0, 0, 0, 0, false,
         MakeV3(-6.7688f, 3.6f, -5.0f), MakeV3(25.7824f, 2.0f, -5.0f), 1.9728f, 0},
        {"chase, after the finish: in front, 45 degrees aside", 0, x, x, -r, r, 0, 0, 0, 0, 0, true,
         MakeV3(16.010408f, 3.4f, -11.010408f), MakeV3(4.343146f, 1.8f, 0.656854f), -r, r},
        {"bumper, level: no jolt, no trailing offset", 1, x, x, 3, 0, 0, 1.5f, 5, 0, 0, false,
         MakeV3(10.9f, 3.25f, -5.0f), MakeV3(14.5f, 3.05f, -5.0f), 2.9456f, 0},
        {"bumper, nose down from the draw matrix, blend and nitro", 1, MakeV3(0, 0, 1), MakeV3(0.8f, -0.6f, 0.0f), 1,
         0, 0, 0, 0, 0.5f, 1.0f, false, MakeV3(10.936f, 2.548f, -5.0f), MakeV3(13.6f, 0.35f, -5.0f), 0.9728f,
         0.0272f},
        {"bumper, after the finish: still forward, 0.2 lower", 1, x, x, 1, 0, 0, 0, 0, 0, 0, true,
         MakeV3(10.9f, 3.05f, -5.0f), MakeV3(14.5f, 2.85f, -5.0f), 0.953567f, 0.019233f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the draw matrix is set, because PlaceCar copies the step matrix over
        // it.
        PlaceCar(p, c.forward);
        // The draw matrix stands elsewhere: the views take their position from the step matrix.
        raceCarMatrixDraw0 = BodyMatrix(MakeV3(50.0f, 50.0f, 50.0f), c.drawForward);
        cameraMode = c.mode;
        // Set for every row, since the previous UpdateCamera has eased the offset away from its
        // start.
        cameraOffsetX = c.offsetX;
        cameraOffsetZ = c.offsetZ;
        RaceCar& car = raceCars[0];
        car.respawnCooldownDraw = c.respawn;
        car.backfire = c.backfire;
        // Dividing by the length makes c.speed the true speed whatever the length of forward; a
        // negative speed drives the car backwards along its heading.
        car.velocity = c.forward * (c.speed / VecLength(c.forward));
        car.speedBlendDraw = c.blend;
        car.nitroGlowDraw = c.nitro;
        raceOver = c.finished ? 1 : 0;

        UpdateCamera(0, 0);

        ExpectNear(simCameraEye, c.eye[0], c.eye[1], c.eye[2]);
        ExpectNear(simCameraTarget, c.target[0], c.target[1], c.target[2]);
        EXPECT_NEAR(cameraOffsetX, c.wantOffsetX, 1e-5f);
        EXPECT_NEAR(cameraOffsetZ, c.wantOffsetZ, 1e-5f);
        // Worked out from the expected points, not the computed ones, so the direction is checked
        // on its own.
        neV3 dir = c.target - c.eye;
        dir.Normalize();
        ExpectNear(simCameraDir, dir[0], dir[1], dir[2]);   // no sway at clock 0
    }
}

TEST_F(FollowCamera, TrailingAndUpEaseAtTheirRatesPerHundredth)
{
    struct Case {
        const char* what;
        float start, step, want, wantUpY;   // trailing x toward 1; up y from 0 toward 1
    };
    // The trailing moves by 0.017 * step of the difference, the up vector by 0.01 * step. From 1.5
    // with step 2: 1.5 - 0.5 * 0.034 = 1.483. From 0.98 with step 1: 0.98 + 0.02 * 0.017 =
    // 0.98034, while 0.995 is close enough to stay. The trailing's upper step limit lies between
    // 9.4 and 9.5; the up vector has none there.
    const Case cases[] = {
        {"1.7 % of the difference per unit", 0.0f, 1.0f, 0.017f, 0.01f},
        {"five units", 0.0f, 5.0f, 0.085f, 0.05f},
        {"from above", 1.5f, 2.0f, 1.483f, 0.02f},
        {"just outside the dead band", 0.98f, 1.0f, 0.98034f, 0.01f},
        {"inside the dead band: left alone", 0.995f, 1.0f, 0.995f, 0.01f},
        {"dt100 9.4 still eases", 0.0f, 9.4f, 0.1598f, 0.094f},
        {"dt100 9.5: the trailing stands, the up vector follows", 0.0f, 9.5f, 0.0f, 0.095f},
        {"a long frame's 0 moves neither", 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cameraOffsetX = c.start;
        cameraOffsetZ = 0.0f;
        simCameraUp = MakeV3(0.0f, 0.0f, 0.0f);   // as at program start
        dt100 = c.step;
        UpdateCamera(0, 0);
        EXPECT_NEAR(cameraOffsetX, c.want, 1e-6f);
        // Exact, because z starts on its goal of 0 and has no difference to ease.
        EXPECT_EQ(cameraOffsetZ, 0.0f);
        ExpectNear(simCameraUp, 0.0f, c.wantUpY, 0.0f, 1e-6f);
    }
}

TEST_F(FollowCamera, UpVectorRollsWithSteeringAtSpeed)
{
    struct Case {
        const char* what;
        float speed, steer;
        neV3 drawnDir;
        neV3 want;
    };
    const neV3 x = MakeV3(1.0f, 0.0f, 0.0f);
    const neV3 level = MakeV3(0.0f, 1.0f, 0.0f);
    // The roll is an angle of 0.125 rad * (speed - 10) / 20, held within 0 to 0.125, with its sign
    // from the steering. At 30 m/s that gives cos 0.125 = 0.992198 and sin 0.125 = 0.124675; at 20
    // m/s the angle is 0.0625, with sine 0.062459.
    const Case cases[] = {
        {"30 m/s, steering left, looking along x", 30, 0.5f, x, MakeV3(0.0f, 0.992198f, 0.124675f)},
        {"steering right", 30, -0.5f, x, MakeV3(0.0f, 0.992198f, -0.124675f)},
        {"above 30 m/s the roll is capped", 50, 0.7f, x, MakeV3(0.0f, 0.992198f, 0.124675f)},
        {"20 m/s, looking along z: half the roll about z", 20, 0.5f, MakeV3(0, 0, 1), MakeV3(-0.062459f, 0.998048f, 0.0f)},
        {"10 m/s and slower: level", 10, 0.7f, x, level},
        {"steering within the dead band: level", 30, 0.1f, x, level},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The velocity points along z in every row, even when the view looks along x: the roll
        // depends on how fast the car goes, and its axis comes from the drawn direction.
        raceCars[0].velocity = MakeV3(0.0f, 0.0f, c.speed);
        raceCars[0].steerInput = c.steer;
        cameraDir = c.drawnDir;   // the frame last drawn, not this step's direction
        UpdateCamera(0, 0);
        // Checks the target and not simCameraUp, which covers only a small part of the way in one
        // step.
        ExpectNear(cameraUpTarget, c.want[0], c.want[1], c.want[2], 1e-5f);
    }
}

TEST_F(FollowCamera, SwayRunsOnTheFrameClockAndGrowsAfterTheFinish)
{
    // The clock advances by the drawn frame's step; a whole second per update here.
    renderFrameStep = 100.0f;
    float largest[2] = {0.0f, 0.0f};
    for (int finished = 0; finished < 2; finished++) {
        raceOver = finished;
        // Both runs start the clock at 0 and so sample the same sway phases, which makes their
        // largest angles comparable.
        cameraSwayClock = 0.0f;
        // The same view direction both times: after the finish a car heading (-r, 0, -r) is seen
        // along +x, as a car heading +x is before it.
        const float r = 0.70710677f;
        PlaceCar(MakeV3(0.0f, 0.0f, 0.0f), finished ? MakeV3(-r, 0.0f, -r) : MakeV3(1.0f, 0.0f, 0.0f));
        // The trailing already stands on its goal in both runs, so the view direction does not
        // drift while the sway is measured.
        cameraOffsetX = 1.0f;
        cameraOffsetZ = 0.0f;
        for (int k = 1; k <= 20; k++) {
            UpdateCamera(0, 0);
            EXPECT_FLOAT_EQ(cameraSwayClock, float(k));
            // The eye and target carry no sway; only simCameraDir does, so the angle between the
            // two directions is the sway itself.
            neV3 plain = simCameraTarget - simCameraEye;
            plain.Normalize();
            EXPECT_NEAR(VecLength(simCameraDir), 1.0f, 1e-5f);
            // Rounding can lift the dot product of two unit vectors just above 1, where acos
            // returns NaN.
            const float angle = std::acos(std::min(1.0f, simCameraDir.Dot(plain)));
            EXPECT_LT(angle, 2.0f * (finished ? 0.025f : 0.015f));
            largest[finished] = std::max(largest[finished], angle);
        }
    }
    // A sway stuck at zero would pass the upper bound above, so a lower one is needed as well.
    EXPECT_GT(largest[0], 0.01f);
    // For angles this small the sway grows in proportion to its amplitude, so the ratio should be
    // near 0.025 / 0.015 = 1.667.
    EXPECT_NEAR(largest[1] / largest[0], 0.025f / 0.015f, 0.02f);
}

}  // namespace
