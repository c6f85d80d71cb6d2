// The physics layer's value types: neV3 (vector), neM3 (3x3 rotation, columns), neT3 (rotation + position).
// Plain values with fixed layouts (16, 48, 64 bytes): packets and GL matrix copies take their bytes as they are.
// Built without fused multiply-add or fast-math; the rounding of Length and Normalize is part of the game's feel.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>

// Squared lengths below this count as zero in Length and Normalize.
constexpr float neZeroLengthSq = 0.000001f;

// x, y, z and a fourth word the game does not use.
struct neV3 {
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  void Set(float x, float y, float z) { v[0] = x; v[1] = y; v[2] = z; }
  void Set(float f) { v[0] = f; v[1] = f; v[2] = f; }
  void SetZero() { Set(0.0f, 0.0f, 0.0f); }

  float& X() { return v[0]; }
  float& Y() { return v[1]; }
  float& Z() { return v[2]; }
  float X() const { return v[0]; }
  float Y() const { return v[1]; }
  float Z() const { return v[2]; }
  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }

  float Dot(const neV3& b) const { return v[0] * b.v[0] + v[1] * b.v[1] + v[2] * b.v[2]; }
  neV3 Cross(const neV3& b) const {
    neV3 r;
    r.Set(v[1] * b.v[2] - v[2] * b.v[1], v[2] * b.v[0] - v[0] * b.v[2], v[0] * b.v[1] - v[1] * b.v[0]);
    return r;
  }

  // Squared length: the squares summed in double precision, rounded once to f32.
  float LengthSq() const {
    return (float)((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
  }
  // 0 when the squared length is below neZeroLengthSq, else its square root taken in double and not
  // rounded (so a length just above 1 stays above 1).
  double Length() const {
    float q = LengthSq();
    if (q < neZeroLengthSq) return 0.0;
    return std::sqrt((double)q);
  }
  // A zero-length vector becomes zero; otherwise each component times the reciprocal of the length,
  // the reciprocal rounded to f32 and each product rounded to f32.
  neV3& Normalize() {
    float q = LengthSq();
    if (q < neZeroLengthSq) {
      SetZero();
      return *this;
    }
    float inv = (float)(1.0 / std::sqrt((double)q));
    v[0] = v[0] * inv;
    v[1] = v[1] * inv;
    v[2] = v[2] * inv;
    return *this;
  }
  bool IsZero() const { return LengthSq() < neZeroLengthSq; }

  neV3& operator+=(const neV3& b) { v[0] += b.v[0]; v[1] += b.v[1]; v[2] += b.v[2]; return *this; }
  neV3& operator-=(const neV3& b) { v[0] -= b.v[0]; v[1] -= b.v[1]; v[2] -= b.v[2]; return *this; }
  neV3& operator*=(float s) { v[0] *= s; v[1] *= s; v[2] *= s; return *this; }
  neV3& operator/=(float s) { v[0] /= s; v[1] /= s; v[2] /= s; return *this; }
};

inline neV3 MakeV3(float x, float y, float z) {
  neV3 r;
  r.Set(x, y, z);
  return r;
}
inline neV3 operator+(const neV3& a, const neV3& b) { return MakeV3(a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2]); }
inline neV3 operator-(const neV3& a, const neV3& b) { return MakeV3(a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]); }
inline neV3 operator-(const neV3& a) { return MakeV3(-a.v[0], -a.v[1], -a.v[2]); }
inline neV3 operator*(const neV3& a, float s) { return MakeV3(a.v[0] * s, a.v[1] * s, a.v[2] * s); }
inline neV3 operator*(float s, const neV3& a) { return a * s; }
inline neV3 operator/(const neV3& a, float s) { return MakeV3(a.v[0] / s, a.v[1] / s, a.v[2] / s); }

// 3x3 matrix stored as three columns: M[0] forward, M[1] up, M[2] side of a body.
struct neM3 {
  neV3 M[3];

