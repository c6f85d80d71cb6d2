// Menu buttons and their actions by screen and kind; the hover flags. Being built.
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "shell/shell.h"

uint8_t menuHoverFlags[kWidgetSlotCount] = {};
float widgetAnim[kWidgetSlotCount] = {};

void DrawMenuButton(float, float, float, const char*, int32_t, int32_t) {}
void ClearMenuHoverFlags()
{
    for (uint8_t& flag : menuHoverFlags) flag = 0;
    clickLatch = 0;
}
void DrawHighlightBar(float, float) {}
void DrawQuickRace() {}
bool IsRaceCarShown() { return false; }
