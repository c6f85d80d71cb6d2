// The numbered textures: base/textures/tex00..60.tga and tex00..50.bmp (the glyph sheets come from fonts.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "tools/gen/art.h"
#include "tools/gen/gen.h"

namespace gen {

namespace {

constexpr float kPi = 3.14159265f;
using vtw::Image;

const Rgba kWhite{1, 1, 1, 1};
const Rgba kBlack{0, 0, 0, 1};
const Rgba kAccent{0.1f, 0.75f, 1.0f, 1};   // the game's cyan
const Rgba kAccent2{1.0f, 0.45f, 0.1f, 1};  // and its orange
const Rgba kPanel{0.08f, 0.1f, 0.14f, 1};

Image Rgba4(int w, int h, Rgba c)
{
    Image im(w, h, 4);
    Fill(im, c);
    return im;
}

// White with a soft round alpha: smoke, fire, glows.
Image SoftBlob(int size, float power, Rgba c = kWhite)
{
    Image im = Rgba4(size, size, c);
    RadialAlpha(im, size / 2.0f, size / 2.0f, size / 2.0f, size / 2.0f, power);
    return im;
}

// Thin grey smoke: a round puff that is translucent even at its centre (alpha `peak`) and thins out
// smoothly to nothing at its rim, with a little cloudiness when a seed is given. Grey, not white, so the
// smoke darkens or lightens what is behind it only a little and stays below the bloom's threshold.
Image Smoke(int size, float peak, float grey, int seed = -1)
{
    Image im(size, size, 4);
    const float r = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            const float d2 = dx * dx + dy * dy;
            float a = d2 >= 1 ? 0.0f : peak * (1 - d2) * (1 - d2);
            if (seed >= 0) a *= 0.7f + 0.3f * Fbm(x * 6.0f / size, y * 6.0f / size, seed, 4);
            Put(im, x, y, {grey, grey, grey, a});
        }
    return im;
}

// The image stretched across to a new width with linear filtering; the rows stay as they are.
Image Widened(const Image& im, int width)
{
    Image out(width, im.height, im.channels);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = std::clamp((x + 0.5f) * im.width / width - 0.5f, 0.0f, float(im.width - 1));
            const int x0 = int(u), x1 = std::min(x0 + 1, im.width - 1);
            const float t = u - x0;
            for (int c = 0; c < im.channels; ++c)
                out.At(x, y)[c] = uint8_t(std::lround(im.At(x0, y)[c] * (1 - t) + im.At(x1, y)[c] * t));
        }
    return out;
}

// Horizon ring: distant ground up to the horizon, a skyline of far towers on it, haze fading upward.
// The ring stands on y = 0, below the city (kCityLift): its lowest rows are seen below the horizon past the
// farthest drawn road, so they are opaque ground in the far road's colour, shading into haze at the
// horizon, which lies about 13 rows up (the eye 52 m above the ring's foot, the ring 500 m high).
Image Horizon()
{
    const int groundTop = 128 - 12, hazeTop = 128 - 20;  // rows: ground below groundTop, blend to hazeTop
    const Rgba ground{0.12f, 0.12f, 0.12f, 1}, farHaze{0.36f, 0.4f, 0.48f, 1};
    Image im(512, 128, 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 512; ++x) {
            float haze = std::pow(float(y) / 127, 1.6f);
            Rgba c{0.62f, 0.68f, 0.78f, 0.85f * haze};
            if (y >= groundTop)
                c = Mix(farHaze, ground, std::min(1.0f, float(y - groundTop) / 4));
            else if (y >= hazeTop)
                c = Mix(c, farHaze, float(y - hazeTop + 1) / (groundTop - hazeTop + 1));
            Put(im, x, y, c);
        }
    // Skyline of far towers standing on the horizon.
    for (int x = 0; x < 512;) {
        int w = 6 + int(Hash01(x, 1, 5) * 18), h = 10 + int(Hash01(x, 2, 5) * 50);
        FillRect(im, x, groundTop - h, x + w, groundTop, {0.32f, 0.36f, 0.45f, 0.9f});
        x += w + int(Hash01(x, 3, 5) * 4);
    }
    return im;
}

Image TyreMark()
{
    Image im(64, 64, 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float across = std::fabs((x + 0.5f) / 32 - 1);
            float a = std::pow(std::max(0.0f, 1 - across), 0.6f) * (0.55f + 0.3f * Hash01(x / 4, y, 8));
            Put(im, x, y, {0.05f, 0.05f, 0.05f, a * 0.85f});
        }
    return im;
}

