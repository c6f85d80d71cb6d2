// The physics layer: the rigid-body services the race simulation uses (simulator, bodies, box and sphere
// geometries, line sensors, controllers, collision table and callback, terrain mesh), implemented on Bullet.
// One simulator per race (race lifetime: created by the race load, destroyed by the unload); only the thread
// that steps it may change it. Bullet types never leave this layer.
//
// Order of work inside Advance(sec, n), for each of the n equal sub-steps of sec / n:
//   1. bring Bullet up to date with the Set and Active calls made since the last sub-step;
//   2. sensors of active bodies read the world at the pose the sub-step starts from;
//   3. controllers of active bodies are called (they replace their force and torque);
//   4. gravity (per body) plus each controller's force and torque are applied, Bullet steps once;
//   5. contacts are collected once per geometry pair, then handed to the collision callback.
// Nothing touches Bullet while it steps; Set calls made from controllers or the callback act at once on
// the body's own state, and Bullet sees them at the start of the next sub-step.
#pragma once

#include <cstdint>

#include "physics/ne_math.h"

class neRigidBody;
class neGeometry;
class neSensor;
class neRigidBodyController;
class neSimulator;
struct nePerformanceReport;  // never filled; Advance takes it for the call's shape only

// Pool-size hints of a simulator. The layer grows as needed: creating never fails because a hint is small.
struct neSimulatorSizeInfo {
  int32_t rigidBodiesCount = 50;
  int32_t animatedBodiesCount = 50;
  int32_t rigidParticleCount = 50;
  int32_t controllersCount = 50;
  int32_t overlappedPairsCount = 1225;
  int32_t geometriesCount = 50;
  int32_t constraintsCount = 100;
  int32_t constraintSetsCount = 100;
  int32_t constraintBufferSize = 2000;
  int32_t sensorsCount = 100;
  int32_t terrainNodesStartCount = 200;
  int32_t terrainNodesGrowByCount = -1;
};

// Terrain triangles: three vertex indices, a material index, a flag (NE_TRI_TRIANGLE).
enum : uint32_t { NE_TRI_TRIANGLE = 0, NE_TRI_HEIGHT_MAP = 1 };
struct neTriangle {
  int32_t indices[3] = {0, 0, 0};
  int32_t materialID = 0;
  uint32_t flag = NE_TRI_TRIANGLE;
  void* userData = nullptr;
};
// The caller's mesh; SetTerrainMesh copies it, so the arrays may be freed right after.
struct neTriangleMesh {
  neV3* vertices = nullptr;
  int32_t vertexCount = 0;
  neTriangle* triangles = nullptr;
  int32_t triangleCount = 0;
};

// Materials: friction and restitution per index. A pair of materials combines by the geometric mean of
// each value, sqrt(a * b): a friction-free material slides on anything.
constexpr int32_t neMaxMaterials = 256;

// Collision ids 0 to neMaxCollisionIds - 1 on bodies; the terrain counts as id -1.
constexpr int32_t neMaxCollisionIds = 64;
constexpr int32_t neTerrainCollisionId = -1;
enum neResponseBitFlag : int32_t {
  RESPONSE_IGNORE = 0,            // the pair passes through and is not reported
  RESPONSE_IMPULSE = 1,           // resolved physically, not reported
  RESPONSE_CALLBACK = 2,          // reported, not resolved
  RESPONSE_IMPULSE_CALLBACK = 3,  // resolved and reported
};

// Response per pair of collision ids, symmetric. Every pair starts as RESPONSE_IMPULSE.
class neCollisionTable {
 public:
  // Ids outside -1 .. neMaxCollisionIds - 1 are ignored.
  void Set(int32_t collisionId1, int32_t collisionId2, neResponseBitFlag response = RESPONSE_IMPULSE);
  neResponseBitFlag Get(int32_t collisionId1, int32_t collisionId2) const;

 protected:
  neCollisionTable() = default;
  ~neCollisionTable() = default;
};

// What a collision record's side is.
enum : int32_t { NE_TERRAIN = 0, NE_RIGID_BODY = 1, NE_ANIMATED_BODY = 2 };

