// A small PNG writer for test pictures: 8-bit RGB, filter 0, stored (uncompressed) deflate blocks.
// Takes raw pixel rows as GL or an X image gives them; no image library needed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testpng {

namespace detail {

inline uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xffffffffu)
{
    for (size_t i = 0; i < n; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

inline void Be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    Be32(out, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Be32(out, Crc(typed.data(), typed.size()) ^ 0xffffffffu);
}

}  // namespace detail

// Writes width x height pixels of `channels` bytes each (3 RGB or 4 RGBA; alpha is dropped), rows
// packed without padding; bottomUp for GL's row order (first row at the bottom of the picture).
// False when the file cannot be written.
inline bool WritePng(const std::string& path, int width, int height, const uint8_t* pixels, int channels,
                     bool bottomUp)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (3 * width + 1));
    for (int row = 0; row < height; row++) {
        const int y = bottomUp ? height - 1 - row : row;
        const uint8_t* line = pixels + static_cast<size_t>(y) * width * channels;
        raw.push_back(0);
        for (int x = 0; x < width; x++) raw.insert(raw.end(), line + x * channels, line + x * channels + 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    for (size_t pos = 0;;) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xff);
        z.push_back(n >> 8);
        z.push_back(~n & 0xff);
        z.push_back((~n >> 8) & 0xff);
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
        if (last) break;
    }
    detail::Be32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    detail::Be32(header, static_cast<uint32_t>(width));
    detail::Be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    detail::Chunk(png, "IHDR", header);
    detail::Chunk(png, "IDAT", z);
    detail::Chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace testpng