Image RadarDots()
{
    // Quarters (v = 1 at the top): UL player, UR others, LR others' pulse base, LL player's pulse base.
    Image im = Rgba4(128, 128, {1, 1, 1, 0});
    FillCircle(im, 32, 32, 18, {0.2f, 1, 0.3f, 1}, 2);
    FillCircle(im, 96, 32, 16, {1, 0.25f, 0.2f, 1}, 2);
    Ring(im, 96, 96, 20, 27, {1, 0.25f, 0.2f, 1});
    Ring(im, 32, 96, 20, 27, {0.2f, 1, 0.3f, 1});
    return im;
}

Image Arrows()
{
    // 2x2 sheet: upper left an arrow pointing left, upper right its glow, lower left the shine mask.
    Image im = Rgba4(256, 256, {1, 1, 1, 0});
    float arrow[] = {20, 64, 90, 18, 90, 44, 108, 44, 108, 84, 90, 84, 90, 110};
    FillPolygon(im, arrow, 7, {0.85f, 0.95f, 1, 1});
    Image glow = SoftBlob(128, 1.2f, kAccent);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            Put(im, 128 + x, y, Get(glow, x, y));
    GradientRect(im, 0, 128, 128, 256, {1, 1, 1, 0.9f}, {1, 1, 1, 0.0f});
    FillRect(im, 128, 128, 256, 256, {0, 0, 0, 0});
    return im;
}

Image EpisodeStrips()
{
    Image im = Rgba4(512, 512, {0, 0, 0, 0});
    for (int i = 0; i < 8; ++i) {
        float y0 = i * 64.0f;
        GradientRect(im, 4, y0 + 6, 508, y0 + 58, {0.15f, 0.3f, 0.45f, 0.9f}, {0.05f, 0.1f, 0.18f, 0.9f});
        char text[32];
        std::snprintf(text, sizeof text, "Episode %d", i + 1);
        DrawText(im, text, 256, y0 + 46, 34, kWhite, 1);
    }
    return im;
}

void IconCircle(Image& im, float cx, float cy)
{
    Ring(im, cx, cy, 30, 40, kWhite);
    Line(im, cx + 20, cy - 20, cx + 34, cy - 34, 6, kWhite);
    FillPolygon(im, {cx + 30, cy - 44, cx + 44, cy - 30, cx + 40, cy - 46}, kWhite);
}

Image RaceKindIcons()
{
    // Four columns: circle, speed, pursuit, chase.
    Image im = Rgba4(512, 128, {1, 1, 1, 0});
    IconCircle(im, 64, 64);
    // speed: a gauge with its needle
    Ring(im, 192, 72, 34, 42, kWhite);
    FillRect(im, 150, 72, 234, 118, {0, 0, 0, 0});
    Line(im, 192, 72, 218, 42, 6, kAccent2);
    FillCircle(im, 192, 72, 7, kWhite);
    // pursuit: a police light
    FillRect(im, 286, 60, 346, 84, kWhite);
    FillCircle(im, 300, 58, 12, {1, 0.2f, 0.2f, 1});
    FillCircle(im, 332, 58, 12, {0.2f, 0.4f, 1, 1});
    // chase: a star badge
    float star[20];
    for (int k = 0; k < 10; ++k) {
        float r = k % 2 ? 18 : 42, a = -kPi / 2 + k * kPi / 5;
        star[2 * k] = 448 + r * std::cos(a);
        star[2 * k + 1] = 66 + r * std::sin(a);
    }
    FillPolygon(im, star, 10, {1, 0.85f, 0.3f, 1});
    return im;
}

Image Panel(Rgba top, Rgba bottom, float alpha, bool border)
{
    Image im(256, 256, 4);
    Fill(im, {0, 0, 0, 0});
    GradientRect(im, 0, 0, 256, 256, {top.r, top.g, top.b, alpha}, {bottom.r, bottom.g, bottom.b, alpha});
    if (border)
        FrameRect(im, 2, 2, 254, 254, 3, {kAccent.r, kAccent.g, kAccent.b, 0.9f});
    return im;
}

Image ShineLayer()
{
    Image im(256, 256, 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float d = std::fabs((x - y) / 256.0f);
            Put(im, x, y, {1, 1, 1, 0.25f * std::max(0.0f, 1 - d * 3)});
        }
    return im;
}

