// The text printer: formatted text in either font with shadow, reflection, alignment and scale.
#include <epoxy/gl.h>

#include <cstdarg>
#include <cstdio>

#include "assets/texture.h"
#include "hud/font.h"

namespace {

// Prints one line of formatted text as textured quads, one sheet cell per glyph. PrintText formats
// into a fixed buffer, hands the result to CapturePrintedText, lays out the glyph centres once and
// then draws shadow, reflection and text from them in that order, so the text lies on top.
// Alignment and layout both measure with GlyphAdvance, which keeps them in step. A finished print
// leaves depth testing off, blending on, the font sheet bound and the current colour white.
constexpr float kTextColours[][3] = {
    {0.0f, 0.0f, 0.0f}, {0.9f, 0.9f, 0.9f}, {0.1f, 0.9f, 0.1f}, {0.9f, 0.1f, 0.1f}, {0.6f, 0.6f, 0.6f},
};
constexpr int kTextColourCount = sizeof kTextColours / sizeof kTextColours[0];
// The table is indexed by the colour number, so its rows must follow the order of TextColour; this
// check catches only a wrong count.
static_assert(kTextColourCount == TextGrey + 1);

// The cell of a code on the 16 x 16 sheet, row 0 at the top of the image.
struct GlyphCell {
    float u0, u1, vTop, vBottom;
};

// Code 65 falls in column 1, row 4: u runs from 0.0625 to 0.125 and v from 0.75 down to 0.6875.
GlyphCell CellOf(uint8_t code)
{
    GlyphCell cell;
    cell.u0 = float(code % 16) / 16.0f;
    cell.u1 = cell.u0 + 1.0f / 16.0f;
    cell.vTop = 1.0f - float(code / 16) / 16.0f;
    cell.vBottom = cell.vTop - 1.0f / 16.0f;
    return cell;
}

// The glyph quad of half-size h x scale centred on (cx, cy).
void GlyphQuad(const GlyphCell& cell, float cx, float cy, float h)
{
    glTexCoord2f(cell.u0, cell.vBottom);
    glVertex2f(cx - h, cy - h);
    glTexCoord2f(cell.u1, cell.vBottom);
    glVertex2f(cx + h, cy - h);
    glTexCoord2f(cell.u1, cell.vTop);
    glVertex2f(cx + h, cy + h);
    glTexCoord2f(cell.u0, cell.vTop);
    glVertex2f(cx - h, cy + h);
}

}  // namespace

std::vector<PrintedText>* printedTextCapture = nullptr;

void CapturePrintedText(const char* text, float x, float y, int32_t colour, float alpha, int32_t font,
                        float scale, bool shadow, int32_t align, bool listPrinter)
{
    if (!printedTextCapture) return;
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The modelview matrix is stored by columns, so elements 0, 4 and 12 give the view's x;
    // list-printer records keep x and y as given.
    PrintedText record{text, x, y, m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13],
                       colour, alpha, font, scale, shadow, align, listPrinter};
    if (listPrinter) {
        record.viewX = x;
        record.viewY = y;
    }
    printedTextCapture->push_back(std::move(record));
}

float GlyphAdvance(uint8_t code, int32_t font, float scale)
{
    if (font == 1) return 18.0f * scale * font1Widths[code];
    if (font == 2) return 22.0f * scale * font2Widths[code];
    return 0.0f;
}

float TextAlignOffset(const uint8_t* text, size_t length, int32_t font, float scale, int32_t align)
{
    if (align != TextAlignCentre && align != TextAlignRight) return 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < length; ++i)
        sum += GlyphAdvance(text[i], font, scale);
    // The caller subtracts this from x: a text 100 units wide centred on x = 400 starts at 350.
    return align == TextAlignCentre ? 0.5f * sum : sum;
}

