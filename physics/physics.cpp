// The simulator on a Bullet discrete dynamics world: materials, terrain, collision table, the sub-step
// driver, sensors and the contact reports.
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "physics/physics_local.h"

namespace {

// Starting values for each material slot; SetMaterial replaces them one index at a time.
constexpr float defaultFriction = 0.5f;
constexpr float defaultRestitution = 0.0f;
// A manifold point counts as a contact when its surfaces are at most this far apart (metres).
constexpr float contactReportGap = 0.001f;
constexpr float terrainBoundsPad = 0.1f;  // metres

// The casts are unchecked. They hold because CreateSimulator builds a SimulatorImpl behind the
// neSimulator pointer it hands out.
SimulatorImpl* Sim(neSimulator* s) { return static_cast<SimulatorImpl*>(s); }
const SimulatorImpl* Sim(const neSimulator* s) { return static_cast<const SimulatorImpl*>(s); }

// The user index tells which type the user pointer has: a RigidBodyImpl for OwnerBody, the
// SimulatorImpl itself for OwnerTerrain. Set index and pointer together on any new kind of object,
// or the cast here reads the wrong type.
SimulatorImpl* SimOf(const btCollisionObject* object) {
  if (object->getUserIndex() == OwnerBody) return static_cast<RigidBodyImpl*>(object->getUserPointer())->sim;
  if (object->getUserIndex() == OwnerTerrain) return static_cast<SimulatorImpl*>(object->getUserPointer());
  return nullptr;
}

int ShapeIndexOf(const btCollisionObjectWrapper* wrap, int index) {
  // A body's compound child carries its geometry index; a terrain triangle is known by its index.
  if (wrap->getCollisionObject()->getUserIndex() == OwnerBody) return wrap->getCollisionShape()->getUserIndex();
  return index;
}

// Per-geometry materials: Bullet asks for every new contact point.
bool MaterialContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                          const btCollisionObjectWrapper* w1, int, int index1) {
  // Bullet's contact callback is one global function shared by all worlds, so the simulator has to
  // be found from the object. Objects without an owner tag keep the values Bullet combined itself.
  SimulatorImpl* sim = SimOf(w0->getCollisionObject());
  if (!sim) return true;
  int32_t m0 = sim->MaterialOf(w0->getCollisionObject(), ShapeIndexOf(w0, index0));
  int32_t m1 = sim->MaterialOf(w1->getCollisionObject(), ShapeIndexOf(w1, index1));
  // The geometric mean of both surfaces: 0.25 against 1.0 gives 0.5, and a zero on either side
  // gives zero. Neither factor may be negative, which SetMaterial ensures by clamping at 0.
  cp.m_combinedFriction = std::sqrt(sim->friction[m0] * sim->friction[m1]);
  cp.m_combinedRestitution = std::sqrt(sim->restitution[m0] * sim->restitution[m1]);
  // Contacts on the shared edges of terrain triangles push along the surface's normal, not the edge's.
  if (w0->getCollisionObject()->getUserIndex() == OwnerTerrain)
    btAdjustInternalEdgeContacts(cp, w0, w1, cp.m_partId0, index0);
  else if (w1->getCollisionObject()->getUserIndex() == OwnerTerrain)
    btAdjustInternalEdgeContacts(cp, w1, w0, cp.m_partId1, index1);
  return true;
}

// Applies the collision table: ignored pairs are never tested, callback-only pairs get no impulses.
class TableDispatcher : public btCollisionDispatcher {
 public:
  TableDispatcher(btCollisionConfiguration* config, SimulatorImpl* sim) : btCollisionDispatcher(config), sim_(sim) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    return btCollisionDispatcher::needsCollision(a, b) && sim_->ResponseOf(a, b) != RESPONSE_IGNORE;
  }
  // Pairs without the impulse bit still pass needsCollision, so Bullet builds manifolds for them
  // and ReportContacts can find their points. Testing the bit rather than the whole value lets a
  // response carry impulse and callback together.
  bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override {
    return btCollisionDispatcher::needsResponse(a, b) && (sim_->ResponseOf(a, b) & RESPONSE_IMPULSE) != 0;
  }

 private:
  SimulatorImpl* sim_;
};

