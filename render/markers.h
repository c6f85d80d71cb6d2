// The glowing columns at the player's next checkpoint. Main thread only.
#pragma once

void DrawCheckpointMarkers();
