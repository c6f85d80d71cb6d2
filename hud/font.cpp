// The fonts' display lists. Not built yet: no lists are made, so there is nothing to free.
#include "hud/font.h"

uint32_t font1ListBase = 0;
uint32_t font2ListBase = 0;

void FreeFont1Lists() {}
void FreeFont2Lists() {}
