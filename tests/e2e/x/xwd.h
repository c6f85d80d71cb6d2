// Reads the X window dump that xwd writes (format version 7, ZPixmap, 24 or 32 bits per pixel)
// into a journey picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../journey.h"

namespace journey {

// Reads four bytes, most significant first, whatever the host's own order. The caller must make
// sure that at + 3 is inside the buffer.
inline uint32_t XwdWord(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// The channel a mask selects, scaled to 0..255.
inline int XwdChannel(uint32_t pixel, uint32_t mask)
{
    // An empty mask has no set bit, so the loop below would never find its end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u)) shift++;
    const uint32_t top = mask >> shift;
    // With mask 0xF800 the shift is 11 and top is 31, so a field of 16 gives 16 * 255 / 31 = 131.
    return static_cast<int>(((pixel & mask) >> shift) * 255u / top);
}

// False, with the reason in *error, for a file that is not such a dump.
inline bool ReadXwd(const std::string& path, Picture* out, std::string* error)
{
    const std::vector<uint8_t> b = ReadFileBytes(path);
    // The last header word read below ends at byte 80, so this check covers them all.
    if (b.size() < 100) {
        *error = "short window dump " + path;
        return false;
    }
    const uint32_t headerSize = XwdWord(b, 0), version = XwdWord(b, 4), format = XwdWord(b, 8);
    const uint32_t width = XwdWord(b, 16), height = XwdWord(b, 20), byteOrder = XwdWord(b, 28);
    const uint32_t bitsPerPixel = XwdWord(b, 44), bytesPerLine = XwdWord(b, 48);
    const uint32_t redMask = XwdWord(b, 56), greenMask = XwdWord(b, 60), blueMask = XwdWord(b, 64);
    const uint32_t colours = XwdWord(b, 76);
    if (version != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 ||
        width > 16384 || height > 16384) {
        *error = "unsupported window dump " + path;
        return false;
    }
    // The pixels follow the header, whose stated size varies, and a colour table of 12 bytes per
    // entry.
    const size_t pixels = size_t(headerSize) + size_t(colours) * 12;
    // Lines may be padded but not shorter than their pixels: 800 pixels at 32 bits need at least
    // 3200 bytes. Together with the size check this keeps each pixel read below inside the buffer.
    if (bytesPerLine < width * (bitsPerPixel / 8) || b.size() < pixels + size_t(bytesPerLine) * height) {
        *error = "window dump cut short " + path;
        return false;
    }
    // *out is first written here, so a rejected file leaves it as it was.
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->rgb.resize(size_t(width) * height * 3);
    const int bytes = static_cast<int>(bitsPerPixel / 8);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = &b[pixels + size_t(y) * bytesPerLine + size_t(x) * bytes];
            uint32_t v = 0;
            // Byte order 0 puts the least significant byte first: 33 22 11 00 becomes 0x00112233.
            // Otherwise the first byte is the highest, so 11 22 33 at 24 bits becomes 0x112233.
            for (int k = 0; k < bytes; k++)
                v |= uint32_t(p[k]) << (byteOrder == 0 ? 8 * k : 8 * (bytes - 1 - k));
            uint8_t* o = &out->rgb[(size_t(y) * width + x) * 3];
            o[0] = static_cast<uint8_t>(XwdChannel(v, redMask));
            o[1] = static_cast<uint8_t>(XwdChannel(v, greenMask));
            o[2] = static_cast<uint8_t>(XwdChannel(v, blueMask));
        }
    return true;
}

}  // namespace journey
