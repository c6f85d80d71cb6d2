// Remote players' cars on a network host and the replicated effects of a network client.
// Race lifetime: ResetRemoteDrivers runs at the race load. Worker thread only.
#pragma once

#include "sim/racecar.h"

constexpr float kRemoteShiftPause = 0.25f;   // seconds without drive after a remote car's gear change

// Each remote car keeps its own shift pause and recovery timer, so one player's gear change or
// crash never holds another's car.
extern float remoteShiftTimers[MaxRaceCars];
extern float remoteUpsideDownTimers[MaxRaceCars];
extern float remoteSteerScale;               // steering scale of the remote car updated last

void ResetRemoteDrivers();

// The remote gearbox: the up and down shift tests scaled by the throttle u, in every gear (reverse
// too), applied only while u > 0.01. Returns the new gear.
int RemoteGearbox(int gear, float v, float u);
// The remote drive force of a gear before braking: no 160 cap, 0 above 32 m/s.
float RemoteGearForce(int gear, float v, float u, float power, float nitro);
// Steering input from the control: -steer x 0.7 x (50 - v) x 0.017, not clamped.
float RemoteSteerInput(float steer, float v);
