// The two bitmap fonts: glyph sheets tex00.tga (font 1) and tex03.tga (font 2) rendered with FreeType,
// codes 32..255 as Windows-1251, and the advance files font1.ini and font2.ini that match them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/gen/art.h"
#include "tools/gen/gen.h"

namespace gen {

namespace {

// Unicode of the Windows-1251 codes 128..255 (0 where the code page has no character).
const uint16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x0000, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439,
    0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

uint32_t Unicode(int code)
{
    if (code < 32 || code == 127)
        return 0;
    return code < 128 ? uint32_t(code) : kCp1251High[code - 128];
}

struct FontSpec {
    const char* file;
    int cell;             // pixels per glyph cell
    float pixelSize;      // FreeType em size
    float baseline;       // fraction of the cell height above the cell bottom
    float printAdvance;   // units per width of the printer (18 or 22)
    float printCell;      // units the printer draws a cell at (22 or 30)
    const char* sheet;
    const char* widths;
    const char* title;
};

bool MakeFont(const std::string& base, const FontSpec& f)
{
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0)
        return Fail(f.sheet);
    FT_Face face;
    if (FT_New_Face(lib, f.file, 0, &face) != 0) {
        std::fprintf(stderr, "vortaline_datagen: cannot open the font %s\n", f.file);
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.pixelSize));
    const int C = f.cell, size = C * 16, margin = C / 16;
    vtw::Image sheet(size, size, 4);
    Fill(sheet, {1, 1, 1, 0});
    float widths[256] = {};
    for (int code = 0; code < 256; ++code) {
        uint32_t u = Unicode(code);
        if (!u || FT_Get_Char_Index(face, u) == 0 || FT_Load_Char(face, u, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot g = face->glyph;
        float advance = g->advance.x / 64.0f;
        const int col = code % 16, row = code / 16;  // row 0 at the top of the picture
        const int cellX = col * C, cellTop = row * C;
        int penX = cellX + int(std::lround((C - advance) / 2));
        int baseY = cellTop + int(std::lround(C * (1 - f.baseline)));
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned q = 0; q < g->bitmap.width; ++q) {
                int x = penX + g->bitmap_left + int(q), y = baseY - g->bitmap_top + int(r);
                // Keep every glyph inside its cell, clear of the edges (mip levels bleed).
                if (x < cellX + margin || x >= cellX + C - margin || y < cellTop + margin || y >= cellTop + C - margin)
                    continue;
                float a = g->bitmap.buffer[r * g->bitmap.pitch + q] / 255.0f;
                Put(sheet, x, y, {1, 1, 1, a});
            }
        // Advance factor: ink advance A of a C-pixel cell drawn at printCell units, printed per printAdvance.
        widths[code] = advance * f.printCell / (f.printAdvance * C);
    }
    widths[32] = std::max(widths[32], 0.36f);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    bool ok = SaveTga(base + "/textures/" + f.sheet, sheet) || Fail(f.sheet);
    return ok && (vtw::WriteFileText(base + "/" + f.widths, vtw::EncodeFontWidths(widths, f.title)) || Fail(f.widths));
}

}  // namespace

bool GenerateFonts(const std::string& base)
{
    const FontSpec font1{FontPath(true), 32, 21, 0.22f, 18, 22, "tex00.tga", "font1.ini", "font1.ini"};
    const FontSpec font2{FontPath(true), 64, 40, 0.29f, 22, 30, "tex03.tga", "font2.ini", "font2.ini"};
    return MakeFont(base, font1) && MakeFont(base, font2);
}

}  // namespace gen
