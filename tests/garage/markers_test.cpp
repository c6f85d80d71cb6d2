// Checkpoint columns: the fade and move to the player's next checkpoint, their placement beside the
// route, the GL state they leave; and the corners of the eye-facing quad.
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/route.h"
#include "assets/scene.h"
#include "render/camera.h"
#include "render/markers.h"
#include "render/particles.h"
#include "sim/racecar.h"
#include "sim/simstep.h"
#include "garage_fixture.h"

namespace {

TEST(OrientedQuad, CornersLieOnTheScreenAxes)
{
    const double s = std::sqrt(0.5);
    struct Case {
        const char* what;
        float eye[3], centre[3], half[3];
        double corners[4][3];
    } cases[] = {
        {"eye on +z", {0, 0, 10}, {0, 0, 0}, {1, 1, 1}, {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}}},
        {"eye on +x, per-axis half sizes", {11, 2, 3}, {1, 2, 3}, {2, 3, 4},
         {{1, 2, 7}, {1, 5, 3}, {1, 2, -1}, {1, -1, 3}}},
        // Seen from 45 degrees above: r = n x up is not unit length and is not made so.
        {"eye up at 45 degrees", {5, 5, 0}, {0, 0, 0}, {1, 1, 1},
         {{0, 0, s}, {-0.5, 0.5, 0}, {0, 0, -s}, {0.5, -0.5, 0}}},
        {"eye straight above: degenerate", {0, 9, 0}, {0, 1, 0}, {1, 1, 1},
         {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
        {"eye on the centre: no direction, no NaN", {1, 1, 1}, {1, 1, 1}, {1, 1, 1},
         {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        double got[4][3];
        OrientedQuadCorners(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.half[0],
                            c.half[1], c.half[2], got);
        for (int k = 0; k < 4; k++)
            for (int a = 0; a < 3; a++) EXPECT_NEAR(got[k][a], c.corners[k][a], 1e-9) << c.what << " corner " << k;
    }
}

class CheckpointMarkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A square loop of four points, 20 m a side, at height 2.
        const float points[4][3] = {{10, 2, 0}, {10, 2, 20}, {-10, 2, 20}, {-10, 2, 0}};
        for (int k = 0; k < 4; k++) {
            racePath[k].position.Set(points[k][0], points[k][1], points[k][2]);
            racePath[k].kind = 1;
        }
        racePathLastIndex = 3;
        markerCheckpoint = 0;
        markerFade = 1.0f;
    }
};

TEST_F(CheckpointMarkers, StayWhileTheCheckpointStaysThenFadeFourSecondsAndMove)
{
    for (int frame = 0; frame < 1000; frame++) AdvanceCheckpointMarkers(0, 1.0f);
    EXPECT_EQ(markerCheckpoint, 0);
    EXPECT_FLOAT_EQ(markerFade, 1.0f);

    // Next checkpoint 2 at 10 ms frames: 4 s of fade where the columns stand, then the move.
    int frames = 0;
    while (markerCheckpoint == 0 && frames < 1000) {
        AdvanceCheckpointMarkers(2, 1.0f);
        frames++;
        if (markerCheckpoint == 0) {
            EXPECT_LT(markerFade, 1.0f);
            EXPECT_GT(markerFade, kMarkerFadeEnd);
        }
    }
    EXPECT_NEAR(frames, 400, 1);
    EXPECT_EQ(markerCheckpoint, 2);
    EXPECT_FLOAT_EQ(markerFade, 1.0f);

    // A change during a fade-out is taken when the fade ends: 2 -> 3 starts it, 1 is where they go.
    for (int frame = 0; frame < 200; frame++) AdvanceCheckpointMarkers(3, 1.0f);
    EXPECT_EQ(markerCheckpoint, 2);
    for (int frame = 0; frame < 201; frame++) AdvanceCheckpointMarkers(1, 1.0f);
    EXPECT_EQ(markerCheckpoint, 1);
    EXPECT_FLOAT_EQ(markerFade, 1.0f);
}

TEST_F(CheckpointMarkers, StandElevenMetresEitherSideOfTheRoute)
{
    struct Case {
        int checkpoint;
        float left[3], right[3];
    } cases[] = {
        {0, {21, 0.85f, 0}, {-1, 0.85f, 0}},       // heading +z: left is +x
        {1, {10, 0.85f, 31}, {10, 0.85f, 9}},      // heading -x: left is +z
        {3, {-10, 0.85f, -11}, {-10, 0.85f, 11}},  // the last point heads back to point 0 (+x)
        {7, {21, 0.85f, 0}, {-1, 0.85f, 0}},       // outside the route: point 0
    };
    for (const Case& c : cases) {
        markerCheckpoint = c.checkpoint;
        float left[3], right[3];
        CheckpointMarkerPositions(left, right);
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(left[a], c.left[a], 1e-5f) << c.checkpoint;
            EXPECT_NEAR(right[a], c.right[a], 1e-5f) << c.checkpoint;
        }
    }

    // Two points on one spot give finite positions.
    racePath[1].position = racePath[0].position;
    markerCheckpoint = 0;
    float left[3], right[3];
    CheckpointMarkerPositions(left, right);
    for (int a = 0; a < 3; a++) EXPECT_TRUE(std::isfinite(left[a]) && std::isfinite(right[a]));
}

TEST_F(CheckpointMarkers, DrawnColumnsFollowThePlayerAndLeaveTheState)
{
    REQUIRE_GARAGE_GAME();
    ASSERT_GT(checkpointFireEmitter.count, 0);
    const int savedNext = raceStatusDraw[0].nextCheckpoint;
    raceStatusDraw[0].nextCheckpoint = 0;
    cameraEye.Set(40.0f, 6.0f, 0.0f);   // looking at point 0 from the side of its left column

    auto drawFrames = [](int frames) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, 1024, 768);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(50.0, 1024.0 / 768.0, 0.1, 500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(cameraEye.X(), cameraEye.Y(), cameraEye.Z(), 10, 2, 0, 0, 1, 0);
        for (int k = 0; k < frames; k++) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawCheckpointMarkers();
        }
        std::vector<uint8_t> rgb(1024 * 768 * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        double sum = 0;
        for (uint8_t v : rgb) sum += v;
        return sum / rgb.size();
    };

    renderFrameStep = 2.5f;
    const double shown = drawFrames(60);
    EXPECT_GT(shown, 0.5);
    EXPECT_EQ(markerCheckpoint, 0);

    // The player's next checkpoint moves on: the columns fade out where they stood, then move.
    raceStatusDraw[0].nextCheckpoint = 2;
    renderFrameStep = 10.0f;
    const double fading = drawFrames(35);
    EXPECT_EQ(markerCheckpoint, 0);
    EXPECT_LT(markerFade, -2.0f);
    EXPECT_LT(fading, 0.5 * shown);
    drawFrames(10);
    EXPECT_EQ(markerCheckpoint, 2);
    EXPECT_GT(markerFade, 0.0f);

    GLint depthMask = 0;
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (float c : colour) EXPECT_FLOAT_EQ(c, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    raceStatusDraw[0].nextCheckpoint = savedNext;
}

}  // namespace