// The terrain's bounds padded a little: Bullet drops a compound child's contacts as soon as the child's
// box stops overlapping the terrain's box, which on flat ground happens whenever a wheel lifts by a hair.
class TerrainShape : public btBvhTriangleMeshShape {
 public:
  // The two flags ask Bullet for quantized bounds and for building the triangle tree at once,
  // which reads the mesh arrays during construction. They must be filled before this runs.
  explicit TerrainShape(btStridingMeshInterface* mesh) : btBvhTriangleMeshShape(mesh, true, true) {}
  // Widens only the outer box the broadphase sees, by 0.1 m on each side; the triangles and their
  // tree stay as they are, so the padding creates no contacts by itself.
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    btBvhTriangleMeshShape::getAabb(t, aabbMin, aabbMax);
    aabbMin -= btVector3(terrainBoundsPad, terrainBoundsPad, terrainBoundsPad);
    aabbMax += btVector3(terrainBoundsPad, terrainBoundsPad, terrainBoundsPad);
  }
};

// Closest hit along a sensor line, never on the sensor's own body.
struct SensorRay : btCollisionWorld::ClosestRayResultCallback {
  SensorRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ClosestRayResultCallback(from, to), self_(self) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // A sensor line may start inside its own body's shape, so that body is dropped at the
    // broadphase proxy, before any shape test. Bodies added with filter group 0 are refused by the
    // base class check.
    if (proxy->m_clientObject == self_) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  const btCollisionObject* self_;
};


// Uses the pose saved before the step: Bullet finds contacts before it integrates, so the points
// belong to that pose and not to the one the body has afterwards. With the body unrotated at (10,
// 0, 0), world point (11, 0, 0) becomes (1, 0, 0). A null body stands for terrain and leaves the
// point in world space.
neV3 BodyFramePoint(const RigidBodyImpl* body, const btVector3& world) {
  if (!body) return FromBullet(world);
  return FromBullet(body->startPose.invXform(world));
}
// Velocity of the body's material at a world point, before the solver changed it, so a report
// shows the speed of the impact and not what is left after it. Spin (0, 0, 2) at offset (0, -1, 0)
// from the origin adds (2, 0, 0). Terrain, the null body, is at rest.
btVector3 StartVelocityAt(const RigidBodyImpl* body, const btVector3& world) {
  if (!body) return btVector3(0, 0, 0);
  return body->startVelocity + body->startSpin.cross(world - body->startPose.getOrigin());
}

}  // namespace

// ---- simulator records ----

SimulatorImpl::SimulatorImpl() {
  gravity = MakeV3(0.0f, -9.81f, 0.0f);
  for (int i = 0; i < neMaxMaterials; i++) {
    friction[i] = defaultFriction;
    restitution[i] = defaultRestitution;
  }
  // Until the table is changed, each pair collides with impulses and without callbacks.
  for (auto& row : response)
    for (auto& r : row) r = RESPONSE_IMPULSE;
  // The world keeps raw pointers to the four objects built before it, so this order matters, and
  // so does the reverse order in the destructor. The dispatcher gets this pointer during
  // construction and merely stores it.
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<TableDispatcher>(config.get(), this);
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(ToBullet(gravity));
  // With this off, updateAabbs refreshes the boxes of active objects only. Bodies stay active
  // through DISABLE_DEACTIVATION, and the static terrain gets its box when it is added.
  world->setForceUpdateAllAabbs(false);
  emptyShape = std::make_unique<btEmptyShape>();
  gContactAddedCallback = MaterialContactAdded;
}

// Objects leave the world while its dispatcher and broadphase still exist, as removal frees their
// proxies and cached pairs. The world goes next, then the bodies, so it holds no pointer to a
// destroyed body.
SimulatorImpl::~SimulatorImpl() {
  for (RigidBodyImpl* b : worldBodies) world->removeRigidBody(b->bullet.get());
  worldBodies.clear();
  if (terrainObject) world->removeCollisionObject(terrainObject.get());
  world.reset();
  bodies.clear();
}

// An object that is not a body counts as terrain. Ids start at -1, so both are shifted by one: id
// -1 uses row 0 and id 3 uses row 4.
int32_t SimulatorImpl::ResponseOf(const btCollisionObject* a, const btCollisionObject* b) const {
  const RigidBodyImpl* ba = BodyOf(a);
  const RigidBodyImpl* bb = BodyOf(b);
  int ia = ba ? ba->collisionId : neTerrainCollisionId;
  int ib = bb ? bb->collisionId : neTerrainCollisionId;
  return response[ia + 1][ib + 1];
}

