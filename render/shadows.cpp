// Car shadows and underglow. Not built yet: nothing is drawn.
#include "render/shadows.h"

void DrawCarShadowsAndUnderglow() {}