Image Cards()
{
    // Left half the rating card, right half the bank card.
    Image im = Rgba4(512, 256, {0, 0, 0, 0});
    GradientRect(im, 8, 40, 248, 216, {0.9f, 0.75f, 0.25f, 1}, {0.6f, 0.45f, 0.1f, 1});
    FrameRect(im, 8, 40, 248, 216, 4, {1, 1, 1, 1});
    DrawText(im, "RATING", 128, 90, 34, kBlack, 1);
    float star[20];
    for (int k = 0; k < 10; ++k) {
        float r = k % 2 ? 16 : 38, a = -kPi / 2 + k * kPi / 5;
        star[2 * k] = 128 + r * std::cos(a);
        star[2 * k + 1] = 150 + r * std::sin(a);
    }
    FillPolygon(im, star, 10, kWhite);
    GradientRect(im, 264, 40, 504, 216, {0.2f, 0.45f, 0.75f, 1}, {0.08f, 0.2f, 0.4f, 1});
    FrameRect(im, 264, 40, 504, 216, 4, {1, 1, 1, 1});
    DrawText(im, "VORTALINE BANK", 384, 80, 24, kWhite, 1);
    FillRect(im, 290, 110, 340, 145, {0.85f, 0.75f, 0.3f, 1});
    DrawText(im, "0000 0000 0000", 384, 190, 22, kWhite, 1);
    return im;
}

Image ButtonFrame()
{
    // Upper half the back layer, lower half the front layer; the colour is unique to this texture.
    Image im = Rgba4(256, 128, {0, 0, 0, 0});
    GradientRect(im, 4, 4, 252, 60, {0.05f, 0.55f, 0.45f, 0.85f}, {0.02f, 0.3f, 0.25f, 0.85f});
    FrameRect(im, 4, 68, 252, 124, 4, {0.2f, 0.95f, 0.75f, 1});
    GradientRect(im, 8, 72, 248, 90, {1, 1, 1, 0.35f}, {1, 1, 1, 0});
    return im;
}

Image KeyIcons()
{
    // Drawn as five square cells, then widened to 512 so both sides are powers of two; the buttons
    // take a fifth of the width each, which squeezes the cells square again.
    Image im = Rgba4(320, 64, {0, 0, 0, 0});
    const char* keys[5] = {"Esc", "1", "2", "3", "Enter"};
    for (int k = 0; k < 5; ++k) {
        float x0 = k * 64.0f + 4;
        GradientRect(im, x0, 4, x0 + 56, 60, {0.9f, 0.9f, 0.9f, 1}, {0.6f, 0.6f, 0.62f, 1});
        FrameRect(im, x0, 4, x0 + 56, 60, 2, {0.2f, 0.2f, 0.2f, 1});
        DrawText(im, keys[k], x0 + 28, 40, k == 4 ? 15 : 24, kBlack, 1);
    }
    return Widened(im, 512);
}

Image Medals()
{
    // Drawn without blending: each cell sits on an opaque dark panel.
    Image im = Rgba4(512, 128, kPanel);
    const Rgba colours[4] = {{1, 0.82f, 0.2f}, {0.8f, 0.82f, 0.86f}, {0.8f, 0.5f, 0.25f}, {0.35f, 0.35f, 0.38f}};
    const char* labels[4] = {"1", "2", "3", "-"};
    for (int k = 0; k < 4; ++k) {
        float cx = k * 128 + 64.0f;
        FillPolygon(im, {cx - 30, 0, cx - 10, 0, cx + 8, 50, cx - 12, 50}, {0.8f, 0.1f, 0.15f, 1});
        FillPolygon(im, {cx + 30, 0, cx + 10, 0, cx - 8, 50, cx + 12, 50}, {0.15f, 0.2f, 0.8f, 1});
        FillCircle(im, cx, 80, 40, colours[k]);
        Ring(im, cx, 80, 32, 36, Mix(colours[k], kWhite, 0.5f));
        DrawText(im, labels[k], cx, 96, 40, Mix(colours[k], kBlack, 0.6f), 1);
    }
    return im;
}

Image BarGauge()
{
    Image im = Rgba4(256, 64, {0, 0, 0, 0});
    GradientRect(im, 0, 4, 256, 28, {0.1f, 0.12f, 0.16f, 0.8f}, {0.05f, 0.06f, 0.08f, 0.8f});
    FrameRect(im, 0, 4, 256, 28, 2, {0.5f, 0.6f, 0.7f, 0.9f});
    GradientRect(im, 0, 36, 256, 60, {0.3f, 0.9f, 1, 1}, {0.05f, 0.45f, 0.8f, 1});
    return im;
}

