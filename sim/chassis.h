// The race cars' chassis: the rules the chassis controller applies to a car body in every physics
// sub-step (grip, drag, places). Worker thread only, inside the physics step.
#pragma once

#include "physics/ne_math.h"

// Suspension and tyres per axle: index 0 the front wheels (0, 1), 1 the rear wheels (2, 3).
constexpr float kSpringStiffness[2] = {2000.0f, 3000.0f};
constexpr float kDamping = 250.0f;
constexpr float kSpringDeadZone = 0.15f;    // sensor depth that carries no spring force
constexpr float kSlidingGrip[2] = {250.0f, 230.0f};  // sideways grip from 1 m/s of sliding on
constexpr float kSlowGrip = 230.0f;         // times the square root of a sliding speed below 1 m/s
constexpr float kSensorReach = 1.25f;       // wheelDrop = kSensorReach - depth
constexpr float kSpinPerMetre = 0.706858f;  // wheel angle per metre rolled, per unit of dt100
constexpr float kDriveSpinFactor = 10.0f;   // drive spin of a rear wheel per unit of throttle
constexpr float kSteerSlew = 0.02f;         // shown steering, per unit
constexpr float kSteerLimit = 0.7f;
constexpr float kDriftAimTurn = -2.35f;     // the drift aim turns the other way, 2.35 times as far

// Size of the sideways grip force of a wheel sliding at the given speed (0 when it does not slide).
float SideGrip(float slidingSpeed, bool frontWheel);

// Air and rolling drag of a body moving with velocity V. Which terms apply is chosen by the rounded
// length of V's unit vector, as the car's top speed is tuned to it (see chassis.cpp).
neV3 ChassisDrag(const neV3& velocity);

// Place 1 to 4 of race car `car` among cars 0 to 3: 4 minus the other cars with strictly lower progress.
int RacePlace(int car);
