// Font width files: word reading, comments, short and oversized files, the generated base/, and the
// printer's advances and alignment offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "hud/font.h"

namespace fs = std::filesystem;

namespace {

// One input text and the table it must give. Since unlisted entries must be 0, a case also proves
// which lines did not store a value.
struct WidthCase {
    const char* name;
    std::string text;
    std::vector<std::pair<int, float>> expect;  // entries checked; every other entry must be 0
};

// Walks the whole table rather than the listed entries, so a value stored in the wrong place, or
// one left over from before the parse, fails too. The case name and entry number go into the
// failure message.
void ExpectTable(const float* widths, const WidthCase& c)
{
    for (int i = 0; i < kFontGlyphCount; ++i) {
        float want = 0.0f;
        for (const auto& [entry, value] : c.expect)
            if (entry == i) want = value;
        EXPECT_FLOAT_EQ(widths[i], want) << c.name << " entry " << i;
    }
}

// The values run from 0.01 to 1.00 and repeat every 100 lines. The added 0.01 keeps each one above
// zero, so a filled entry can't be mistaken for a cleared one.
std::string Lines(int count, const char* ending)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string((i % 100) / 100.0 + 0.01) + ending;
    return text;
}

// Owns a fresh directory for the life of one test. If it can't be made, path_ stays empty and the
// test has to check for that before writing.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/vt_hud_XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing a filesystem error out of the
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    std::string Write(const char* name, const std::string& text) const {
        const std::string file = path_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the caller opens the file. Binary mode keeps the line endings as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

TEST(FontWidths, WordsCommentsAndLines)
{
    // In the range case -2, nan, inf and -inf each become 0 but still use an entry: they take 1 to
    // 4, which is why 0x10 lands in entry 5. Blank and comment lines use none.
    const WidthCase cases[] = {
        {"comment, tail, non-number", "0.5\n;c\n0.25 ; tail\nabc\n", {{0, 0.5f}, {1, 0.25f}}},
        {"leading number of a word", "12.5abc\n", {{0, 12.5f}}},
        {"second value on a line ignored", "0.5 0.7\n0.25\n", {{0, 0.5f}, {1, 0.25f}}},
        {"CRLF like LF", "0.5\r\n; note\r\n0.25 ; x\r\n\r\n0.75\r\n", {{0, 0.5f}, {1, 0.25f}, {2, 0.75f}}},
        {"blank lines and indents", "\n\n   0.5\n\t\t0.25\n", {{0, 0.5f}, {1, 0.25f}}},
        {"comment word inside a line skips the line", "; 0.9\n  ;x 0.9\n0.5", {{0, 0.5f}}},
        {"values held in range", "1e30\n-2\nnan\ninf\n-inf\n0x10\n", {{0, kMaxFontWidth}, {5, kMaxFontWidth}}},
        {"empty file", "", {}},
    };
    for (const WidthCase& c : cases) {
        float widths[kFontGlyphCount];
        // A non-zero start shows that the parser itself clears the entries it has no value for,
        // even for empty text.
        std::fill(std::begin(widths), std::end(widths), 7.0f);
        ParseFontWidths(c.text.data(), c.text.size(), widths);
        ExpectTable(widths, c);
    }
}

TEST(FontWidths, TenValuesAmongCommentsClearTheRest)
{
    std::string text = "; header\n";
    WidthCase c{"ten", "", {}};
    for (int i = 0; i < 10; ++i) {
        text += std::to_string(0.1 * (i + 1)) + " ; value\n";
        // These extra lines follow values 0, 3, 6 and 9; if one used an entry, every later value
        // would shift.
        if (i % 3 == 0) text += "; between\n";
        c.expect.push_back({i, float(0.1 * (i + 1))});
    }
    float widths[kFontGlyphCount];
    std::fill(std::begin(widths), std::end(widths), 7.0f);
    ParseFontWidths(text.data(), text.size(), widths);
    ExpectTable(widths, c);
}

TEST(FontWidths, ReadingStopsAtTheTableEndAndTheBufferEnd)
{
    // 300 value lines fill 256 entries, no more (the guard after the table stays untouched).
    const std::string many = Lines(300, "\n");
    // The guard lies directly behind the widths, so a write to entries 256 to 263 would change it.
    struct {
        float widths[kFontGlyphCount];
        float guard[8];
    } table{};
    std::fill(std::begin(table.guard), std::end(table.guard), 9.0f);
    ParseFontWidths(many.data(), many.size(), table.widths);
    EXPECT_FLOAT_EQ(table.widths[255], float((255 % 100) / 100.0 + 0.01));
    for (float g : table.guard) EXPECT_EQ(g, 9.0f);

    // A buffer that ends inside a number with no terminator: only its own bytes are read.
    const char bytes[] = {'0', '.', '5', '\n', '0', '.', '2', '5'};
    // The allocation is exactly six bytes, "0.5", a newline and "0.", so reading a seventh would
    // leave the block.
    std::unique_ptr<char[]> exact(new char[6]);
    std::memcpy(exact.get(), bytes, 6);
    float widths[kFontGlyphCount];
    ParseFontWidths(exact.get(), 6, widths);
    EXPECT_FLOAT_EQ(widths[0], 0.5f);
    EXPECT_FLOAT_EQ(widths[1], 0.0f);  // "0." of "0.25"

    // A word longer than any buffer is read by its leading part.
    const std::string longWord = "0.5" + std::string(5000, '0') + "\n0.25";
    // The 0.25 in entry 1 shows that the rest of the long word is not taken as a further value.
    ParseFontWidths(longWord.data(), longWord.size(), widths);
    EXPECT_FLOAT_EQ(widths[0], 0.5f);
    EXPECT_FLOAT_EQ(widths[1], 0.25f);
}

TEST(FontWidths, LoadFromFilesByFontNumber)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string file = folder.Write("w.ini", "; test\n0.5\n0.25\n");
    // The 7s mark entries no load has touched, so the steps below can tell an unchanged table from
    // a cleared one.
    std::fill(std::begin(font1Widths), std::end(font1Widths), 7.0f);
    std::fill(std::begin(font2Widths), std::end(font2Widths), 7.0f);

    LoadFontWidths((folder.path() + "/missing.ini").c_str(), 1);  // cannot open: unchanged
    EXPECT_EQ(font1Widths[0], 7.0f);
    EXPECT_EQ(font1Widths[255], 7.0f);
    LoadFontWidths(nullptr, 1);
    EXPECT_EQ(font1Widths[0], 7.0f);

    LoadFontWidths(file.c_str(), 3);  // read, stored nowhere
    EXPECT_EQ(font1Widths[0], 7.0f);
    EXPECT_EQ(font2Widths[0], 7.0f);

    // Font 2 is loaded before font 1, while font 1 still holds its 7s, to show that the tables are
    // filled separately.
    LoadFontWidths(file.c_str(), 2);
    EXPECT_EQ(font1Widths[0], 7.0f);
    EXPECT_FLOAT_EQ(font2Widths[0], 0.5f);
    EXPECT_FLOAT_EQ(font2Widths[1], 0.25f);
    EXPECT_EQ(font2Widths[2], 0.0f);
    EXPECT_EQ(font2Widths[255], 0.0f);

    LoadFontWidths(file.c_str(), 1);
    EXPECT_FLOAT_EQ(font1Widths[1], 0.25f);
    EXPECT_EQ(font1Widths[255], 0.0f);
}

