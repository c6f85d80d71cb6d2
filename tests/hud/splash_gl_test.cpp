// The splash and loading screen and the loading spinner on Mesa, read back from an 800 x 600 canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "frontend/spinner.h"
#include "hud/font.h"
#include "hud/splash.h"
#include "hud_gl.h"
#include "shell/shell.h"

namespace {

constexpr float kPi = 3.14159265358979f;

class SplashGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        ASSERT_TRUE(canvas.Open());
        std::fill(std::begin(font1Widths), std::end(font1Widths), 22.0f / 18.0f);
        textReflectionEnabled = 1;
        uiLanguage = 1;
        spinnerPhase = 0.0f;
        dt100 = 0.0f;
        animationClock = 0.0f;
        canvas.Clear(0.2f, 0.2f, 0.2f);
    }
    void TearDown() override {
        if (!gl.ok()) return;
        textures.clear();
        canvas.Close();
        uiLanguage = 1;
        splashTimer = 3.0f;
        dt100 = 0.0f;
        spinnerPhase = 0.0f;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The code sheet as font 1, a white splash image and segment, the other art transparent.
    void UseFixtureArt() {
        textures.push_back(std::make_unique<TableTexture>(kFont1Texture, MakeCodeSheet()));
        textures.push_back(std::make_unique<TableTexture>(kSplashImageTexture, MakeSolidTexture(255, 255, 255, 255)));
        textures.push_back(std::make_unique<TableTexture>(kSpinnerTexture, MakeSolidTexture(255, 255, 255, 255)));
        for (int entry : {kEmblemTexture, kLightGlowTexture, kTitleStripTexture, kSheenTexture})
            textures.push_back(std::make_unique<TableTexture>(entry, MakeSolidTexture(0, 0, 0, 0)));
    }
    // The codes at the centres of `count` font-1 glyphs of 22 units printed left-aligned from x.
    std::vector<int> Label(float x, int y, int count, float grey) const {
        std::vector<int> codes;
        for (int i = 0; i < count; ++i) codes.push_back(DecodeGlyph(canvas.Pixel(int(x + 11 + 22 * i), y), grey));
        return codes;
    }
    static std::vector<int> Codes(const char* text, int count) {
        std::vector<int> codes;
        for (int i = 0; i < count; ++i) codes.push_back(uint8_t(text[i]));
        return codes;
    }
    TestGlContext gl;
    Canvas canvas;
    std::vector<std::unique_ptr<TableTexture>> textures;
};

// The point of ring segment n at the spinner centre (cx, cy): 20 units along the turned -x axis.
std::pair<int, int> SegmentPoint(float cx, float cy, float n)
{
    const float angle = (45.0f - 20.0f * n) * kPi / 180.0f;
    return {int(cx - 20.0f * std::cos(angle)), int(cy - 20.0f * std::sin(angle))};
}

int Grey(const Rgba& p) { return (p.r + p.g + p.b) / 3; }

}  // namespace

TEST_F(SplashGl, SplashThenLoadingScreenByTime)
{
    UseFixtureArt();
    struct Case {
        float start;
        float dt;
        float t;          // the timer afterwards
        float splash;     // expected brightness of the splash image, -1 when it is gone
        float fade;       // expected loading-screen fade d
    };
    const Case cases[] = {
        {5.0f, 0.0f, 5.0f, 1.0f, 0.0f},   // a frame of dt100 0 does not advance
        {4.5f, 50.0f, 5.0f, 1.0f, 0.0f},
        {6.0f, 50.0f, 6.5f, 0.5f, 0.0f},
        {6.8f, 10.0f, 6.9f, 0.1f, 0.0f},
        {7.5f, 50.0f, 8.0f, -1.0f, 0.5f},  // the splash is gone, the loading screen half strong
        {10.0f, 0.0f, 10.0f, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        canvas.Clear(0.2f, 0.2f, 0.2f);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        splashTimer = c.start;
        dt100 = c.dt;
        DrawSplashLoadingScreen();
        EXPECT_FLOAT_EQ(splashTimer.load(), c.t);
        canvas.Read();

        if (c.splash >= 0.0f) {
            for (auto [x, y] : {std::pair{400, 300}, {5, 5}, {795, 595}, {700, 80}}) {
                const Rgba p = canvas.Pixel(x, y);
                EXPECT_NEAR(p.r, 255 * c.splash, 2) << x << "," << y;
                EXPECT_EQ(p.r, p.b);
            }
        } else {
            // The gradient: g0 at the bottom, g1 at the top, their mean in the middle.
            const float g0 = (0.25f + 0.25f * std::sin(c.t)) * c.fade;
            const float g1 = (0.25f - 0.25f * std::sin(c.t)) * c.fade;
            const struct {
                int x, y;
                float grey;
            } points[] = {{400, 0, g0}, {400, 599, g1}, {100, 300, 0.5f * (g0 + g1)}, {400, 300, 0.5f * (g0 + g1)},
                          {600, 450, g0 + (g1 - g0) * 0.75f}};
            for (const auto& q : points) {
                const Rgba p = canvas.Pixel(q.x, q.y);
                EXPECT_NEAR(p.r, 255 * q.grey, 2) << q.x << "," << q.y;
                EXPECT_EQ(p.r, p.g);
                EXPECT_EQ(p.r, p.b);
            }
        }
        if (c.fade == 1.0f) {  // the spinner's label at (700 - 39, 80 - 42), fully shown
            EXPECT_EQ(Label(661.0f, 38, 4, 0.6f), Codes("Load", 4));
        }

        // The caller's projection is back, the modelview the identity (after the spinner's moves), blending off.
        GLfloat m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_FLOAT_EQ(m[0], 1.0f);
        EXPECT_FLOAT_EQ(m[12], 0.0f);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_FLOAT_EQ(m[12], 0.0f);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
    }
}

TEST_F(SplashGl, GeneratedArtDrawsBothScreens)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::path(VT_BUILD_DIR) / "base";
    if (!fs::is_directory(base)) GTEST_SKIP() << "no generated base/ yet";
    for (int entry : {kFont1Texture, kSplashImageTexture, kEmblemTexture, kLightGlowTexture, kTitleStripTexture,
                      kSheenTexture, kSpinnerTexture}) {
        char name[32];
        std::snprintf(name, sizeof name, "textures/tex%02d.tga", entry);
        ASSERT_TRUE(textureTable[entry].ReadTgaFile((base / name).c_str(), 0)) << name;
        textures.push_back(std::make_unique<TableTexture>(entry, GLuint(textureTable[entry].glName)));
    }
    LoadFontWidths((base / "font1.ini").c_str(), 1);
    for (float t : {5.0f, 10.0f}) {
        canvas.Clear(0.2f, 0.2f, 0.2f);
        splashTimer = t;
        animationClock = 0.1f;  // the blue light on
        DrawSplashLoadingScreen();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        canvas.Read();
        // Neither screen is a flat colour.
        int changes = 0;
        for (int x = 1; x < Canvas::kWidth; ++x)
            for (int y : {40, 75, 330})
                changes += Grey(canvas.Pixel(x, y)) != Grey(canvas.Pixel(x - 1, y));
        EXPECT_GT(changes, 20) << "t = " << t;
    }
}

