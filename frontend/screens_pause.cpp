// Pause, restart and exit screens. Being built.
#include "frontend/frontend_local.h"

void RunPauseScreen() {}
void RunRestartRaceScreen() {}
void RunExitRaceScreen() {}