// For a body the index picks a geometry, for terrain a stored triangle. An index out of range,
// such as Bullet's -1 for no index, falls back to material 0.
int32_t SimulatorImpl::MaterialOf(const btCollisionObject* object, int shapeIndex) const {
  if (const RigidBodyImpl* b = BodyOf(object)) {
    if (shapeIndex >= 0 && (size_t)shapeIndex < b->geometries.size()) return b->geometries[shapeIndex]->material;
    return 0;
  }
  if (shapeIndex >= 0 && (size_t)shapeIndex < terrainMaterials.size()) return terrainMaterials[shapeIndex];
  return 0;
}

// Brings Bullet's world up to the bodies' own state: shapes, membership, gravity. Never while stepping.
void SimulatorImpl::Sync() {
  for (size_t q = 0; q < syncQueue.size(); q++) {
    RigidBodyImpl* b = syncQueue[q];
    b->queued = false;
    btRigidBody* r = b->bullet.get();
    // A body must be out of the world while its shape changes, because the broadphase proxy and
    // cached contacts describe the old shape. If it is still active, the branch below adds it
    // again with filters that fit the new shape.
    if (b->shapeDirty && b->inWorld) {
      world->removeRigidBody(r);
      b->inWorld = false;
      worldBodies.erase(std::find(worldBodies.begin(), worldBodies.end(), b));
    }
    if (b->shapeDirty) b->RebuildShape();
    if (b->active && !b->inWorld) {
      // A body without a compound is still added, so it moves under gravity and forces, but group
      // and mask 0 keep it out of collision pairs and sensor rays.
      bool solid = b->compound != nullptr;
      int group = solid ? btBroadphaseProxy::DefaultFilter : 0;
      int mask = solid ? btBroadphaseProxy::AllFilter : 0;
      world->addRigidBody(r, group, mask);
      // Gravity is set per body here because BT_DISABLE_WORLD_GRAVITY stops addRigidBody from
      // assigning the world's value.
      r->setGravity(b->gravityOn ? ToBullet(gravity) : btVector3(0, 0, 0));
      r->setActivationState(DISABLE_DEACTIVATION);
      b->inWorld = true;
      // Keeps worldBodies sorted by slot, so the loops in Advance follow creation order however
      // bodies were switched on and off.
      auto at = std::lower_bound(worldBodies.begin(), worldBodies.end(), b,
                                 [](const RigidBodyImpl* x, const RigidBodyImpl* y) { return x->slot < y->slot; });
      worldBodies.insert(at, b);
    } else if (!b->active && b->inWorld) {
      world->removeRigidBody(r);
      b->inWorld = false;
      worldBodies.erase(std::find(worldBodies.begin(), worldBodies.end(), b));
    }
  }
  syncQueue.clear();
}

// Casts each sensor's line from the body's current pose. It needs boxes that match the poses, so
// Advance calls updateAabbs first.
void SimulatorImpl::ReadSensors(RigidBodyImpl* body) {
  const btTransform& pose = body->bullet->getWorldTransform();
  for (auto& s : body->sensors) {
    btVector3 from = pose * ToBullet(s->pos);
    // The line is a direction with a length, so it takes the rotation but not the position.
    btVector3 line = pose.getBasis() * ToBullet(s->line);
    // Results are cleared before the early exits, so a miss or an empty line does not leave the
    // previous sub-step's hit standing.
    s->depth = 0.0f;
    s->normal.SetZero();
    s->contactPoint.SetZero();
    s->detectBody = nullptr;
    float length = line.length();
    // Written as a negated comparison so that a NaN length is skipped as well as zero.
    if (!(length > 0.0f)) continue;
    btVector3 to = from + line;
    SensorRay ray(from, to, body->bullet.get());
    world->rayTest(from, to, ray);
    if (!ray.hasHit()) continue;
    btVector3 n = ray.m_hitNormalWorld;
    if (n.length2() > 0.0f) n.normalize();
    // Turns the normal against the line, so it faces the sensor's start whichever side of a
    // triangle was hit.
    if (n.dot(line) > 0.0f) n = -n;
    // The part of the line beyond the hit: a line of length 2 hit at fraction 0.75 gives depth
    // 0.5. It grows as the surface comes nearer to the start.
    s->depth = length * (1.0f - ray.m_closestHitFraction);
    s->normal = FromBullet(n);
    s->contactPoint = FromBullet(ray.m_hitPointWorld);
    // Null for a terrain hit as well as for a miss; the depth and normal tell them apart.
    s->detectBody = BodyOf(ray.m_collisionObject);
  }
}

