// Every conversion between the layer's value types and Bullet's, in one place. Included only by physics/*.cpp.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "physics/ne_math.h"

static_assert(sizeof(btScalar) == sizeof(float), "the layer expects Bullet in single precision");

inline btVector3 ToBullet(const neV3& v) { return btVector3(v.v[0], v.v[1], v.v[2]); }
inline neV3 FromBullet(const btVector3& v) { return MakeV3(v.x(), v.y(), v.z()); }

// neM3 holds columns; btMatrix3x3's constructor takes rows.
inline btMatrix3x3 ToBullet(const neM3& m) {
  return btMatrix3x3(m.M[0].v[0], m.M[1].v[0], m.M[2].v[0],
                     m.M[0].v[1], m.M[1].v[1], m.M[2].v[1],
                     m.M[0].v[2], m.M[1].v[2], m.M[2].v[2]);
}
inline neM3 FromBullet(const btMatrix3x3& b) {
  neM3 m;
  for (int i = 0; i < 3; i++) m.M[i] = FromBullet(b.getColumn(i));
  return m;
}

inline btTransform ToBullet(const neT3& t) { return btTransform(ToBullet(t.rot), ToBullet(t.pos)); }
// Column w words 0 and pos.w 1, so the 16 floats form a GL column-major matrix.
inline neT3 FromBullet(const btTransform& b) {
  neT3 t;
  t.rot = FromBullet(b.getBasis());
  t.pos = FromBullet(b.getOrigin());
  t.pos.v[3] = 1.0f;
  return t;
}
