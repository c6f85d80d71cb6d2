// Checkpoint markers. Not built yet: nothing is drawn.
#include "render/markers.h"

void DrawCheckpointMarkers() {}
