// Drawing on generator images: colours, shapes, noise and FreeType text.
#include "tools/gen/art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace gen {

// Draws shapes, noise and text into 8-bit images, with colours held as floats from 0 to 1 until
// they are stored. Most shapes work out how much of each pixel they cover and pass that to Blend,
// which reads the pixel with Get, mixes, and writes it back with Put. Get and Put flip y, so
// drawing counts rows from the top while the image stores them from the bottom; Halved and
// NormalMapFromHeight work on the stored rows directly. The noise depends only on its arguments,
// so the same seed gives the same picture.
static uint8_t ToByte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return uint8_t(std::lround(v * 255.0f));
}

float Hash01(int x, int y, int seed)
{
    // Unsigned arithmetic wraps on overflow, so large and negative coordinates are well defined.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly; the result runs from 0 to 1 with both ends included.
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float ValueNoise(float x, float y, int seed)
{
    // floor rather than a cast, so that -0.25 falls in cell -1 with fraction 0.75.
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // Flattens the curve at the cell borders so that no creases show: 0.25 becomes about 0.156,
    // while 0, 0.5 and 1 stay.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Hash01(xi, yi, seed), b = Hash01(xi + 1, yi, seed);
    float c = Hash01(xi, yi + 1, seed), d = Hash01(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float Fbm(float x, float y, int seed, int octaves)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed so that the layers do not repeat one pattern at different
        // sizes.
        sum += amp * ValueNoise(x, y, seed + i * 17);
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    // Dividing by the summed weights, 0.875 for three octaves, keeps the result in 0 to 1. At
    // least one octave is needed, or this is 0 / 0.
    return sum / norm;
}

Rgba Get(const vtw::Image& im, int x, int y)
{
    // There is no range check here; Blend and Add test the position before they call.
    const uint8_t* p = im.At(x, im.height - 1 - y);
    Rgba c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    if (im.channels == 4)
        c.a = p[3] / 255.0f;
    return c;
}

void Put(vtw::Image& im, int x, int y, Rgba c)
{
    // Pixels outside the image are dropped, so callers may draw across its edges.
    if (x < 0 || y < 0 || x >= im.width || y >= im.height)
        return;
    uint8_t* p = im.At(x, im.height - 1 - y);
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    if (im.channels == 4)
        p[3] = ToByte(c.a);
}

void Fill(vtw::Image& im, Rgba c)
{
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            Put(im, x, y, c);
}

void Blend(vtw::Image& im, int x, int y, Rgba c, float k)
{
    if (x < 0 || y < 0 || x >= im.width || y >= im.height || k <= 0)
        return;
    k = std::min(k, 1.0f) * c.a;
    Rgba d = Get(im, x, y);
    // Alpha moves towards 1 and never drops: 0.5 covered with k 0.5 becomes 0.75.
    Rgba o{d.r + (c.r - d.r) * k, d.g + (c.g - d.g) * k, d.b + (c.b - d.b) * k, d.a + (1 - d.a) * k};
    Put(im, x, y, o);
}

void Add(vtw::Image& im, int x, int y, Rgba c, float k)
{
    if (x < 0 || y < 0 || x >= im.width || y >= im.height || k <= 0)
        return;
    Rgba d = Get(im, x, y);
    // The sums may pass 1, and Put clamps them. Alpha takes the larger value instead of adding up.
    Put(im, x, y, {d.r + c.r * k, d.g + c.g * k, d.b + c.b * k, std::max(d.a, c.a * k)});
}

void FillRect(vtw::Image& im, float x0, float y0, float x1, float y1, Rgba c)
{
    // Rounded outwards to take in pixels that are only partly covered; bx and by are exclusive.
    int ax = std::max(0, int(std::floor(x0))), bx = std::min(im.width, int(std::ceil(x1)));
    int ay = std::max(0, int(std::floor(y0))), by = std::min(im.height, int(std::ceil(y1)));
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x) {
            // The covered width of this pixel: a left edge at 1.25 leaves 0.75 of pixel 1.
            float cx = std::min(x + 1.0f, x1) - std::max(float(x), x0);
            float cy = std::min(y + 1.0f, y1) - std::max(float(y), y0);
            if (c.a >= 1.0f && cx >= 1 && cy >= 1)
                Put(im, x, y, c);
            else
                Blend(im, x, y, c, cx * cy);
        }
}

void FrameRect(vtw::Image& im, float x0, float y0, float x1, float y1, float w, Rgba c)
{
    FillRect(im, x0, y0, x1, y0 + w, c);
    FillRect(im, x0, y1 - w, x1, y1, c);
    // The side bars stop at the top and bottom bars. If they overlapped, a translucent colour
    // would be blended twice in the corners.
    FillRect(im, x0, y0 + w, x0 + w, y1 - w, c);
    FillRect(im, x1 - w, y0 + w, x1, y1 - w, c);
}

void FillCircle(vtw::Image& im, float cx, float cy, float r, Rgba c, float soft)
{
    int ax = std::max(0, int(cx - r - 2)), bx = std::min(im.width - 1, int(cx + r + 2));
    int ay = std::max(0, int(cy - r - 2)), by = std::min(im.height - 1, int(cy + r + 2));
    for (int y = ay; y <= by; ++y)
        for (int x = ax; x <= bx; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage falls from 1 to 0 across a band of width soft centred on the edge. With r
            // 10 and soft 1 it is 1 at 9.5, a half at 10 and 0 at 10.5. soft must be above 0, and
            // the 2-pixel margin of the box holds the whole band up to a soft of 4.
            float k = std::clamp((r - d) / soft + 0.5f, 0.0f, 1.0f);
            Blend(im, x, y, c, k);
        }
}

void Ring(vtw::Image& im, float cx, float cy, float r0, float r1, Rgba c)
{
    int ax = std::max(0, int(cx - r1 - 2)), bx = std::min(im.width - 1, int(cx + r1 + 2));
    int ay = std::max(0, int(cy - r1 - 2)), by = std::min(im.height - 1, int(cy + r1 + 2));
    for (int y = ay; y <= by; ++y)
        for (int x = ax; x <= bx; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The nearer of the two edges decides, so the coverage is a half on both r0 and r1.
            float k = std::clamp(std::min(r1 - d, d - r0) + 0.5f, 0.0f, 1.0f);
            Blend(im, x, y, c, k);
        }
}

void FillPolygon(vtw::Image& im, const float* xy, int n, Rgba c)
{
    // 4x4 supersampled even-odd fill.
    float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < n; ++i) {
        minX = std::min(minX, xy[2 * i]);
        maxX = std::max(maxX, xy[2 * i]);
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    for (int y = std::max(0, int(minY)); y <= std::min(im.height - 1, int(maxY)); ++y)
        for (int x = std::max(0, int(minX)); x <= std::min(im.width - 1, int(maxX)); ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
                    bool in = false;
                    // j trails i and starts at the last point, which closes the outline.
                    for (int i = 0, j = n - 1; i < n; j = i++) {
                        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
                        // The first test passes only for edges that cross the sample's height, so
                        // yj - yi is never 0 in the division.
                        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                            in = !in;
                    }
                    hits += in;
                }
            if (hits)
                Blend(im, x, y, c, hits / 16.0f);
        }
}