Image TextBand(bool front)
{
    Image im = Rgba4(512, 128, {0, 0, 0, 0});
    if (front) {
        FillRect(im, 0, 20, 512, 24, {kAccent.r, kAccent.g, kAccent.b, 0.9f});
        FillRect(im, 0, 104, 512, 108, {kAccent.r, kAccent.g, kAccent.b, 0.9f});
    } else {
        GradientRect(im, 0, 24, 512, 104, {0.05f, 0.08f, 0.14f, 0.75f}, {0.02f, 0.03f, 0.06f, 0.75f});
    }
    return im;
}

Image Pointer()
{
    // Pure magenta arrow, hotspot at the top left.
    Image im = Rgba4(32, 32, {1, 0, 1, 0});
    float arrow[] = {0, 0, 0, 28, 8, 21, 14, 32, 19, 30, 13, 19, 24, 19};
    FillPolygon(im, arrow, 7, {1, 0, 1, 1});
    return im;
}

Image Warning()
{
    Image im = Rgba4(128, 128, {0, 0, 0, 0});
    FillPolygon(im, {64, 6, 124, 118, 4, 118}, {1, 0.8f, 0.1f, 1});
    FillPolygon(im, {64, 24, 108, 108, 20, 108}, {0.1f, 0.1f, 0.1f, 1});
    FillPolygon(im, {64, 34, 100, 102, 28, 102}, {1, 0.8f, 0.1f, 1});
    FillRect(im, 59, 52, 69, 84, kBlack);
    FillRect(im, 59, 90, 69, 98, kBlack);
    return im;
}

Image ShowroomGlass()
{
    Image im(128, 128, 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float streak = 0.5f + 0.5f * std::sin((x + y) * 0.08f);
            Put(im, x, y, {0.7f + 0.2f * streak, 0.8f + 0.15f * streak, 0.9f, 0.5f});
        }
    return im;
}

Image Dial(Rgba arc, bool overlay)
{
    // Left half the face, right half the overlay.
    Image im = Rgba4(512, 256, {0, 0, 0, 0});
    FillCircle(im, 128, 128, 120, {0.05f, 0.06f, 0.08f, 0.9f});
    Ring(im, 128, 128, 112, 120, {0.7f, 0.75f, 0.8f, 1});
    for (int k = 0; k <= 10; ++k) {
        float a = kPi * 0.75f + k * kPi * 1.5f / 10;
        Line(im, 128 + 92 * std::cos(a), 128 + 92 * std::sin(a), 128 + 108 * std::cos(a), 128 + 108 * std::sin(a), 4,
             k >= 8 ? Rgba{1, 0.2f, 0.1f, 1} : kWhite);
    }
    if (overlay) {
        GradientRect(im, 256, 0, 512, 128, {1, 1, 1, 0.3f}, {1, 1, 1, 0});
        Ring(im, 384, 128, 112, 120, {arc.r, arc.g, arc.b, 0.8f});
    }
    return im;
}

Image DialLayer(Rgba colour, bool sweep)
{
    // 24-bit: black outside the inscribed circle (it is added).
    Image im(256, 256, 3);
    Fill(im, kBlack);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float dx = x + 0.5f - 128, dy = y + 0.5f - 128, r = std::hypot(dx, dy);
            if (r > 118 || r < (sweep ? 60 : 100))
                continue;
            float a = std::atan2(dy, dx);
            float k = sweep ? std::max(0.0f, 1 - std::fabs(a + kPi / 2) / 0.5f) : 1.0f;
            Put(im, x, y, Mix(kBlack, colour, k * (sweep ? 0.8f : 0.6f)));
        }
    return im;
}

Image Needle()
{
    // Pointing up, the hub at 17 % of the height above the bottom.
    Image im = Rgba4(64, 256, {1, 1, 1, 0});
    FillPolygon(im, {29, 12, 35, 12, 38, 212, 26, 212}, {1, 0.3f, 0.1f, 1});
    FillCircle(im, 32, 212, 12, {0.85f, 0.85f, 0.9f, 1});
    return im;
}

