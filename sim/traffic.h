// Traffic cars: up to four civilian cars that drive the race route in the lane right of the route line,
// with one box, four wheel sensors and a chassis controller each. The records live for the whole process;
// their bodies belong to the race's physics world. Worker thread only, except the published matrices and
// the lamp and wheel fields, which the main thread reads from the step's copies.
#pragma once

#include <cstdint>

#include "physics/ne_math.h"
#include "physics/physics.h"

constexpr int kTrafficCarRecords = 4;      // records in trafficCars
constexpr int kTrafficWheels = 4;          // 0, 1 front; 2, 3 rear
constexpr float kTrafficLaneOffset = 8.0f; // lane target to the right of the route line, metres
constexpr float kTrafficFarDistance = 250.0f;

class TrafficCar {
 public:
  TrafficCar();
  virtual ~TrafficCar();

  // Creates the body in the simulator at pos; model must be set. The rotation stays the identity.
  void CreateBody(neSimulator* sim, const neV3& pos);
  // Puts the car at pos (raised by 0.5), its +x axis along direction, at rest.
  void Place(neV3 pos, neV3 direction);
  // The car's driver, once per simulation step before the physics advance.
  void Update(float dt100);
  // Springs, dampers, grip and drive for one physics sub-step; called by trafficCarController only.
  void ControlChassis(neRigidBodyController* controller);

  neRigidBody* body = nullptr;          // owned by the physics world; null while no world exists
  float wheelDrop[kTrafficWheels] = {}; // 1.25 minus the wheel sensor's depth
  float driveForce = 0.0f;              // per rear wheel on the ground, positive forward
  float steer = 0.0f;                   // -0.7 to 0.7, positive to the left
  float wheelSpin[kTrafficWheels] = {}; // wheel angles for drawing
  int32_t pathIndex = 0;                // route point the car heads for
  int32_t model = 0;                    // body type 0 or 1
  int32_t variant = 0;                  // 0 or 1, drawn anew at each placement
  float stuckTimer = 0.0f;              // time nearly stopped, then time left backing out
  uint8_t reversing = 0;                // backing out
  int32_t direction = 0;                // 0 along the route, 1 against it
  neV3 frontWheelDir;                   // forward axis turned by the steering
  uint8_t farAway = 0;                  // more than 250 from the player's car
  float leftSignal = 0.0f;              // turn-signal timers
  float rightSignal = 0.0f;
  float headlightLevel = 0.0f;          // 1, or flashing
  float leftLamp = 0.0f;                // indicator lamp levels 0 to 1
  float rightLamp = 0.0f;
  float hornCooldown = 0.0f;
  float flashTimer = 0.0f;              // headlight flash
  float blinkPhase = 0.0f;              // phase of the indicator and flash blinking
};

// The controller callback every traffic body carries.
class TrafficCarControllerCallback : public neRigidBodyControllerCallback {
 public:
  void RigidBodyControllerCallback(neRigidBodyController* controller, float timeStep) override;
};

extern TrafficCar trafficCars[kTrafficCarRecords];
extern TrafficCarControllerCallback trafficCarController;
extern int32_t nearestTrafficCar;   // traffic car nearest to the player in the last UpdateTraffic
extern int32_t engineTrafficCar;    // traffic car whose engine cityEngineSound plays
extern float cityEngineFade;        // 0 to 1, the fade-in of cityEngineSound after a change of car
extern int32_t hornSoundIndex;      // which of the three signalSounds is the horn
extern const neV3 trafficSensorOffsets[kTrafficWheels];  // y and z of the wheel sensors

// The traffic manager, once per simulation step after the physics advance: the nearest car's engine
// sound and the re-placement of one far-away car ahead of the player.
void UpdateTraffic();

// Turns v about the vertical axis by angle (radians): x' = cos a x + sin a z, z' = cos a z - sin a x.
void RotateAboutY(neV3* v, float angle);
