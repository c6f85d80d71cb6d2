// The two bitmap fonts' display lists. Made by the renderer start-up, freed when the window closes.
// Main thread.
#pragma once

#include <cstdint>

extern uint32_t font1ListBase;  // first of font 1's 256 display lists, 0 = none
extern uint32_t font2ListBase;

void FreeFont1Lists();
void FreeFont2Lists();
