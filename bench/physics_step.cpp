// One physics step of a race-sized world (8 cars on ~50,000 terrain triangles, 1,000 idle props), through
// the physics layer and the same scene in plain Bullet, with the medians and their ratio. Two scenes:
// cars driving apart where no contact ever happens, and cars driving into each other inside walls with
// woken props in their way (contacts with the walls, each other and the props, reported every sub-step).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "physics/physics.h"

namespace {

// Builds the same cars, terrain and props twice, once through the physics layer and once in plain
// Bullet, and times their steps. Shared helpers supply the ground, the start poses and the wheel
// forces, so the two worlds differ in the engine calls and not in the scene. Each scene's
// constructor fills its world and runs 100 settling steps; after that a step advances four
// sub-steps and puts back cars that are due for it. Two benchmarks time one world alone, and the
// third steps both in turn and reports medians, their ratio and contact counts. The layer's
// contact count is a global, so a benchmark has to zero it for itself.
constexpr int carCount = 8;
constexpr int propCount = 1000;
constexpr int gridCells = 158;         // 158 x 158 x 2 = 49,928 triangles
constexpr float cellSize = 5.0f;
// 158 * 5 / 2 = 395 m from the origin to an edge; the steps put a car back once it passes 355 m on
// x or z.
constexpr float worldHalf = gridCells * cellSize / 2;
constexpr float stepSeconds = 0.04f;   // one game step: 2.5 x 16 ms
constexpr int subSteps = 4;
// Wheels 0 and 1 sit at +wheelX, the end that forward points to, and 2 and 3 at -wheelX; odd
// wheels are on the -z side. The wheel spheres, the layer's sensors and Bullet's rays all follow
// this numbering.
constexpr float wheelX = 1.93653f;

// Stays within -1.5 to 1.5 m. Placement uses this same function, so bodies start at a known height
// over the mesh, apart from the small gap between the curve and the flat triangles.
float GroundHeight(float x, float z) { return 1.5f * std::sin(x * 0.02f) * std::cos(z * 0.025f); }

struct TerrainData {
  std::vector<neV3> vertices;
  std::vector<neTriangle> triangles;
};

// The walled arena of the contact scene: a square of 4 m walls around the origin.
constexpr float arenaHalf = 40.0f;
constexpr int arenaProps = 48;
constexpr int arenaRecoverySteps = 150;   // the cars are put back at their start every 6 s

// Appends 16 vertices and 16 triangles. The walls start at y = -3, below the lowest possible
// ground at -1.5, so no gap opens under them. The first corner is repeated at the end of the table
// so that side + 1 is valid for the last wall.
void AddWalls(TerrainData& d) {
  const float h0 = -3.0f, h1 = 4.0f, a = arenaHalf;
  const float corners[5][2] = {{-a, -a}, {a, -a}, {a, a}, {-a, a}, {-a, -a}};
  for (int side = 0; side < 4; side++) {
    // Taken before the four pushes, so the indices point at this wall's own corners. After the
    // grid's 159 * 159 vertices the first wall gets base 25281.
    const int base = (int)d.vertices.size();
    const float* p = corners[side];
    const float* q = corners[side + 1];
    d.vertices.push_back(MakeV3(p[0], h0, p[1]));
    d.vertices.push_back(MakeV3(q[0], h0, q[1]));
    d.vertices.push_back(MakeV3(q[0], h1, q[1]));
    d.vertices.push_back(MakeV3(p[0], h1, p[1]));
    neTriangle t1, t2;   // both faces, so the wall holds from either side
    t1.indices[0] = base; t1.indices[1] = base + 1; t1.indices[2] = base + 2;
    t2.indices[0] = base; t2.indices[1] = base + 2; t2.indices[2] = base + 3;
    d.triangles.push_back(t1);
    d.triangles.push_back(t2);
    // Swapping two indices reverses the winding: (base, base + 1, base + 2) becomes (base, base +
    // 2, base + 1). The first pair was already copied into the list, so t1 and t2 can be reused.
    std::swap(t1.indices[1], t1.indices[2]);
    std::swap(t2.indices[1], t2.indices[2]);
    d.triangles.push_back(t1);
    d.triangles.push_back(t2);
  }
}

// The first call builds both variants and later calls return the same static data. The references
// stay valid until the program ends, which lets a scene hand out pointers into them.
const TerrainData& Terrain(bool walls) {
  static TerrainData open, walled;
  static bool made = false;
  if (!made) {
    made = true;
    TerrainData& d = open;
    // One more vertex than cells in each direction, 159 * 159 = 25,281, with z running fastest.
    // The index arithmetic below depends on that order.
    for (int i = 0; i <= gridCells; i++)
      for (int j = 0; j <= gridCells; j++) {
        float x = -worldHalf + i * cellSize, z = -worldHalf + j * cellSize;
        d.vertices.push_back(MakeV3(x, GroundHeight(x, z), z));
      }
    for (int i = 0; i < gridCells; i++)
      for (int j = 0; j < gridCells; j++) {
        // Corners of cell (i, j): a, then b one step along x, c one step along z, and e diagonally
        // across. Cell (0, 0) gives 0, 159, 1 and 160. Both triangles are wound so that their
        // normals point up.
        int a = i * (gridCells + 1) + j, b = a + gridCells + 1, c = a + 1, e = b + 1;
        neTriangle t1, t2;
        t1.indices[0] = a; t1.indices[1] = c; t1.indices[2] = b;
        t2.indices[0] = c; t2.indices[1] = e; t2.indices[2] = b;
        d.triangles.push_back(t1);
        d.triangles.push_back(t2);
      }
    // Copied before the walls go in, so the ground and its indices are identical in both scenes.
    walled = open;
    AddWalls(walled);
  }
  return walls ? walled : open;
}

// Neighbours are 55 m apart in x and spread over three z lanes, from (-200, -150) for car 0 to
// (185, -110) for car 7. All of them head along +x.
neV3 CarStart(int i) {
  float x = -200.0f + 55.0f * i, z = -150.0f + 40.0f * (i % 3);
  return MakeV3(x, GroundHeight(x, z) + 1.1f, z);
}
// Contact scene: the cars on a ring inside the arena, each heading a little off the centre, so they
// meet in the middle, glance off each other and go on into the walls.
neV3 ArenaStart(int i) {
  // Eight cars stand 45 degrees apart on a circle of 28 m, which leaves 12 m to the nearest wall.
  const float a = 6.2831853f * i / carCount;
  float x = 28.0f * std::cos(a), z = 28.0f * std::sin(a);
  return MakeV3(x, GroundHeight(x, z) + 1.1f, z);
}
float ArenaHeading(int i) { return 6.2831853f * i / carCount + 3.14159265f + 0.3f; }   // radians about y
// A 7-wide grid at 6 m spacing that covers -18 to 18 m; prop 24 lands on the origin. The centre is
// 1 m above ground because a prop is 2 m tall. The knocked-prop count at the end relies on no prop
// starting beyond 18 m.
neV3 ArenaPropPlace(int i) {
  float x = -18.0f + 6.0f * (i % 7), z = -18.0f + 6.0f * (i / 7 % 7);
  return MakeV3(x, GroundHeight(x, z) + 1.0f, z);
}
// The constructors and the put-back code of both worlds go through here, so a restarted car has
// the same place in each.
neV3 Start(bool contacts, int i) { return contacts ? ArenaStart(i) : CarStart(i); }
float Heading(bool contacts, int i) { return contacts ? ArenaHeading(i) : 0.0f; }

// M[0] to M[2] receive the turned x, y and z axes, the same turn as PlainScene::Placed makes with
// a quaternion. For a quarter turn M[0] is (0, 0, -1).
neM3 TurnedAboutY(float a) {
  neM3 m;
  m.M[0] = MakeV3(std::cos(a), 0.0f, -std::sin(a));
  m.M[1] = MakeV3(0.0f, 1.0f, 0.0f);
  m.M[2] = MakeV3(std::sin(a), 0.0f, std::cos(a));
  return m;
}
// Rows of 100 at 7 m spacing, from (-350, 100) to (343, 163), away from the lanes where the cars
// of the open scene start.
neV3 PropPlace(int i) {
  float x = -350.0f + 7.0f * (i % 100), z = 100.0f + 7.0f * (i / 100);
  return MakeV3(x, GroundHeight(x, z) + 1.0f, z);
}

// The same chassis rule for both versions: a spring and damper per wheel line, a drive push, sideways grip.
struct WheelHit {
  // How much of the 1 m wheel line lies beyond the hit point, in metres. Zero or less means no
  // ground, and the other two fields are then ignored.
  float depth;
  float normal[3];
  float start[3];
};
void ChassisForces(const WheelHit* hits, const float* pos, const float* vel, const float* spin, const float* forward,
                   const float* side, float* force, float* torque) {
  for (int k = 0; k < 3; k++) force[k] = torque[k] = 0.0f;
  int grounded = 0;
  for (int w = 0; w < 4; w++) {
    const WheelHit& h = hits[w];
    if (h.depth <= 0.0f) continue;
    grounded++;
    float r[3] = {h.start[0] - pos[0], h.start[1] - pos[1], h.start[2] - pos[2]};
    // Velocity of the line's start, vel + spin x r, so pitching and rolling are damped as well as
    // plain up and down motion.
    float pv[3] = {vel[0] + spin[1] * r[2] - spin[2] * r[1], vel[1] + spin[2] * r[0] - spin[0] * r[2],
                   vel[2] + spin[0] * r[1] - spin[1] * r[0]};
    float closing = -(pv[0] * h.normal[0] + pv[1] * h.normal[1] + pv[2] * h.normal[2]);
    // The first 0.15 m of depth gives no spring force, but the damper already works there. Closing
    // is positive while the wheel moves towards the surface.
    float push = 2500.0f * std::max(h.depth - 0.15f, 0.0f) + 250.0f * closing;
    float f[3] = {push * h.normal[0], push * h.normal[1], push * h.normal[2]};
    for (int k = 0; k < 3; k++) force[k] += f[k];
    torque[0] += r[1] * f[2] - r[2] * f[1];
    torque[1] += r[2] * f[0] - r[0] * f[2];
    torque[2] += r[0] * f[1] - r[1] * f[0];
  }
  // Drive and grip need two wheels on the ground. Drag of 25 per m/s balances the 250 push at 10
  // m/s along forward. These forces act at the centre and add no torque.
  if (grounded >= 2) {
    float sideways = vel[0] * side[0] + vel[1] * side[1] + vel[2] * side[2];
    for (int k = 0; k < 3; k++) force[k] += 250.0f * forward[k] - 25.0f * vel[k] - 200.0f * sideways * side[k];
  }
}

// ---- the physics layer ----

struct LayerController : neRigidBodyControllerCallback {
  // Turns the sensor results into WheelHit entries and hands the sum back as the body's force and
  // torque. The body must have four sensors, since an entry that the loop doesn't reach stays
  // unset. Their order doesn't matter, because ChassisForces only sums over them.
  void RigidBodyControllerCallback(neRigidBodyController* controller, float) override {
    neRigidBody* body = controller->GetRigidBody();
    neT3 t = body->GetTransform();
    WheelHit hits[4];
    int w = 0;
    for (neSensor* s = body->BeginIterateSensor(); s && w < 4; s = body->GetNextSensor(), w++) {
      hits[w].depth = s->GetDetectDepth();
      // The line start is stored in body space and needs the transform; the normal is used as the
      // sensor gives it.
      neV3 n = s->GetDetectNormal(), q = t * s->GetLinePos();
      for (int k = 0; k < 3; k++) {
        hits[w].normal[k] = n[k];
        hits[w].start[k] = q[k];
      }
    }
    neV3 v = body->GetVelocity(), spin = body->GetAngularVelocity();
    float force[3], torque[3];
    ChassisForces(hits, t.pos.v, v.v, spin.v, t.rot[0].v, t.rot[2].v, force, torque);
    controller->SetControllerForce(MakeV3(force[0], force[1], force[2]));
    controller->SetControllerTorque(MakeV3(torque[0], torque[1], torque[2]));
  }
};
// Holds no state, so one instance serves all the cars.
LayerController layerController;
// Global because CountReport is a plain function and receives no scene. It keeps counting across
// scenes until a benchmark resets it.
int layerReports = 0;
void CountReport(neCollisionInfo&) { layerReports++; }

struct LayerScene {
  neSimulator* sim = nullptr;
  neRigidBody* cars[carCount] = {};
  bool contacts = false;
  int steps = 0;

