// Quick race and police chase screens. Being built.
#include "frontend/frontend_local.h"

void RunQuickRaceScreen() {}
void RunPoliceChaseScreen() {}
