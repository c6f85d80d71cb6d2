// The fonts' width tables and width files, their display lists and the two list printers.
#include "hud/font.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/texture.h"

// Turns width-file text into advance tables, compiles each table into display lists, and prints
// formatted strings by calling those lists with the text's bytes as offsets. The widths are baked
// in when the lists are built, so newly loaded widths reach the list printers only after
// BuildFont1Lists or BuildFont2Lists runs again. Both printers share one routine, which takes its
// colour and alpha from the globals here and draws nothing while the font's list base is 0.
float font1Widths[kFontGlyphCount];
float font2Widths[kFontGlyphCount];
uint32_t font1ListBase = 0;
uint32_t font2ListBase = 0;
uint8_t textReflectionEnabled = 1;
int32_t listTextColour = 0;
float listTextAlpha = 1.0f;
int32_t uiLanguage = 1;

namespace {

constexpr size_t kMaxWidthWord = 63;  // longer words are read by their first 63 characters

bool IsWordSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value a width word stands for: its longest leading decimal number, held within the table's
// range; 0 for no number or a value that is not finite.
// Kept on purpose: widths held to 0..16, so a damaged width file cannot push the text off the screen.
float WidthWordValue(const char* word, size_t length)
{
    // The file text has no terminator, so the word is copied and given the one strtod needs; the
    // extra byte holds it.
    char buffer[kMaxWidthWord + 1];
    const size_t n = length < kMaxWidthWord ? length : kMaxWidthWord;
    std::memcpy(buffer, word, n);
    buffer[n] = '\0';
    const double value = std::strtod(buffer, nullptr);
    // NaN would pass both range comparisons, so it has to be caught here. An infinite value also
    // becomes 0, not the maximum.
    if (!std::isfinite(value) || value <= 0.0) return 0.0f;
    return value > kMaxFontWidth ? kMaxFontWidth : float(value);
}

}  // namespace

void ParseFontWidths(const char* text, size_t size, float widths[kFontGlyphCount])
{
    float table[kFontGlyphCount] = {};
    size_t pos = 0;
    int entry = 0;
    while (entry < kFontGlyphCount) {
        while (pos < size && IsWordSpace(text[pos])) ++pos;
        if (pos >= size) break;
        const size_t start = pos;
        while (pos < size && !IsWordSpace(text[pos])) ++pos;
        // Only a value uses up a code. The lines "; head", "5", an empty one and "7 x" give
        // table[0] = 5 and table[1] = 7.
        if (text[start] != ';') table[entry++] = WidthWordValue(text + start, pos - start);
        // The rest of the line goes unread, whether the word was a value or a comment.
        while (pos < size && text[pos] != '\n') ++pos;
        if (pos < size) ++pos;
    }
    std::memcpy(widths, table, sizeof table);
}

void LoadFontWidths(const char* path, int32_t font)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return;
    float table[kFontGlyphCount];
    // The parser writes all 256 entries even for an empty file, so the table needs no initial
    // value.
    ParseFontWidths(reinterpret_cast<const char*>(bytes.data()), bytes.size(), table);
    if (font == 1) std::memcpy(font1Widths, table, sizeof table);
    if (font == 2) std::memcpy(font2Widths, table, sizeof table);
}

