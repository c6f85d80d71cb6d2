// Rigid bodies, their geometries, sensors and controllers on Bullet rigid bodies with compound shapes.
#include <algorithm>
#include <cmath>

#include "physics/physics_local.h"

namespace {

// Carries the public body, geometry, sensor and controller calls over to Bullet. Mass, pose and
// velocity changes reach the btRigidBody at once, whereas geometry and activity changes are
// recorded and the body is put on the simulation's syncQueue; RebuildShape later turns the
// recorded geometries into one compound shape. The body owns its geometries, sensors and
// controllers, and callers receive plain pointers to them. Vectors and matrices with NaN or
// infinite parts are kept away from Bullet.
bool Finite(const neV3& v) { return std::isfinite(v.v[0]) && std::isfinite(v.v[1]) && std::isfinite(v.v[2]); }
bool Finite(const neM3& m) { return Finite(m.M[0]) && Finite(m.M[1]) && Finite(m.M[2]); }

// These casts are unchecked. They hold for geometries, sensors and controllers because the Add
// calls below create them as the Impl types.
GeometryImpl* G(neGeometry* g) { return static_cast<GeometryImpl*>(g); }
const GeometryImpl* G(const neGeometry* g) { return static_cast<const GeometryImpl*>(g); }
const SensorImpl* S(const neSensor* s) { return static_cast<const SensorImpl*>(s); }
SensorImpl* S(neSensor* s) { return static_cast<SensorImpl*>(s); }
ControllerImpl* C(neRigidBodyController* c) { return static_cast<ControllerImpl*>(c); }
const ControllerImpl* C(const neRigidBodyController* c) { return static_cast<const ControllerImpl*>(c); }
RigidBodyImpl* B(neRigidBody* b) { return static_cast<RigidBodyImpl*>(b); }
const RigidBodyImpl* B(const neRigidBody* b) { return static_cast<const RigidBodyImpl*>(b); }

}  // namespace

// ---- geometry ----

void neGeometry::SetBoxSize(const neV3& boxSize) {
  if (!Finite(boxSize)) return;
  GeometryImpl* g = G(this);
  g->shape = ShapeBox;
  g->boxSize = boxSize;
  // shapeDirty records that the collision shape is out of date, while MarkDirty only queues the
  // body; both are needed, since activity changes queue a body without touching its shape.
  g->body->shapeDirty = true;
  g->body->MarkDirty();
}
void neGeometry::SetBoxSize(float width, float height, float depth) { SetBoxSize(MakeV3(width, height, depth)); }
bool neGeometry::GetBoxSize(neV3& boxSize) const {
  // A geometry has one shape at a time. After SetSphereDiameter this returns false and leaves the
  // caller's boxSize unwritten, even if a box size was set earlier.
  if (G(this)->shape != ShapeBox) return false;
  boxSize = G(this)->boxSize;
  return true;
}
void neGeometry::SetSphereDiameter(float diameter) {
  if (!std::isfinite(diameter)) return;
  GeometryImpl* g = G(this);
  g->shape = ShapeSphere;
  g->diameter = diameter;
  g->body->shapeDirty = true;
  g->body->MarkDirty();
}
bool neGeometry::GetSphereDiameter(float& diameter) const {
  if (G(this)->shape != ShapeSphere) return false;
  diameter = G(this)->diameter;
  return true;
}
void neGeometry::SetTransform(const neT3& transform) {
  if (!Finite(transform.rot) || !Finite(transform.pos)) return;
  GeometryImpl* g = G(this);
  // The transform is relative to the body and is baked into the compound, so moving a geometry
  // needs a rebuild just as resizing does.
  g->local = transform;
  g->body->shapeDirty = true;
  g->body->MarkDirty();
}
neT3 neGeometry::GetTransform() const { return G(this)->local; }
// Out-of-range indices are pulled to the nearest valid one. The collision shape does not depend on
// the material, so nothing is queued.
void neGeometry::SetMaterialIndex(int32_t index) { G(this)->material = std::clamp(index, 0, neMaxMaterials - 1); }
int32_t neGeometry::GetMaterialIndex() const { return G(this)->material; }
neRigidBody* neGeometry::GetRigidBody() const { return G(this)->body; }

// ---- sensor ----

