// The physics layer's own records behind the public classes; seen only by physics/*.cpp.
// Every Bullet object carries its owner: user index = owner kind, user index 2 = body slot, user pointer =
// the record. All records live as long as their simulator.
#pragma once

#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include "physics/bt_convert.h"
#include "physics/physics.h"

struct SimulatorImpl;
struct RigidBodyImpl;

// Owner kinds stored in btCollisionObject's user index.
enum BulletOwnerKind : int { OwnerNone = 0, OwnerBody = 1, OwnerTerrain = 2 };

enum GeometryShape : int { ShapeNone = 0, ShapeBox = 1, ShapeSphere = 2 };

struct GeometryImpl : neGeometry {
  RigidBodyImpl* body = nullptr;
  int index = 0;                     // in the body's geometry list
  GeometryShape shape = ShapeNone;
  neV3 boxSize;                      // full extents
  float diameter = 0.0f;
  neT3 local;                        // pose in the body frame
  int32_t material = 0;
};

struct SensorImpl : neSensor {
  RigidBodyImpl* body = nullptr;
  neV3 pos;                          // body frame
  neV3 line;                         // body frame
  float depth = 0.0f;                // last reading
  neV3 normal;
  neV3 contactPoint;
  RigidBodyImpl* detectBody = nullptr;
};

struct ControllerImpl : neRigidBodyController {
  RigidBodyImpl* body = nullptr;
  neRigidBodyControllerCallback* callback = nullptr;
  int32_t period = 0;
  int32_t countdown = 0;             // sub-steps until the next call when period > 1
  neV3 force;                        // world frame
  neV3 torque;                       // world frame
};

struct RigidBodyImpl : neRigidBody {
  SimulatorImpl* sim = nullptr;
  int slot = 0;                      // creation order in the simulator
  std::unique_ptr<btRigidBody> bullet;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::vector<int> childGeometry;    // compound child index -> geometry index
  std::vector<std::unique_ptr<GeometryImpl>> geometries;
  std::vector<std::unique_ptr<SensorImpl>> sensors;
  std::vector<std::unique_ptr<ControllerImpl>> controllers;
  size_t sensorCursor = 0;

  neV3 inertia;                      // body-frame diagonal
  float mass = 1.0f;
  float sleepingParameter = 0.0f;
  uintptr_t userData = 0;
  int32_t ownerKind = 0;
  int32_t ownerIndex = -1;
  int32_t collisionId = 0;
  bool gravityOn = true;
  bool active = true;

  bool inWorld = false;              // in Bullet's world right now
  bool shapeDirty = false;           // geometries changed since the compound was built
  bool queued = false;               // waiting in the simulator's sync list

  // State at the start of the current sub-step, for the contact reports.
  btTransform startPose;
  btVector3 startVelocity;
  btVector3 startSpin;

  void MarkDirty();                  // queue for the next sync with Bullet
  void ApplyMassProps();
  void RebuildShape();
  neV3 WorldInertiaTimes(const neV3& w, bool inverse) const;
};

// A contact candidate of one sub-step; A is the body with the lower slot, the terrain is always B.
struct ContactCandidate {
  int slotA, geometryA, slotB, geometryB;  // slotB -1 for the terrain; geometryB the triangle then
  float distance;
  btVector3 pointA, pointB, normal;        // normal from B toward A
  RigidBodyImpl* bodyA;
  RigidBodyImpl* bodyB;
};

struct SimulatorImpl : neSimulator, neCollisionTable {
  neV3 gravity;
  float friction[neMaxMaterials];
  float restitution[neMaxMaterials];
  int8_t response[neMaxCollisionIds + 1][neMaxCollisionIds + 1];  // index id + 1
  neCollisionCallback* callback = nullptr;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btEmptyShape> emptyShape;

  // Terrain: copied arrays, the mesh interface over them, the shape and its static object.
  std::vector<float> terrainVertices;        // x, y, z per vertex
  std::vector<int> terrainIndices;           // three per triangle
  std::vector<int32_t> terrainMaterials;     // one per triangle
  std::unique_ptr<btTriangleIndexVertexArray> terrainArray;
  std::unique_ptr<btBvhTriangleMeshShape> terrainShape;
  std::unique_ptr<btTriangleInfoMap> terrainEdges;  // shared-edge data for smooth contacts
  std::unique_ptr<btCollisionObject> terrainObject;

  std::vector<std::unique_ptr<RigidBodyImpl>> bodies;  // by slot
  std::vector<RigidBodyImpl*> worldBodies;             // in Bullet's world, by slot
  std::vector<RigidBodyImpl*> syncQueue;               // bodies whose Bullet side must catch up
  std::vector<RigidBodyImpl*> stepBodies;             // this sub-step's active bodies
  std::vector<ContactCandidate> contactScratch;        // reused by ReportContacts
  std::vector<neCollisionInfo> reportScratch;
  bool stepping = false;                               // inside Advance (no nested Advance)

  SimulatorImpl();
  ~SimulatorImpl();
  void Sync();
  int32_t ResponseOf(const btCollisionObject* a, const btCollisionObject* b) const;
  int32_t MaterialOf(const btCollisionObject* object, int shapeIndex) const;
  void ReadSensors(RigidBodyImpl* body);
  void ReportContacts();
};

inline RigidBodyImpl* BodyOf(const btCollisionObject* object) {
  return object->getUserIndex() == OwnerBody ? static_cast<RigidBodyImpl*>(object->getUserPointer()) : nullptr;
}
