// The option rows: the focus bar and the switches of the graphics and sound screens. Being built.
#include "frontend/frontend_local.h"
#include "frontend/screens.h"

uint8_t resolutionEdited = 0;
int32_t resolutionEditIndex = 0;

void DrawOptionCursor(float) {}
void DrawOptionSwitch(float, float, int32_t, bool) {}