  explicit LayerScene(bool withContacts) : contacts(withContacts) {
    // The scene needs 1,008 bodies and, with five geometries per car and one per prop, 1,040
    // geometries; both limits must stay above that.
    neSimulatorSizeInfo info;
    info.rigidBodiesCount = 5005;
    info.geometriesCount = 5005;
    neV3 gravity = MakeV3(0.0f, -9.81f, 0.0f);
    sim = neSimulator::CreateSimulator(info, nullptr, &gravity);
    // The values 0.8, 0.25 and 0.2 of materials 0 to 2 return in PlainScene as the friction of
    // terrain, cars and props. Change them in both places or the contact scenes stop being
    // comparable.
    sim->SetMaterial(0, 0.8f, 0.25f);
    sim->SetMaterial(1, 0.25f, 0.1f);
    sim->SetMaterial(2, 0.2f, 0.85f);
    sim->SetMaterial(3, 0.0f, 0.1f);
    for (int i = 0; i < carCount; i++) {
      neRigidBody* b = sim->CreateRigidBody();
      b->SetSleepingParameter(0.01f);
      neGeometry* box = b->AddGeometry();
      // Full edge lengths here, while Bullet's box takes half of them: 3.25, 0.7, 1.45. The same
      // goes for the sphere, diameter 0.4 here and radius 0.2 there.
      box->SetBoxSize(6.5f, 1.4f, 2.9f);
      neT3 local;
      local.SetIdentity();
      local.pos = MakeV3(0.0f, 0.05f, 0.0f);
      box->SetTransform(local);
      box->SetMaterialIndex(1);
      for (int w = 0; w < 4; w++) {
        neGeometry* wheel = b->AddGeometry();
        wheel->SetSphereDiameter(0.4f);
        local.pos = MakeV3(w < 2 ? wheelX : -wheelX, -0.65f, (w % 2) ? -1.25f : 1.25f);
        wheel->SetTransform(local);
        wheel->SetMaterialIndex(3);
      }
      b->UpdateBoundingInfo();
      // Each line starts 0.4 m above its wheel's centre and runs 1 m straight down in body space.
      // SubStep casts its rays from the same points, so a change here has to be repeated there.
      for (int w = 0; w < 4; w++)
        b->AddSensor()->SetLineSensor(MakeV3(w < 2 ? wheelX : -wheelX, -0.25f, (w % 2) ? -1.25f : 1.25f),
                                      MakeV3(0.0f, -1.0f, 0.0f));
      b->AddController(&layerController, 0);
      b->SetInertiaTensor(neBoxInertiaTensor(MakeV3(4.875f, 1.125f, 2.175f), 100.0f));
      b->SetMass(100.0f);
      b->SetOwner(1, i);
      b->SetPos(Start(contacts, i));
      b->SetRotation(TurnedAboutY(Heading(contacts, i)));
      cars[i] = b;
    }
    const TerrainData& t = Terrain(contacts);
    neTriangleMesh mesh;
    // The mesh struct takes non-const pointers, but this data is shared by every scene and must
    // not be changed through them.
    mesh.vertices = const_cast<neV3*>(t.vertices.data());
    mesh.vertexCount = (int32_t)t.vertices.size();
    mesh.triangles = const_cast<neTriangle*>(t.triangles.data());
    mesh.triangleCount = (int32_t)t.triangles.size();
    sim->SetTerrainMesh(&mesh);
    for (int i = 0; i < propCount; i++) {
      neRigidBody* b = sim->CreateRigidBody();
      neGeometry* g = b->AddGeometry();
      g->SetBoxSize(0.3f, 2.0f, 0.3f);
      g->SetMaterialIndex(2);
      b->UpdateBoundingInfo();
      b->SetInertiaTensor(neBoxInertiaTensor(MakeV3(0.3f, 2.0f, 0.3f), 5.0f));
      b->SetMass(5.0f);
      b->SetSleepingParameter(0.0f);
      // In the contact scene the props in the arena are awake, as the game wakes those near a car.
      const bool awake = contacts && i < arenaProps;
      // An inactive prop still belongs to this simulator, whereas PlainScene leaves its idle props
      // out of the world.
      b->Active(awake);
      b->SetPos(awake ? ArenaPropPlace(i) : PropPlace(i));
    }
    sim->GetCollisionTable()->Set(0, -1, RESPONSE_IMPULSE_CALLBACK);
    sim->GetCollisionTable()->Set(0, 0, RESPONSE_IMPULSE_CALLBACK);
    sim->SetCollisionCallback(CountReport);
    // Four simulated seconds. In the contact scene they also advance the recovery counter to 100,
    // so the first put-back comes 50 steps after construction.
    for (int i = 0; i < 100; i++) Step();  // settle on the springs and get going
  }
  ~LayerScene() { neSimulator::DestroySimulator(sim); }

