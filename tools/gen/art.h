// Drawing on generator images: colours, shapes, noise and FreeType text. Coordinates are as viewed
// (y = 0 is the top row of the picture); the image itself stores rows bottom-up.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tools/writers.h"

namespace gen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // 0..1
};
inline Rgba Mix(Rgba x, Rgba y, float k)
{
    return {x.r + (y.r - x.r) * k, x.g + (y.g - x.g) * k, x.b + (y.b - x.b) * k, x.a + (y.a - x.a) * k};
}

// Deterministic value noise in 0..1 (hash of integer lattice, smooth interpolation).
float Hash01(int x, int y, int seed);
float ValueNoise(float x, float y, int seed);
float Fbm(float x, float y, int seed, int octaves);

void Fill(vtw::Image& im, Rgba c);
Rgba Get(const vtw::Image& im, int x, int y);
void Put(vtw::Image& im, int x, int y, Rgba c);
// "Over" blend of c with coverage k onto the pixel; alpha channels accumulate coverage.
void Blend(vtw::Image& im, int x, int y, Rgba c, float k);
void Add(vtw::Image& im, int x, int y, Rgba c, float k);
void FillRect(vtw::Image& im, float x0, float y0, float x1, float y1, Rgba c);
void FrameRect(vtw::Image& im, float x0, float y0, float x1, float y1, float width, Rgba c);
void FillCircle(vtw::Image& im, float cx, float cy, float r, Rgba c, float soft = 1.0f);
void Ring(vtw::Image& im, float cx, float cy, float r0, float r1, Rgba c);
void FillPolygon(vtw::Image& im, const float* xy, int count, Rgba c);
void FillPolygon(vtw::Image& im, std::initializer_list<float> xy, Rgba c);
void Line(vtw::Image& im, float x0, float y0, float x1, float y1, float width, Rgba c);
// Vertical gradient from top colour to bottom colour over the rect.
void GradientRect(vtw::Image& im, float x0, float y0, float x1, float y1, Rgba top, Rgba bottom);
// A soft radial blob: alpha (or brightness) 1 at the centre falling to 0 at r, with exponent.
void RadialAlpha(vtw::Image& im, float cx, float cy, float rx, float ry, float power);

// FreeType text. Returns the advance in pixels. align: 0 left, 1 centre, 2 right of x.
float DrawText(vtw::Image& im, const std::string& text, float x, float baseline, float pixels, Rgba c,
               int align = 0, bool bold = true);
float TextWidth(const std::string& text, float pixels, bool bold = true);

// Halves both sides with a 2x2 box filter (draw big, store small: smoother edges).
vtw::Image Halved(const vtw::Image& im);

// Makes a tangent-space normal map (RGB, flat = 128,128,255) from a height function sampled on the image.
vtw::Image NormalMapFromHeight(const vtw::Image& height, float strength);

bool SaveTga(const std::string& path, const vtw::Image& im);
bool SaveBmp(const std::string& path, const vtw::Image& im);

// FreeType font files used by the generator.
const char* FontPath(bool bold);

}  // namespace gen
