// The front end's per-frame pass: screen state machine, fade, menus and the pointer. Main thread.
#pragma once

// One front-end frame; runs whenever the current screen is not the race.
void RunFrontEndFrame();
