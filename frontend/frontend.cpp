// The front end's screen state. The menus are not built yet: the pass draws nothing.
#include "frontend/frontend.h"

#include "frontend/screens.h"

std::atomic<int32_t> requestedScreen{ScreenRace};
std::atomic<int32_t> currentScreen{ScreenRace};
float screenFade = 0.0f;
int32_t menuCursorX = 0;
int32_t menuCursorY = 0;

void RunFrontEndFrame() {}