void FillPolygon(vtw::Image& im, std::initializer_list<float> xy, Rgba c)
{
    // The list holds x, y pairs, hence half its size as the point count.
    FillPolygon(im, xy.begin(), int(xy.size() / 2), c);
}

void Line(vtw::Image& im, float x0, float y0, float x1, float y1, float w, Rgba c)
{
    float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // A line this short has no usable direction, and dividing by its length would fail.
    if (len < 1e-4f)
        return;
    // The normal scaled to half the width; a horizontal line of width 4 reaches 2 to each side.
    float nx = -dy / len * w / 2, ny = dx / len * w / 2;
    float poly[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
    FillPolygon(im, poly, 4, c);
}

void GradientRect(vtw::Image& im, float x0, float y0, float x1, float y1, Rgba top, Rgba bottom)
{
    for (int y = std::max(0, int(y0)); y < std::min(im.height, int(y1)); ++y) {
        // Sampled at the row's centre: four rows from 0 give 0.125, 0.375, 0.625 and 0.875. The
        // lower bound of 1 avoids dividing by zero for a flat rectangle.
        Rgba c = Mix(top, bottom, (y + 0.5f - y0) / std::max(1.0f, y1 - y0));
        for (int x = std::max(0, int(x0)); x < std::min(im.width, int(x1)); ++x)
            Blend(im, x, y, c, 1.0f);
    }
}

void RadialAlpha(vtw::Image& im, float cx, float cy, float rx, float ry, float power)
{
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            float d = std::sqrt(dx * dx + dy * dy);
            // Alpha is 1 at the centre and 0 from the ellipse outwards; with power 2 it is 0.25
            // halfway. It replaces the old alpha, and Put drops it on images without a fourth
            // channel.
            float a = d >= 1 ? 0.0f : std::pow(1 - d, power);
            Rgba c = Get(im, x, y);
            c.a = a;
            Put(im, x, y, c);
        }
}

