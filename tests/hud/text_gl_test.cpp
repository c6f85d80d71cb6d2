// The text printer and the list printers on Mesa, read back from an 800 x 600 canvas: glyph cells,
// extents of every alignment in both fonts, shadow and reflection offsets, cut texts, state left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <string>

#include "hud/font.h"
#include "hud_gl.h"

namespace {

constexpr float kFullCell1 = 22.0f / 18.0f;  // font-1 width whose advance equals the glyph
constexpr float kFullCell2 = 30.0f / 22.0f;

class TextGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        ASSERT_TRUE(canvas.Open());
        sheet1 = std::make_unique<TableTexture>(kFont1Texture, MakeCodeSheet());
        sheet2 = std::make_unique<TableTexture>(kFont2Texture, MakeCodeSheet());
        std::fill(std::begin(font1Widths), std::end(font1Widths), kFullCell1);
        std::fill(std::begin(font2Widths), std::end(font2Widths), kFullCell2);
        textReflectionEnabled = 0;
        canvas.Clear(0.2f, 0.2f, 0.2f);
    }
    void TearDown() override {
        if (!gl.ok()) return;
        sheet1.reset();
        sheet2.reset();
        FreeFont1Lists();
        FreeFont2Lists();
        canvas.Close();
        textReflectionEnabled = 1;
        listTextColour = 0;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The codes shown at the centres of glyphs placed `pitch` apart from `firstCentre` on row y.
    std::vector<int> Decode(float firstCentre, float pitch, int y, int count, float grey) const {
        std::vector<int> codes;
        for (int i = 0; i < count; ++i)
            codes.push_back(DecodeGlyph(canvas.Pixel(int(firstCentre + pitch * i), y), grey));
        return codes;
    }
    static std::vector<int> Codes(const char* text) {
        std::vector<int> codes;
        for (const char* p = text; *p; ++p) codes.push_back(uint8_t(*p));
        return codes;
    }
    TestGlContext gl;
    Canvas canvas;
    std::unique_ptr<TableTexture> sheet1, sheet2;
};

}  // namespace

TEST_F(TextGl, EachCodeDrawsItsOwnCell)
{
    // Font 1 glyphs 22 wide, font 2 glyphs 30 wide, each advance equal to the glyph.
    const char* text = "A\xC8z~ \xFF";  // 65, 200 (column 8, row 12), 122, 126, 32, 255
    PrintText(100.0f, 300.0f, TextLightGrey, 1.0f, 1, 1.0f, false, TextAlignLeft, "%s", text);
    PrintText(100.0f, 200.0f, TextLightGrey, 1.0f, 2, 1.0f, false, TextAlignLeft, "%s", text);
    canvas.Read();
    EXPECT_EQ(Decode(111.0f, 22.0f, 300, 6, 0.9f), Codes(text));
    EXPECT_EQ(Decode(115.0f, 30.0f, 200, 6, 0.9f), Codes(text));

    // A width-0 character takes no room: B stands where it stands in "AB".
    canvas.Clear(0.2f, 0.2f, 0.2f);
    font1Widths['Z'] = 0.0f;
    PrintText(100.0f, 300.0f, TextLightGrey, 1.0f, 1, 1.0f, false, TextAlignLeft, "AZB");
    canvas.Read();
    EXPECT_EQ(DecodeGlyph(canvas.Pixel(133, 300), 0.9f), 'B');
    EXPECT_EQ(canvas.RowExtent(300), std::make_pair(100, 143));
}

TEST_F(TextGl, ExtentsByAlignmentFontAndScale)
{
    // "AB" with widths A = 1.0, B = 0.5: font 1 advances 18 and 9, font 2 22 and 11 (x scale).
    font1Widths['A'] = 1.0f;
    font1Widths['B'] = 0.5f;
    font2Widths['A'] = 1.0f;
    font2Widths['B'] = 0.5f;
    struct Case {
        int font;
        float scale;
        int align;
    };
    const Case cases[] = {
        {1, 1.0f, TextAlignLeft}, {1, 1.0f, TextAlignCentre}, {1, 1.0f, TextAlignRight}, {1, 1.0f, 3},
        {1, 2.0f, TextAlignCentre}, {2, 1.0f, TextAlignLeft}, {2, 1.0f, TextAlignCentre},
        {2, 1.0f, TextAlignRight}, {2, 2.0f, TextAlignRight},
    };
    for (const Case& c : cases) {
        canvas.Clear(0.2f, 0.2f, 0.2f);
        PrintText(400.0f, 300.0f, TextLightGrey, 1.0f, c.font, c.scale, false, c.align, "AB");
        canvas.Read();
        const float unit = c.font == 1 ? 18.0f : 22.0f;
        const float a = unit * c.scale, b = 0.5f * unit * c.scale, h = (c.font == 1 ? 11.0f : 15.0f) * c.scale;
        const float offset = c.align == TextAlignCentre ? 0.5f * (a + b) : c.align == TextAlignRight ? a + b : 0.0f;
        const float left = 400.0f - offset + 0.5f * a - h;
        const float right = 400.0f - offset + a + 0.5f * b + h;
        const auto [first, last] = canvas.RowExtent(300);
        EXPECT_NEAR(first, left, 1.0) << "font " << c.font << " scale " << c.scale << " align " << c.align;
        EXPECT_NEAR(last + 1, right, 1.0) << "font " << c.font << " scale " << c.scale << " align " << c.align;
        // The glyph is 2h tall, centred on y.
        EXPECT_FALSE(canvas.IsBackground(int(400 - offset + 0.5f * a), int(300 + h - 1)));
        EXPECT_TRUE(canvas.IsBackground(int(400 - offset + 0.5f * a), int(300 + h + 1)));
        EXPECT_TRUE(canvas.IsBackground(int(400 - offset + 0.5f * a), int(300 - h - 2)));
    }
}

