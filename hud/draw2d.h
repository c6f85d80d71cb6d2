// Small 2D drawing pieces shared by the loading screen, the HUD and the menus (immediate mode, in
// whatever 2D view the caller has set up).
#pragma once

#include <cstdint>

// Binds a textureTable entry's texture on the active unit; an entry outside the table or never
// loaded binds none.
void BindTableTexture(int32_t entry);

// An axis-aligned quad with texture coordinates (u0, v0) at (x0, y0) and (u1, v1) at (x1, y1).
void DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