Image Lamp()
{
    Image im = SoftBlob(64, 0.6f);
    Ring(im, 32, 32, 24, 29, {0.8f, 0.8f, 0.8f, 1});
    return im;
}

Image TitleStrip()
{
    // Upper half the title, lower half the sheen mask.
    Image im = Rgba4(512, 256, {1, 1, 1, 0});
    DrawText(im, "Vortaline", 258, 98, 92, {0, 0, 0, 0.6f}, 1);
    DrawText(im, "Vortaline", 254, 94, 92, kWhite, 1);
    FillRect(im, 40, 110, 472, 114, {kAccent.r, kAccent.g, kAccent.b, 1});
    Image mask = Rgba4(512, 128, {1, 1, 1, 0});
    DrawText(mask, "Vortaline", 254, 94, 92, kWhite, 1);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 512; ++x)
            Put(im, x, 128 + y, Get(mask, x, y));
    return im;
}

Image SheenBand()
{
    // Mostly black, opaque, with one bright horizontal band.
    Image im(256, 256, 3);
    Fill(im, kBlack);
    for (int y = 0; y < 256; ++y) {
        float d = std::fabs(y - 128.0f) / 14;
        float v = std::exp(-d * d);
        for (int x = 0; x < 256; ++x)
            Put(im, x, y, {v, v, v});
    }
    return im;
}

Image Shadow()
{
    // Multiplied onto the ground: white outside, dark grey under the car; s along the car.
    Image im(128, 64, 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = (x + 0.5f - 64) / 60, dy = (y + 0.5f - 32) / 28;
            float d = std::max(std::fabs(dx), std::fabs(dy));
            float k = std::clamp((1 - d) * 4, 0.0f, 1.0f);
            float v = 1 - 0.6f * k;
            Put(im, x, y, {v, v, v});
        }
    return im;
}

Image PropAtlas()
{
    // 4x4 cells, shared by every prop model (cells listed in props.cpp).
    Image im(512, 512, 3);
    auto cell = [&](int cx, int cy) { return std::pair<float, float>{cx * 128.0f, (3 - cy) * 128.0f}; };
    auto fill = [&](int cx, int cy, Rgba a, Rgba b) {
        auto [x, y] = cell(cx, cy);
        GradientRect(im, x, y, x + 128, y + 128, a, b);
    };
    // row 0 (bottom): metal grey, dark metal, concrete, wood
    fill(0, 0, {0.7f, 0.72f, 0.75f}, {0.45f, 0.47f, 0.5f});
    fill(1, 0, {0.25f, 0.27f, 0.3f}, {0.12f, 0.13f, 0.15f});
    fill(2, 0, {0.65f, 0.63f, 0.6f}, {0.5f, 0.48f, 0.45f});
    fill(3, 0, {0.55f, 0.35f, 0.2f}, {0.4f, 0.25f, 0.12f});
    for (int k = 0; k < 8; ++k) {
        auto [x, y] = cell(3, 0);
        FillRect(im, x, y + k * 16, x + 128, y + k * 16 + 2, {0.3f, 0.18f, 0.08f});
    }
    // row 1: red sign, blue sign, warning sign, speed sign
    auto sign = [&](int cx, int cy, Rgba bg, const char* text, Rgba fg) {
        auto [x, y] = cell(cx, cy);
        FillRect(im, x, y, x + 128, y + 128, {0.9f, 0.9f, 0.9f});
        FillRect(im, x + 6, y + 6, x + 122, y + 122, bg);
        DrawText(im, text, x + 64, y + 80, text[1] ? (std::strlen(text) > 4 ? 26 : 34) : 60, fg, 1);
    };
    sign(0, 1, {0.8f, 0.1f, 0.1f}, "STOP", kWhite);
    sign(1, 1, {0.1f, 0.3f, 0.75f}, "P", kWhite);
    {
        auto [x, y] = cell(2, 1);
        FillRect(im, x, y, x + 128, y + 128, {0.95f, 0.95f, 0.95f});
        FillPolygon(im, {x + 64, y + 10, x + 120, y + 112, x + 8, y + 112}, {0.85f, 0.1f, 0.1f});
        FillPolygon(im, {x + 64, y + 32, x + 100, y + 100, x + 28, y + 100}, {0.95f, 0.95f, 0.95f});
        FillRect(im, x + 60, y + 50, x + 68, y + 80, kBlack);
        FillRect(im, x + 60, y + 86, x + 68, y + 94, kBlack);
    }
    {
        auto [x, y] = cell(3, 1);
        FillRect(im, x, y, x + 128, y + 128, {0.95f, 0.95f, 0.95f});
        Ring(im, x + 64, y + 64, 46, 60, {0.85f, 0.1f, 0.1f});
        DrawText(im, "50", x + 64, y + 80, 44, kBlack, 1);
    }
    // row 2: three advertising posters and a direction sign
    sign(0, 2, {0.95f, 0.7f, 0.1f}, "SALE", {0.2f, 0.1f, 0.0f});
    sign(1, 2, {0.1f, 0.6f, 0.3f}, "CAFE", kWhite);
    sign(2, 2, {0.3f, 0.1f, 0.5f}, "RADIO", kWhite);
    sign(3, 2, {0.1f, 0.45f, 0.25f}, "CITY", kWhite);
    // row 3: kiosk glass, bus stop, plastic green (bins), striped barrier
    fill(0, 3, {0.55f, 0.7f, 0.8f}, {0.25f, 0.35f, 0.45f});
    sign(1, 3, {0.1f, 0.35f, 0.7f}, "BUS", kWhite);
    fill(2, 3, {0.15f, 0.5f, 0.2f}, {0.08f, 0.3f, 0.1f});
    {
        // Red and white barrier stripes, drawn on their own so they stay inside the cell.
        Image stripes(128, 128, 3);
        Fill(stripes, kWhite);
        for (int k = -4; k < 8; ++k)
            FillPolygon(stripes, {k * 32.0f, 128, k * 32.0f + 16, 128, k * 32.0f + 144, 0, k * 32.0f + 128, 0},
                        {0.85f, 0.1f, 0.1f});
        auto [x, y] = cell(3, 3);
        for (int yy = 0; yy < 128; ++yy)
            for (int xx = 0; xx < 128; ++xx)
                Put(im, int(x) + xx, int(y) + yy, Get(stripes, xx, yy));
    }
    return im;
}