  // One game step; cars that near the edge, or in the arena every few seconds, start over (as the
  // game's recovery would place them).
  void Step() {
    sim->Advance(stepSeconds, subSteps);
    // The counter moves only in the contact scene, because && stops early in the other one.
    const bool recover = contacts && ++steps % arenaRecoverySteps == 0;
    for (int i = 0; i < carCount; i++) {
      neV3 p = cars[i]->GetPos();
      if (recover || std::fabs(p.X()) > worldHalf - 40.0f || std::fabs(p.Z()) > worldHalf - 40.0f) {
        cars[i]->SetPos(Start(contacts, i));
        cars[i]->SetRotation(TurnedAboutY(Heading(contacts, i)));
        cars[i]->SetVelocity(neV3());
        cars[i]->SetAngularMomentum(neV3());
      }
    }
  }
};

// ---- plain Bullet ----

struct PlainRay : btCollisionWorld::ClosestRayResultCallback {
  PlainRay(const btVector3& a, const btVector3& b, const btCollisionObject* self)
      : ClosestRayResultCallback(a, b), self_(self) {}
  // The line starts inside the car's own box and runs through the wheel sphere below it. Without
  // this test the ray would hit the car itself and not the ground.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return proxy->m_clientObject != self_ && ClosestRayResultCallback::needsCollision(proxy);
  }
  const btCollisionObject* self_;
};

