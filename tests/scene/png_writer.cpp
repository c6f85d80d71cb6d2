// A small PNG writer for the screenshots: RGB, no filter, stored (uncompressed) deflate blocks.
#include <cstdio>

#include "scene_fixture.h"

namespace scene {
namespace {

// Returns the running register without the final inversion, which Chunk applies, so the result can
// be passed back in to continue over more data.
uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xffffffffu)
{
    for (size_t i = 0; i < n; i++) {
        crc ^= data[i];
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial goes in without a branch.
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void Be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    Be32(out, static_cast<uint32_t>(body.size()));
    // The checksum covers the type and the body but not the length, so those two are joined first.
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Be32(out, Crc(typed.data(), typed.size()) ^ 0xffffffffu);
}

}  // namespace

bool WritePng(const Picture& p, const std::string& path)
{
    // Rows top-down, each with filter byte 0.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(p.height) * (3 * p.width + 1));
    // Picture rows run bottom-up, so the last one goes out first.
    for (int y = p.height - 1; y >= 0; y--) {
        raw.push_back(0);
        for (int x = 0; x < p.width; x++) raw.insert(raw.end(), p.At(x, y), p.At(x, y) + 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    // A stored block's length has 16 bits: 1024 x 768 gives 2360064 raw bytes, so 36 full blocks
    // and a last one of 804. Empty data still gets one final block.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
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
    // The Adler-32 sum is over the raw bytes, without the block headers.
    Be32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    Be32(header, p.width);
    Be32(header, p.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first so the file is closed even after a short write, and a failed flush counts
    // as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace scene