namespace {

void DeleteLists(uint32_t& base)
{
    // Without this test a base of 0 would delete lists 1 to 255, whoever made them.
    if (base != 0) glDeleteLists(base, kFontGlyphCount);
    base = 0;
}

// 256 lists: half the advance, the glyph cell with its lower left corner there, the other half.
void BuildLists(uint32_t& base, const float* widths, float advancePerWidth, float cell)
{
    // The old lists go first, so when glGenLists fails the base is already 0 and the printers draw
    // nothing.
    DeleteLists(base);
    glBindTexture(GL_TEXTURE_2D, menuBmpTextures[2]);
    const GLuint first = glGenLists(kFontGlyphCount);
    if (first == 0) return;
    for (int c = 0; c < kFontGlyphCount; ++c) {
        // Codes run left to right and down from the sheet's top row. Code 65 is column 1, row 4: u
        // 0.0625 to 0.125, v 0.75 down to 0.6875.
        const float u0 = float(c % 16) / 16.0f;
        const float u1 = u0 + 1.0f / 16.0f;
        const float vTop = 1.0f - float(c / 16) / 16.0f;
        const float vBottom = vTop - 1.0f / 16.0f;
        const float half = 0.5f * advancePerWidth * widths[c];
        // GL_COMPILE only records, so building does not move the current matrix. No bind or colour
        // is recorded: both come from the state at print time.
        glNewList(first + c, GL_COMPILE);
        glTranslatef(half, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(u0, vBottom);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(u1, vBottom);
        glVertex2f(cell, 0.0f);
        glTexCoord2f(u1, vTop);
        glVertex2f(cell, cell);
        glTexCoord2f(u0, vTop);
        glVertex2f(0.0f, cell);
        glEnd();
        // The shifts stay in the modelview matrix after the list ends, which is what carries the
        // next character along. For font 1 a width of 1 moves it 5.5 + 5.5 = 11 units.
        glTranslatef(half, 0.0f, 0.0f);
        glEndList();
    }
    base = first;
}

// With `set` false the printer issues no colour, and the text takes the current GL colour.
struct ListColour {
    bool set;
    float r, g, b;
};

constexpr ListColour kFont1ListColours[] = {
    {true, 0.9f, 0.9f, 0.9f}, {true, 0.1f, 0.9f, 0.1f}, {true, 0.0f, 0.0f, 0.0f}, {true, 0.9f, 0.1f, 0.1f},
    {false, 0.0f, 0.0f, 0.0f},
};
constexpr ListColour kFont2ListColours[] = {
    {true, 0.9f, 0.9f, 0.9f}, {true, 0.0f, 0.8f, 0.9f}, {true, 0.0f, 0.0f, 0.0f}, {true, 0.1f, 0.9f, 0.1f},
    {true, 0.9f, 0.1f, 0.1f},
};
// The index check in PrintListText uses a literal 5, so both tables must keep that length.
static_assert(sizeof kFont1ListColours / sizeof kFont1ListColours[0] == 5);
static_assert(sizeof kFont2ListColours / sizeof kFont2ListColours[0] == 5);

void BindSheet(int entry)
{
    const int name = textureTable[entry].glName;
    glBindTexture(GL_TEXTURE_2D, name > 0 ? GLuint(name) : 0u);
}

void PrintListText(int font, float x, float y, const char* format, va_list args)
{
    char text[kTextBufferSize];
    // vsnprintf returns the length the whole text would need: 300 is cut to 255 below, and a
    // negative error result becomes an empty text.
    const int written = std::vsnprintf(text, sizeof text, format, args);
    size_t length = written < 0 ? 0 : size_t(written);
    if (length > kTextBufferSize - 1) length = kTextBufferSize - 1;
    text[length] = 0;
    CapturePrintedText(text, x, y, listTextColour, listTextAlpha, font, 1.0f, false, TextAlignLeft, true);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, font == 1 ? y - 3.0f : y, 0.0f);
    const uint32_t base = font == 1 ? font1ListBase : font2ListBase;
    // glCallLists adds this base to each byte, so byte 65 calls list base + 65. Reading the bytes
    // as unsigned keeps codes 128 to 255 from turning negative.
    glListBase(base);

    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    const ListColour* colours = font == 1 ? kFont1ListColours : kFont2ListColours;
    if (listTextColour >= 0 && listTextColour < 5 && colours[listTextColour].set) {
        const ListColour& c = colours[listTextColour];
        glColor4f(c.r, c.g, c.b, listTextAlpha);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindSheet(font == 1 ? kFont1Texture : kFont2Texture);
    // Without lists the codes would name whatever lists happen to exist: draw nothing then.
    if (base != 0 && length > 0) glCallLists(GLsizei(length), GL_UNSIGNED_BYTE, text);

    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace

void BuildFont1Lists() { BuildLists(font1ListBase, font1Widths, 11.0f, 22.0f); }
void BuildFont2Lists() { BuildLists(font2ListBase, font2Widths, 22.0f, 30.0f); }

void FreeFont1Lists() { DeleteLists(font1ListBase); }
void FreeFont2Lists() { DeleteLists(font2ListBase); }

void PrintListTextFont1(float x, float y, const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    PrintListText(1, x, y, format, args);
    va_end(args);
}

void PrintListTextFont2(float x, float y, const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    PrintListText(2, x, y, format, args);
    va_end(args);
}
