// The culling planes of the main and the reflection view, against planes worked out by hand, points
// inside and outside, degenerate cameras, and the cells of the generated base's quadtree.
#include "camera_fixture.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "assets/model.h"
#include "assets/quadtree.h"

namespace {

using namespace cameratest;

class ViewFrustum : public CameraTest {
protected:
    void Look(const neV3& eye, const neV3& target, const neV3& up = MakeV3(0.0f, 1.0f, 0.0f))
    {
        simCameraEye = eye;
        simCameraTarget = target;
        simCameraUp = up;
    }
};

bool Inside(float x, float y, float z)
{
    for (const auto& p : frustumPlanes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) return false;
    return true;
}

TEST_F(ViewFrustum, MainViewPlanesInOrderRightLeftFarNearBottomTop)
{
    // From the origin along -z at 4:3 with the 65 degree culling cone: tan 32.5 = 0.637070 vertically,
    // 4/3 of it = 0.849427 across.
    resolutionIndex = 0;
    Look(MakeV3(0, 0, 0), MakeV3(0, 0, -10));
    ComputeViewFrustum(0);
    const float a = 1.0f / std::sqrt(1.0f + 0.849427f * 0.849427f);
    const float b = 1.0f / std::sqrt(1.0f + 0.637070f * 0.637070f);
    const float want[6][4] = {
        {-a, 0, -0.849427f * a, 0}, {a, 0, -0.849427f * a, 0}, {0, 0, 1, 500},
        {0, 0, -1, -1},             {0, b, -0.637070f * b, 0}, {0, -b, -0.637070f * b, 0},
    };
    for (int p = 0; p < 6; p++)
        for (int k = 0; k < 4; k++) EXPECT_NEAR(frustumPlanes[p][k], want[p][k], 2e-4f + 2e-5f * std::fabs(want[p][k])) << "plane " << p << " " << k;
}

TEST_F(ViewFrustum, PointsInsideAndOutsideBothViews)
{
    // A 16:9 screen, speed blend 0.5 with nitro: an 80 degree cone, tan 40 = 0.8391 up and 1.4917 across.
    resolutionIndex = 8;
    raceCars[0].speedBlend = 0.5f;
    raceCars[0].nitroGlow = 1.0f;
    raceCars[0].speedBlendDraw = 0.0f;   // the drawn values play no part in culling
    const neV3 eye = MakeV3(100.0f, 5.0f, 50.0f);
    Look(eye, eye + MakeV3(16.5f, 0.0f, 0.0f));
    ComputeViewFrustum(0);
    struct Point {
        const char* what;
        float dx, dy, dz;
        bool inside;
    };
    const Point mainView[] = {
        {"10 m ahead", 10, 0, 0, true},           {"499 m ahead", 499, 0, 0, true},
        {"501 m ahead", 501, 0, 0, false},        {"half a metre ahead", 0.5f, 0, 0, false},
        {"behind", -10, 0, 0, false},             {"10 ahead, 14 to the side", 10, 0, 14, true},
        {"10 ahead, 15.5 to the side", 10, 0, -15.5f, false}, {"10 ahead, 8 up", 10, 8, 0, true},
        {"10 ahead, 8.8 down", 10, -8.8f, 0, false},
    };
    for (const Point& p : mainView)
        EXPECT_EQ(Inside(eye[0] + p.dx, eye[1] + p.dy, eye[2] + p.dz), p.inside) << "main view: " << p.what;

    // The reflection view: from the car, 90 degrees, 50 m, looking back past the camera.
    const neV3 car = MakeV3(108.5f, 3.4f, 50.0f);
    PlaceCar(car, MakeV3(1, 0, 0));
    ComputeViewFrustum(1);
    const Point reflection[] = {
        {"20 m back", -20, 0, 0, true},  {"49 m back", -49, 0, 0, true},   {"51 m back", -51, 0, 0, false},
        {"ahead of the car", 20, 0, 0, false}, {"20 back, 15 aside", -20, 0, 15, true},
        {"20 back, 40 aside", -20, 0, -40, false},
    };
    for (const Point& p : reflection)
        EXPECT_EQ(Inside(car[0] + p.dx, car[1] + p.dy, car[2] + p.dz), p.inside) << "reflection: " << p.what;
}

TEST_F(ViewFrustum, DegenerateCamerasGiveUnitPlanesNotNaN)
{
    struct Case {
        const char* what;
        neV3 eye, target, up;
    };
    const Case cases[] = {
        {"up still zero, as at program start after a long frame", MakeV3(0, 2, 0), MakeV3(10, 0, 0), MakeV3(0, 0, 0)},
        {"looking straight down", MakeV3(0, 10, 0), MakeV3(0, 0, 0), MakeV3(0, 1, 0)},
        {"eye on the target", MakeV3(3, 2, 1), MakeV3(3, 2, 1), MakeV3(0, 1, 0)},
    };
    for (const Case& c : cases)
        for (int view = 0; view < 2; view++) {
            SCOPED_TRACE(c.what);
            Look(c.eye, c.target, c.up);
            PlaceCar(c.eye, MakeV3(0, 0, 0));   // the reflection view's eye on the camera's: no direction either
            ComputeViewFrustum(view);
            for (const auto& p : frustumPlanes) {
                for (float v : p) EXPECT_TRUE(std::isfinite(v)) << "view " << view;
                EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-4f) << "view " << view;
            }
        }
}

