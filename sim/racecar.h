// The race cars: the record of each car (inputs, chassis state, progress, times, effects) and its body.
// Race lifetime: the records live for the whole process and are not rebuilt between races; the race
// loader and CreatePhysicsWorld reset what a race needs. Worker thread writes the live and Step fields;
// the main thread copies the Step fields while the worker waits and reads only the Draw fields.
#pragma once

#include <cstdint>

#include "physics/ne_math.h"

class neRigidBody;
class neRigidBodyController;
class neSimulator;

constexpr int kRaceCarRecords = 8;  // records in raceCars; only the first MaxRaceCars are used
constexpr int MaxRaceCars = 4;      // cars in a race: 0 the player, 1 to 3 the computer (or police)
constexpr int kCarWheels = 4;       // wheels 0, 1 front axle; 2, 3 rear axle; even numbers on the +z side
constexpr int kCarSpecWords = 13;   // words of the catalogue car record copied by the race loader
constexpr int kSkidRingSlots = 400; // slots of one wheel's tyre-mark ring
constexpr int kSmokeRingSlots = 100;  // slots of one wheel's smoke ring

// Minutes, seconds and hundredths of a race, lap or best-lap time.
struct RaceTime {
  int32_t minutes = 0;
  int32_t seconds = 0;
  float hundredths = 0.0f;
};

// The sound and effect values a car's update leaves for the network, in the order the packet copies them.
struct RaceCarFx {
  uint8_t fxDustA = 0;                           // respawn flag of the first dust emitter
  uint8_t fxDustB = 0;                           // respawn flag of the second dust emitter
  uint8_t fxFireOn = 0;                          // respawn flag of the exhaust fire emitter
  float fxFireAlpha = 0.0f;                      // initial alpha of the fire emitter
  float fxFireColour[3] = {0.0f, 0.0f, 0.0f};    // colour of the fire emitter (r, g, b)
  uint8_t fxSmokeOn = 0;                         // respawn flag of the exhaust smoke emitter
  float fxSmokeAlpha = 0.0f;                     // initial alpha of the smoke emitter
  float fxSkidGain = 0.0f;                       // gain of the car's skid sound
  float fxEngineLayerGain[3] = {0.0f, 0.0f, 0.0f};  // gains of the three engine layers (human cars)
  float fxEngineLayerPitch = 0.0f;               // pitch of the three engine layers (human cars)
  float fxEngineGain = 0.0f;                     // gain of the single engine source
  float fxEnginePitch = 0.0f;                    // pitch of the single engine source
  float fxAmbientGain = 0.0f;                    // gain of the ambient loop (human cars)
  float fxWindGain = 0.0f;                       // gain of the wind loop (human cars)
  int32_t fxGearEvent = 0;                       // 1 in the update of a gear change (remote cars)
  int32_t fxNitroEvent = 0;                      // 1 nitro burns, 2 does not, 0 nothing (remote cars)
  int32_t fxCheckpoint = 0;                      // 1 in the update that reaches a checkpoint (human cars)
  int32_t fxCrashEvent = 0;                      // 1 light crash, 2 heavy crash, 0 none (remote cars)
};

// One race car. Rates "per unit" are per unit of dt100 (a hundredth of a second of frame time).
class RaceCar {
 public:
  RaceCar();
  virtual ~RaceCar();

  // Creates the car's body in the simulator at pos, its +x axis along the horizontal part of heading,
  // and resets the per-race state. model must be set; the body belongs to the simulator.
  void CreateBody(neSimulator* sim, const neV3& pos, const neV3& heading);

  // The chassis: wheel sensors, springs, dampers, grip, drive and drag for one physics sub-step.
  // Called by the car body's controller only.
  void ControlChassis(neRigidBodyController* controller);

  // Tyre marks and smoke of one wheel on the ground, once per sub-step: contact point, surface normal,
  // body velocity at the contact, the car's axes, the wheel's spin ratio (0 for front wheels).
  void EmitTyreEffects(int wheel, const neV3& contact, const neV3& normal, const neV3& velocity,
                       const neV3& forward, const neV3& up, const neV3& side, float spinRatio);

