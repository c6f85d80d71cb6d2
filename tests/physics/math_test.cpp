// The value types: rotation convention, length and normalisation rules, transform layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "physics/physics.h"

// Checks the vector, matrix and transform types against values worked out by hand or recomputed
// with plain floats. The rotation tests fix the sign and order of the angles, the length tests fix
// the cut-off for tiny vectors and the exact rounding, and the last test reads a body's transform
// as raw floats. Only that last one needs a simulator, since it takes its transform from a body.
TEST(PhysicsMath, RotateXYZYawTurnsForwardAwayFromPlusZ) {
  struct Case { float angle; float x, z; };
  const Case cases[] = {{0.0f, 1.0f, 0.0f}, {(float)M_PI / 2, 0.0f, -1.0f}, {-(float)M_PI / 2, 0.0f, 1.0f},
                        {0.3f, std::cos(0.3f), -std::sin(0.3f)}};
  for (const Case& c : cases) {
    neM3 m;
    m.RotateXYZ(MakeV3(0.0f, c.angle, 0.0f));
    neV3 f = m * MakeV3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(f.X(), c.x, 1e-6f) << c.angle;
    EXPECT_NEAR(f.Y(), 0.0f, 1e-6f) << c.angle;
    EXPECT_NEAR(f.Z(), c.z, 1e-6f) << c.angle;
    EXPECT_NEAR(m[0].X(), c.x, 1e-6f);  // column 0 is the forward axis
  }
}

TEST(PhysicsMath, RotateXYZAppliesXThenYThenZ) {
  neM3 all, rx, ry, rz;
  all.RotateXYZ(MakeV3(0.4f, -0.7f, 1.1f));
  rx.RotateXYZ(MakeV3(0.4f, 0.0f, 0.0f));
  ry.RotateXYZ(MakeV3(0.0f, -0.7f, 0.0f));
  rz.RotateXYZ(MakeV3(0.0f, 0.0f, 1.1f));
  neV3 p = MakeV3(0.3f, -1.2f, 2.0f);
  // The innermost product acts first, so b turns p about x, then y, then z. Three different
  // non-zero angles make another order give another result.
  neV3 a = all * p, b = rz * (ry * (rx * p));
  for (int i = 0; i < 3; i++) EXPECT_NEAR(a[i], b[i], 1e-5f);
  // Rx keeps x and turns y toward +z.
  neV3 y = rx * MakeV3(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(y.Z(), std::sin(0.4f), 1e-6f);
  // Row vector times matrix is the transpose.
  neV3 t = p * all, u = all.Transposed() * p;
  for (int i = 0; i < 3; i++) EXPECT_NEAR(t[i], u[i], 1e-6f);
}

TEST(PhysicsMath, LengthAndNormalizeZeroRules) {
  EXPECT_DOUBLE_EQ(MakeV3(3.0f, 4.0f, 0.0f).Length(), 5.0);
  EXPECT_EQ(MakeV3(0.0005f, 0.0f, 0.0f).Length(), 0.0);   // squared 2.5e-7, below 1e-6
  EXPECT_GT(MakeV3(0.0011f, 0.0f, 0.0f).Length(), 0.0);   // squared 1.21e-6
  neV3 tiny = MakeV3(0.0005f, 0.0f, 0.0f);
  tiny.Normalize();
  // Below the same cut-off Normalize gives the zero vector, not a unit vector, so callers must
  // allow for a zero direction.
  EXPECT_EQ(tiny.X(), 0.0f);
  neV3 zero;
  zero.Normalize();
  EXPECT_EQ(zero.X(), 0.0f);
  EXPECT_FALSE(std::isnan(zero.Y()));
  neV3 v = MakeV3(0.0f, -30.0f, 0.0f);
  v.Normalize();
  EXPECT_EQ(v.Y(), -1.0f);
}

TEST(PhysicsMath, NormalizeRoundsReciprocalThenProducts) {
  // The reciprocal is rounded to f32 before the products, and Length keeps the unrounded root: over many
  // directions all three outcomes (exactly 1, above, below) occur.
  int equal = 0, above = 0, below = 0;
  for (int i = 1; i <= 3000; i++) {
    neV3 v = MakeV3(std::sin(i * 0.37f) * 30.0f, std::cos(i * 0.11f) * 3.0f, std::sin(i * 0.73f) * 25.0f);
    float q = (float)((double)v.X() * v.X() + (double)v.Y() * v.Y() + (double)v.Z() * v.Z());
    // Repeats the expected arithmetic step by step: the squared length is summed in double and
    // rounded to float, then the reciprocal of its root is rounded again. The exact comparison
    // below holds only with the same rounding points.
    float inv = (float)(1.0 / std::sqrt((double)q));
    neV3 u = v;
    u.Normalize();
    EXPECT_EQ(u.X(), v.X() * inv);
    double l = u.Length();
    // Length returns a double, so a result that misses 1 by a rounding error still shows up here.
    if (l == 1.0) equal++;
    else if (l > 1.0) above++;
    else below++;
  }
  EXPECT_GT(equal, 0);
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
}

TEST(PhysicsMath, TransformIsGlColumnMajor) {
  neSimulator* sim = neSimulator::CreateSimulator(neSimulatorSizeInfo());
  neRigidBody* body = sim->CreateRigidBody();
  neM3 r;
  r.RotateXYZ(MakeV3(0.0f, 0.5f, 0.0f));
  body->SetRotation(r);
  body->SetPos(MakeV3(1.0f, 2.0f, 3.0f));
  neT3 t = body->GetTransform();
  float m[16];
  // Relies on neT3 being 16 floats in a row. Each group of four is a column, with the position in
  // 12 to 14 and the bottom row 0, 0, 0, 1 in 3, 7, 11 and 15.
  std::memcpy(m, &t, sizeof m);
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[7], 0.0f);
  EXPECT_EQ(m[11], 0.0f);
  EXPECT_EQ(m[12], 1.0f);
  EXPECT_EQ(m[13], 2.0f);
  EXPECT_EQ(m[14], 3.0f);
  EXPECT_EQ(m[15], 1.0f);
  EXPECT_NEAR(m[0], std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(m[2], -std::sin(0.5f), 1e-6f);
  neV3 p = t * MakeV3(1.0f, 0.0f, 0.0f);
  EXPECT_NEAR(p.X(), 1.0f + std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(p.Z(), 3.0f - std::sin(0.5f), 1e-6f);
  neSimulator::DestroySimulator(sim);
}
