// The game's own vector and matrix types and the helpers on neV3.
#include "shell/vecmath.h"

#include <cmath>

namespace {

// Provides float and double vectors, a 4x4 matrix for OpenGL-style cameras, and length and heading
// helpers on neV3. Matrices are stored by column and multiply column vectors, and LookAt and
// Perspective both rely on that layout. Normalising does not test for zero length, so a zero
// vector gives non-numbers; only HeadingDeltaD turns that result into 0.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// acos with its argument held in [-1, 1], so rounding just past 1 gives 0 and not a non-number;
// a non-number argument stays one.
float ClampedAcos(float c)
{
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    return std::acos(c);
}

double ClampedAcos(double c)
{
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return std::acos(c);
}

// Wraps a heading difference into [-pi, pi] by the game's rule.
template <typename T>
T WrapHeading(T d, T pi, T twoPi)
{
    // One fold is enough because two headings within [-pi, pi] differ by at most 2 pi. For
    // example, 4.0 becomes -2.283 and -4.0 becomes 2.283.
    if (d > pi) d = -std::fabs(twoPi - d);
    if (d < -pi) d = std::fabs(twoPi - std::fabs(d));
    return d;
}

}  // namespace

float Vec3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

Vec3& Vec3::Normalize()
{
    float len = Length();
    x /= len;
    y /= len;
    z /= len;
    return *this;
}

Vec3 Vec3::Subtract(const Vec3& v) const
{
    return Vec3(x - v.x, y - v.y, z - v.z);
}

Vec3 Vec3::Negated() const
{
    return Vec3(-x, -y, -z);
}

float Vec3Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Vec3Cross(const Vec3& a, const Vec3& b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Matrix4::Matrix4()
{
    SetIdentity();
}

Matrix4& Matrix4::SetIdentity()
{
    // Indices 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

// Arguments are written row by row but stored by column, so m03, m13 and m23, the translation,
// land in m[12], m[13] and m[14].
void Matrix4::Set(float m00, float m01, float m02, float m03,
                  float m10, float m11, float m12, float m13,
                  float m20, float m21, float m22, float m23,
                  float m30, float m31, float m32, float m33)
{
    m[0] = m00; m[4] = m01; m[8] = m02;  m[12] = m03;
    m[1] = m10; m[5] = m11; m[9] = m12;  m[13] = m13;
    m[2] = m20; m[6] = m21; m[10] = m22; m[14] = m23;
    m[3] = m30; m[7] = m31; m[11] = m32; m[15] = m33;
}

// Treats the point as having w = 1 and ignores the bottom row, so there is no perspective divide.
void Matrix4::TransformPoint(Vec3& out, float x, float y, float z) const
{
    out.Set(m[0] * x + m[4] * y + m[8] * z + m[12],
            m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]);
}

// Leaves out m[12] to m[14], so a direction turns and scales but is not moved.
void Matrix4::TransformDirection(Vec3& out, float x, float y, float z) const
{
    out.Set(m[0] * x + m[4] * y + m[8] * z,
            m[1] * x + m[5] * y + m[9] * z,
            m[2] * x + m[6] * y + m[10] * z);
}

// f points from the centre back to the eye, so the view looks along -z. Eye (0, 0, 5), centre at
// the origin and up +y give s = +x, u = +y and a z translation of -5. up must not be parallel to
// f, or s has zero length.
Matrix4& Matrix4::LookAt(Vec3 eye, Vec3 centre, Vec3 up)
{
    Vec3 f = eye.Subtract(centre);
    f.Normalize();
    Vec3 s = Vec3Cross(up, f);
    s.Normalize();
    Vec3 u = Vec3Cross(f, s);
    u.Normalize();
    Set(s.x, s.y, s.z, -Vec3Dot(s, eye),
        u.x, u.y, u.z, -Vec3Dot(u, eye),
        f.x, f.y, f.z, -Vec3Dot(f, eye),
        0.0f, 0.0f, 0.0f, 1.0f);
    return *this;
}

Matrix4& Matrix4::Perspective(float fovDegrees, float aspect, float zNear, float zFar)
{
    float t = 1.0f / std::tan((fovDegrees / 2.0f) * kPi / 180.0f);
    for (float& e : m) e = 0.0f;
    m[0] = t / aspect;
    m[5] = t;
    // Maps -zNear to -1 and -zFar to 1 after the divide by w = -z. With 1 and 3, m[10] is -2 and
    // m[14] is -3, so z = -3 gives 3 / 3 = 1.
    m[10] = (zNear + zFar) / (zNear - zFar);
    m[14] = 2.0f * zNear * zFar / (zNear - zFar);
    m[11] = -1.0f;
    return *this;
}

double DVec3Length(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

DVec3 DVec3Normalized(double x, double y, double z)
{
    double len = DVec3Length(x, y, z);
    return DVec3{x / len, y / len, z / len};
}

DVec3 DVec3Cross(DVec3 a, DVec3 b)
{
    return DVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

DVec3 DVec3Subtract(DVec3 a, DVec3 b)
{
    return DVec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

float VecLength(neV3 v)
{
    return std::sqrt(v.X() * v.X() + v.Y() * v.Y() + v.Z() * v.Z());
}

neV3 VecNormalized(neV3 v)
{
    float len = VecLength(v);
    return MakeV3(v.X() / len, v.Y() / len, v.Z() / len);
}

float VecDistance(neV3 a, neV3 b)
{
    return VecLength(b - a);
}

float AbsF(float x)
{
    return std::fabs(x);
}

// Drops the fraction towards zero, so -2.7 gives -2. The range test comes first because casting a
// value that does not fit is undefined.
int32_t FloatToInt(float x)
{
    // In range means -2^31 <= x < 2^31; the comparisons are false for a non-number.
    if (!(x >= -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// A heading is the angle from +x, negative for z above 0. From (1, 0, 0) to (0, 0, 1) the result
// is -1.5708.
double HeadingDeltaD(neV3 a, neV3 b)
{
    auto heading = [](neV3 v) {
        double x = v.X(), y = v.Y(), z = v.Z();
        double h = ClampedAcos(x / std::sqrt(x * x + y * y + z * z));
        return z > 0.0 ? -h : h;
    };
    double d = WrapHeading(heading(b) - heading(a), 3.1415927, 6.2831855);
    return std::isnan(d) ? 0.0 : d;
}

// Same rule in float, but a zero vector yields a non-number here, which the caller must expect.
float HeadingDelta(neV3 a, neV3 b)
{
    auto heading = [](neV3 v) {
        neV3 n = VecNormalized(v);
        float h = ClampedAcos(n.X() / VecLength(n));
        return n.Z() > 0.0f ? -h : h;
    };
    return WrapHeading(heading(b) - heading(a), kPi, kTwoPi);
}