// Collects this sub-step's contacts, keeps the deepest point per geometry pair, then calls the callback.
void SimulatorImpl::ReportContacts() {
  if (!callback) return;
  std::vector<ContactCandidate>& found = contactScratch;
  found.clear();
  int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; i++) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if ((ResponseOf(o0, o1) & RESPONSE_CALLBACK) == 0) continue;
    RigidBodyImpl* b0 = BodyOf(o0);
    RigidBodyImpl* b1 = BodyOf(o1);
    if (!b0 && !b1) continue;
    // Side A of a report is a body, and of two bodies the one with the lower slot. This makes a
    // pair look the same whichever order Bullet stored it in.
    bool swap = !b0 || (b1 && b1->slot < b0->slot);
    for (int j = 0; j < points; j++) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (p.getDistance() > contactReportGap) continue;
      // For a body the manifold holds a compound child index, which childGeometry turns into a
      // geometry index. For terrain the index is the triangle and is kept as it is.
      int g0 = b0 ? (p.m_index0 >= 0 && (size_t)p.m_index0 < b0->childGeometry.size() ? b0->childGeometry[p.m_index0] : 0)
                  : p.m_index0;
      int g1 = b1 ? (p.m_index1 >= 0 && (size_t)p.m_index1 < b1->childGeometry.size() ? b1->childGeometry[p.m_index1] : 0)
                  : p.m_index1;
      ContactCandidate c;
      if (!swap) {
        c = {b0->slot, g0, b1 ? b1->slot : -1, g1, p.getDistance(), p.getPositionWorldOnA(), p.getPositionWorldOnB(),
             p.m_normalWorldOnB, b0, b1};
      } else {
        // Bullet's normal points from its B toward its A. When the sides are swapped it is
        // negated, so it still points toward the reported body A.
        c = {b1->slot, g1, b0 ? b0->slot : -1, g0, p.getDistance(), p.getPositionWorldOnB(), p.getPositionWorldOnA(),
             -p.m_normalWorldOnB, b1, b0};
      }
      found.push_back(c);
    }
  }
  if (found.empty()) return;
  auto key = [](const ContactCandidate& c, int& ga, int& gb) {
    ga = c.geometryA;
    // All terrain triangles share the key -1, so one geometry resting on triangles 7 and 8 yields
    // one report. The triangle of the deepest point then supplies the terrain material.
    gb = c.slotB < 0 ? -1 : c.geometryB;
  };
  // Groups the points by pair, with the deepest first inside each group: distance is negative in
  // penetration, so -0.02 comes before 0.0005. Terrain has slot -1 and sorts ahead of other
  // bodies, and equal points keep Bullet's order.
  std::stable_sort(found.begin(), found.end(), [&](const ContactCandidate& x, const ContactCandidate& y) {
    int xa, xb, ya, yb;
    key(x, xa, xb);
    key(y, ya, yb);
    if (x.slotA != y.slotA) return x.slotA < y.slotA;
    if (xa != ya) return xa < ya;
    if (x.slotB != y.slotB) return x.slotB < y.slotB;
    if (xb != yb) return xb < yb;
    return x.distance < y.distance;
  });
  std::vector<neCollisionInfo>& reports = reportScratch;
  reports.clear();
  for (size_t i = 0; i < found.size(); i++) {
    if (i > 0) {
      int pa, pb, ca, cb;
      key(found[i - 1], pa, pb);
      key(found[i], ca, cb);
      // Comparing with the previous entry is enough because the sort put equal pairs next to each
      // other. Changing the sort keys means changing this test too.
      if (found[i - 1].slotA == found[i].slotA && pa == ca && found[i - 1].slotB == found[i].slotB && pb == cb)
        continue;  // a shallower point of a pair already reported
    }
    const ContactCandidate& c = found[i];
    neCollisionInfo info;
    info.bodyA = c.bodyA;
    info.typeA = NE_RIGID_BODY;
    info.geometryA = c.bodyA->geometries[c.geometryA].get();
    info.materialIdA = info.geometryA->GetMaterialIndex();
    if (c.bodyB) {
      info.bodyB = c.bodyB;
      info.typeB = NE_RIGID_BODY;
      info.geometryB = c.bodyB->geometries[c.geometryB].get();
      info.materialIdB = info.geometryB->GetMaterialIndex();
    } else {
      info.bodyB = nullptr;
      info.typeB = NE_TERRAIN;
      info.geometryB = nullptr;
      info.materialIdB = MaterialOf(terrainObject.get(), c.geometryB);
    }
    info.worldContactPointA = FromBullet(c.pointA);
    info.worldContactPointB = FromBullet(c.pointB);
    info.bodyContactPointA = BodyFramePoint(c.bodyA, c.pointA);
    info.bodyContactPointB = BodyFramePoint(c.bodyB, c.pointB);
    // Velocity of A relative to B, each taken at its own contact point and before the step.
    info.relativeVelocity = FromBullet(StartVelocityAt(c.bodyA, c.pointA) - StartVelocityAt(c.bodyB, c.pointB));
    info.collisionNormal = FromBullet(c.normal);
    reports.push_back(info);
  }
  // The callback may pose or deactivate bodies; Bullet's manifolds are no longer read by then.
  for (size_t i = 0; i < reports.size(); i++) {
    neCollisionInfo info = reports[i];
    callback(info);
  }
}

