// Race loading, race unloading and the results table. Being built.
#include "frontend/frontend_local.h"

void RunRaceLoadingScreen() {}
void RunRaceUnloadingScreen() {}
void RunFinishTableScreen() {}
