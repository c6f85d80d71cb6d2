// Panels with their moving shine and the rating bars.
#include <cmath>

#include "../support/frontend_game.h"

namespace {

using namespace fegame;

// Every test starts on the quick race screen with the drum at angle 0. The bars, clock and step
// are globals that outlive a test, so TearDown puts them back; a value left behind would move the
// next test's bars or shine.
struct PanelTest : ::testing::Test {
    void SetUp() override
    {
        REQUIRE_FRONTEND_GAME();
        ShowScreen(ScreenQuickRace);
        carouselAngle = 0.0f;
    }
    void TearDown() override
    {
        for (float& v : statBarValues) v = 0.5f;
        animationClock = 0.0f;
        dt100 = 1.6f;
    }
};

TEST_F(PanelTest, TheBarMovesTowardsItsTargetOnlyOnASettledScreenAndResting)
{
    struct Case {
        const char* what;
        float from, target, fade, angle;
        bool settled;
        float after;
    };
    // A free bar closes 0.05 * dt100 of its gap per draw: from 0.5 towards 1.0 that is 0.5 + 0.5 *
    // 0.05 * 1.667 = 0.5417. The result is held to 0.5..1.0, so a target of 0.3 stays at 0.5 and
    // 1.2 at 1.0. The last row shows that the hold works even while a fade stops the movement.
    const Case cases[] = {
        {"grows", 0.5f, 1.0f, 1.0f, 0.0f, true, 0.5f + 0.5f * 0.05f * 1.667f},
        {"falls", 0.9f, 0.6f, 1.0f, 0.0f, true, 0.9f - 0.3f * 0.05f * 1.667f},
        {"below the scale", 0.5f, 0.3f, 1.0f, 0.0f, true, 0.5f},
        {"above the scale", 1.0f, 1.2f, 1.0f, 0.0f, true, 1.0f},
        {"drum turning", 0.6f, 1.0f, 1.0f, 0.5f, true, 0.6f},
        {"drum turning back", 0.6f, 1.0f, 1.0f, -0.1f, true, 0.6f},
        {"fading in", 0.6f, 1.0f, 0.9f, 0.0f, true, 0.6f},
        {"leaving", 0.6f, 1.0f, 1.0f, 0.0f, false, 0.6f},
        {"held even when resting", 0.2f, 0.2f, 0.9f, 0.0f, true, 0.5f},
    };
    dt100 = 1.667f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowScreen(ScreenQuickRace, c.fade);
        // Leaving means that the requested screen differs from the one shown; full fade and a
        // resting drum are then not enough to move the bar.
        if (!c.settled) requestedScreen = ScreenMainMenu;
        carouselAngle = c.angle;
        statBarValues[1] = c.from;
        BlankMenuView();
        DrawStatBar(c.target, 1);
        EXPECT_NEAR(statBarValues[1], c.after, 1e-5f);
        EXPECT_EQ(statBarValues[0], 0.5f);   // one bar at a time
    }
    carouselAngle = 0.0f;
}

TEST_F(PanelTest, TheFilledPartIsTheValueLessPointFourTimes300Of180Units)
{
    struct Case {
        float target;
        float filled;   // menu units
    };
    // The hold comes before the scaling: 0.3 is drawn as 0.5, giving (0.5 - 0.4) * 300 = 30, and
    // 1.2 as 1.0, giving 180. In between, 0.75 gives 105.
    const Case cases[] = {{0.3f, 30.0f}, {0.75f, 105.0f}, {1.2f, 180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        statBarValues[2] = c.target;   // already there: only the hold applies
        BlankMenuView();
        // Puts the bar's lower left corner at (100, 100), so the sample at y 103 lies halfway up
        // its 6 units.
        glTranslatef(100.0f, 100.0f, 0.0f);
        DrawStatBar(c.target, 2);
        const Picture p = ReadFrame();
        const float x = 100.0f + c.filled;
        // Sampling 2 units to either side of the expected edge pins the fill length without
        // depending on how the edge pixel itself is rasterised.
        const uint8_t* in = p.AtMenu(x - 2.0f, 103.0f);
        EXPECT_GT(in[1], 150);   // green
        EXPECT_LT(in[0], 60);
        if (c.filled < 180.0f) {
            const uint8_t* rest = p.AtMenu(x + 2.0f, 103.0f);
            EXPECT_NEAR(rest[0], rest[1], 5);   // grey
            EXPECT_GT(rest[0], 30);
        }
        // The full bar ends at 100 + 180 = 280, so 283 must still be background.
        const uint8_t* past = p.AtMenu(283.0f, 103.0f);
        EXPECT_EQ(past[0] + past[1] + past[2], 0);
        const uint8_t* above = p.AtMenu(150.0f, 108.0f);
        EXPECT_EQ(above[0] + above[1] + above[2], 0);   // 6 units high
    }
}

TEST_F(PanelTest, PanelsCoverTheirQuadAndTheShineSweepsThem)
{
    struct Case {
        const char* what;
        void (*draw)();
        float halfWidth, halfHeight;
        bool sweepShows;   // the generated shine panel's first layer is white: adding light changes nothing
    };
    const Case cases[] = {
        {"shine panel", [] { DrawShinePanel(1, 0.0f, 0.0f, 1.0f); }, 341.3f, 256.0f, false},
        {"banner", [] { DrawShineBanner(1, 1.0f); }, 512.0f, 85.0f, true},
        {"wide panel", [] { DrawWideShinePanel(1, 1.0f); }, 512.0f, 128.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the clock differs between two calls, so a difference between the pictures comes
        // from the shine.
        auto drawAt = [&](float clock) {
            animationClock = clock;
            BlankMenuView();
            glTranslatef(400.0f, 300.0f, 0.0f);
            c.draw();
            return ReadFrame();
        };
        // k = 0.5 + 0.5 sin(1.2 t): 0.5 at t 0, 1 at t = pi / 2.4.
        const Picture low = drawAt(0.0f), high = drawAt(3.14159265f / 2.4f);
        // A half width of 512 reaches from -112 to 912, beyond the 800 unit wide view, so x is cut
        // to what can be read back. The heights fit: the tallest panel spans 44 to 556.
        const float x0 = std::max(400.0f - c.halfWidth, 0.0f), x1 = std::min(400.0f + c.halfWidth, 800.0f);
        const float y0 = 300.0f - c.halfHeight, y1 = 300.0f + c.halfHeight;
        const auto inside = low.MeanOverMenu(x0 + 4, y0 + 4, x1 - 4, y1 - 4);
        EXPECT_GT(inside[0] + inside[1] + inside[2], 15.0);
        if (c.sweepShows) {
            EXPECT_GT(low.DifferenceOverMenu(high, x0, y0, x1, y1), 0.5);
        }
        if (y0 > 10.0f) {
            const auto below = low.MeanOverMenu(0, 0, 800, y0 - 3);
            EXPECT_EQ(below[0] + below[1] + below[2], 0.0);
        }
    }
    // The shine panel's move by (dx, dy) is undone.
    BlankMenuView();
    DrawShinePanel(1, 50.0f, -20.0f, 1.0f);
    // OpenGL stores matrices by column, so elements 12 and 13 are the x and y translation.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
}

}  // namespace