TEST(FontWidths, GeneratedFilesCoverTheGameCharacters)
{
    const fs::path base = fs::path(VT_BUILD_DIR) / "base";
    if (!fs::is_directory(base)) GTEST_SKIP() << "no generated base/ yet";
    // A load that can't open its file leaves the table alone, so the -1 would then fail the lower
    // bound below.
    std::fill(std::begin(font1Widths), std::end(font1Widths), -1.0f);
    std::fill(std::begin(font2Widths), std::end(font2Widths), -1.0f);
    LoadFontWidths((base / "font1.ini").c_str(), 1);
    LoadFontWidths((base / "font2.ini").c_str(), 2);
    for (const float* widths : {font1Widths, font2Widths}) {
        for (int c = 0; c < kFontGlyphCount; ++c) {
            EXPECT_GE(widths[c], 0.0f) << c;
            EXPECT_LE(widths[c], 2.0f) << c;
        }
        for (int c = 33; c < 127; ++c) EXPECT_GT(widths[c], 0.1f) << "printable ASCII " << c;
        for (int c = 192; c < 256; ++c) EXPECT_GT(widths[c], 0.1f) << "Cyrillic " << c;
        EXPECT_GT(widths[32], 0.2f);  // the space takes room
        EXPECT_EQ(widths[0], 0.0f);
    }
}

TEST(TextLayout, AdvancesAndAlignmentOffsets)
{
    // The tables are globals shared with the other tests. Zeroing them removes earlier widths and
    // gives Z its zero advance.
    std::fill(std::begin(font1Widths), std::end(font1Widths), 0.0f);
    std::fill(std::begin(font2Widths), std::end(font2Widths), 0.0f);
    font1Widths['A'] = 1.0f;
    font1Widths['B'] = 0.5f;
    font2Widths['A'] = 1.0f;
    font2Widths['B'] = 0.5f;
    font1Widths[200] = 0.25f;
    struct Case {
        const char* text;
        int font;
        float scale;
        int align;
        float offset;
    };
    // An advance is width * scale * 18 for font 1 and 22 for font 2. Right alignment gives the
    // whole sum, centre half of it, other values 0. So "AB" in font 2 at scale 0.5 is 1.5 * 22 *
    // 0.5 = 16.5, and centred 8.25.
    const Case cases[] = {
        {"AB", 1, 2.0f, TextAlignCentre, 27.0f},  // advances 36 and 18
        {"AB", 1, 1.0f, TextAlignRight, 27.0f},
        {"AB", 1, 1.0f, TextAlignLeft, 0.0f},
        {"AB", 1, 1.0f, 3, 0.0f},
        {"AB", 1, 1.0f, -1, 0.0f},
        {"AB", 2, 1.0f, TextAlignRight, 33.0f},  // 22 and 11
        {"AB", 2, 0.5f, TextAlignCentre, 8.25f},
        {"AZB", 1, 1.0f, TextAlignRight, 27.0f},  // Z has width 0
        {"\xC8", 1, 1.0f, TextAlignRight, 4.5f},  // code 200 by its unsigned value
        {"", 1, 1.0f, TextAlignCentre, 0.0f},
        {"AB", 5, 1.0f, TextAlignRight, 0.0f},  // no such font
    };
    for (const Case& c : cases) {
        // Plain char may be signed, which would turn code 200 into -56 as an index.
        const auto* text = reinterpret_cast<const uint8_t*>(c.text);
        EXPECT_FLOAT_EQ(TextAlignOffset(text, std::strlen(c.text), c.font, c.scale, c.align), c.offset)
            << c.text << " font " << c.font << " align " << c.align;
    }
    // 0.25 * 18 * 2 = 9, twice the 4.5 the same glyph gives at scale 1.
    EXPECT_FLOAT_EQ(GlyphAdvance(200, 1, 2.0f), 9.0f);
}