  // The player's driving of car 0 and the computer driver of cars 1 to 3, once per simulation step
  // before the physics advances; step is dt100.
  void UpdatePlayer(float step);
  void UpdateAi(float step);

  // Network play: on a host a remote player's driving of car slot + 1 from the slot's controls, in
  // place of UpdateAi; on a client the received effect values played on this machine's sounds.
  void UpdateRemotePlayer(float step, int32_t slot);
  void ApplyReplicatedEffects();

  neRigidBody* body = nullptr;          // chassis body in the race's world; null while no world exists
  float wheelDrop[kCarWheels] = {};     // 1.25 minus the wheel sensor's depth
  float wheelDropStep[kCarWheels] = {};
  float wheelDropDraw[kCarWheels] = {};
  int32_t index = -1;                   // 0 to 3 in a race, -1 in a record not in use
  float driveForce = 0.0f;              // signed force per rear wheel on the ground, positive forward
  float bumpTimer = 0.0f;               // 2.0 when the chassis touched a wheel; the computer coasts while > 0
  float throttle = 0.0f;                // engine load 0 to 1
  float speed = 0.0f;                   // length of the body's velocity, m/s
  float targetRpm = 0.0f;               // 1000 to 7500
  float rpm = 0.0f;                     // engine speed heard and shown
  float steerInput = 0.0f;              // -0.7 to 0.7, positive to the car's left
  float steerAngle = 0.0f;              // shown steering, follows steerInput at 0.02 per unit
  float slipRatio = 0.0f;               // sideways share of the body's velocity
  float wheelSpin[kCarWheels] = {};     // wheel angles for drawing
  float wheelSpinStep[kCarWheels] = {};
  float wheelSpinDraw[kCarWheels] = {};
  int32_t aiPathIndex = 0;              // computer driver: route point approached
  int32_t aiLookAheadIndex = 0;         // computer driver: look-ahead route point
  int32_t model = 0;                    // car model 0 to 17 (15 and 16 police); set before CreateBody
  float aiReverseTimer = 0.0f;          // computer driver: time slow, then time left reversing
  uint8_t aiReversing = 0;              // computer driver is reversing
  float brakeLight = 0.0f;              // smoothed brake-light glow 0 to 1
  uint8_t reverseEngaged = 0;           // player: the next brake press engages reverse
  uint8_t braking = 0;                  // player: the brake key is held
  float nitro = 0.0f;                   // 0 to 100: used (player) or tank left (remote car)
  uint8_t nitroExhausted = 0;           // player: nitro blocked until nitro is back at 0
  int32_t gear = 0;                     // -1 reverse, 0 neutral, 1 to 5
  float backfire = 0.0f;                // 2.0 at a gear change, falls 0.025 per unit
  float headlightLevel = 0.0f;          // scales the light glows
  float brakeLights = 0.0f;             // brake lamps 0 or 1
  float reverseLights = 0.0f;           // reverse lamps 0 or 1
  float crashCooldown = 0.0f;           // grows 0.005 per unit per sub-step; crash sound only above 2
  int32_t lap = 0;                      // lap counter
  int32_t nextCheckpoint = 0;           // route index of the next checkpoint
  int32_t checkpointsPassed = 0;
  int32_t place = 0;                    // race place 1 to 4, recomputed every sub-step
  float pathFraction = 0.0f;            // 0 to 1 toward the nearest route point
  int32_t pathPoint = 0;                // nearest route point reached
  int32_t lastPathPoint = 0;            // route point of the last progress gain (recovery reference)
  float progress = 0.0f;                // ranking key
  int32_t driverTag = 0;                // 0 local player, -1 computer, n + 1 remote player n
  int32_t gridIndex = 0;                // index at race creation
  float revPhase = 0.0f;                // computer driver's revving phase before the start
  float leanX = 0.0f;                   // body lean about x, degrees (network client only)
  float leanXStep = 0.0f;
  float leanXDraw = 0.0f;
  float leanZ = 0.0f;                   // body lean about z, degrees (network client only)
  float leanZStep = 0.0f;
  float leanZDraw = 0.0f;
  float leanBoost = 0.0f;               // extra x lean, drawn 2.5 times (network client only)
  float leanBoostStep = 0.0f;
  float leanBoostDraw = 0.0f;
  float remoteThrottle = 0.0f;          // remote player's smoothed engine control 0.65 to 1
  float skidLevel = 0.0f;               // tyre skid 0 to 1
  float wheelspinLevel = 0.0f;          // wheelspin 0 to 1
  int32_t skidHead[kCarWheels] = {};    // next slot of each wheel's tyre-mark ring, 0 to 399
  int32_t skidHeadStep[kCarWheels] = {};
  int32_t skidHeadDraw[kCarWheels] = {};
  uint8_t markActive[kCarWheels] = {};  // a tyre mark is being laid
  neV3 markCentre[kCarWheels];          // centre of the last mark end laid
  neV3 markLeft[kCarWheels];            // first corner of the last mark end
  neV3 markRight[kCarWheels];           // second corner of the last mark end
  float markAlpha[kCarWheels] = {};     // opacity of the last mark end
  float smokeTimer[kCarWheels] = {};    // time since the last smoke puff
  uint8_t smokeActive[kCarWheels] = {}; // smoke is being emitted
  neV3 smokeLastPos[kCarWheels];        // where the last puff was emitted
  int32_t smokeHead[kCarWheels] = {};   // next slot of each wheel's smoke ring, 0 to 99
  neV3 bodyPos;                         // copied from the body every sub-step
  neM3 bodyRotation = {};               // copied from the body every sub-step
  neV3 angularVelocity;                 // copied from the body every sub-step
  neV3 angularMomentum;                 // copied from the body every sub-step
  neV3 velocity;                        // body velocity as the driving code last read it
  neV3 velocityStep;
  neV3 velocityDraw;
  float speedBlendDraw = 0.0f;
  float speedBlendStep = 0.0f;
  float speedBlend = 0.0f;              // speed effect 0 to 1
  float nitroGlowDraw = 0.0f;
  float nitroGlowStep = 0.0f;
  float nitroGlow = 0.0f;               // nitro effect 0 to 1
  float respawnCooldown = 0.0f;         // 1.0 right after a recovery, falls to 0
  float respawnCooldownStep = 0.0f;
  float respawnCooldownDraw = 0.0f;
  RaceTime raceTime;                    // time since the start
  RaceTime lapTime;                     // time of the current lap
  RaceTime bestLap;                     // best completed lap
  int32_t trapBest = 0;                 // best speed-trap score
  int32_t trapSum = 0;                  // sum of speed-trap scores
  int32_t trapCount = 0;                // scores counted (pursuit: the integer progress index)
  int32_t trapAverage = 0;              // trapSum / trapCount
  float arrestMeter = 0.0f;             // 0 to 100
  int32_t arrestedCount = 0;            // racers held (police chase, car 0)
  float exhaustFactor = 0.0f;           // 1.0; 2.0 or 3.0 while nitro burns
  float remoteNitroFactor = 0.0f;       // 1.0; 1.5 while a remote player's nitro burns
  neV3 frontWheelDir;                   // forward axis turned by the steering
  neV3 aimDir;                          // forward axis laid flat and normalised
  neV3 contactPoint;                    // body-frame point of the latest contact
  float crashGain = 0.0f;               // contact intensity 0 to 1
  float contactFlag = 0.0f;             // 1.0 once the body has had a contact
  int32_t carSpec[kCarSpecWords] = {};  // catalogue words scoop to reserved (parts, decals, paint, neon)
  RaceCarFx fxState;                    // sound and effect values of the last update
};

extern RaceCar raceCars[kRaceCarRecords];

// Start points of the wheel sensors in the body frame; the x values are replaced by the axle table's.
extern const neV3 wheelSensorOffsets[kCarWheels];

// Body-frame x of a wheel of a car model, from the axle table (front positive, rear negative).
float CarWheelX(int model, int wheel);

// The horizontal yaw that turns a body's +x axis along heading: arccos(hx / |h|), negated when hz > 0.
float HeadingYaw(const neV3& heading);

// The rotation RotateXYZ(0, HeadingYaw(heading), 0).
neM3 HeadingRotation(const neV3& heading);
