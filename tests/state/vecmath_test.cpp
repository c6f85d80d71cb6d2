// Vectors, matrices and the heading difference against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shell/vecmath.h"

namespace {

// As a float this rounds to about 3.14159274, slightly above pi, so a half turn rounded to float
// still passes a <= kPi check.
constexpr float kPi = 3.1415927f;

neV3 V(float x, float y, float z)
{
    return MakeV3(x, y, z);
}

// Compares in storage order, where element i is row i % 4 of column i / 4, so a translation sits
// at 12 to 14. The array reference makes the compiler reject a table that is not 16 long.
void ExpectMatrixNear(const Matrix4& a, const float (&expectColumnMajor)[16], float tol)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], expectColumnMajor[i], tol) << "element " << i;
}

}  // namespace

TEST(HeadingDelta, SignsWrapsAndZeroVectors)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        neV3 a, b;
        float expect;  // NaN: expect a non-number
        float tol;
    } cases[] = {
        {V(1, 0, 0), V(0, 0, -1), kPi / 2, 1e-6f},        // turning toward -z is positive
        {V(1, 0, 0), V(0, 0, 1), -kPi / 2, 1e-6f},
        {V(0, 0, -1), V(1, 0, 0), -kPi / 2, 1e-6f},
        {V(3, 0, 4), V(3, 0, 4), 0.0f, 0.0f},              // equal vectors
        {V(1, 0, 0), V(-1, 0, 0.001f), -kPi, 2e-3f},       // near the half turn
        {V(-1, 0, -0.01f), V(-1, 0, 0.01f), 0.02f, 1e-3f}, // across the back: d < -pi wraps to small +
        {V(-1, 0, 0.01f), V(-1, 0, -0.01f), -0.02f, 1e-3f},// d > pi wraps to small -
        {V(2, 5, 0), V(0, 0, -3), 0.3805064f, 1e-5f},      // full 3-D length: pi/2 - acos(2/sqrt(29))
        {V(0, 0, 0), V(1, 0, 0), nan, 0.0f},               // a zero vector gives a non-number
        {V(1, 0, 0), V(0, 0, 0), nan, 0.0f},
    };
    for (const Case& c : cases) {
        float d = HeadingDelta(c.a, c.b);
        double dd = HeadingDeltaD(c.a, c.b);
        // A non-number needs its own branch because EXPECT_NEAR fails on NaN whatever the
        // tolerance.
        if (std::isnan(c.expect)) {
            EXPECT_TRUE(std::isnan(d)) << d;
            EXPECT_EQ(dd, 0.0);  // the double form catches the non-number
        } else {
            EXPECT_NEAR(d, c.expect, c.tol);
            EXPECT_NEAR(dd, c.expect, c.tol);
        }
    }
}

TEST(HeadingDelta, NeverExceedsHalfTurn)
{
    // Steps of 0.1 up to 6.3 go just past a full turn (about 6.283), so the pairs cover every
    // quadrant and both wrap directions. The unequal heights keep the vectors off the horizontal
    // plane.
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            float ai = 0.1f * i, aj = 0.1f * j;
            neV3 a = V(std::cos(ai), 0.3f, std::sin(ai));
            neV3 b = V(std::cos(aj), -0.2f, std::sin(aj));
            EXPECT_LE(std::fabs(HeadingDelta(a, b)), kPi);
            // The double literal lies below the promoted kPi (3.1415927 against about 3.14159274),
            // so this bound is slightly tighter than the float one.
            EXPECT_LE(std::fabs(HeadingDeltaD(a, b)), 3.1415927);
        }
    }
}

