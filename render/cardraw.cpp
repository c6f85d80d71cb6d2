// Race car drawing. Bodies, glass and lights are not drawn yet; the effects pass runs the exhaust
// and the checkpoint markers.
#include "render/cardraw.h"

#include "render/exhaust.h"
#include "render/markers.h"

void DrawRacerCars(int32_t pass)
{
    if (pass == 2) {
        EmitCarExhaust();
        DrawCheckpointMarkers();
    }
}
