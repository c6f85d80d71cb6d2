// Panels with their moving shine, the tuning panels and the stat bars. Being built.
#include "frontend/frontend_local.h"
#include "frontend/screens.h"

float statBarValues[3] = {0.5f, 0.5f, 0.5f};

void DrawShinePanel(int32_t, float, float, float) {}
void DrawShineBanner(int32_t, float) {}
void DrawWideShinePanel(int32_t, float) {}
void DrawPerformancePanel(bool) {}
void DrawPartsPanel(bool) {}
void DrawStatBar(float, int32_t) {}
