// The splash and loading screen. Not built yet: it only advances splashTimer, so the start-up
// load begins at its usual time.
#include "hud/splash.h"

#include "shell/shell.h"

void DrawSplashLoadingScreen()
{
    splashTimer.store(splashTimer.load() + 0.01f * dt100.load());
}
