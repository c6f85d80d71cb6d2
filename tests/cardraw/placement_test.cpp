// The arithmetic of the car, traffic, prop and shadow drawing without GL: lamp fades and looks, lamp
// layouts, wheel frames, floor-quad corners, underglow pulses, camera-facing quads, and the props
// chosen for drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frontend/career.h"
#include "render/billboard.h"
#include "render/markers.h"
#include "render/cardraw.h"
#include "render/shadows.h"
#include "render/trafficdraw.h"

namespace {

// TransformPoint writes its result through the first argument, so this wrapper returns it by value
// for use inside an expectation.
Vec3 Apply(const Matrix4& m, float x, float y, float z)
{
    Vec3 out;
    m.TransformPoint(out, x, y, z);
    return out;
}

}  // namespace

TEST(CarLights, FadeFollowsTheHorizontalAngleOffTheLampAxis)
{
    // The glow is full up to 0.66 on either side of the axis, partial at 1.0 and gone by 1.453.
    // EXPECT_NEAR fails on a NaN result, so the last row demands a real 0 for a NaN angle.
    const struct {
        float delta, fade;
    } cases[] = {{0.0f, 1.0f}, {0.66f, 1.0f}, {-0.66f, 1.0f}, {1.0f, 0.3327f}, {1.453f, 0.0f}, {2.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(LightGlowFade(c.delta), c.fade, 2e-4f) << c.delta;

    // Seen from ahead, from the side and from behind a lamp at the origin shining along +x.
    neV3 axis, ahead, side, behind, above;
    axis.Set(1, 0, 0);
    ahead.Set(20, 3, 0);
    // Straight to the side is an angle of 1.571, already past the 1.453 where the table above
    // reaches zero.
    side.Set(0, 1, 20);
    behind.Set(-20, 1, 0);
    // With x and z both zero there is no horizontal vector to measure an angle from. The expected
    // result is darkness, as in the NaN row above.
    above.Set(0, 30, 0);
    const Vec3 lamp(0, 0, 0);
    EXPECT_FLOAT_EQ(LightGlowFadeSeen(ahead, lamp, axis), 1.0f);
    EXPECT_FLOAT_EQ(LightGlowFadeSeen(side, lamp, axis), 0.0f);
    EXPECT_FLOAT_EQ(LightGlowFadeSeen(behind, lamp, axis), 0.0f);
    EXPECT_FLOAT_EQ(LightGlowFadeSeen(above, lamp, axis), 0.0f);   // no horizontal direction: no NaN
}

TEST(CarLights, EachLampTakesItsColourLevelTextureAndSize)
{
    // The five levels all differ, so a lamp that reads the wrong one gives a wrong alpha.
    LampLevels levels;
    levels.headlight = 0.8f;
    levels.brake = 1.0f;
    levels.reverse = 0.0f;
    levels.left = 0.3f;
    levels.right = 0.6f;
    // Each look is r, g, b, alpha, texture and size. A race car's lamp 1 takes three quarters of
    // the headlight level, 0.75 * 0.8 = 0.6, while its lamps 2 and 3 follow brake and reverse. On
    // traffic, lamps 2 and 3 take the right level and lamps 6 and 7 the left.
    const struct {
        uint8_t racer;
        int lamp;
        GlowLook look;
    } cases[] = {
        {1, 0, {1, 1, 0.75f, 0.8f, 28, 1.65f}},  {1, 1, {1, 0, 0, 0.6f, 30, 0.85f}},
        {1, 2, {1, 0, 0, 1.0f, 28, 1.0f}},       {1, 3, {0.4f, 0.4f, 0.4f, 0.0f, 28, 0.85f}},
        {0, 0, {1, 1, 0.75f, 0.8f, 28, 1.65f}},  {0, 4, {1, 1, 0.75f, 0.8f, 28, 1.65f}},
        {0, 1, {1, 0, 0, 0.75f, 30, 1.0f}},      {0, 5, {1, 0, 0, 0.75f, 30, 1.0f}},
        {0, 2, {1, 0.25f, 0, 0.6f, 28, 1.25f}},  {0, 3, {1, 0.25f, 0, 0.6f, 28, 1.25f}},
        {0, 6, {1, 0.25f, 0, 0.3f, 28, 1.25f}},  {0, 7, {1, 0.25f, 0, 0.3f, 28, 1.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "racer " << int(c.racer) << " lamp " << c.lamp);
        // A fade of 1 leaves the lamp's own level as the alpha.
        const GlowLook g = LightGlowLook(c.racer, c.lamp, levels, 1.0f);
        EXPECT_FLOAT_EQ(g.r, c.look.r);
        EXPECT_FLOAT_EQ(g.g, c.look.g);
        EXPECT_FLOAT_EQ(g.b, c.look.b);
        EXPECT_FLOAT_EQ(g.alpha, c.look.alpha);
        EXPECT_EQ(g.bmpTexture, c.look.bmpTexture);
        EXPECT_FLOAT_EQ(g.q, c.look.q);
        // The fade scales every alpha.
        EXPECT_FLOAT_EQ(LightGlowLook(c.racer, c.lamp, levels, 0.5f).alpha, 0.5f * c.look.alpha);
    }
    // A traffic tail light glows at three quarters whatever the headlights do.
    levels.headlight = 0.0f;
    // With the headlights at 0 the two kinds of tail light part: the traffic one keeps its fixed
    // 0.75, the race car's scales with the headlight level and goes out.
    EXPECT_FLOAT_EQ(LightGlowLook(0, 1, levels, 1.0f).alpha, 0.75f);
    EXPECT_FLOAT_EQ(LightGlowLook(1, 1, levels, 1.0f).alpha, 0.0f);
}

TEST(CarLights, LampLayoutGroupsByModelAndNoneForModelSeventeen)
{
    // The index is the model number. Models share five lamp groups, 0 to 4, and -1 means no lamps.
    const int expected[] = {0, 1, 2, 3, 4, 1, 0, 2, 4, 3, 0, 2, 1, 3, 4, 3, 4, -1};
    for (int model = 0; model < 18; ++model) EXPECT_EQ(CarLampLayoutGroup(model), expected[model]) << model;
    // Numbers outside the table, below or above, must give the same -1 as model 17.
    EXPECT_EQ(CarLampLayoutGroup(-1), -1);
    EXPECT_EQ(CarLampLayoutGroup(40), -1);
}

TEST(CarWheels, RaceCarWheelsSitAtTheirAxlesWithCamberSteeringAndFlip)
{
    InitGameTables();
    // Four different drops show which wheel each height came from. The height is 0.495 minus the
    // drop, so wheel 2 gives 0.495 - 1.1 = -0.605 and wheel 0 gives 0.495 - 0.9 = -0.405.
    const float drop[4] = {0.9f, 0.95f, 1.1f, 1.0f};
    const float spin[4] = {10, 20, 30, 40};
    WheelPlacement w[4];
    // The steering angle goes in as radians and comes out in degrees. The expected 28.662 equals
    // 0.5 * 180 / 3.14; a full-precision pi would give 28.648, which the 1e-3 tolerance below
    // rejects.
    RacerWheelPlacements(carAxleTable[1], drop, spin, 0.5f, w);
    // Drawing order rear +z, rear -z, front +z, front -z; model 1 has the long axles (4.36).
    const struct {
        int wheel;
        float x, y, z, steer;
        uint8_t flip;
    } expected[4] = {{2, -2.01030f, -0.605f, 1.15f, 0, 0},
                     {3, -2.01030f, -0.505f, -1.15f, 0, 1},
                     {0, 2.01030f, -0.405f, 1.15f, 28.662f, 0},
                     {1, 2.01030f, -0.455f, -1.15f, 28.662f, 1}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The slot k is the drawing position, while the wheel number indexes drop and spin. The
        // two differ, so the spin must be looked up through the wheel.
        EXPECT_EQ(w[k].wheel, expected[k].wheel);
        EXPECT_NEAR(w[k].x, expected[k].x, 1e-4f);
        EXPECT_NEAR(w[k].y, expected[k].y, 1e-5f);
        EXPECT_FLOAT_EQ(w[k].z, expected[k].z);
        EXPECT_NEAR(w[k].steerDegrees, expected[k].steer, 1e-3f);
        EXPECT_EQ(w[k].flip, expected[k].flip);
        EXPECT_FLOAT_EQ(w[k].spinDegrees, spin[expected[k].wheel]);

        // The model's origin must land exactly on the placement, which holds only if spin,
        // steering, camber and flip all turn about the hub.
        const Matrix4 m = WheelMatrix(w[k], true);
        const Vec3 hub = Apply(m, 0, 0, 0);
        EXPECT_NEAR(hub.x, w[k].x, 1e-5f);
        EXPECT_NEAR(hub.y, w[k].y, 1e-5f);
        EXPECT_NEAR(hub.z, w[k].z, 1e-5f);
        // The wheel's outboard face (+z in the model) looks away from the car on both sides.
        const Vec3 face = Apply(m, 0, 0, 1);
        // The product is positive when the face points the same way as the hub's side of the car.
        // A rear wheel gives about 1.15; a steered front wheel gives about 1.15 * cos(28.66 deg) =
        // 1.01, still above 0.9.
        EXPECT_GT((face.z - hub.z) * hub.z, 0.9f);
        // Camber: the top of the tyre leans towards the car on both sides.
        const Vec3 support = Apply(WheelMatrix(w[k], false), 0, 0.5f, 0);
        // The flip may put either end of the model's y axis on top, so both ends are transformed
        // and the higher one is taken. The matrix without spin is used because spin would carry
        // these points round the axle.
        const Vec3 other = Apply(WheelMatrix(w[k], false), 0, -0.5f, 0);
        const Vec3 top = support.y > other.y ? support : other;
        EXPECT_LT(std::fabs(top.z), std::fabs(hub.z));
        // Two degrees of camber move the top by 0.5 * sin(2 deg) = 0.01745 along the car's z. The
        // steered wheels must show the same amount: a lean along their own turned axle would give
        // only about 0.0153 and fail.
        EXPECT_NEAR(std::fabs(top.z - hub.z), 0.5f * std::sin(2.0f * 3.14159265f / 180.0f), 1e-4f);
        // Steering turns only the front wheels, towards -z for a positive angle.
        const Vec3 ahead = Apply(WheelMatrix(w[k], false), 1, 0, 0);
        if (expected[k].wheel < 2) {
            // A point one unit ahead swings sideways by sin(28.66 deg) = 0.48. The sign must be
            // the same for the flipped and the unflipped wheel, or the front pair would steer
            // apart.
            EXPECT_LT(ahead.z - hub.z, -0.4f);
        } else {
            EXPECT_NEAR(ahead.z - hub.z, 0.0f, 1e-5f);
        }
    }
    // The spin turns the wheel model about its axle; the support stays.
    WheelPlacement still = w[0];
    // Slot 0 is the rear wheel on the +z side, without steering or flip, so the spin can be seen
    // alone.
    still.spinDegrees = 90.0f;
    const Vec3 spun = Apply(WheelMatrix(still, true), 0.5f, 0, 0);
    const Vec3 unspun = Apply(WheelMatrix(still, false), 0.5f, 0, 0);
    // A quarter turn carries the point from +x to +y. The camber costs less than 0.001 of the
    // height, well inside the tolerance.
    EXPECT_NEAR(spun.y - still.y, 0.5f, 0.02f);
    EXPECT_NEAR(unspun.y - still.y, 0.0f, 0.02f);
}

TEST(CarWheels, TrafficWheelsScaleAndLiftByBodyTypeWithoutCamber)
{
    InitGameTables();
    const float drop[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float spin[4] = {};
    // The order column is the slot in the same drawing order as for race cars: slot 2 is wheel 0
    // and slot 1 is wheel 3. With a drop of 1.0, type 0 sits at the race car's height, -0.505, and
    // type 1 sits 0.225 higher.
    const struct {
        int type, order, wheel;
        float x, y, z, scale;
        uint8_t flip;
    } cases[] = {{1, 2, 0, 2.85868f, -0.28f, 1.37f, 1.5f, 0}, {0, 1, 3, -2.12096f, -0.505f, -1.37f, 1.05f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        WheelPlacement w[4];
        TrafficWheelPlacements(trafficAxleTable[c.type], c.type, drop, spin, 0.0f, w);
        EXPECT_EQ(w[c.order].wheel, c.wheel);
        EXPECT_NEAR(w[c.order].x, c.x, 1e-4f);
        EXPECT_NEAR(w[c.order].y, c.y, 1e-5f);
        EXPECT_FLOAT_EQ(w[c.order].z, c.z);
        EXPECT_EQ(w[c.order].flip, c.flip);
        EXPECT_FLOAT_EQ(w[c.order].camberDegrees, 0.0f);
        EXPECT_FLOAT_EQ(TrafficWheelScale(c.type), c.scale);
    }
}

TEST(FloorQuads, ShadowAndUnderglowCornersDropWithTheirNearestWheel)
{
    // Wheel 2 (rear, +z side) in a dip.
    const float drop[4] = {1.0f, 1.0f, 1.2f, 1.0f};
    const FloorQuad shadow = RaceCarShadowQuad(drop);
    // Corner heights are 0.03 minus the wheel's drop: 0.03 - 1.2 = -1.17 over wheel 2 and -0.97
    // over the others. The corners zigzag, both +z ones first and then both -z ones from the rear
    // again.
    const float shadowCorners[4][3] = {{-4.25f, -1.17f, 1.65f}, {4.25f, -0.97f, 1.65f}, {-4.25f, -0.97f, -1.65f},
                                       {4.25f, -0.97f, -1.65f}};
    const float shadowTex[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const FloorQuad glow = UnderglowQuad(drop);
    // The glow lies 0.01 above the shadow and reaches further on every side. Its corners run round
    // the rectangle instead of zigzagging, so its last two texture pairs are swapped as well.
    const float glowCorners[4][3] = {{-4.35f, -1.16f, 1.85f}, {4.35f, -0.96f, 1.85f}, {4.35f, -0.96f, -1.85f},
                                     {-4.35f, -0.96f, -1.85f}};
    const float glowTex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(shadow.corner[i][c], shadowCorners[i][c], 1e-5f) << i << c;
            EXPECT_NEAR(glow.corner[i][c], glowCorners[i][c], 1e-5f) << i << c;
            if (c < 2) {
                EXPECT_EQ(shadow.tex[i][c], shadowTex[i][c]);
                EXPECT_EQ(glow.tex[i][c], glowTex[i][c]);
            }
        }

    // Traffic: each body type's extents, corners over wheels 2, 0, 3, 1; other types none.
    const float trafficDrop[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    FloorQuad q;
    // The corners are read only after a true return. Each height again is 0.03 minus a drop, so
    // the four different drops prove the wheel order, as in 0.03 - 0.3 = -0.27 for wheel 2.
    ASSERT_TRUE(TrafficShadowQuad(1, trafficDrop, &q));
    const float busCorners[4][3] = {{-6.3f, -0.27f, 2.25f}, {5.7f, -0.07f, 2.25f}, {-6.3f, -0.37f, -2.25f},
                                    {5.7f, -0.17f, -2.25f}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(q.corner[i][c], busCorners[i][c], 1e-5f);
    ASSERT_TRUE(TrafficShadowQuad(0, trafficDrop, &q));
    EXPECT_FLOAT_EQ(q.corner[0][0], -5.1f);
    EXPECT_FLOAT_EQ(q.corner[1][0], 4.9f);
    EXPECT_FLOAT_EQ(q.corner[0][2], 2.2f);
    EXPECT_FALSE(TrafficShadowQuad(2, trafficDrop, &q));
    EXPECT_FALSE(TrafficShadowQuad(-1, trafficDrop, &q));
}

TEST(FloorQuads, UnderglowPulsesByModelAndPoliceCarsHaveNone)
{
    const float pi = 3.14159265f;
    // The times include negative ones to reach the dim part of the pulse. An alpha of 1.2 is
    // expected for some models, so the result must not be clamped to 1.
    const struct {
        int model;
        float t, r, g, b, alpha;
    } cases[] = {
        {0, pi / 16, 1, 0, 0, 1.0f},        {1, 0.0f, 0.3f, 0.3f, 1, 0.5f},    {4, pi / 10, 1, 0.5f, 0, 1.0f},
        {7, -pi / 24, 1, 1, 0, 0.5f},       {9, pi / 24, 0.5f, 1, 0.5f, 1.0f}, {10, pi / 14, 0, 0, 1, 1.2f},
        {11, pi / 14, 0.1f, 0.9f, 0.1f, 1.2f}, {12, -pi / 14, 1, 0.75f, 0, 0.2f}, {14, pi / 20, 1, 1, 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        float rgba[4];
        ASSERT_TRUE(UnderglowColour(c.model, c.t, rgba));
        EXPECT_FLOAT_EQ(rgba[0], c.r);
        EXPECT_FLOAT_EQ(rgba[1], c.g);
        EXPECT_FLOAT_EQ(rgba[2], c.b);
        EXPECT_NEAR(rgba[3], c.alpha, 1e-5f);
    }
    float rgba[4];
    // Only the return value counts here; nothing is said about the colour array after a false
    // result.
    for (int model : {15, 16, 17, -1}) EXPECT_FALSE(UnderglowColour(model, 1.0f, rgba)) << model;
}

TEST(CameraQuads, CornersStandOnOneCornerAndCollapseSeenFromAbove)
{
    double c[4][3];
    // The first three numbers are the camera and the next three the quad's position. Seen along z
    // the quad is a diamond in the x-y plane, with each corner one size away from the centre.
    BillboardQuadCorners(0, 0, 10, 0, 0, 0, 1, c);
    const double expected[4][3] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[i][k], expected[i][k], 1e-12);

    // One half size per axis multiplies each axis of the corner offsets.
    OrientedQuadCorners(1, 2, 10, 1, 2, 3, 2, 3, 4, c);
    EXPECT_NEAR(c[0][0], 1 - 2, 1e-12);
    EXPECT_NEAR(c[1][1], 2 + 3, 1e-12);
    EXPECT_NEAR(c[2][0], 1 + 2, 1e-12);
    EXPECT_NEAR(c[3][1], 2 - 3, 1e-12);

    // The camera is straight above, so there is no horizontal direction to build the quad from.
    // All four corners must fall exactly on its position, without NaN.
    BillboardQuadCorners(5, 10, 7, 5, 0, 7, 3, c);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[i][0], 5.0);
        EXPECT_EQ(c[i][1], 0.0);
        EXPECT_EQ(c[i][2], 7.0);
    }
}

TEST(PropSelection, RestingPropsWithinReachOfVisibleCellsAndEveryAwakeProp)
{
    // Zeroed records are resting props at distance 0, so each line below sets just what its case
    // needs. The reach is strict: 22500 is 150 squared and already out, 22499 is still in.
    PropDrawState props[5] = {};
    props[0].distanceSq = 22499.0f;              // resting, in reach, listed in two visible cells
    props[1].distanceSq = 22500.0f;              // resting at 150 m
    props[2].awake = 1;                          // awake, listed nowhere
    props[2].distanceSq = 1e6f;
    props[3].awake = 1;                          // awake, listed in a visible cell
    props[4].distanceSq = 10.0f;                 // resting in reach, but its cell is not visible

    WorldCell cells[4];
    auto list = [](WorldCell& cell, std::vector<int> indices) {
        cell.propCount = static_cast<int>(indices.size());
        cell.propIndices = new int[indices.size()];
        for (size_t k = 0; k < indices.size(); ++k) cell.propIndices[k] = indices[k];
    };
    // With five props, 50 and -3 are invalid indices and must be skipped. Cell 1 stays without a
    // list and is not in the visible set.
    list(cells[0], {0, 1, 50, -3});
    list(cells[2], {0, 3});
    list(cells[3], {4});
    // There are four cells, so 99 and -1 must be skipped too.
    const int32_t visible[] = {0, 2, 99, -1};

    std::vector<int32_t> drawn;
    ForEachPropDrawn(visible, 4, cells, 4, props, 5, [&](int32_t p) { drawn.push_back(p); });
    // Resting props come first, once for each visible cell that lists them, so prop 0 appears
    // twice. Awake props follow in index order, and prop 3 appears once although two visible cells
    // list it.
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 0, 2, 3}));

    // No quadtree (no race loaded): only the awake props.
    drawn.clear();
    // The visible list still holds 0 and 2, but a cell count of 0 must keep the null array from
    // being read.
    ForEachPropDrawn(visible, 4, nullptr, 0, props, 5, [&](int32_t p) { drawn.push_back(p); });
    EXPECT_EQ(drawn, (std::vector<int32_t>{2, 3}));
}

TEST(PropSelection, BodyMatrixTakesTheRotationVectorsAsColumns)
{
    neT3 t;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) t.rot.M[c][r] = static_cast<float>(10 * c + r);
    // Each element gets its own value, so a transposed copy would fail: vector 1 holds 10, 11, 12
    // and must fill m[4] to m[6].
    t.pos.Set(7, 8, 9);
    const Matrix4 m = PropBodyMatrix(t);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) EXPECT_EQ(m.m[c * 4 + r], 10.0f * c + r);
        EXPECT_EQ(m.m[c * 4 + 3], 0.0f);
    }
    // The position goes in elements 12 to 14, the fourth column of the column-major matrix.
    EXPECT_EQ(m.m[12], 7.0f);
    EXPECT_EQ(m.m[13], 8.0f);
    EXPECT_EQ(m.m[14], 9.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}