// ---- simulator: the public calls ----

neSimulator* neSimulator::CreateSimulator(const neSimulatorSizeInfo& sizeInfo, void*, const neV3* gravity) {
  SimulatorImpl* s = new SimulatorImpl();
  if (gravity && std::isfinite(gravity->v[0]) && std::isfinite(gravity->v[1]) && std::isfinite(gravity->v[2])) {
    s->gravity = *gravity;
    s->world->setGravity(ToBullet(*gravity));
  }
  // Reserves room, with a cap against huge requests; it is no limit on how many bodies can be
  // created.
  if (sizeInfo.rigidBodiesCount > 0) s->bodies.reserve((size_t)std::min(sizeInfo.rigidBodiesCount, 100000));
  return s;
}

void neSimulator::DestroySimulator(neSimulator* simulator) { delete Sim(simulator); }

neRigidBody* neSimulator::CreateRigidBody() {
  SimulatorImpl* s = Sim(this);
  auto b = std::make_unique<RigidBodyImpl>();
  b->sim = s;
  // The slot is the body's index in bodies. Pairs, reports and worldBodies are ordered by it.
  b->slot = (int)s->bodies.size();
  b->inertia = MakeV3(1.0f, 1.0f, 1.0f);
  // Mass 1 with the shared empty shape until Sync gives the body its own. No motion state is
  // passed, so poses are read straight from the Bullet body.
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, s->emptyShape.get(), btVector3(1, 1, 1));
  info.m_friction = 1.0f;
  info.m_restitution = 0.0f;
  b->bullet = std::make_unique<btRigidBody>(info);
  btRigidBody* r = b->bullet.get();
  r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  r->setGravity(ToBullet(s->gravity));
  // Without this flag on at least one object of a pair, Bullet does not call MaterialContactAdded,
  // and the friction and restitution set above would apply instead.
  r->setCollisionFlags(r->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  r->setActivationState(DISABLE_DEACTIVATION);
  r->setUserIndex(OwnerBody);
  r->setUserIndex2(b->slot);
  r->setUserPointer(b.get());
  b->startPose.setIdentity();
  b->startVelocity.setZero();
  b->startSpin.setZero();
  s->bodies.push_back(std::move(b));
  // The simulator owns the body. The returned pointer survives growth of the vector because the
  // elements are unique_ptrs.
  RigidBodyImpl* made = s->bodies.back().get();
  made->MarkDirty();
  return made;
}

int32_t neSimulator::GetRigidBodyCount() const { return (int32_t)Sim(this)->bodies.size(); }

// Rejects bad input without changing anything. Negative values become 0, which the square roots in
// MaterialContactAdded depend on.
bool neSimulator::SetMaterial(int32_t index, float friction, float restitution) {
  if (index < 0 || index >= neMaxMaterials || !std::isfinite(friction) || !std::isfinite(restitution)) return false;
  Sim(this)->friction[index] = std::max(friction, 0.0f);
  Sim(this)->restitution[index] = std::max(restitution, 0.0f);
  return true;
}
bool neSimulator::GetMaterial(int32_t index, float& friction, float& restitution) const {
  if (index < 0 || index >= neMaxMaterials) return false;
  friction = Sim(this)->friction[index];
  restitution = Sim(this)->restitution[index];
  return true;
}