const char* FontPath(bool bold)
{
    // Both come with fonts-dejavu-core, which the set-up script installs.
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The library and both faces are opened on first use and kept for the whole run. A face also holds
// the current pixel size, so each user sets the size before loading characters.
static FT_Face TextFace(bool bold)
{
    static FT_Library library = nullptr;
    static FT_Face faces[2] = {nullptr, nullptr};
    if (!library && FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "vortaline_datagen: FreeType did not start\n");
        std::exit(1);
    }
    FT_Face& f = faces[bold ? 1 : 0];
    if (!f && FT_New_Face(library, FontPath(bold), 0, &f) != 0) {
        std::fprintf(stderr, "vortaline_datagen: cannot open %s\n", FontPath(bold));
        std::exit(1);
    }
    return f;
}

float TextWidth(const std::string& text, float pixels, bool bold)
{
    FT_Face face = TextFace(bold);
    // The size is cut to whole pixels, 12.7 to 12, and is at least 1.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1.0f, pixels)));
    float w = 0;
    for (unsigned char ch : text)
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0)
            w += face->glyph->advance.x / 64.0f;
    return w;
}

float DrawText(vtw::Image& im, const std::string& text, float x, float baseline, float pixels, Rgba c,
               int align, bool bold)
{
    float width = TextWidth(text, pixels, bold);
    // 1 centres the text on x, 2 ends it there, and other values start it there.
    if (align == 1)
        x -= width / 2;
    else if (align == 2)
        x -= width;
    FT_Face face = TextFace(bold);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1.0f, pixels)));
    float pen = x;
    for (unsigned char ch : text) {
        // Skipped characters add no advance here or in TextWidth, so the alignment still fits.
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot g = face->glyph;
        // The pen keeps its fraction and is rounded for each glyph, so rounding errors do not add
        // up along the line.
        int ox = int(std::lround(pen)) + g->bitmap_left;
        // bitmap_top counts upwards from the baseline while y here runs down, hence the
        // subtraction.
        int oy = int(std::lround(baseline)) - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned q = 0; q < g->bitmap.width; ++q) {
                float k = g->bitmap.buffer[r * g->bitmap.pitch + q] / 255.0f;
                Blend(im, ox + int(q), oy + int(r), c, k);
            }
        pen += g->advance.x / 64.0f;
    }
    return width;
}

vtw::Image Halved(const vtw::Image& im)
{
    // An odd last row or column is dropped: 5 becomes 2.
    vtw::Image out(im.width / 2, im.height / 2, im.channels);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < im.channels; ++c) {
                int sum = im.At(2 * x, 2 * y)[c] + im.At(2 * x + 1, 2 * y)[c] + im.At(2 * x, 2 * y + 1)[c] +
                          im.At(2 * x + 1, 2 * y + 1)[c];
                // Adding 2 rounds to nearest: a sum of 10 gives 3.
                out.At(x, y)[c] = uint8_t((sum + 2) / 4);
            }
    return out;
}

vtw::Image NormalMapFromHeight(const vtw::Image& h, float strength)
{
    vtw::Image out(h.width, h.height, 3);
    auto H = [&](int x, int y) {
        // Wraps at the edges so that the map tiles; adding the width first keeps x = -1 from
        // giving a negative remainder.
        x = (x + h.width) % h.width;
        y = (y + h.height) % h.height;
        return h.At(x, y)[0] / 255.0f;
    };
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            // Stored rows run bottom-up, so +y here is +t (up the image).
            float dx = (H(x + 1, y) - H(x - 1, y)) * strength;
            float dy = (H(x, y + 1) - H(x, y - 1)) * strength;
            // The normal leans away from rising ground. Flat ground gives (0, 0, 1), stored as
            // 128, 128, 255, and nz = 1 keeps the length above zero.
            float nx = -dx, ny = -dy, nz = 1;
            float l = std::sqrt(nx * nx + ny * ny + nz * nz);
            uint8_t* p = out.At(x, y);
            p[0] = ToByte(nx / l * 0.5f + 0.5f);
            p[1] = ToByte(ny / l * 0.5f + 0.5f);
            p[2] = ToByte(nz / l * 0.5f + 0.5f);
        }
    return out;
}

bool SaveTga(const std::string& path, const vtw::Image& im) { return vtw::WriteFileBytes(path, vtw::EncodeTga(im)); }
bool SaveBmp(const std::string& path, const vtw::Image& im) { return vtw::WriteFileBytes(path, vtw::EncodeBmp(im)); }

}  // namespace gen