void neSensor::SetLineSensor(const neV3& pos, const neV3& lineVector) {
  // Both vectors are checked before either is stored, so a bad one cannot leave a new position
  // paired with an old line.
  if (!Finite(pos) || !Finite(lineVector)) return;
  S(this)->pos = pos;
  S(this)->line = lineVector;
}
neV3 neSensor::GetLinePos() const { return S(this)->pos; }
neV3 neSensor::GetLineVector() const { return S(this)->line; }
neV3 neSensor::GetLineUnitVector() const {
  // Works on a copy, so the stored line keeps its length.
  neV3 u = S(this)->line;
  u.Normalize();
  return u;
}
float neSensor::GetDetectDepth() const { return S(this)->depth; }
neV3 neSensor::GetDetectNormal() const { return S(this)->normal; }
neV3 neSensor::GetDetectContactPoint() const { return S(this)->contactPoint; }
neRigidBody* neSensor::GetDetectRigidBody() const { return S(this)->detectBody; }

// ---- controller ----

neRigidBody* neRigidBodyController::GetRigidBody() const { return C(this)->body; }
void neRigidBodyController::SetControllerForce(const neV3& force) {
  // Unlike the other setters, a bad value here replaces the stored one with a default neV3, so an
  // earlier force does not go on acting.
  C(this)->force = Finite(force) ? force : neV3();
}
void neRigidBodyController::SetControllerTorque(const neV3& torque) {
  C(this)->torque = Finite(torque) ? torque : neV3();
}
neV3 neRigidBodyController::GetControllerForce() const { return C(this)->force; }
neV3 neRigidBodyController::GetControllerTorque() const { return C(this)->torque; }

// ---- body: the layer's side ----

void RigidBodyImpl::MarkDirty() {
  // Several changes before the next sync give a single queue entry. The queue holds a raw pointer,
  // so a body must leave it before being destroyed.
  if (queued) return;
  queued = true;
  sim->syncQueue.push_back(this);
}

void RigidBodyImpl::ApplyMassProps() {
  // Bullet takes a zero mass as static; the layer refuses non-positive masses, so this stays dynamic.
  bullet->setMassProps(mass, btVector3(std::max(inertia.v[0], 0.0f), std::max(inertia.v[1], 0.0f),
                                       std::max(inertia.v[2], 0.0f)));
  // setMassProps changes only the local inverse inertia; this call brings the world-space inverse
  // in line with it. A component raised to zero makes Bullet treat that axis as impossible to
  // spin.
  bullet->updateInertiaTensor();
}

// Builds a fresh compound from the geometries that have a shape; an empty body gets the empty shape.
void RigidBodyImpl::RebuildShape() {
  shapeDirty = false;
  std::unique_ptr<btCompoundShape> fresh;
  std::vector<std::unique_ptr<btCollisionShape>> children;
  childGeometry.clear();
  for (auto& g : geometries) {
    std::unique_ptr<btCollisionShape> s;
    if (g->shape == ShapeBox) {
      // Bullet takes half extents. Signs are dropped and each side is at least 0.002, so a box of
      // (2, -1, 0) gets half extents (1, 0.5, 0.001).
      btVector3 half(std::max(std::fabs(g->boxSize.v[0]), 0.002f) * 0.5f, std::max(std::fabs(g->boxSize.v[1]), 0.002f) * 0.5f,
                     std::max(std::fabs(g->boxSize.v[2]), 0.002f) * 0.5f);
      s = std::make_unique<btBoxShape>(half);
    } else if (g->shape == ShapeSphere) {
      s = std::make_unique<btSphereShape>(std::max(std::fabs(g->diameter), 0.002f) * 0.5f);
    } else {
      continue;
    }
    // Geometries without a shape are skipped, so child numbers and geometry indices can differ:
    // with only geometry 1 shaped, child 0 carries index 1. Both the user index and childGeometry
    // keep the way back.
    s->setUserIndex(g->index);
    if (!fresh) fresh = std::make_unique<btCompoundShape>(true, (int)geometries.size());
    fresh->addChildShape(ToBullet(g->local), s.get());
    childGeometry.push_back(g->index);
    children.push_back(std::move(s));
  }
  // The body must point at the new shape before the assignments below free the old one.
  // btCompoundShape does not own its children, so childShapes has to keep them alive as long as
  // the compound is in use.
  bullet->setCollisionShape(fresh ? static_cast<btCollisionShape*>(fresh.get()) : sim->emptyShape.get());
  compound = std::move(fresh);
  childShapes = std::move(children);
}

// I_world * w, or I_world^-1 * w, with I_world = R diag(inertia) R^T.
neV3 RigidBodyImpl::WorldInertiaTimes(const neV3& w, bool inverse) const {
  // Rotates the vector into body axes, where the inertia is diagonal, scales it there and rotates
  // it back. Without rotation, inertia (2, 4, 5) turns (1, 1, 1) into (2, 4, 5), and the inverse
  // undoes it.
  const btMatrix3x3& r = bullet->getWorldTransform().getBasis();
  btVector3 local = r.transpose() * ToBullet(w);
  for (int i = 0; i < 3; i++) {
    float k = inertia.v[i];
    // An axis with zero or negative inertia yields zero instead of a division by zero.
    if (inverse) k = k > 0.0f ? 1.0f / k : 0.0f;
    local[i] *= k;
  }
  return FromBullet(r * local);
}