void PrintText(float x, float y, int32_t colour, float alpha, int32_t font, float scale, bool shadow,
               int32_t align, const char* format, ...)
{
    if (!format || (font != 1 && font != 2)) return;

    char buffer[kTextBufferSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would need, or a negative number on failure. A
    // longer text is cut to the buffer, and a failure becomes an empty text.
    size_t length = written < 0 ? 0 : size_t(written);
    if (length > kTextBufferSize - 1) length = kTextBufferSize - 1;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(buffer);
    buffer[length] = 0;
    CapturePrintedText(buffer, x, y, colour, alpha, font, scale, shadow, align, false);

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int sheet = textureTable[font == 1 ? kFont1Texture : kFont2Texture].glName;
    glBindTexture(GL_TEXTURE_2D, sheet > 0 ? GLuint(sheet) : 0u);

    // An unknown colour index keeps the caller's colour, for the reflection as for the text.
    const bool knownColour = colour >= 0 && colour < kTextColourCount;
    // Read before the shadow pass sets black, otherwise the text would take the shadow's colour.
    float callerColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!knownColour) glGetFloatv(GL_CURRENT_COLOR, callerColour);
    const float* rgb = knownColour ? kTextColours[colour] : callerColour;

    // Glyph centres along the line: each glyph stands on the middle of its own advance. The
    // vertices are placed directly, so the modelview matrix is never touched.
    float centres[kTextBufferSize];
    float pen = x - TextAlignOffset(text, length, font, scale, align);
    for (size_t i = 0; i < length; ++i) {
        const float advance = GlyphAdvance(text[i], font, scale);
        centres[i] = pen + 0.5f * advance;
        pen += advance;
    }
    // The quad's size does not depend on the glyph's width; only the pen's advance does, so
    // neighbouring cells may overlap.
    const float h = (font == 1 ? 11.0f : 15.0f) * scale;

    if (shadow && length > 0) {
        const float offset = font == 1 ? 1.0f : 1.5f;  // not scaled
        glColor4f(0.0f, 0.0f, 0.0f, alpha);
        glBegin(GL_QUADS);
        for (size_t i = 0; i < length; ++i)
            GlyphQuad(CellOf(text[i]), centres[i] + offset, y - offset, h);
        glEnd();
    }

    if (textReflectionEnabled && length > 0) {
        // The glyph upside down without the top quarter of its cell, fading out downwards.
        const float drop = (font == 1 ? 12.5f : 13.0f) * scale;
        const float half = (font == 1 ? 11.0f : 15.0f) * scale;
        const float bottom = (font == 1 ? -5.0f : -7.0f) * scale;
        const float top = (font == 1 ? 11.0f : 15.0f) * scale;
        const float topAlpha = 0.65f * alpha;
        glBegin(GL_QUADS);
        for (size_t i = 0; i < length; ++i) {
            const GlyphCell cell = CellOf(text[i]);
            const float cx = centres[i];
            // For font 1 at scale 1 the quad runs from y - 17.5 to y - 1.5. Its bottom edge
            // samples a quarter cell below the cell's top and its top edge the cell's bottom,
            // which turns the glyph upside down.
            const float cy = y - drop;
            glColor4f(rgb[0], rgb[1], rgb[2], 0.0f);
            glTexCoord2f(cell.u0, cell.vTop - 1.0f / 64.0f);
            glVertex2f(cx - half, cy + bottom);
            glTexCoord2f(cell.u1, cell.vTop - 1.0f / 64.0f);
            glVertex2f(cx + half, cy + bottom);
            glColor4f(rgb[0], rgb[1], rgb[2], topAlpha);
            glTexCoord2f(cell.u1, cell.vBottom);
            glVertex2f(cx + half, cy + top);
            glTexCoord2f(cell.u0, cell.vBottom);
            glVertex2f(cx - half, cy + top);
        }
        glEnd();
    }

    if (length > 0) {
        // With an unknown index the text itself keeps the alpha of the caller's colour; the alpha
        // argument then serves only shadow and reflection.
        if (knownColour)
            glColor4f(rgb[0], rgb[1], rgb[2], alpha);
        else
            glColor4fv(callerColour);
        glBegin(GL_QUADS);
        for (size_t i = 0; i < length; ++i)
            GlyphQuad(CellOf(text[i]), centres[i], y, h);
        glEnd();
    }

    // The caller's colour is not put back, so a caller printing with an unknown index must set it
    // again before each print.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
