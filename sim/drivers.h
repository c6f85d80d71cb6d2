// The car drivers: the player's keyboard driving (car 0) and the computer drivers of the rivals and the
// police (cars 1 to 3), RaceCar::UpdatePlayer and RaceCar::UpdateAi, run by the physics step.
// Worker thread only. The globals below live for the process and are not reset between races.
#pragma once

class RaceCar;

constexpr float kPlayerShiftPause = 0.25f;   // seconds without drive after a gear change
constexpr float kMinEngineVolume = 0.65f;    // loudness right after a gear change and off power
constexpr float kNitroFull = 100.0f;         // nitro used when it blocks
constexpr float kSteerLock = 0.7f;           // steering input limit either way

extern float playerShiftTimer;   // shift pause, falls by 0.01 per unit; no drive while above 0
extern float engineVolume;       // loudness of the player's engine layers, 0.65 to 1
extern float aiWobblePhase;      // weave phase shared by the computer cars, advanced by each in turn

// Index of the driving key k (0 steer left, 1 steer right, 2 accelerate, 3 brake and reverse, 4 nitro)
// is held: its bound code is 1..255 and keyDown of it is set. Other codes are never held.
bool DrivingKeyHeld(int k);

// The computer driver's rubber band: speed factor s and base target speed V from the gap G to the
// leader (plus 10 points) and the lead gap G* of the front-most computer car.
void RubberBand(float gap, float leadGap, float* speedFactor, float* baseSpeed);

// Target speed for the corner angle c ahead (radians): full V up to 0.2, a fifth from 1.0 on, never
// below 6.
float CornerSpeed(float cornerAngle, float baseSpeed);

// Replaces a non-finite drive force or steering input with 0, so that nothing reaches the body.
void ClearNonFiniteInputs(RaceCar& car);
