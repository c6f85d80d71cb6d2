// Settings the readers consult, for the fuzz builds that compile the readers without the game.
#include "shell/settings.h"

uint8_t textureCompression = 0;
int32_t anisotropicFiltering = 1;
