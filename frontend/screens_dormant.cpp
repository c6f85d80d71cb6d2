// The screens no path of the game reaches: tuning, parts, paint and title. Being built.
#include "frontend/frontend_local.h"

void RunPerformanceScreen() {}
void RunPartScreen() {}
void RunPaintScreen() {}
void RunTitleScreen() {}
