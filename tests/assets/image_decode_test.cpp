// TGA and BMP decoding from memory: accepted kinds, rejects, truncation, padding, row order, channels.
#include <gtest/gtest.h>

#include <functional>

#include "assets/texture.h"
#include "image_files.h"

using namespace testfiles;

// Feeds byte vectors built in memory to the TGA and BMP decoders and compares the pixels that come
// out, so no GL context is needed. Accepted images are built from a function of the pixel
// position, which makes a swapped channel or a flipped row show up as a wrong value. The rejection
// tests start from a good file and spoil one property at a time, so a refusal points to that
// property. Both decoders are expected to deliver tightly packed rows, bottom row first, with red
// before blue. The last test covers the readers that take a path.
TEST(TgaDecode, SwapsRedAndBlueAndKeepsFileRowOrder) {
    // 24-bit: file row 0 becomes texture row 0 (the bottom), B G R becomes R G B.
    const auto bytes = Tga(2, 2, 24, [](int x, int y) {
        // Pixel (1, 1) is stored as B 4, G 100, R 203 and must come out as 203, 100, 4, the last
        // triple expected below.
        return std::array<uint8_t, 4>{uint8_t(1 + x + 2 * y), 100, uint8_t(200 + x + 2 * y), 0};
    });
    DecodedImage image;
    ASSERT_TRUE(DecodeTga(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.components, 3);
    const std::vector<uint8_t> expected = {200, 100, 1, 201, 100, 2, 202, 100, 3, 203, 100, 4};
    EXPECT_EQ(image.pixels, expected);

    // 32-bit: four components, alpha kept in place.
    const auto rgba = Tga(1, 1, 32, [](int, int) { return std::array<uint8_t, 4>{10, 20, 30, 40}; });
    // Decodes into the image that still holds the 2x2 result, so the old pixels must be replaced
    // and not appended to.
    ASSERT_TRUE(DecodeTga(rgba.data(), rgba.size(), image));
    EXPECT_EQ(image.components, 4);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{30, 20, 10, 40}));
}

TEST(TgaDecode, AcceptsTrailingBytesAfterThePixels) {
    auto bytes = PlainTga(4, 4, 24);
    // The file needs 18 + 48 = 66 bytes and now has 92, so the length check has to be a minimum
    // and not an exact match.
    bytes.insert(bytes.end(), 26, 0x55);  // a footer
    DecodedImage image;
    EXPECT_TRUE(DecodeTga(bytes.data(), bytes.size(), image));
}

TEST(TgaDecode, RejectsEveryOtherKindAndTruncationWithoutTouchingTheOutput) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The indices are TGA header offsets: 0 ID length, 1 colour map, 2 image type, 8 and 10 the
    // origin, 12 and 14 the little-endian width and height, 16 bits per pixel. Setting both width
    // bytes to 0xFF gives 65535.
    const Case cases[] = {
        {"run-length encoded (type 10)", [](auto& b) { b[2] = 10; }},
        {"colour-mapped", [](auto& b) { b[1] = 1; }},
        {"ID field", [](auto& b) { b[0] = 5; }},
        {"x origin 1", [](auto& b) { b[8] = 1; }},
        {"y origin 1", [](auto& b) { b[10] = 1; }},
        {"16 bits per pixel", [](auto& b) { b[16] = 16; }},
        {"8 bits per pixel", [](auto& b) { b[16] = 8; }},
        {"width 0", [](auto& b) { b[12] = b[13] = 0; }},
        {"height 0", [](auto& b) { b[14] = b[15] = 0; }},
        {"wider than the largest side", [](auto& b) { b[12] = 0xFF; b[13] = 0xFF; }},
        {"4x4 with 20 pixel bytes", [](auto& b) { b.resize(18 + 20); }},
        {"one pixel byte short", [](auto& b) { b.pop_back(); }},
        {"header only", [](auto& b) { b.resize(18); }},
        {"cut inside the header", [](auto& b) { b.resize(17); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        auto bytes = PlainTga(4, 4, 24);
        c.spoil(bytes);
        DecodedImage image;
        // A marker: if the decoder stored the header's width before finding the fault, 77 would be
        // gone.
        image.width = 77;
        EXPECT_FALSE(DecodeTga(bytes.data(), bytes.size(), image)) << c.what;
        EXPECT_EQ(image.width, 77) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
}

TEST(BmpDecode, StripsPaddingAndDeliversBottomRowFirstInRgb) {
    // 3 pixels x 3 bytes = 9 bytes per row, padded to 12.
    auto pixel = [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x), uint8_t(10 + y), 99, 0}; };
    // The pixel function gives B = x, G = 10 + y, R = 99, so each RGB triple reads 99, 10 + y, x,
    // with y = 0, the bottom row, first.
    const std::vector<uint8_t> expected = {99, 10, 0, 99, 10, 1, 99, 10, 2, 99, 11, 0, 99, 11, 1, 99, 11, 2};

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // A top-down file stores the top row first: its file row 0 is the top (y = 1 here).
    auto topDownPixel = [&](int x, int fileRow) { return pixel(x, 1 - fileRow); };
    // All four files describe the same picture. The 32-bit rows are 12 bytes without padding and
    // lose their fourth channel. The last file ends after 54 + 12 + 9 = 75 bytes, although its
    // header gives the size as 78.
    const Case cases[] = {
        {"bottom-up 24-bit", Bmp(3, 2, 24, pixel)},
        {"top-down 24-bit", Bmp(3, -2, 24, topDownPixel)},
        {"bottom-up 32-bit", Bmp(3, 2, 32, pixel)},
        {"last row without its padding", Bmp(3, 2, 24, pixel, false)},
    };
    for (const Case& c : cases) {
        BmpImage image;
        ASSERT_TRUE(DecodeBmp(c.bytes.data(), c.bytes.size(), image)) << c.what;
        EXPECT_EQ(image.width, 3) << c.what;
        // The top-down file stores its height as -2; the decoder reports it as positive.
        EXPECT_EQ(image.height, 2) << c.what;
        EXPECT_EQ(image.data, expected) << c.what;
    }
}