  neV3& operator[](int i) { return M[i]; }
  const neV3& operator[](int i) const { return M[i]; }

  void SetZero() { M[0].SetZero(); M[1].SetZero(); M[2].SetZero(); }
  void SetIdentity() {
    M[0].Set(1.0f, 0.0f, 0.0f);
    M[1].Set(0.0f, 1.0f, 0.0f);
    M[2].Set(0.0f, 0.0f, 1.0f);
  }
  // Rz * Ry * Rx of the three angles (radians): RotateXYZ(0, a, 0) maps +x to (cos a, 0, -sin a).
  neM3& RotateXYZ(const neV3& angles);
  neM3 Transposed() const {
    neM3 r;
    for (int i = 0; i < 3; i++) r.M[i].Set(M[0].v[i], M[1].v[i], M[2].v[i]);
    return r;
  }
};

// Matrix times column vector: M[0]*x + M[1]*y + M[2]*z.
inline neV3 operator*(const neM3& m, const neV3& a) {
  return MakeV3(m.M[0].v[0] * a.v[0] + m.M[1].v[0] * a.v[1] + m.M[2].v[0] * a.v[2],
                m.M[0].v[1] * a.v[0] + m.M[1].v[1] * a.v[1] + m.M[2].v[1] * a.v[2],
                m.M[0].v[2] * a.v[0] + m.M[1].v[2] * a.v[1] + m.M[2].v[2] * a.v[2]);
}
// Row vector times matrix: (a.M[0], a.M[1], a.M[2]), the transpose applied.
inline neV3 operator*(const neV3& a, const neM3& m) { return MakeV3(a.Dot(m.M[0]), a.Dot(m.M[1]), a.Dot(m.M[2])); }
inline neM3 operator*(const neM3& a, const neM3& b) {
  neM3 r;
  for (int i = 0; i < 3; i++) r.M[i] = a * b.M[i];
  return r;
}

inline neM3& neM3::RotateXYZ(const neV3& angles) {
  float cx = std::cos(angles.v[0]), sx = std::sin(angles.v[0]);
  float cy = std::cos(angles.v[1]), sy = std::sin(angles.v[1]);
  float cz = std::cos(angles.v[2]), sz = std::sin(angles.v[2]);
  neM3 rx, ry, rz;
  rx.M[0].Set(1.0f, 0.0f, 0.0f); rx.M[1].Set(0.0f, cx, sx); rx.M[2].Set(0.0f, -sx, cx);
  ry.M[0].Set(cy, 0.0f, -sy);   ry.M[1].Set(0.0f, 1.0f, 0.0f); ry.M[2].Set(sy, 0.0f, cy);
  rz.M[0].Set(cz, sz, 0.0f);    rz.M[1].Set(-sz, cz, 0.0f);   rz.M[2].Set(0.0f, 0.0f, 1.0f);
  *this = rz * (ry * rx);
  return *this;
}

// Rotation then position. Read by GetTransform with the column w words 0 and pos.w 1, so the 16 floats
// are a column-major 4x4 matrix as GL takes it.
struct neT3 {
  neM3 rot;
  neV3 pos;

  void SetIdentity() {
    rot.SetIdentity();
    pos.SetZero();
  }
  // Rotation then translation of a point.
  neV3 operator*(const neV3& a) const { return rot * a + pos; }
  neT3 operator*(const neT3& b) const {
    neT3 r;
    r.rot = rot * b.rot;
    r.pos = rot * b.pos + pos;
    return r;
  }
};

static_assert(sizeof(neV3) == 16 && alignof(neV3) == 4);
static_assert(sizeof(neM3) == 48);
static_assert(sizeof(neT3) == 64);
static_assert(offsetof(neT3, pos) == 48);
static_assert(std::is_standard_layout_v<neV3> && std::is_trivially_copyable_v<neT3>);