struct PlainScene {
  // Members are built in this order and destroyed in reverse. The world keeps pointers to the four
  // objects above it, so it has to come after them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Bullet's mesh array refers to these two buffers and doesn't copy them. They must outlive it
  // and must not grow once it exists.
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> terrainShape;
  std::unique_ptr<btCollisionObject> terrain;
  // Bodies and compound shapes don't own the shapes they use, so they are kept here. Declared
  // before the bodies, they are also destroyed after them.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  btRigidBody* cars[carCount] = {};
  std::vector<btRigidBody*> awakeProps;
  int reports = 0;
  bool contacts = false;
  int steps = 0;

  static btTransform Placed(const neV3& p, float heading) {
    return btTransform(btQuaternion(btVector3(0, 1, 0), heading), btVector3(p.X(), p.Y(), p.Z()));
  }

  explicit PlainScene(bool withContacts) : contacts(withContacts) {
    world.setGravity(btVector3(0, -9.81f, 0));
    const TerrainData& t = Terrain(contacts);
    // Flattened to three packed floats per vertex and three ints per triangle, which is what the
    // strides passed below describe.
    for (const neV3& v : t.vertices)
      for (int k = 0; k < 3; k++) vertices.push_back(v[k]);
    for (const neTriangle& tri : t.triangles)
      for (int k = 0; k < 3; k++) indices.push_back(tri.indices[k]);
    mesh = std::make_unique<btTriangleIndexVertexArray>((int)t.triangles.size(), indices.data(), 3 * (int)sizeof(int),
                                                        (int)t.vertices.size(), vertices.data(), 3 * (int)sizeof(float));
    terrainShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
    terrain = std::make_unique<btCollisionObject>();
    terrain->setCollisionShape(terrainShape.get());
    terrain->setFriction(0.8f);
    // Static group, colliding with everything except other static objects.
    world.addCollisionObject(terrain.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    for (int i = 0; i < carCount; i++) {
      auto compound = std::make_unique<btCompoundShape>();
      auto box = std::make_unique<btBoxShape>(btVector3(3.25f, 0.7f, 1.45f));
      compound->addChildShape(btTransform(btMatrix3x3::getIdentity(), btVector3(0, 0.05f, 0)), box.get());
      // Moving the unique_ptr leaves the shape at its address, so the pointer already given to the
      // compound stays good.
      shapes.push_back(std::move(box));
      for (int w = 0; w < 4; w++) {
        auto sphere = std::make_unique<btSphereShape>(0.2f);
        compound->addChildShape(
            btTransform(btMatrix3x3::getIdentity(), btVector3(w < 2 ? wheelX : -wheelX, -0.65f, (w % 2) ? -1.25f : 1.25f)),
            sphere.get());
        shapes.push_back(std::move(sphere));
      }
      btRigidBody::btRigidBodyConstructionInfo info(100.0f, nullptr, compound.get(), btVector3(1584.375f, 1584.375f, 1584.375f));
      // Friction belongs to the whole body in Bullet, so the wheel spheres share the box's value.
      info.m_friction = 0.25f;
      shapes.push_back(std::move(compound));
      auto body = std::make_unique<btRigidBody>(info);
      // Set before the body is added, since the world takes the body's bounds from its pose at
      // that moment.
      body->setWorldTransform(Placed(Start(contacts, i), Heading(contacts, i)));
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      cars[i] = body.get();
      bodies.push_back(std::move(body));
    }
    // The idle props are bodies of their own that take no part in the world; the awake ones of the
    // contact scene are in it and never fall asleep, as the layer keeps them.
    auto post = std::make_unique<btBoxShape>(btVector3(0.15f, 1.0f, 0.15f));
    // All the props share one box shape, which goes to the owning list only after this loop has
    // stopped using it.
    for (int i = 0; i < propCount; i++) {
      btRigidBody::btRigidBodyConstructionInfo info(5.0f, nullptr, post.get(), btVector3(13.3f, 13.3f, 13.3f));
      info.m_friction = 0.2f;
      auto body = std::make_unique<btRigidBody>(info);
      const bool awake = contacts && i < arenaProps;
      neV3 p = awake ? ArenaPropPlace(i) : PropPlace(i);
      body->setWorldTransform(btTransform(btMatrix3x3::getIdentity(), btVector3(p.X(), p.Y(), p.Z())));
      if (awake) {
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        awakeProps.push_back(body.get());
      }
      bodies.push_back(std::move(body));
    }
    shapes.push_back(std::move(post));
    for (int i = 0; i < 100; i++) Step();
  }
  // The bodies and the terrain object are destroyed before the world, as they are declared after
  // it. They have to be taken out first, or the world's own destructor would reach for freed
  // objects.
  ~PlainScene() {
    for (int i = 0; i < carCount; i++) world.removeRigidBody(cars[i]);
    for (btRigidBody* prop : awakeProps) world.removeRigidBody(prop);
    world.removeCollisionObject(terrain.get());
  }

  // Casts the rays and applies the forces for every car while no body has moved yet, then runs one
  // step. Bullet clears the applied forces after a step, so this has to be done again in each
  // sub-step.
  void SubStep(float dt) {
    for (btRigidBody* car : cars) {
      const btTransform& t = car->getWorldTransform();
      WheelHit hits[4];
      for (int w = 0; w < 4; w++) {
        btVector3 from = t * btVector3(w < 2 ? wheelX : -wheelX, -0.25f, (w % 2) ? -1.25f : 1.25f);
        btVector3 line = t.getBasis() * btVector3(0, -1, 0);
        PlainRay ray(from, from + line, car);
        world.rayTest(from, from + line, ray);
        // The ray is 1 m long, so the fraction is also the distance in metres: a hit at 0.75 gives
        // a depth of 0.25.
        hits[w].depth = ray.hasHit() ? 1.0f - ray.m_closestHitFraction : 0.0f;
        btVector3 n = ray.hasHit() ? ray.m_hitNormalWorld.normalized() : btVector3(0, 0, 0);
        // Makes the normal point against the ray whichever face was hit, so the spring pushes the
        // car away from the surface. After a miss n is zero and stays so.
        if (n.dot(line) > 0) n = -n;
        for (int k = 0; k < 3; k++) {
          hits[w].normal[k] = n[k];
          hits[w].start[k] = from[k];
        }
      }
      btVector3 v = car->getLinearVelocity(), spin = car->getAngularVelocity();
      btVector3 fwd = t.getBasis().getColumn(0), side = t.getBasis().getColumn(2);
      float pos[3] = {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()};
      float vel[3] = {v.x(), v.y(), v.z()}, w3[3] = {spin.x(), spin.y(), spin.z()};
      float f3[3] = {fwd.x(), fwd.y(), fwd.z()}, s3[3] = {side.x(), side.y(), side.z()};
      float force[3], torque[3];
      ChassisForces(hits, pos, vel, w3, f3, s3, force, torque);
      car->applyCentralForce(btVector3(force[0], force[1], force[2]));
      car->applyTorque(btVector3(torque[0], torque[1], torque[2]));
    }
    // With 0 as the maximum number of sub-steps Bullet advances by exactly dt in one go, without
    // its own time accumulator or interpolation.
    world.stepSimulation(dt, 0, dt);
    int manifolds = dispatcher.getNumManifolds();
    // The comparison adds 1 for a manifold with any contact points, so one with four points still
    // counts once per sub-step.
    for (int i = 0; i < manifolds; i++) reports += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
  }

  void Step() {
    for (int s = 0; s < subSteps; s++) SubStep(stepSeconds / subSteps);
    const bool recover = contacts && ++steps % arenaRecoverySteps == 0;
    for (int i = 0; i < carCount; i++) {
      btVector3 p = cars[i]->getWorldTransform().getOrigin();
      if (recover || std::fabs(p.x()) > worldHalf - 40.0f || std::fabs(p.z()) > worldHalf - 40.0f) {
        cars[i]->setWorldTransform(Placed(Start(contacts, i), Heading(contacts, i)));
        // Without clearing both velocities a car would leave its start with the speed it had
        // before.
        cars[i]->setLinearVelocity(btVector3(0, 0, 0));
        cars[i]->setAngularVelocity(btVector3(0, 0, 0));
      }
    }
  }
};

// range(0): 1 the contact scene.
void BM_LayerAdvance(benchmark::State& state) {
  // Zeroed before the scene is built, so the total also holds the reports of the 100 settling
  // steps. It is a sum and not a rate per step.
  layerReports = 0;
  LayerScene scene(state.range(0) != 0);
  for (auto _ : state) scene.Step();
  state.counters["reports"] = layerReports;
}
BENCHMARK(BM_LayerAdvance)->ArgName("contacts")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlainBulletStep(benchmark::State& state) {
  PlainScene scene(state.range(0) != 0);
  for (auto _ : state) scene.Step();
  state.counters["reports"] = scene.reports;
}
BENCHMARK(BM_PlainBulletStep)->ArgName("contacts")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Takes a copy, so the caller's samples keep their order. For an even count it returns the upper
// of the two middle values, index 1500 of 3,000. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Both versions of a scene stepped in turn in the same run; medians of single steps and their ratio;
// the contact reports per step of each. range(0): 1 the contact scene.
void BM_LayerVsPlainBullet(benchmark::State& state) {
  const bool contacts = state.range(0) != 0;
  LayerScene layer(contacts);
  PlainScene plain(contacts);
  // Reset after both constructors, so the settling steps don't enter the per-step rates.
  layerReports = 0;
  plain.reports = 0;
  std::vector<double> a, b;
  for (auto _ : state) {
    // Registered with one iteration, so this loop supplies all the samples: 3,000 steps or 120
    // simulated seconds. Taking turns lets a slow spell of the machine fall on both worlds.
    for (int i = 0; i < 3000; i++) {
      auto t0 = std::chrono::steady_clock::now();
      layer.Step();
      auto t1 = std::chrono::steady_clock::now();
      plain.Step();
      auto t2 = std::chrono::steady_clock::now();
      a.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      b.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
  }
  double ma = Median(a), mb = Median(b);
  double va = 0, vb = 0;
  for (int i = 0; i < carCount; i++) {
    va += layer.cars[i]->GetVelocity().Length() / carCount;
    vb += plain.cars[i]->getLinearVelocity().length() / carCount;
  }
  state.counters["layer_speed"] = va;  // mean car speed at the end, m/s: both scenes drive alike
  state.counters["bullet_speed"] = vb;
  state.counters["layer_median_us"] = ma;
  state.counters["bullet_median_us"] = mb;
  // Above 1 means that the layer's median step takes longer than plain Bullet's.
  state.counters["ratio"] = ma / mb;
  state.counters["layer_reports_per_step"] = layerReports / double(a.size());
  state.counters["bullet_contacts_per_step"] = plain.reports / double(b.size());
  int moved = 0;   // props of the arena that were hit off their place
  for (btRigidBody* prop : plain.awakeProps) {
    const btVector3 p = prop->getWorldTransform().getOrigin();
    // No prop starts beyond 18 m, so passing 20 m means it was moved. The basis element is the
    // cosine of the tilt, and below 0.8 the prop leans by more than about 37 degrees.
    moved += std::fabs(p.x()) > 20.0f || std::fabs(p.z()) > 20.0f || prop->getWorldTransform().getBasis()[1][1] < 0.8f;
  }
  if (contacts) state.counters["bullet_props_knocked"] = moved;
}
BENCHMARK(BM_LayerVsPlainBullet)->ArgName("contacts")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
