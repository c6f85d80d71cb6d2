// Drawing of the traffic cars and the physics props in the race scene. Main thread only.
#pragma once

#include <cstdint>

// pass 0 bodies and wheels, 1 glass, 2 lights.
void DrawTrafficCars(int32_t pass);
// The props from their draw copies, with the Map program current.
void DrawPhysicsProps();
