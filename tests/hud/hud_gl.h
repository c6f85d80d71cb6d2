// Test support for the HUD: an 800 x 600 off-screen canvas matching the game's 2-D view one unit
// to one pixel, and glyph sheets whose cells tell which code was drawn.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/gl_context.h"  // TestGlContext and REQUIRE_GL, shared with the asset tests
#include "assets/texture.h"

struct Rgba {
    int r, g, b, a;
};

// An 800 x 600 framebuffer object with the game's 2-D view: projection 0..800 x 0..600, modelview
// identity, 2-D texturing on, depth test on (so the printers must switch it off).
class Canvas {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    bool Open() {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        return true;
    }
    void Close() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (colour_) glDeleteRenderbuffers(1, &colour_);
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        colour_ = fbo_ = 0;
    }
    void Clear(float r, float g, float b) {
        background_ = {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)), 255};
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Reads the whole canvas back; Pixel then answers from the copy.
    void Read() {
        pixels_.assign(size_t(kWidth) * kHeight * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    Rgba Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || pixels_.empty()) return {-1, -1, -1, -1};
        const uint8_t* p = &pixels_[(size_t(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    bool IsBackground(int x, int y, int tolerance = 2) const {
        const Rgba p = Pixel(x, y);
        return std::abs(p.r - background_.r) <= tolerance && std::abs(p.g - background_.g) <= tolerance &&
               std::abs(p.b - background_.b) <= tolerance;
    }
    // First and last column of row y that differ from the background; -1, -1 when none.
    std::pair<int, int> RowExtent(int y) const {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x) {
            if (IsBackground(x, y)) continue;
            if (first < 0) first = x;
            last = x;
        }
        return {first, last};
    }
    const Rgba& background() const { return background_; }

private:
    GLuint fbo_ = 0;
    GLuint colour_ = 0;
    std::vector<uint8_t> pixels_;
    Rgba background_{0, 0, 0, 255};
};

// An RGBA texture with nearest filtering and no mipmaps.
inline GLuint UploadNearest(int width, int height, const std::vector<uint8_t>& rgba)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

// A 256 x 256 glyph sheet of 16-pixel cells, opaque everywhere: cell c (column c mod 16, row
// c div 16 from the top) is coloured red 17 x (c mod 16), green 17 x (c div 16), blue 255, so a
// drawn glyph's centre pixel tells its code. Nearest filtering, no mipmaps.
inline GLuint MakeCodeSheet()
{
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y) {
        const int row = 15 - y / 16;  // GL rows run bottom-up
        for (int x = 0; x < 256; ++x) {
            const int code = row * 16 + x / 16;
            uint8_t* p = &rgba[(size_t(y) * 256 + x) * 4];
            p[0] = uint8_t(17 * (code % 16));
            p[1] = uint8_t(17 * (code / 16));
            p[2] = 255;
            p[3] = 255;
        }
    }
    return UploadNearest(256, 256, rgba);
}

// A 4 x 4 texture of one colour, nearest filtering.
inline GLuint MakeSolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return UploadNearest(4, 4, rgba);
}

// The code a glyph of the code sheet drawn opaque in colour `grey` (a TextColour's equal
// channels, or 1) shows at pixel p; -1 when the pixel is no glyph centre of the sheet.
inline int DecodeGlyph(const Rgba& p, float grey)
{
    const float step = 17.0f * grey;
    const int col = int(std::lround(p.r / step));
    const int row = int(std::lround(p.g / step));
    if (std::fabs(p.r - col * step) > 2.0f || std::fabs(p.g - row * step) > 2.0f) return -1;
    if (std::abs(p.b - int(std::lround(255 * grey))) > 2 || col > 15 || row > 15) return -1;
    return row * 16 + col;
}

// Puts a texture into a textureTable entry for a test and releases it again afterwards.
class TableTexture {
public:
    TableTexture(int entry, GLuint name) : entry_(entry) { textureTable[entry].glName = int(name); }
    ~TableTexture() { textureTable[entry_].Release(); }
    TableTexture(const TableTexture&) = delete;
    TableTexture& operator=(const TableTexture&) = delete;

private:
    int entry_;
};