// Replaces the terrain with a copy of the mesh; a null or empty mesh just removes it. Teardown
// runs from user to used: the world lets go of the object, then object, shape, edge map, index
// array and finally the vectors they point into.
void neSimulator::SetTerrainMesh(const neTriangleMesh* mesh) {
  SimulatorImpl* s = Sim(this);
  if (s->terrainObject) s->world->removeCollisionObject(s->terrainObject.get());
  s->terrainObject.reset();
  s->terrainShape.reset();
  s->terrainEdges.reset();
  s->terrainArray.reset();
  s->terrainVertices.clear();
  s->terrainIndices.clear();
  s->terrainMaterials.clear();
  if (!mesh || !mesh->vertices || !mesh->triangles || mesh->vertexCount <= 0 || mesh->triangleCount <= 0) return;

  s->terrainVertices.reserve((size_t)mesh->vertexCount * 3);
  for (int32_t i = 0; i < mesh->vertexCount; i++) {
    const neV3& v = mesh->vertices[i];
    bool ok = std::isfinite(v.v[0]) && std::isfinite(v.v[1]) && std::isfinite(v.v[2]);
    // A vertex with a bad component becomes the origin instead of being dropped, so the triangles'
    // indices still match.
    s->terrainVertices.push_back(ok ? v.v[0] : 0.0f);
    s->terrainVertices.push_back(ok ? v.v[1] : 0.0f);
    s->terrainVertices.push_back(ok ? v.v[2] : 0.0f);
  }
  for (int32_t t = 0; t < mesh->triangleCount; t++) {
    const neTriangle& tri = mesh->triangles[t];
    bool ok = true;
    for (int k = 0; k < 3; k++) ok = ok && tri.indices[k] >= 0 && tri.indices[k] < mesh->vertexCount;
    // Dropped triangles leave no gap: if the second of three is bad, the third is stored at index
    // 1. Indices and materials are pushed together, so Bullet's triangle number finds its material
    // in terrainMaterials.
    if (!ok) continue;
    for (int k = 0; k < 3; k++) s->terrainIndices.push_back(tri.indices[k]);
    s->terrainMaterials.push_back(std::clamp(tri.materialID, 0, neMaxMaterials - 1));
  }
  if (s->terrainMaterials.empty()) return;

  btIndexedMesh part;
  part.m_numTriangles = (int)s->terrainMaterials.size();
  // Bullet reads both vectors in place and copies nothing, so they must not be resized or freed
  // while the shape exists.
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s->terrainIndices.data());
  part.m_triangleIndexStride = 3 * sizeof(int);
  part.m_numVertices = mesh->vertexCount;
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(s->terrainVertices.data());
  part.m_vertexStride = 3 * sizeof(float);
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  s->terrainArray = std::make_unique<btTriangleIndexVertexArray>();
  s->terrainArray->addIndexedMesh(part, PHY_INTEGER);
  s->terrainShape = std::make_unique<TerrainShape>(s->terrainArray.get());
  s->terrainEdges = std::make_unique<btTriangleInfoMap>();
  // Fills the edge map that btAdjustInternalEdgeContacts looks up through the shape. It walks
  // neighbouring triangles, so the shape and its tree must be ready.
  btGenerateInternalEdgeInfo(s->terrainShape.get(), s->terrainEdges.get());
  s->terrainObject = std::make_unique<btCollisionObject>();
  s->terrainObject->setCollisionShape(s->terrainShape.get());
  s->terrainObject->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                      btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  s->terrainObject->setFriction(1.0f);
  s->terrainObject->setUserIndex(OwnerTerrain);
  s->terrainObject->setUserIndex2(-1);
  s->terrainObject->setUserPointer(s);
  s->world->addCollisionObject(s->terrainObject.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// Counts the stored triangles, which can be fewer than the mesh had.
int32_t neSimulator::GetTerrainTriangleCount() const { return (int32_t)Sim(this)->terrainMaterials.size(); }

// The table is the simulator itself seen through its base class, so the pointer is valid as long
// as the simulator is.
neCollisionTable* neSimulator::GetCollisionTable() { return Sim(this); }
// Null turns reporting off: ReportContacts then returns at once.
void neSimulator::SetCollisionCallback(neCollisionCallback* callback) { Sim(this)->callback = callback; }
neV3 neSimulator::Gravity() const { return Sim(this)->gravity; }

void neCollisionTable::Set(int32_t collisionId1, int32_t collisionId2, neResponseBitFlag response) {
  if (collisionId1 < -1 || collisionId1 >= neMaxCollisionIds || collisionId2 < -1 || collisionId2 >= neMaxCollisionIds)
    return;
  if (response < RESPONSE_IGNORE || response > RESPONSE_IMPULSE_CALLBACK) return;
  SimulatorImpl* s = static_cast<SimulatorImpl*>(this);
  // Both orders are written because ResponseOf indexes by whichever object Bullet names first.
  // Set(-1, 2, ...) fills [0][3] and [3][0]. Ids or responses out of range change nothing.
  s->response[collisionId1 + 1][collisionId2 + 1] = (int8_t)response;
  s->response[collisionId2 + 1][collisionId1 + 1] = (int8_t)response;
}
neResponseBitFlag neCollisionTable::Get(int32_t collisionId1, int32_t collisionId2) const {
  if (collisionId1 < -1 || collisionId1 >= neMaxCollisionIds || collisionId2 < -1 || collisionId2 >= neMaxCollisionIds)
    return RESPONSE_IGNORE;
  return (neResponseBitFlag) static_cast<const SimulatorImpl*>(this)->response[collisionId1 + 1][collisionId2 + 1];
}

// Splits sec into equal sub-steps and runs the five stages for each: 0.02 s in 4 steps gives a dt
// of 0.005. A call made from inside a controller or contact callback returns at once because
// stepping is set.
void neSimulator::Advance(float sec, int32_t nSteps, nePerformanceReport*) {
  SimulatorImpl* s = Sim(this);
  if (!(sec > 0.0f) || !std::isfinite(sec) || s->stepping) return;
  if (nSteps < 1) nSteps = 1;
  s->stepping = true;
  float dt = sec / (float)nSteps;
  for (int32_t step = 0; step < nSteps; step++) {
    // 1. Bullet catches up with Set and Active calls; AABBs follow the last integration.
    s->Sync();
    s->world->updateAabbs();
    // 2. Sensors read the world at the pose the sub-step starts from.
    std::vector<RigidBodyImpl*>& bodies = s->stepBodies;
    bodies.assign(s->worldBodies.begin(), s->worldBodies.end());
    for (RigidBodyImpl* b : bodies)
      if (!b->sensors.empty()) s->ReadSensors(b);
    // 3. Controllers of active bodies.
    for (RigidBodyImpl* b : bodies) {
      // A controller that ran earlier in this loop may have switched this body off.
      if (!b->active) continue;
      for (auto& c : b->controllers) {
        // With period 3 and countdown 0 the callback runs and countdown becomes 2; the next two
        // sub-steps count it down and skip, and the third runs again. A period of 0 or 1 runs on
        // each sub-step.
        if (c->period > 1 && c->countdown-- > 0) continue;
        c->countdown = c->period > 1 ? c->period - 1 : 0;
        if (c->callback) c->callback->RigidBodyControllerCallback(c.get(), dt);
      }
    }
    // Applies what the controllers changed before Bullet steps; the next loop therefore uses the
    // updated worldBodies and not the earlier copy.
    s->Sync();
    // 4. Gravity (per body) with the controllers' force and torque; Bullet steps once.
    for (RigidBodyImpl* b : s->worldBodies) {
      btRigidBody* r = b->bullet.get();
      for (auto& c : b->controllers) {
        // Bullet clears applied forces after a step, so they are added again each time. A
        // controller whose callback was skipped keeps pushing with its last force and torque.
        r->applyCentralForce(ToBullet(c->force));
        r->applyTorque(ToBullet(c->torque));
      }
      // Saved before the step for ReportContacts, which needs the pose and velocities from before
      // the solver and integration.
      b->startPose = r->getWorldTransform();
      b->startVelocity = r->getLinearVelocity();
      b->startSpin = r->getAngularVelocity();
    }
    // With zero as the maximum of sub-steps, Bullet takes one step of exactly dt and does not
    // accumulate or interpolate time.
    s->world->stepSimulation(dt, 0, dt);
    // 5. Each geometry pair in contact, once.
    s->ReportContacts();
  }
  s->stepping = false;
}
