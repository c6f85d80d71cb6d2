// Car repainting: the paint textures of a car slot composed from a colour and the slot's texture
// layers. The layer sources live for the whole run; main thread only, main context current.
#pragma once

#include <cstdint>

#include "assets/scene.h"
#include "assets/texture.h"

class Model;

constexpr int kPaintTileSize = 256;   // composed in the window in tiles of this size

extern Texture carPaintTextureA;                    // band layer over rows 384..640; empty unless given an image
extern Texture carPaintTextureB;                    // band layer over rows 636..1020; empty likewise
extern Texture carPaintLayersA[kCarSlots];          // alpha layer of carPaintTextures, by slot
extern Texture carPaintLayersB[kCarSlots];          // alpha layer of carPaintTextures2, by slot
extern Model* carSecondPaintModels[kCarSlots];      // its first material texture goes into carPaintTextures2; null = none

// Declared with the renderer's entry points (render/renderer.h):
// void RepaintCarTextures(int32_t slot, float red, float green, float blue);
// Slots 0..kCarPaintSlots-1 that hold a car model are composed; any other slot, or a slot whose body
// model is not loaded, changes nothing. A layer without a texture is left out. Afterwards depth test on,
// blending off, texturing on, the projection popped and the screen's viewport and projection loaded.

// The paint textures (24 MB of texels) are composed for the menus and read by no race frame: the
// race-loading screen calls this before the hand-over, which leaves each with one texel, and a
// repaint gives its slot's two textures their full storage again first. Names and sampling stay.
void ReleasePaintStorage();
