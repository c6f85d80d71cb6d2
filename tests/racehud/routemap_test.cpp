// The route map texture built from a route (dots, start dot, centroid offsets and radius) and the
// radar: markers placed heading-up from car positions, their fade with distance, and the radar drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/route.h"
#include "hud/routemap.h"
#include "racehud_gl.h"
#include "render/renderer.h"

namespace {

void SetRoute(const std::vector<std::pair<float, float>>& xz)
{
    for (size_t i = 0; i < xz.size(); i++) racePath[i] = {MakeV3(xz[i].first, 3.0f, xz[i].second), 0};
    racePathLastIndex = int(xz.size()) - 1;
}

void Pixel(float x, float z, float& px, float& py)
{
    RouteMapCoords(x, z, px, py);
    px *= 1024.0f;
    py *= 1024.0f;
}

TEST(RouteMap, MappingAndExtentOfARoute)
{
    float u, v;
    RouteMapCoords(1000.0f, -1000.0f, u, v);
    EXPECT_NEAR(u, 0.996f, 1e-6f);
    EXPECT_NEAR(v, 0.774f, 1e-6f);

    SetRoute({{0, 0}, {200, -100}, {-300, 400}});
    float ox, oy, radius;
    ComputeRouteMapExtent(ox, oy, radius);
    float p[3][2];
    Pixel(0, 0, p[0][0], p[0][1]);
    Pixel(200, -100, p[1][0], p[1][1]);
    Pixel(-300, 400, p[2][0], p[2][1]);
    const float cx = (p[0][0] + p[1][0] + p[2][0]) / 3.0f, cy = (p[0][1] + p[1][1] + p[2][1]) / 3.0f;
    EXPECT_NEAR(ox, (512.0f - cx) * 0.2636f, 1e-3f);
    EXPECT_NEAR(oy, (512.0f - cy) * 0.2636f, 1e-3f);
    EXPECT_NEAR(radius, std::hypot(p[2][0] - cx, p[2][1] - cy), 1e-3f);

    SetRoute({{50, 50}, {50, 50}, {50, 50}});   // all at one spot
    ComputeRouteMapExtent(ox, oy, radius);
    EXPECT_EQ(radius, 0.0f);
    SetRoute({{-120, 80}});                      // one point: the centroid is that point
    ComputeRouteMapExtent(ox, oy, radius);
    float px, py;
    Pixel(-120, 80, px, py);
    EXPECT_EQ(radius, 0.0f);
    EXPECT_NEAR(ox, (512.0f - px) * 0.2636f, 1e-3f);
    EXPECT_NEAR(oy, (512.0f - py) * 0.2636f, 1e-3f);
}

TEST(Radar, MarkersFadeBetween240And260Metres)
{
    const struct {
        float distance, alpha;
    } cases[] = {{0, 0.8f}, {240, 0.8f}, {250, 0.4f}, {259, 0.04f}, {260, 0.0f}, {400, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(RadarMarkerAlpha(0.8f, c.distance), c.alpha, 1e-5f) << c.distance;
}

TEST(Radar, WhatLiesAheadOfTheCarIsAtTheTopWhateverItsHeading)
{
    // Headings from +x toward -z, degrees.
    for (float heading : {0.0f, 90.0f, 180.0f, 270.0f, 33.0f}) {
        SCOPED_TRACE(heading);
        const float a = heading * 3.14159265f / 180.0f;
        const float fx = std::cos(a), fz = -std::sin(a);   // the car's x axis
        const float h = RadarHeading(fx, 0.0f, fz);
        float sx, sy;
        RadarMarkerOffset(h, 100.0f * fx, 100.0f * fz, sx, sy);   // 100 m ahead
        EXPECT_NEAR(sx, 0.0f, 0.7f);
        EXPECT_NEAR(sy, 35.16f, 0.7f);
        RadarMarkerOffset(h, 50.0f * -fz, 50.0f * fx, sx, sy);    // 50 m to the right (x axis turned to +z)
        EXPECT_NEAR(sx, 17.58f, 0.7f);
        EXPECT_NEAR(sy, 0.0f, 0.7f);
    }
    EXPECT_EQ(RadarHeading(0.0f, 0.0f, 0.0f), 0.0f);   // no matrix yet: no non-number
}

class RouteMapGl : public HudCanvas {
protected:
    void SetUp() override {
        HudCanvas::SetUp();
        if (!gl.ok()) return;
        glGenFramebuffers(1, &mainFramebuffer);
        glGenTextures(1, &routeMapTexture);
        glBindTexture(GL_TEXTURE_2D, routeMapTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        dot = std::make_unique<TableTexture>(10, MakeSolidTexture(255, 255, 255, 255));
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        if (gl.ok()) {
            dot.reset();
            glDeleteTextures(1, &routeMapTexture);
            glDeleteFramebuffers(1, &mainFramebuffer);
            routeMapTexture = mainFramebuffer = 0;
        }
        HudCanvas::TearDown();
    }
    std::vector<uint8_t> ReadMap() {
        std::vector<uint8_t> pixels(1024 * 1024 * 4);
        glBindTexture(GL_TEXTURE_2D, routeMapTexture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static int Red(const std::vector<uint8_t>& map, float x, float y) {
        return map[(size_t(int(y)) * 1024 + size_t(int(x))) * 4];
    }
    std::unique_ptr<TableTexture> dot;
};

TEST_F(RouteMapGl, DotsOnePerPointAndALargerStartDot)
{
    resolutionIndex = 2;
    SetRoute({{0, 0}, {200, -100}, {-300, 400}});
    BuildRouteMapTexture();
    const std::vector<uint8_t> map = ReadMap();
    float ax, ay, bx, by;
    Pixel(0, 0, ax, ay);
    Pixel(200, -100, bx, by);
    EXPECT_EQ(Red(map, ax, ay), 255);            // the start dot, opaque white
    EXPECT_EQ(Red(map, ax + 7, ay), 255);        // 18 pixels wide
    EXPECT_EQ(Red(map, ax + 11, ay), 0);
    EXPECT_NEAR(Red(map, bx, by), 179, 2);       // an ordinary dot: 0.7 added
    EXPECT_EQ(Red(map, bx + 7, by), 0);          // 10 pixels wide
    EXPECT_EQ(Red(map, 100, 900), 0);
    EXPECT_GT(routeMapRadius, 0.0f);

    GLint viewport[4], framebuffer = -1;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 960);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Each build starts from a clear map and recomputes the extent.
    SetRoute({{0, 0}});
    BuildRouteMapTexture();
    EXPECT_EQ(Red(ReadMap(), bx, by), 0);
    EXPECT_EQ(routeMapRadius, 0.0f);
}

TEST_F(RouteMapGl, RadarShowsTheRivalAheadAboveThePlayer)
{
    // The player at the origin facing -z, a rival 100 m ahead; route dots and car dots solid white,
    // the mask opaque, the pulse black.
    SetRoute({{0, 0}, {0, -40}});
    BuildRouteMapTexture();
    TableTexture mask(46, MakeSolidTexture(0, 0, 0, 255));
    TableTexture carDots(6, MakeSolidTexture(255, 255, 255, 255));
    TableTexture pulse(42, MakeSolidTexture(0, 0, 0, 255));
    TableTexture checkpoint(20, MakeSolidTexture(255, 255, 255, 255));
    canvas.Close();   // the build left framebuffer 0 bound: back to the canvas
    ASSERT_TRUE(canvas.Open());
    canvas.Clear(0.0f, 0.0f, 0.5f);
    auto place = [](Matrix4& m, float x, float z) {
        m.Set(0, 0, 1, x, 0, 1, 0, 3, -1, 0, 0, z, 0, 0, 0, 1);   // x axis along -z
    };
    place(raceCarMatrixDraw0, 0.0f, 0.0f);
    place(raceCarMatrixDraw1, 0.0f, -100.0f);
    place(raceCarMatrixDraw2, 0.0f, 400.0f);   // out of range: not drawn
    place(raceCarMatrixDraw3, 0.0f, 400.0f);
    raceStatusDraw[0].nextCheckpoint = 1;      // 40 m ahead
    glLoadIdentity();
    DrawRadar(1.0f);
    canvas.Read();
    EXPECT_GT(canvas.Pixel(400, 500 + 35).r, 200) << "rival 35 units above the centre";
    EXPECT_GT(canvas.Pixel(400, 500 + 14).r, 200) << "checkpoint 14 units above";
    EXPECT_LT(canvas.Pixel(400, 500 - 35).r, 60) << "nothing behind";
    EXPECT_GT(canvas.Pixel(400, 500).r, 200) << "the player at the centre";
    EXPECT_TRUE(canvas.IsBackground(250, 500)) << "outside the radar";
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_NEAR(m[12], 0.0f, 1e-3f);
    EXPECT_NEAR(m[13], 0.0f, 1e-3f);
}

}  // namespace