Image Streak()
{
    // Spark streak along s.
    Image im = Rgba4(64, 16, {1, 0.85f, 0.5f, 1});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            float a = (1 - std::fabs((y + 0.5f) / 8 - 1)) * std::sin(kPi * (x + 0.5f) / 64);
            Put(im, x, y, {1, 0.85f, 0.5f, std::max(0.0f, a)});
        }
    return im;
}

Image Spinner()
{
    Image im = Rgba4(64, 32, {1, 1, 1, 0});
    FillRect(im, 4, 6, 60, 26, {1, 1, 1, 1});
    GradientRect(im, 4, 6, 60, 16, {1, 1, 1, 1}, {0.8f, 0.9f, 1, 1});
    return im;
}

Image Splash()
{
    Image im(1024, 512, 3);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            float k = float(y) / 511;
            Put(im, x, y, Mix({0.04f, 0.07f, 0.15f}, {0.45f, 0.2f, 0.35f}, k * k));
        }
    // City skyline against the dusk, street lights below.
    for (int x = 0; x < 1024;) {
        int w = 20 + int(Hash01(x, 1, 40) * 60), h = 60 + int(Hash01(x, 2, 40) * 220);
        FillRect(im, x, 512 - h, x + w, 512, {0.03f, 0.04f, 0.07f});
        for (int wy = 512 - h + 8; wy < 500; wy += 14)
            for (int wx = x + 4; wx < x + w - 6; wx += 10)
                if (Hash01(wx, wy, 41) > 0.6f)
                    FillRect(im, wx, wy, wx + 5, wy + 7, {0.9f, 0.75f, 0.4f});
        x += w + 4;
    }
    DrawText(im, "Vortaline", 514, 154, 140, {0, 0, 0}, 1);
    DrawText(im, "Vortaline", 510, 150, 140, {0.95f, 0.97f, 1}, 1);
    FillRect(im, 260, 175, 764, 181, kAccent);
    DrawText(im, "street racing", 512, 220, 40, kAccent, 1);
    return im;
}

Image Emblem()
{
    // Left half the small part, right half the large part.
    Image im = Rgba4(256, 128, {1, 1, 1, 0});
    FillCircle(im, 64, 64, 54, kAccent);
    FillCircle(im, 64, 64, 42, {0.05f, 0.1f, 0.2f, 1});
    DrawText(im, "V", 64, 88, 64, kWhite, 1);
    Ring(im, 192, 64, 44, 60, kAccent2);
    FillPolygon(im, {150, 30, 170, 30, 192, 90, 214, 30, 234, 30, 200, 110, 184, 110}, kWhite);
    return im;
}