TEST(VecHelpers, LengthsTruncationAndNonNumbers)
{
    EXPECT_FLOAT_EQ(VecLength(V(3, 4, 12)), 13.0f);
    EXPECT_FLOAT_EQ(VecDistance(V(1, 1, 1), V(4, 5, 1)), 5.0f);
    neV3 n = VecNormalized(V(0, -2, 0));
    EXPECT_FLOAT_EQ(n.Y(), -1.0f);
    EXPECT_EQ(n.X(), 0.0f);
    EXPECT_TRUE(std::isnan(VecNormalized(V(0, 0, 0)).X()));
    EXPECT_FLOAT_EQ(AbsF(-2.5f), 2.5f);
    // -0.0f compares equal to 0.0f, so only the sign bit shows that the sign was cleared.
    EXPECT_FALSE(std::signbit(AbsF(-0.0f)));

    // Conversion truncates toward zero, and NaN or out-of-range input gives INT32_MIN. 2147483520
    // is the largest float below 2^31, while -2^31 is in range and converts exactly to the same
    // INT32_MIN.
    struct { float in; int32_t out; } ints[] = {
        {2.7f, 2}, {-2.7f, -2}, {-0.5f, 0}, {0.0f, 0}, {2147483520.0f, 2147483520},
        {-2147483648.0f, INT32_MIN}, {3e9f, INT32_MIN}, {-3e9f, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN}, {std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (auto c : ints) EXPECT_EQ(FloatToInt(c.in), c.out) << c.in;

    // Relies on a default Vec3 being all zeros, as normalizing it must give a non-number.
    Vec3 zero;
    EXPECT_TRUE(std::isnan(zero.Normalize().x));
    DVec3 dz = DVec3Normalized(0, 0, 0);
    EXPECT_TRUE(std::isnan(dz.x));
    DVec3 d = DVec3Normalized(0, 3, 4);
    EXPECT_DOUBLE_EQ(d.y, 0.6);
    EXPECT_DOUBLE_EQ(d.z, 0.8);
    DVec3 c = DVec3Cross(DVec3{1, 0, 0}, DVec3{0, 1, 0});
    EXPECT_EQ(c.z, 1.0);
    DVec3 s = DVec3Subtract(DVec3{1, 2, 3}, DVec3{3, 2, 1});
    EXPECT_EQ(s.x, -2.0);
    EXPECT_EQ(s.z, 2.0);
}

TEST(Vec3Ops, CrossDotAndInPlaceOps)
{
    Vec3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_FLOAT_EQ(Vec3Dot(a, b), 32.0f);
    // By hand: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    Vec3 c = Vec3Cross(a, b);
    EXPECT_FLOAT_EQ(c.x, -3.0f);
    EXPECT_FLOAT_EQ(c.y, 6.0f);
    EXPECT_FLOAT_EQ(c.z, -3.0f);
    Vec3 d = a.Subtract(b).Negated();
    EXPECT_FLOAT_EQ(d.x, 3.0f);
    EXPECT_FLOAT_EQ(d.z, 3.0f);
    Vec3 e(0, 3, 4);
    EXPECT_FLOAT_EQ(e.Length(), 5.0f);
    e.Normalize();
    EXPECT_FLOAT_EQ(e.z, 0.8f);
    // Also shows that Subtract left a unchanged, since its y is still 2.
    EXPECT_FLOAT_EQ(Vec3().Assign(a).y, 2.0f);
}

TEST(Matrix4Ops, LayoutAndTransforms)
{
    Matrix4 m;
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrixNear(m, identity, 0.0f);

    // Set takes its arguments row by row but m stores columns, so the second argument lands in
    // m[4] and the fifth in m[1].
    m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.m[1], 5.0f);
    EXPECT_EQ(m.m[4], 2.0f);
    EXPECT_EQ(m.m[12], 4.0f);

    // Rotation of 90 degrees about y followed by a translation (10, 20, 30).
    m.Set(0, 0, 1, 10,
          0, 1, 0, 20,
          -1, 0, 0, 30,
          0, 0, 0, 1);
    Vec3 p;
    // The rotation maps (1, 2, 3) to (3, 2, -1); adding the translation gives (13, 22, 29).
    m.TransformPoint(p, 1, 2, 3);
    EXPECT_FLOAT_EQ(p.x, 13.0f);
    EXPECT_FLOAT_EQ(p.y, 22.0f);
    EXPECT_FLOAT_EQ(p.z, 29.0f);
    // Directions skip the translation, so only the rotated (3, 2, -1) remains.
    m.TransformDirection(p, 1, 2, 3);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, -1.0f);
    // m[12] held the translation 10 until now, so a zero proves that SetIdentity overwrote it.
    EXPECT_FLOAT_EQ(m.SetIdentity().m[12], 0.0f);
}

TEST(Matrix4Ops, LookAtAndPerspectiveMatchTheGluMatrices)
{
    // Eye at (0, 0, 5) looking at the origin: identity rotation, translation -5 along z.
    Matrix4 view;
    view.LookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0));
    float expectView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    ExpectMatrixNear(view, expectView, 1e-6f);

    // Eye at (10, 0, 0) looking at the origin: s = (0, 0, -1), u = (0, 1, 0), f = (1, 0, 0).
    view.LookAt(Vec3(10, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0));
    // Rows 0 to 2 hold s, u and f, so the first column is (0, 0, 1). f points from the target back
    // to the eye, and -f.eye gives the -10.
    float expectSide[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -10, 1};
    ExpectMatrixNear(view, expectSide, 1e-6f);
    Vec3 origin;
    view.TransformPoint(origin, 0, 0, 0);
    EXPECT_NEAR(origin.z, -10.0f, 1e-5f);  // the centre lies straight ahead on -z

    // 90 degrees, aspect 2, near 1, far 3: t = 1.
    Matrix4 proj;
    proj.Perspective(90.0f, 2.0f, 1.0f, 3.0f);
    // With t = 1, x scales by 1/2 for the aspect. Depth uses (3 + 1) / (1 - 3) = -2 and 2*3*1 / (1
    // - 3) = -3, and the -1 in m[11] makes w equal -z.
    float expectProj[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    ExpectMatrixNear(proj, expectProj, 1e-6f);
}

TEST(Matrix4Ops, ProductWithInverseGivesIdentity)
{
    // A rigid transform and its hand-computed inverse (transposed rotation, rotated negative translation).
    float c = std::cos(0.6f), s = std::sin(0.6f);
    Matrix4 m, inv;
    m.Set(c, 0, s, 4,
          0, 1, 0, -2,
          -s, 0, c, 7,
          0, 0, 0, 1);
    // The inverse translation is the transposed rotation applied to (4, -2, 7) and negated; y is
    // outside the rotation, so it is simply 2.
    float tx = -(c * 4 + -s * 7), tz = -(s * 4 + c * 7);
    inv.Set(c, 0, -s, tx,
            0, 1, 0, 2,
            s, 0, c, tz,
            0, 0, 0, 1);
    for (float x : {0.0f, 1.5f, -3.0f}) {
        Vec3 p, q;
        m.TransformPoint(p, x, 2.0f, -1.0f);
        // Feeds the moved point back through the inverse, so the product is tested by its effect
        // on points: y goes 2 to 0 and back to 2.
        inv.TransformPoint(q, p.x, p.y, p.z);
        EXPECT_NEAR(q.x, x, 1e-5f);
        EXPECT_NEAR(q.y, 2.0f, 1e-5f);
        EXPECT_NEAR(q.z, -1.0f, 1e-5f);
    }
}
