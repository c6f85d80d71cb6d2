// Car shadows and underglow in the opaque layer of the race scene. Main thread only.
#pragma once

void DrawCarShadowsAndUnderglow();