// ---- body: the public calls ----

neGeometry* neRigidBody::AddGeometry() {
  RigidBodyImpl* b = B(this);
  auto g = std::make_unique<GeometryImpl>();
  g->body = b;
  // The index equals the position in the vector, which GetNextGeometry relies on, so geometries
  // must not be reordered. Holding them by unique_ptr keeps returned pointers valid when the
  // vector grows.
  g->index = (int)b->geometries.size();
  g->local.SetIdentity();
  b->geometries.push_back(std::move(g));
  return b->geometries.back().get();
}
neGeometry* neRigidBody::BeginIterateGeometry() {
  RigidBodyImpl* b = B(this);
  return b->geometries.empty() ? nullptr : b->geometries.front().get();
}
neGeometry* neRigidBody::GetNextGeometry(neGeometry* geometry) {
  RigidBodyImpl* b = B(this);
  // The position comes from the geometry itself, so nested loops do not disturb each other. Null
  // or another body's geometry ends the iteration.
  if (!geometry || G(geometry)->body != b) return nullptr;
  size_t next = (size_t)G(geometry)->index + 1;
  return next < b->geometries.size() ? b->geometries[next].get() : nullptr;
}
void neRigidBody::UpdateBoundingInfo() {
  RigidBodyImpl* b = B(this);
  // Queues the body only when a shape change is pending; the compound is not rebuilt within this
  // call.
  if (b->shapeDirty) b->MarkDirty();
}

void neRigidBody::SetInertiaTensor(const neV3& tensor) {
  if (!Finite(tensor)) return;
  RigidBodyImpl* b = B(this);
  b->inertia = tensor;
  b->ApplyMassProps();
}
neV3 neRigidBody::GetInertiaTensor() const { return B(this)->inertia; }
// Refuses zero and negative masses, keeping the old one. The inertia is not rescaled, so a caller
// who changes the mass sets a matching tensor separately.
void neRigidBody::SetMass(float mass) {
  if (!std::isfinite(mass) || mass <= 0.0f) return;
  RigidBodyImpl* b = B(this);
  b->mass = mass;
  b->ApplyMassProps();
}
float neRigidBody::GetMass() const { return B(this)->mass; }
void neRigidBody::SetSleepingParameter(float sleepingParameter) { B(this)->sleepingParameter = sleepingParameter; }
float neRigidBody::GetSleepingParameter() const { return B(this)->sleepingParameter; }

void neRigidBody::SetUserData(uintptr_t cookie) { B(this)->userData = cookie; }
uintptr_t neRigidBody::GetUserData() const { return B(this)->userData; }
void neRigidBody::SetOwner(int32_t kind, int32_t index) {
  B(this)->ownerKind = kind;
  B(this)->ownerIndex = index;
}
int32_t neRigidBody::GetOwnerKind() const { return B(this)->ownerKind; }
int32_t neRigidBody::GetOwnerIndex() const { return B(this)->ownerIndex; }
void neRigidBody::SetCollisionID(int32_t collisionId) {
  B(this)->collisionId = std::clamp(collisionId, 0, neMaxCollisionIds - 1);
}
int32_t neRigidBody::GetCollisionID() const { return B(this)->collisionId; }

neV3 neRigidBody::GetPos() const { return FromBullet(B(this)->bullet->getWorldTransform().getOrigin()); }
void neRigidBody::SetPos(const neV3& pos) {
  if (!Finite(pos)) return;
  btRigidBody* r = B(this)->bullet.get();
  btTransform t = r->getWorldTransform();
  t.setOrigin(ToBullet(pos));
  r->setWorldTransform(t);
  // Bullet interpolates from this second transform, so leaving it behind would let the old pose
  // show through after a jump.
  r->setInterpolationWorldTransform(t);
}
neM3 neRigidBody::GetRotationM3() const { return FromBullet(B(this)->bullet->getWorldTransform().getBasis()); }
void neRigidBody::SetRotation(const neM3& rotation) {
  if (!Finite(rotation)) return;
  btRigidBody* r = B(this)->bullet.get();
  btTransform t = r->getWorldTransform();
  t.setBasis(ToBullet(rotation));
  r->setWorldTransform(t);
  r->setInterpolationWorldTransform(t);
  // The world-space inverse inertia depends on the orientation, so it is recomputed here; SetPos
  // has no need of it.
  r->updateInertiaTensor();
}
neT3 neRigidBody::GetTransform() const { return FromBullet(B(this)->bullet->getWorldTransform()); }

