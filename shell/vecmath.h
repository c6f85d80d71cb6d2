// The game's own small geometry types: Vec3, the column-major Matrix4, DVec3, and helpers on neV3.
// Plain values with no state of their own; safe on either thread. Nothing here tests for a zero
// length: a zero vector normalises to non-numbers, as IEEE arithmetic gives.
#pragma once

#include <cstdint>

#include "physics/ne_math.h"

// Single-precision 3-vector; zero when default-constructed.
struct Vec3 {
    float x, y, z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr void Set(float ax, float ay, float az) { x = ax; y = ay; z = az; }
    constexpr Vec3& Assign(const Vec3& v) { x = v.x; y = v.y; z = v.z; return *this; }
    float Length() const;
    Vec3& Normalize();                        // divides by Length() in place
    Vec3 Subtract(const Vec3& v) const;       // this - v
    Vec3 Negated() const;                     // (-x, -y, -z)
};
static_assert(sizeof(Vec3) == 12);

float Vec3Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);

// 4x4 single-precision matrix as OpenGL takes it: element (row r, column c) at m[c * 4 + r].
struct Matrix4 {
    float m[16];

    Matrix4();                                // identity
    Matrix4& SetIdentity();
    // Arguments row by row (m00 m01 m02 m03 m10 ... m33), stored column-major.
    void Set(float m00, float m01, float m02, float m03,
             float m10, float m11, float m12, float m13,
             float m20, float m21, float m22, float m23,
             float m30, float m31, float m32, float m33);
    void TransformPoint(Vec3& out, float x, float y, float z) const;      // M * (x, y, z, 1)
    void TransformDirection(Vec3& out, float x, float y, float z) const;  // upper-left 3x3 only
    Matrix4& LookAt(Vec3 eye, Vec3 centre, Vec3 up);                      // the gluLookAt matrix
    Matrix4& Perspective(float fovDegrees, float aspect, float zNear, float zFar);  // gluPerspective
};
static_assert(sizeof(Matrix4) == 64);

// Double-precision 3-vector of the camera-facing quads.
struct DVec3 {
    double x, y, z;
};

double DVec3Length(double x, double y, double z);
DVec3 DVec3Normalized(double x, double y, double z);
DVec3 DVec3Cross(DVec3 a, DVec3 b);
DVec3 DVec3Subtract(DVec3 a, DVec3 b);

// Helpers on the physics layer's vector (components x, y, z; the fourth word is ignored).
float VecLength(neV3 v);
neV3 VecNormalized(neV3 v);                  // v / VecLength(v)
float VecDistance(neV3 a, neV3 b);           // |b - a|
float AbsF(float x);
// Truncation toward zero; NaN and values outside the i32 range give INT32_MIN.
int32_t FloatToInt(float x);
// Signed heading difference from a to b in [-pi, pi], positive when b is turned from a in the
// sense that leads from +x toward -z. The double form returns 0 for a non-number (zero vectors);
// the single form returns it unchanged.
double HeadingDeltaD(neV3 a, neV3 b);
float HeadingDelta(neV3 a, neV3 b);
