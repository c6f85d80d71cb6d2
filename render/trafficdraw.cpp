// Traffic car and prop drawing. Not built yet: nothing is drawn.
#include "render/trafficdraw.h"

void DrawTrafficCars(int32_t) {}

void DrawPhysicsProps() {}