// The leaf whose box holds (x, z).
int LeafAt(const QuadtreeNode* node, float x, float z)
{
    if (node->isLeaf) return node->leafIndex;
    for (const QuadtreeNode* child : node->children)
        if (x >= child->centre[0] - child->half && x < child->centre[0] + child->half &&
            z >= child->centre[2] - child->half && z < child->centre[2] + child->half)
            return LeafAt(child, x, z);
    return -1;
}

TEST_F(ViewFrustum, CullsTheGeneratedWorldsCells)
{
    if (!std::filesystem::exists("base/world/models/qt.qt")) GTEST_SKIP() << "no generated base/";
    Model* none[kWorldLayerCount] = {};
    BuildWorldQuadtreeFrom(none, nullptr);
    ASSERT_NE(worldQuadtreeRoot, nullptr);
    // The chase camera behind a car at (200, 0, 100) heading +x.
    const neV3 car = MakeV3(200.0f, 0.0f, 100.0f);
    PlaceCar(car, MakeV3(1, 0, 0));
    Look(car + MakeV3(-8.5f, 1.6f, 0.0f), car + MakeV3(8.0f, 0.0f, 0.0f));
    auto Collect = [](int view) {
        ComputeViewFrustum(view);
        int list[kVisibleListCount + 1];
        list[kVisibleListCount] = 0;
        worldQuadtreeRoot->CollectVisibleLeaves(frustumPlanes, list);
        return std::vector<int>(list, list + list[kVisibleListCount]);
    };
    auto Has = [](const std::vector<int>& cells, float x, float z) {
        return std::find(cells.begin(), cells.end(), LeafAt(worldQuadtreeRoot, x, z)) != cells.end();
    };
    const std::vector<int> main = Collect(0);
    EXPECT_TRUE(Has(main, 210.0f, 100.0f));    // the car's own cell
    EXPECT_TRUE(Has(main, 450.0f, 100.0f));
    EXPECT_TRUE(Has(main, 650.0f, 300.0f));    // 450 ahead, well inside the cone
    EXPECT_FALSE(Has(main, 900.0f, 100.0f));   // beyond the 500 m far plane
    EXPECT_FALSE(Has(main, 0.0f, 100.0f));     // behind
    EXPECT_FALSE(Has(main, 200.0f, 600.0f));   // off to the side
    EXPECT_LT(main.size(), 200u);

    const std::vector<int> back = Collect(1);
    EXPECT_TRUE(Has(back, 170.0f, 100.0f));
    EXPECT_FALSE(Has(back, 300.0f, 100.0f));
    EXPECT_FALSE(Has(back, 50.0f, 100.0f));    // beyond its 50 m
    EXPECT_LT(back.size(), 20u);
    FreeWorldQuadtree();
}

}  // namespace