TEST_F(SplashGl, SpinnerDrawsItsRingAndLabel)
{
    UseFixtureArt();
    DrawLoadingSpinner(400.0f, 300.0f, 123.0f, 1.0f);
    canvas.Read();
    EXPECT_EQ(Label(361.0f, 258, 10, 0.6f), Codes("Loading...", 10));
    // Phase 0: segments 0..17; segment 17 brightest, segment 0 invisible, segment 1 faint.
    const auto head = SegmentPoint(400.0f, 300.0f, 17.0f);
    const auto tail = SegmentPoint(400.0f, 300.0f, 0.0f);
    const auto faint = SegmentPoint(400.0f, 300.0f, 1.0f);
    EXPECT_GT(Grey(canvas.Pixel(head.first, head.second)), 245);
    EXPECT_TRUE(canvas.IsBackground(tail.first, tail.second));
    const int faintGrey = Grey(canvas.Pixel(faint.first, faint.second));
    EXPECT_GT(faintGrey, canvas.background().r + 5);
    EXPECT_LT(faintGrey, canvas.background().r + 40);
    // The modelview matrix is back where it was.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_FLOAT_EQ(m[13], 0.0f);

    // The Russian label, by its single-byte codes, 4 units further left.
    uiLanguage = 0;
    canvas.Clear(0.2f, 0.2f, 0.2f);
    DrawLoadingSpinner(400.0f, 300.0f, 0.0f, 1.0f);
    canvas.Read();
    EXPECT_EQ(Label(357.0f, 258, 11, 0.6f), Codes("\xC7\xE0\xE3\xF0\xF3\xE7\xEA\xE0...", 11));
}

TEST_F(SplashGl, SpinnerPhaseAdvancesAndWraps)
{
    UseFixtureArt();
    struct Case {
        float start, dt, expect;
    };
    const Case cases[] = {
        {0.0f, 1.67f, 0.2004f},
        {17.9f, 1.0f, 0.0f},  // past 18: back to 0
        {18.0f, 0.0f, 18.0f},
        {5.0f, 0.0f, 5.0f},
    };
    for (const Case& c : cases) {
        spinnerPhase = c.start;
        dt100 = c.dt;
        DrawLoadingSpinner(400.0f, 300.0f, 0.0f, 1.0f);
        EXPECT_NEAR(spinnerPhase, c.expect, 1e-5) << c.start << " + " << c.dt;
    }

    // At 60 frames a second the ring steps one position (20 degrees) in five frames.
    spinnerPhase = 0.0f;
    dt100 = 5.0f / 3.0f;
    for (int frame = 0; frame < 5; ++frame) {
        canvas.Clear(0.2f, 0.2f, 0.2f);
        DrawLoadingSpinner(400.0f, 300.0f, 0.0f, 1.0f);
    }
    canvas.Read();
    EXPECT_NEAR(spinnerPhase, 1.0f, 1e-4);
    const auto head = SegmentPoint(400.0f, 300.0f, 18.0f);
    EXPECT_GT(Grey(canvas.Pixel(head.first, head.second)), 245);

    // With alpha 0 nothing shows, but the phase still runs.
    canvas.Clear(0.2f, 0.2f, 0.2f);
    DrawLoadingSpinner(400.0f, 300.0f, 0.0f, 0.0f);
    canvas.Read();
    EXPECT_NEAR(spinnerPhase, 1.2f, 1e-4);
    for (int y = 230; y < 340; ++y) EXPECT_EQ(canvas.RowExtent(y).first, -1) << y;
}