// One geometry pair in contact during one sub-step (its deepest point). The terrain side has a null body
// and geometry, type NE_TERRAIN and the triangle's material; its "body frame" is the world.
struct neCollisionInfo {
  neRigidBody* bodyA = nullptr;
  neRigidBody* bodyB = nullptr;
  int32_t typeA = NE_RIGID_BODY;
  int32_t typeB = NE_RIGID_BODY;
  neGeometry* geometryA = nullptr;
  neGeometry* geometryB = nullptr;
  int32_t materialIdA = 0;
  int32_t materialIdB = 0;
  neV3 bodyContactPointA;   // contact point in A's own frame: offset from its position, rotated into its axes
  neV3 bodyContactPointB;   // contact point in B's own frame
  neV3 worldContactPointA;  // world point on A's surface
  neV3 worldContactPointB;  // world point on B's surface
  neV3 relativeVelocity;    // velocity of A's point minus velocity of B's point, world frame, m/s
  neV3 collisionNormal;     // world normal pointing from B toward A
};
// Called inside Advance on the stepping thread, once per geometry pair in contact per sub-step, for pairs
// whose response includes RESPONSE_CALLBACK. A rigid body is always side A when the other is the terrain.
typedef void neCollisionCallback(neCollisionInfo& collisionInfo);

// A box or a sphere fixed to its body: a local pose in the body frame and a material index.
class neGeometry {
 public:
  void SetBoxSize(const neV3& boxSize);          // full width, height, depth (x, y, z), metres
  void SetBoxSize(float width, float height, float depth);
  bool GetBoxSize(neV3& boxSize) const;          // false when not a box
  void SetSphereDiameter(float diameter);        // metres
  bool GetSphereDiameter(float& diameter) const; // false when not a sphere
  void SetTransform(const neT3& transform);      // pose in the body frame
  neT3 GetTransform() const;
  void SetMaterialIndex(int32_t index);          // 0 .. neMaxMaterials - 1, clamped
  int32_t GetMaterialIndex() const;
  neRigidBody* GetRigidBody() const;

 protected:
  neGeometry() = default;
  ~neGeometry() = default;
};

// A line fixed to its body: start point and vector in the body frame. Read in every sub-step, before
// the controllers run, against the terrain and the other active bodies (never its own body).
class neSensor {
 public:
  void SetLineSensor(const neV3& pos, const neV3& lineVector);
  neV3 GetLinePos() const;          // body frame
  neV3 GetLineVector() const;       // body frame
  neV3 GetLineUnitVector() const;   // body frame, unit length (0 for a zero line)
  float GetDetectDepth() const;     // 0 when the line meets nothing, else the line's length beyond the hit
  neV3 GetDetectNormal() const;     // world normal of the surface met, facing against the line
  neV3 GetDetectContactPoint() const;  // world point where the line meets it
  neRigidBody* GetDetectRigidBody() const;  // the body met, null for the terrain or nothing

 protected:
  neSensor() = default;
  ~neSensor() = default;
};

class neRigidBodyController;
// The game's controllers derive from this; the layer calls it once per sub-step for an active body.
class neRigidBodyControllerCallback {
 public:
  virtual ~neRigidBodyControllerCallback() = default;
  virtual void RigidBodyControllerCallback(neRigidBodyController* controller, float timeStep) = 0;
};

// A controller attached to a body: its force and torque (world frame, the force at the centre of mass)
// replace the previous ones and act, with gravity, for the sub-step in which they were set and after.
class neRigidBodyController {
 public:
  neRigidBody* GetRigidBody() const;
  void SetControllerForce(const neV3& force);    // newtons, world frame; non-finite values count as 0
  void SetControllerTorque(const neV3& torque);  // newton metres, world frame; non-finite values count as 0
  neV3 GetControllerForce() const;
  neV3 GetControllerTorque() const;

 protected:
  neRigidBodyController() = default;
  ~neRigidBodyController() = default;
};

// A rigid body. Its position is its centre of mass; the geometries are placed relative to it. A new body
// is active, gravity on, mass 1, inertia (1, 1, 1), identity pose, at rest, user data 0, owner (0, -1).
// Every Set call takes effect at once (its Get reads it back with no step between). Set calls with
// non-finite values are refused and leave the body as it was.
class neRigidBody {
 public:
  neGeometry* AddGeometry();                 // never null
  neGeometry* BeginIterateGeometry();        // geometries in the order added, then null
  neGeometry* GetNextGeometry(neGeometry* geometry);
  void UpdateBoundingInfo();                 // after geometry changes (the layer also catches up itself)