Image Lock()
{
    Image im = Rgba4(64, 64, {1, 1, 1, 0});
    Ring(im, 32, 24, 12, 18, {0.8f, 0.8f, 0.82f, 1});
    FillRect(im, 12, 28, 52, 60, {0.85f, 0.7f, 0.2f, 1});
    FillCircle(im, 32, 40, 6, kBlack);
    FillRect(im, 30, 40, 34, 52, kBlack);
    return im;
}

Image CheckpointIcon()
{
    Image im = Rgba4(64, 64, {1, 1, 1, 0});
    FillPolygon(im, {32, 4, 60, 56, 32, 44, 4, 56}, {1, 0.85f, 0.2f, 1});
    return im;
}

Image RadarMask()
{
    Image im = Rgba4(256, 256, {0, 0, 0, 0});
    FillCircle(im, 128, 128, 124, {0, 0, 0, 1}, 3);
    return im;
}

Image FocusBar()
{
    Image im = Rgba4(512, 32, {0, 0, 0, 0});
    for (int x = 0; x < 512; ++x) {
        float a = std::sin(kPi * (x + 0.5f) / 512);
        for (int y = 4; y < 28; ++y)
            Put(im, x, y, {kAccent.r, kAccent.g, kAccent.b, 0.55f * a});
    }
    return im;
}

Image Spare(const char* label)
{
    // Entries no screen draws: a neutral panel.
    Image im = Panel({0.2f, 0.22f, 0.26f}, {0.1f, 0.11f, 0.13f}, 1.0f, true);
    DrawText(im, label, 128, 140, 28, {0.6f, 0.65f, 0.7f}, 1);
    return im;
}

// ---- BMP set ----

Image SkyFace(int face)
{
    // 14 and 15 the z faces, 16 the top, 17 and 18 the x faces; t = 0 at the horizon.
    Image im(256, 256, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            Rgba c;
            if (face == 16) {
                float d = std::hypot(x - 127.5f, y - 127.5f) / 181;
                c = Mix({0.35f, 0.55f, 0.95f}, {0.6f, 0.75f, 0.98f}, d);
            } else {
                float up = 1 - float(y) / 255;  // viewed top row = up
                c = Mix({0.85f, 0.88f, 0.92f}, {0.35f, 0.55f, 0.95f}, std::pow(up, 0.7f));
            }
            float cloud = Fbm(x / 40.0f + face * 7, y / 22.0f, 50 + face, 5);
            float k = std::clamp((cloud - 0.55f) * 4, 0.0f, 0.8f);
            if (face != 16)
                k *= std::clamp(1.2f - float(255 - y) / 255 * 1.3f, 0.0f, 1.0f) * 0.8f + 0.2f * k;
            c = Mix(c, {1, 1, 1, 1}, k);
            // The lowest rows lie below the horizon (the box stands on y = 0, under the city): far ground,
            // in the ring's ground colour once the box's shade is applied.
            if (face != 16 && y >= 253)
                c = Mix(c, {0.36f, 0.36f, 0.36f, 1}, std::min(1.0f, float(y - 252) / 2));
            Put(im, x, y, c);
        }
    return im;
}

Image GlowSprite(Rgba c, float power)
{
    Image im(64, 64, 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32) / 32;
            float k = d >= 1 ? 0.0f : std::pow(1 - d, power);
            Put(im, x, y, {c.r * k, c.g * k, c.b * k});
        }
    return im;
}

Image MenuPicture()
{
    // The full-screen menu background: a night street in the game's colours.
    Image im(512, 512, 3);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float k = float(y) / 511;
            Put(im, x, y, Mix({0.03f, 0.05f, 0.12f}, {0.2f, 0.08f, 0.2f}, k));
        }
    FillPolygon(im, {0, 512, 512, 512, 300, 300, 212, 300}, {0.08f, 0.08f, 0.1f});
    Line(im, 256, 512, 256, 300, 6, {0.8f, 0.7f, 0.2f});
    DrawText(im, "Vortaline", 256, 160, 84, {0.9f, 0.95f, 1}, 1);
    return im;
}

}  // namespace