TEST(BmpDecode, RejectsOtherKindsAndTruncation) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // The indices are offsets of little-endian header fields: 10 pixel offset, 14 info header
    // size, 18 width, 22 height, 26 planes, 28 bits per pixel, 30 compression. Changing a high
    // byte is enough for the extreme values: 0xFF at 21 makes the width negative, and 0x10 at 24
    // turns height 2 into 1048578.
    const Case cases[] = {
        {"no BM magic", [](auto& b) { b[0] = 'X'; }},
        {"run-length compression", [](auto& b) { b[30] = 1; }},
        {"8 bits per pixel", [](auto& b) { b[28] = 8; }},
        {"two planes", [](auto& b) { b[26] = 2; }},
        {"core header (12 bytes)", [](auto& b) { b[14] = 12; }},
        {"width 0", [](auto& b) { b[18] = 0; }},
        {"negative width", [](auto& b) { b[21] = 0xFF; }},
        {"height 0", [](auto& b) { b[22] = 0; }},
        {"huge height", [](auto& b) { b[24] = 0x10; }},
        {"pixel offset past the end", [](auto& b) { b[11] = 0x40; }},
        {"pixel offset inside the header", [](auto& b) { b[10] = 20; }},
        {"a row short", [](auto& b) { b.resize(b.size() - 12); }},
        {"a byte short of the last pixel", [](auto& b) { b.resize(b.size() - 4); }},
        {"headers only", [](auto& b) { b.resize(54); }},
        {"cut inside the headers", [](auto& b) { b.resize(40); }},
    };
    for (const Case& c : cases) {
        // 78 bytes: 54 of headers and two rows of 9 bytes padded to 12. Cutting 4 removes the last
        // row's 3 padding bytes and one byte of its last pixel, while cutting only the padding
        // would still be accepted.
        auto bytes = PlainBmp(3, 2);
        c.spoil(bytes);
        BmpImage image;
        EXPECT_FALSE(DecodeBmp(bytes.data(), bytes.size(), image)) << c.what;
        EXPECT_TRUE(image.data.empty()) << c.what;
    }
}

TEST(BmpDecode, FileReaderGivesNothingForNoPathOrMissingFile) {
    // The BMP reader hands back a result that itself tests false on failure, while the TGA reader
    // returns a flag and takes the image as an argument.
    EXPECT_FALSE(ReadBmpImage(nullptr));
    EXPECT_FALSE(ReadBmpImage(""));
    EXPECT_FALSE(ReadBmpImage("no/such/file.bmp"));
    DecodedImage image;
    EXPECT_FALSE(ReadTgaPixels(nullptr, image));
    EXPECT_FALSE(ReadTgaPixels("no/such/file.tga", image));
}
