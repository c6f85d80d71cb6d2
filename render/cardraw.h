// Drawing of the race cars in the scene's three passes. Main thread only.
#pragma once

#include <cstdint>

// pass 0 bodies and wheels, 1 glass, 2 effects (exhaust, checkpoint markers) and car lights.
void DrawRacerCars(int32_t pass);