  void SetInertiaTensor(const neV3& tensor); // diagonal of the body-frame inertia, kg m^2
  neV3 GetInertiaTensor() const;
  void SetMass(float mass);                  // kg; leaves the inertia as it is
  float GetMass() const;
  void SetSleepingParameter(float sleepingParameter);  // kept; bodies in play never fall asleep
  float GetSleepingParameter() const;

  void SetUserData(uintptr_t cookie);        // wide enough for a pointer
  uintptr_t GetUserData() const;
  void SetOwner(int32_t kind, int32_t index);  // a tagged owner for the game (kind of record and its index)
  int32_t GetOwnerKind() const;
  int32_t GetOwnerIndex() const;
  void SetCollisionID(int32_t collisionId);  // 0 .. neMaxCollisionIds - 1, clamped
  int32_t GetCollisionID() const;

  neV3 GetPos() const;
  void SetPos(const neV3& pos);
  neM3 GetRotationM3() const;
  void SetRotation(const neM3& rotation);    // an orthonormal matrix
  neT3 GetTransform() const;                 // column w words 0, pos.w 1: a GL column-major matrix

  neV3 GetVelocity() const;
  void SetVelocity(const neV3& velocity);
  neV3 GetAngularVelocity() const;           // world frame, rad/s
  neV3 GetAngularMomentum() const;           // world frame, the body's rotational state
  void SetAngularMomentum(const neV3& angularMomentum);
  neV3 GetVelocityAtPoint(const neV3& offset) const;  // velocity of the point at a world-frame offset from the position

  void GravityEnable(bool enable);
  bool GravityEnable() const;
  // Inactive bodies take no part in anything (no motion, collisions, sensing or controllers) and keep their
  // pose; posing them keeps them inactive. The hint is not used.
  void Active(bool active, neRigidBody* hint = nullptr);
  bool Active() const;

  neSensor* AddSensor();                     // never null
  neSensor* BeginIterateSensor();            // sensors in the order added, then null
  neSensor* GetNextSensor();
  // period 0 or 1: every sub-step; n > 1: every n-th sub-step.
  neRigidBodyController* AddController(neRigidBodyControllerCallback* callback, int32_t period = 0);

 protected:
  neRigidBody() = default;
  ~neRigidBody() = default;
};

// The simulator owns every body, geometry, sensor, controller and the terrain; DestroySimulator frees all.
class neSimulator {
 public:
  // gravity null means (0, -9.81, 0). The allocator is not used. Never returns null.
  static neSimulator* CreateSimulator(const neSimulatorSizeInfo& sizeInfo, void* allocator = nullptr,
                                      const neV3* gravity = nullptr);
  static void DestroySimulator(neSimulator* simulator);  // null is allowed

  neRigidBody* CreateRigidBody();            // never null
  int32_t GetRigidBodyCount() const;

  // false for an index outside 0 .. neMaxMaterials - 1. Unset materials have friction 0.5, restitution 0.
  bool SetMaterial(int32_t index, float friction, float restitution);
  bool GetMaterial(int32_t index, float& friction, float& restitution) const;

  // Copies the mesh, replacing any earlier terrain. Triangles with an index outside the vertices are
  // dropped. Terrain materials are clamped to 0 .. neMaxMaterials - 1.
  void SetTerrainMesh(const neTriangleMesh* mesh);
  int32_t GetTerrainTriangleCount() const;

  neCollisionTable* GetCollisionTable();
  void SetCollisionCallback(neCollisionCallback* callback);  // null: no reports
  neV3 Gravity() const;

  // n equal sub-steps of sec / n (n below 1 counts as 1); nothing happens when sec is not above 0.
  void Advance(float sec, int32_t nSteps = 1, nePerformanceReport* perfReport = nullptr);

 protected:
  neSimulator() = default;
  ~neSimulator() = default;
};

// Box inertia as the game's tuning expects it: isotropic, 2/3 * m * (largest full side)^2 on each axis.
neV3 neBoxInertiaTensor(const neV3& boxSize, float mass);
neV3 neBoxInertiaTensor(float width, float height, float depth, float mass);
