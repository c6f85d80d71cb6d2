// The two bitmap fonts: width tables, the text printer, the display lists and the list printers.
// Process lifetime: widths and lists are made by the renderer start-up, the lists freed when the
// window closes. Main thread only; every function draws in the context current there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kFontGlyphCount = 256;     // codes 0..255, one cell of the 16 x 16 sheet each
constexpr int kTextBufferSize = 256;     // formatted text: at most kTextBufferSize - 1 characters
constexpr float kMaxFontWidth = 16.0f;   // width-file values are held within 0..kMaxFontWidth
constexpr int kFont1Texture = 0;         // textureTable entry of font 1's glyph sheet
constexpr int kFont2Texture = 3;         // textureTable entry of font 2's glyph sheet

// The colours of PrintText; any other value sets no colour (the current GL colour is used).
enum TextColour : int32_t {
    TextBlack = 0,
    TextLightGrey = 1,
    TextGreen = 2,
    TextRed = 3,
    TextGrey = 4,
};

// Where x lies on the line; any other value acts as TextAlignLeft.
enum TextAlign : int32_t {
    TextAlignLeft = 0,
    TextAlignCentre = 1,
    TextAlignRight = 2,
};

extern float font1Widths[kFontGlyphCount];  // advance factor per code; 0 until font1.ini is read
extern float font2Widths[kFontGlyphCount];
extern uint32_t font1ListBase;              // first of font 1's 256 display lists, 0 = none
extern uint32_t font2ListBase;
extern uint8_t textReflectionEnabled;       // 1: PrintText draws the mirrored reflection (initially 1)
extern int32_t listTextColour;              // colour index of the list printers (0 at start)
extern float listTextAlpha;                 // alpha of the list printers (1.0 at start)
extern int32_t uiLanguage;                  // 1 English texts (fixed), 0 the Russian alternatives

// Parses width-file text into `widths`: one value a line, ';' words start comments, entries past
// the text's end become 0, values are held within 0..kMaxFontWidth (non-numbers and non-finite 0).
void ParseFontWidths(const char* text, size_t size, float widths[kFontGlyphCount]);

// Reads a width file into font1Widths (font 1) or font2Widths (font 2); other font numbers read
// the file and store nothing. A file that cannot be opened leaves the table as it was.
void LoadFontWidths(const char* path, int32_t font);

// The advance of a character code in font 1 or 2 at a scale; 0 for any other font.
float GlyphAdvance(uint8_t code, int32_t font, float scale);
// How far the alignment moves the text to the left of x: 0, half or all of its advances.
float TextAlignOffset(const uint8_t* text, size_t length, int32_t font, float scale, int32_t align);

// Prints formatted text in the 800 x 600 view: y is the glyphs' centre line, colour a TextColour,
// font 1 or 2, scale > 0, shadow a black drop shadow, align a TextAlign. Texturing must be on.
// A null format, or a font other than 1 and 2, draws nothing and changes no state. Leaves depth
// test off, blending on (source alpha, one minus source alpha), the font's sheet bound and the
// colour white; the modelview matrix is left as it was.
void PrintText(float x, float y, int32_t colour, float alpha, int32_t font, float scale, bool shadow,
               int32_t align, const char* format, ...) __attribute__((format(printf, 9, 10)));

// The 256 display lists of each font from the widths loaded now; a second call replaces them.
void BuildFont1Lists();
void BuildFont2Lists();
// Deletes a font's lists (nothing when there are none) and sets its base back to 0.
void FreeFont1Lists();
void FreeFont2Lists();

// The list printers: formatted text through the font's display lists in their own 800 x 600
// view, coloured by listTextColour and listTextAlpha. A null format draws nothing.
void PrintListTextFont1(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void PrintListTextFont2(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));

// One printed text as the printers saw it, for tests that check what a screen prints.
struct PrintedText {
    std::string text;      // the formatted bytes
    float x, y;            // as passed to the printer
    float viewX, viewY;    // (x, y) through the modelview matrix current at the call (menu units)
    int32_t colour;        // TextColour; listTextColour for the list printers
    float alpha;           // listTextAlpha for the list printers
    int32_t font;          // 1 or 2
    float scale;           // 1 for the list printers
    bool shadow;
    int32_t align;
    bool listPrinter;      // printed by PrintListTextFont1/2
};
// While set, every text printed (also one with no font lists or sheet) is appended here; tests only.
extern std::vector<PrintedText>* printedTextCapture;
// Appends a record to printedTextCapture when it is set; the printers call it.
void CapturePrintedText(const char* text, float x, float y, int32_t colour, float alpha, int32_t font,
                        float scale, bool shadow, int32_t align, bool listPrinter);
