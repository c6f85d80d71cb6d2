// Race rules: the race phase state, clocks, route position and progress, checkpoints and laps, places,
// speed-trap scores, the pursuit arrest meter, the chase holds, the start hold, the finish and recovery.
// Race lifetime: the phase state is reset by the race load. The worker writes it inside the simulation
// step; the main thread reads it, clears raceCountdown and advances racePhaseTimer, so those are atomics.
#pragma once

#include <atomic>
#include <cstdint>

#include "physics/ne_math.h"

class RaceCar;

constexpr int kRaceLaps = 4;                    // laps of every race
constexpr float kReachDistance = 22.5f;         // a point is reached strictly closer than this
constexpr float kRecoveryDistance = 70.0f;      // a human car farther from its last progress point is put back
constexpr float kUpsideDownLimit = 2.0f;        // seconds on the roof or side before a recovery
constexpr float kArrestFull = 100.0f;           // arrest meter and hold meter limit
constexpr float kPursuitDistance = 20.0f;       // the police car raises the player's meter inside this
constexpr float kChaseDistance = 10.0f;         // the player's police car raises a racer's meter inside this
constexpr int kNetStateRaceOver = 8;            // the host's network state at the end of the race

// Race phase state.
extern int raceLaps;                            // 4
extern std::atomic<uint8_t> raceCountdown;      // 1 until the start countdown clears it (main thread)
extern std::atomic<uint8_t> raceOver;           // 1 once the race has ended
extern std::atomic<float> racePhaseTimer;       // seconds of the race phase; 0 at the end of the race
extern std::atomic<int> netHostState;           // kNetStateRaceOver once the race has ended
extern float playerUpsideDownTimer;             // recovery timer of the player's car
extern float remoteUpsideDownTimer;             // recovery timer shared by remote players' cars

// Who drives a car, for the variants of the rules.
enum class RaceDriver { Player, Computer, Remote };

// A time compares as minutes * 10000 + seconds * 100 + hundredths.
float TimeKey(int minutes, int seconds, float hundredths);

// Adds dt hundredths to a clock; at 100 or more the hundredths restart from 0 (the excess is dropped)
// and the seconds rise, at 60 seconds the minutes.
void AdvanceClock(int& minutes, int& seconds, float& hundredths, float dt);

// Speed-trap score of a speed in m/s; a computer car's is 1.01 times the player's, truncated again.
int TrapScore(float speed, bool computer);

// Place of car i from the progress of cars 0..3: 4 minus the cars strictly behind it.
int PlaceFromProgress(const float progress[4], int i);

// Checkpoint kinds: 1, 4 and 5.
bool IsCheckpointKind(int kind);
// A route index brought into 0..racePathLastIndex (a real modulo).
int WrapRouteIndex(int i);
// True when the car's body is strictly within the reach distance of route point i.
bool CarReachesPoint(const RaceCar& car, int i);
// Distance of the car's body from route point i.
float DistanceToPoint(const RaceCar& car, int i);

// Race and lap clocks of one update, when the race runs (computer cars also only up to the last lap).
void RunRaceClocks(RaceCar& car, float dt, RaceDriver driver);

// Human cars: the furthest point within reach between the previous checkpoint (excluded) and the next
// one (included). Tests at most one lap of points and never crosses the start line. Sets pathPoint and
// pathFraction when one is found; returns whether one was.
bool FindRoutePosition(RaceCar& car);

// Progress of a human car (only rises) and of a computer car (from aiPathIndex).
void UpdateHumanProgress(RaceCar& car, bool playerCar);
void UpdateComputerProgress(RaceCar& car);

// The end of the race.
void EndRace();

// Checkpoint test at the end of an update: passes, laps, best lap, trap score, the next checkpoint.
void TestCheckpoint(RaceCar& car, RaceDriver driver);

// The start hold: while the countdown runs the car stands still with a token force and lit brake lamps.
void ApplyStartHold(RaceCar& car);

// After the finish the car brakes against its motion; lamps lights the brake lamps (human cars).
void ApplyFinishBraking(RaceCar& car, bool lamps);

// Upside-down timer, respawn cooldown and the recovery to the route of a human car.
void UpdateRecovery(RaceCar& car, float& upsideDownTimer, float dt, bool afterFinish);

// Puts a human car back on the route, four points behind its last progress point, facing along it.
void RecoverToRoute(RaceCar& car);

// The pursuit arrest meter (police car 3 near the player) and the chase holds (the player's police car
// near the racers), evaluated in the player's update.
void ApplyPursuitAndChase(float dt);

// Heading difference that never gives a non-number: 0 when either vector has no direction.
float SafeHeadingDelta(const neV3& a, const neV3& b);
