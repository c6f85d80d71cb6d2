// The front end's per-frame pass: screen state machine, fade, menus and the pointer. Main thread.
#pragma once

// One front-end frame; runs whenever the current screen is not the race.
void RunFrontEndFrame();

// The garage frame the pass draws under the menus: RenderGarageScene, unless a test or a benchmark
// replaces it (null draws none, so the last composite stays on screen). Main thread.
extern void (*garageSceneCallee)();

// Serves a repaint request of the menu pass and of the start-up frame: 100..103 repaint their car
// slot through frameCallees and clear it, 104..107 are cleared with no repaint, others stay.
void ServeRepaintRequest();