TEST_F(TextGl, ShadowOffsetIsFixedAndReflectionFollowsTheScale)
{
    struct Case {
        int font;
        float scale;
        float shadowOffset;
        float drop;  // reflection drop per unit scale
        float half;
    };
    const Case cases[] = {{1, 1.0f, 1.0f, 12.5f, 11.0f}, {1, 2.0f, 1.0f, 12.5f, 11.0f}, {2, 1.0f, 1.5f, 13.0f, 15.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.font << " scale " << c.scale);
        const int h = int(c.half * c.scale);
        // Shadow: black, one cell moved right and down by the unscaled offset, under the text.
        textReflectionEnabled = 0;
        canvas.Clear(0.2f, 0.2f, 0.2f);
        font1Widths['A'] = kFullCell1;
        PrintText(400.0f, 300.0f, TextLightGrey, 1.0f, c.font, c.scale, true, TextAlignLeft, "A");
        canvas.Read();
        const int cx = int(400 + 0.5f * GlyphAdvance('A', c.font, c.scale));
        const int shadowRight = int(std::ceil(cx + h + c.shadowOffset - 0.5f)) - 1;  // last column of the shadow
        const Rgba s = canvas.Pixel(shadowRight, 300);
        EXPECT_LT(s.r + s.g + s.b, 6) << "shadow at the right edge";
        EXPECT_TRUE(canvas.IsBackground(shadowRight + 2, 300));
        const Rgba below = canvas.Pixel(cx, 300 - h - 1);
        EXPECT_LT(below.r + below.g + below.b, 6) << "shadow below the text";
        EXPECT_TRUE(canvas.IsBackground(cx, int(300 - h - c.shadowOffset - 2)));
        EXPECT_EQ(DecodeGlyph(canvas.Pixel(cx, 300), 0.9f), 'A');

        // Reflection: below the glyph, from y - drop x scale - 5 x scale (font 1) upwards.
        const int reflectionBottom = int(300 - (c.drop + (c.font == 1 ? 5.0f : 7.0f)) * c.scale);
        for (int on = 0; on < 2; ++on) {
            textReflectionEnabled = uint8_t(on);
            canvas.Clear(0.2f, 0.2f, 0.2f);
            PrintText(400.0f, 300.0f, TextLightGrey, 1.0f, c.font, c.scale, false, TextAlignLeft, "A");
            canvas.Read();
            const int y = int(300 - h - 2 * c.scale);
            EXPECT_EQ(canvas.IsBackground(cx, y), on == 0) << "row " << y << " reflection " << on;
            EXPECT_TRUE(canvas.IsBackground(cx, reflectionBottom - 2));
            if (on) {
                EXPECT_GT(canvas.Pixel(cx, y).b, canvas.background().b + 5);
                // Fading downwards: stronger near the glyph than near its lower edge.
                EXPECT_GT(canvas.Pixel(cx, y).b, canvas.Pixel(cx, reflectionBottom + 2).b);
            }
        }
    }
}

TEST_F(TextGl, LongTextsAreCutTo255Characters)
{
    // Advances of 3 units: 255 glyphs end at 10.25 + 255 x 3 - 1.5 + 11 = 784.75, 300 would fill the row.
    font1Widths['x'] = 3.0f / 18.0f;
    const std::string longText(300, 'x');
    const std::string veryLong(5000, 'x');
    for (int form = 0; form < 2; ++form) {
        canvas.Clear(0.2f, 0.2f, 0.2f);
        if (form == 0)
            PrintText(10.25f, 300.0f, TextLightGrey, 1.0f, 1, 1.0f, false, TextAlignLeft, "%s", longText.c_str());
        else
            PrintText(10.25f, 300.0f, TextLightGrey, 1.0f, 1, 1.0f, false, TextAlignLeft, "%s%s", veryLong.c_str(), "tail");
        canvas.Read();
        const auto [first, last] = canvas.RowExtent(300);
        EXPECT_EQ(first, 1);  // 10.25 + 1.5 - 11
        EXPECT_EQ(last, 784) << "form " << form;
    }
}

