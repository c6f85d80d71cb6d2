// The race's physics world: the simulator with its materials and collision table, the terrain, the start
// grid, and the collision callback with its impact and crash sounds.
// Race lifetime: built by CreatePhysicsWorld at the race load, gone after DestroyPhysicsWorld at the
// unload. Worker thread only, except impactFlash, which the main thread's post-processing lowers.
#pragma once

#include <atomic>
#include <cstdint>

class neRigidBody;
class neSimulator;
struct neCollisionInfo;

// Material indices of the race's geometries.
enum PhysicsMaterial : int32_t {
  MaterialGround = 0,   // every terrain triangle
  MaterialChassis = 1,  // race-car chassis boxes, traffic-car boxes
  MaterialProp = 2,     // every prop box
  MaterialWheel = 3,    // race-car wheel spheres
};
constexpr int kPhysicsMaterialCount = 4;

constexpr int32_t BodyCollisionId = 0;      // collision id of every rigid body of a race
constexpr int32_t TerrainCollisionId = -1;  // the id the terrain counts as

// Who owns a body: the tagged owner every race body carries (neRigidBody::SetOwner with the kind as
// an int32_t). The index is the car's record index, or for a prop body the prop index x 10 + the body
// number. MakeBodyOwner packs the same pair into one user-data word for code that wants it there too.
enum class BodyOwnerKind : uint32_t {
  None = 0,
  RaceCar = 1,
  TrafficCar = 2,
  Prop = 3,
};
constexpr uint32_t kBodyOwnerIndexBits = 28;
constexpr uint32_t kBodyOwnerIndexMask = (1u << kBodyOwnerIndexBits) - 1u;

constexpr int32_t OwnerKindId(BodyOwnerKind kind) { return static_cast<int32_t>(kind); }
constexpr uint32_t MakeBodyOwner(BodyOwnerKind kind, int32_t index) {
  return (static_cast<uint32_t>(kind) << kBodyOwnerIndexBits) | (static_cast<uint32_t>(index) & kBodyOwnerIndexMask);
}

// The prop body an impact sound is playing at; the camera's listener update places the sound there and
// frees the slot. Indexed like impactSounds: group x 4 + number.
struct ImpactSoundSlot {
  uint8_t active = 0;
  neRigidBody* body = nullptr;  // the prop body that was hit; null after the world is destroyed
  int32_t propIndex = 0;
  int32_t part = 0;
};
constexpr int kImpactSoundSlots = 16;

extern neSimulator* physicsSimulator;  // the race's simulator; null while no race is loaded
extern ImpactSoundSlot impactSoundSlots[kImpactSoundSlots];
extern std::atomic<float> impactFlash;  // 1.0 on a crash of the player's car; post-processing lowers it

// Builds the race's world: simulator, materials, traffic bodies, the four cars on the start grid, the
// terrain from physicsModel, the props' bodies, the collision table and callback, and starts the race's
// looping sounds silent. Needs a route of at least two points, physicsModel and every car's model.
void CreatePhysicsWorld();

// Destroys the race's world and clears every body pointer that pointed into it (cars, traffic, props,
// impact-sound slots). Safe to call when no world exists.
void DestroyPhysicsWorld();

// Hands physicsModel's vertices and triangles to the simulator as its terrain, then deletes the model.
void LoadPhysicsTerrain(neSimulator* sim);

// The collision callback: prop impact sounds, bump timers, the player's crash sounds, contact values.
void HandleCollision(neCollisionInfo& info);