neV3 neRigidBody::GetVelocity() const { return FromBullet(B(this)->bullet->getLinearVelocity()); }
void neRigidBody::SetVelocity(const neV3& velocity) {
  if (!Finite(velocity)) return;
  B(this)->bullet->setLinearVelocity(ToBullet(velocity));
  B(this)->bullet->setInterpolationLinearVelocity(ToBullet(velocity));
}
neV3 neRigidBody::GetAngularVelocity() const { return FromBullet(B(this)->bullet->getAngularVelocity()); }
neV3 neRigidBody::GetAngularMomentum() const {
  return B(this)->WorldInertiaTimes(FromBullet(B(this)->bullet->getAngularVelocity()), false);
}
// Momentum is not stored but converted to angular velocity with the current rotation and inertia,
// so set those first. Unrotated, inertia (2, 4, 5) and momentum (4, 4, 5) give a velocity of (2,
// 1, 1).
void neRigidBody::SetAngularMomentum(const neV3& angularMomentum) {
  if (!Finite(angularMomentum)) return;
  btVector3 w = ToBullet(B(this)->WorldInertiaTimes(angularMomentum, true));
  B(this)->bullet->setAngularVelocity(w);
  B(this)->bullet->setInterpolationAngularVelocity(w);
}
// The offset runs from the body's origin in world axes, not body axes. Velocity (0, 0, 5) with
// spin (0, 1, 0) at offset (1, 0, 0) gives (0, 0, 4).
neV3 neRigidBody::GetVelocityAtPoint(const neV3& offset) const {
  const btRigidBody* r = B(this)->bullet.get();
  return FromBullet(r->getLinearVelocity() + r->getAngularVelocity().cross(ToBullet(offset)));
}

void neRigidBody::GravityEnable(bool enable) {
  RigidBodyImpl* b = B(this);
  b->gravityOn = enable;
  // Hands the body the simulation's gravity as it stands at this call; gravityOn remembers the
  // choice for the getter.
  b->bullet->setGravity(enable ? ToBullet(b->sim->gravity) : btVector3(0, 0, 0));
}
bool neRigidBody::GravityEnable() const { return B(this)->gravityOn; }

void neRigidBody::Active(bool active, neRigidBody*) {
  RigidBodyImpl* b = B(this);
  // Repeating the current state queues nothing. A real change is only recorded here and waits for
  // the sync queue; the second argument is ignored.
  if (b->active == active) return;
  b->active = active;
  b->MarkDirty();
}
bool neRigidBody::Active() const { return B(this)->active; }

neSensor* neRigidBody::AddSensor() {
  RigidBodyImpl* b = B(this);
  auto s = std::make_unique<SensorImpl>();
  s->body = b;
  b->sensors.push_back(std::move(s));
  return b->sensors.back().get();
}
// The cursor lives in the body, so only one sensor iteration per body can run at a time; a nested
// one would restart the outer loop's position.
neSensor* neRigidBody::BeginIterateSensor() {
  RigidBodyImpl* b = B(this);
  b->sensorCursor = 0;
  return GetNextSensor();
}
neSensor* neRigidBody::GetNextSensor() {
  RigidBodyImpl* b = B(this);
  if (b->sensorCursor >= b->sensors.size()) return nullptr;
  return b->sensors[b->sensorCursor++].get();
}

neRigidBodyController* neRigidBody::AddController(neRigidBodyControllerCallback* callback, int32_t period) {
  RigidBodyImpl* b = B(this);
  auto c = std::make_unique<ControllerImpl>();
  c->body = b;
  // Kept as a raw pointer without ownership, so the callback must outlive the controller.
  c->callback = callback;
  c->period = period;
  b->controllers.push_back(std::move(c));
  return b->controllers.back().get();
}

// The largest side sets one value for all three axes, so the order of the sides does not matter. A
// 2 by 1 by 4 box of mass 3 gives 2 * 16 * 3 / 3 = 32 on each axis.
neV3 neBoxInertiaTensor(const neV3& boxSize, float mass) {
  float maxdim = std::max(std::fabs(boxSize.v[0]), std::max(std::fabs(boxSize.v[1]), std::fabs(boxSize.v[2])));
  float k = 2.0f * maxdim * maxdim * mass / 3.0f;
  return MakeV3(k, k, k);
}
neV3 neBoxInertiaTensor(float width, float height, float depth, float mass) {
  return neBoxInertiaTensor(MakeV3(width, height, depth), mass);
}