TEST_F(TextGl, StateLeftBehindAndTheNullFormat)
{
    GLfloat before[16], after[16];
    glTranslatef(13.25f, -7.5f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    // A null format changes nothing.
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    PrintText(400.0f, 300.0f, TextLightGrey, 1.0f, 1, 1.0f, true, TextAlignLeft, nullptr);
    PrintListTextFont1(400.0f, 300.0f, nullptr);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    canvas.Read();
    EXPECT_EQ(canvas.RowExtent(300).first, -1);

    // An empty text draws nothing but leaves the printer's state; a long one leaves the matrix.
    textReflectionEnabled = 1;
    PrintText(400.0f, 300.0f, TextLightGrey, 1.0f, 1, 1.0f, true, TextAlignLeft, "%s", "");
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0, bound = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(bound, textureTable[kFont1Texture].glName);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (float v : colour) EXPECT_FLOAT_EQ(v, 1.0f);
    canvas.Read();
    EXPECT_EQ(canvas.RowExtent(300).first, -1);

    PrintText(123.4f, 321.9f, TextGreen, 0.5f, 2, 1.7f, true, TextAlignCentre, "Speed %d", 120);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, textureTable[kFont2Texture].glName);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(after[i], before[i], 1e-4) << i;
}

TEST_F(TextGl, UnknownColourKeepsTheCallersColour)
{
    // Known colours tint by the table; an unknown index draws in the colour current before.
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    PrintText(100.0f, 300.0f, 7, 1.0f, 1, 1.0f, true, TextAlignLeft, "A");
    PrintText(100.0f, 200.0f, TextGreen, 1.0f, 1, 1.0f, true, TextAlignLeft, "A");
    canvas.Read();
    const Rgba unknown = canvas.Pixel(111, 300);
    EXPECT_EQ(unknown.r, 0);
    EXPECT_NEAR(unknown.g, 68, 1);  // 'A' is row 4: 17 x 4
    EXPECT_NEAR(unknown.b, 255, 1);
    const Rgba green = canvas.Pixel(111, 200);
    EXPECT_NEAR(green.r, 2, 1);  // 17 x 1 x 0.1
    EXPECT_NEAR(green.g, 61, 1);  // 68 x 0.9
    EXPECT_NEAR(green.b, 26, 1);  // 255 x 0.1
}

TEST_F(TextGl, ListPrintersDrawTheirLists)
{
    // List text advances 11 x width in font 1 (22 in font 2) and puts the cell's lower left corner
    // at half the advance, 3 units below y in font 1.
    font1Widths['A'] = 1.0f;
    font1Widths['B'] = 1.0f;
    font2Widths['A'] = 1.0f;
    font2Widths['B'] = 1.0f;
    BuildFont1Lists();
    BuildFont2Lists();
    ASSERT_NE(font1ListBase, 0u);
    ASSERT_NE(font2ListBase, 0u);
    // The projection the printers replace and restore.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(50.0f, 50.0f, 0.0f);

    listTextColour = 0;  // light grey in both fonts
    PrintListTextFont1(100.25f, 300.0f, "AB");
    PrintListTextFont2(100.25f, 100.0f, "A%c", 'B');
    canvas.Read();
    // Font 1: A's cell from 105.75 to 127.75, B's from 116.75 (after 11) on; rows 297 to 319.
    EXPECT_EQ(DecodeGlyph(canvas.Pixel(110, 308), 0.9f), 'A');
    EXPECT_EQ(DecodeGlyph(canvas.Pixel(130, 308), 0.9f), 'B');
    EXPECT_EQ(canvas.RowExtent(308), std::make_pair(106, 138));
    EXPECT_TRUE(canvas.IsBackground(110, 295));
    // Font 2: A's cell from 111.25 to 141.25, B's from 133.25; rows 100 to 130.
    EXPECT_EQ(DecodeGlyph(canvas.Pixel(120, 115), 0.9f), 'A');
    EXPECT_EQ(DecodeGlyph(canvas.Pixel(150, 115), 0.9f), 'B');
    EXPECT_EQ(canvas.RowExtent(115), std::make_pair(111, 162));

    // Both matrices are back; blending is off and the colour white.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 50.0f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    const uint32_t base = font1ListBase;
    FreeFont1Lists();
    EXPECT_EQ(font1ListBase, 0u);
    EXPECT_FALSE(glIsList(base));
    EXPECT_FALSE(glIsList(base + 255));
    FreeFont1Lists();  // nothing left to free
    // Without lists the printer draws nothing.
    canvas.Clear(0.2f, 0.2f, 0.2f);
    PrintListTextFont1(100.0f, 300.0f, "AB");
    canvas.Read();
    EXPECT_EQ(canvas.RowExtent(308).first, -1);
}