bool GenerateTextures(const std::string& base)
{
    const std::string d = base + "/textures/";
    std::map<int, std::function<Image()>> tga = {
        {1, Horizon},
        {2, [] { return Smoke(64, 0.35f, 0.6f); }},         // exhaust smoke
        {4, [] { return Smoke(128, 0.4f, 0.62f, 4); }},     // tyre smoke
        {5, [] { return SoftBlob(64, 1.8f); }},
        {6, RadarDots},
        {7, TyreMark},
        {8, [] { return SoftBlob(64, 1.0f, {1, 0.45f, 0.1f, 1}); }},
        {9, [] { return Spare("09"); }},
        {10, [] { return SoftBlob(32, 1.0f); }},
        {11, [] {
             Image im = Rgba4(128, 64, kWhite);
             RadialAlpha(im, 64, 32, 64, 32, 1.3f);
             return im;
         }},
        {12, Arrows},
        {13, [] { return Spare("13"); }},
        {14, [] { return Spare("14"); }},
        {15, [] { return Halved(EpisodeStrips()); }},
        {16, RaceKindIcons},
        {17, ShineLayer},
        {18, [] { return SoftBlob(128, 1.6f); }},
        {19, [] { return Panel({0.08f, 0.16f, 0.28f}, {0.02f, 0.04f, 0.08f}, 0.8f, true); }},
        {20, CheckpointIcon},
        {21, Cards},
        {22, ButtonFrame},
        {23, [] { return TextBand(true); }},
        {24, KeyIcons},
        {25, Medals},
        {26, BarGauge},
        {27, [] { return TextBand(true); }},
        {28, [] { return TextBand(false); }},
        {29, Pointer},
        {30, Warning},
        {31, ShowroomGlass},
        {32, [] { return TextBand(false); }},
        {33, [] { return Spare("33"); }},
        {34, [] { return Dial(kAccent, true); }},
        {35, FocusBar},
        {36, [] { return DialLayer(kAccent, true); }},
        {37, [] { return Dial(kAccent2, true); }},
        {38, Needle},
        {39, [] { return DialLayer(kAccent2, false); }},
        {40, Lamp},
        {41, TitleStrip},
        {42, SheenBand},
        {43, [] { return DialLayer({0.3f, 1, 0.4f, 1}, false); }},
        {44, Shadow},
        {45, [] { return DialLayer({0.3f, 1, 0.4f, 1}, true); }},
        {46, RadarMask},
        {47, PropAtlas},
        {48, Streak},
        {49, Spinner},
        {50, [] { return Spare("50"); }},
        {51, Splash},
        {52, [] { return Spare("52"); }},
        {53, [] { return Spare("53"); }},
        {54, Emblem},
        {55, Lock},
        {56, [] { return Spare("56"); }},
        {57, [] { return Spare("57"); }},
        {58, [] { return Spare("58"); }},
        {59, [] { return Spare("59"); }},
        {60, [] { return Spare("60"); }},
    };
    bool ok = true;
    char name[32];
    for (auto& [n, make] : tga) {
        std::snprintf(name, sizeof name, "tex%02d.tga", n);
        ok = ok && (SaveTga(d + name, make()) || Fail(d + name));
    }

    for (int n = 0; n <= 50 && ok; ++n) {
        Image im;
        if (n == 0)
            im = [] { Image w(64, 64, 3); Fill(w, {1, 1, 1}); return w; }();  // neutral showroom unit 2
        else if (n == 1)
            im = [] { Image f(64, 64, 3); Fill(f, {0.5f, 0.5f, 1}); return f; }();  // flat normal map
        else if (n >= 14 && n <= 18)
            im = SkyFace(n);
        else if (n == 28)
            im = GlowSprite({1, 0.95f, 0.85f, 1}, 1.6f);
        else if (n == 30)
            im = GlowSprite({1, 0.2f, 0.1f, 1}, 1.4f);
        else if (n == 41)
            im = MenuPicture();
        else if (n == 37 || n == 40 || n == 42) {
            im = Image(64, 64, 3);
            Fill(im, {0.5f, 0.5f, 0.55f});
        } else {
            // Environment and spare maps: a soft sky-over-street gradient works under any use.
            im = Image(64, 64, 3);
            GradientRect(im, 0, 0, 64, 64, {0.55f, 0.65f, 0.8f}, {0.25f, 0.25f, 0.28f});
        }
        std::snprintf(name, sizeof name, "tex%02d.bmp", n);
        ok = SaveBmp(d + name, im) || Fail(d + name);
    }
    return ok;
}

}  // namespace gen
