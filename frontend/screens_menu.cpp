// Main menu, options, graphics, sound, controls and quit screens. Being built.
#include "frontend/frontend_local.h"

void RunMainMenuScreen() {}
void RunOptionsScreen() {}
void RunGraphicsScreen() {}
void RunSoundScreen() {}
void RunControlsScreen() {}
void RunQuitScreen() {}
