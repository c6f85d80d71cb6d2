// Small writers of the asset file kinds for the asset tests: TGA, BMP and MilkShape 3D bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testfiles {

inline void PutU16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}
inline void PutF32(std::vector<uint8_t>& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}
inline void PutBytes(std::vector<uint8_t>& b, const void* p, size_t n) {
    const uint8_t* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}
// A fixed-size text field, zero-filled after the text.
inline void PutName(std::vector<uint8_t>& b, const std::string& s, size_t field) {
    for (size_t i = 0; i < field; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

// A TGA of the accepted kind; `pixel(x, y)` gives the B, G, R(, A) bytes of file row y.
template <typename PixelFn>
std::vector<uint8_t> Tga(int width, int height, int bits, PixelFn pixel) {
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU16(b, uint32_t(width));
    PutU16(b, uint32_t(height));
    b.push_back(uint8_t(bits));
    b.push_back(bits == 32 ? 8 : 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> p = pixel(x, y);
            PutBytes(b, p.data(), size_t(bits / 8));
        }
    return b;
}
inline std::vector<uint8_t> PlainTga(int width, int height, int bits) {
    return Tga(width, height, bits, [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), uint8_t(x + y), 200};
    });
}

// A BMP with a 40-byte info header; rows written in file order (bottom row first when height > 0),
// each padded to four bytes. `pixel(x, fileRow)` gives B, G, R(, A).
template <typename PixelFn>
std::vector<uint8_t> Bmp(int width, int height, int bits, PixelFn pixel, bool padLastRow = true) {
    const int rows = height < 0 ? -height : height;
    const size_t rowBytes = size_t(width) * size_t(bits / 8);
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    std::vector<uint8_t> b = {'B', 'M'};
    PutU32(b, uint32_t(54 + stride * size_t(rows)));
    PutU32(b, 0);
    PutU32(b, 54);
    PutU32(b, 40);
    PutU32(b, uint32_t(width));
    PutU32(b, uint32_t(height));
    PutU16(b, 1);
    PutU16(b, uint32_t(bits));
    PutU32(b, 0);
    PutU32(b, uint32_t(stride * size_t(rows)));
    PutU32(b, 2835);
    PutU32(b, 2835);
    PutU32(b, 0);
    PutU32(b, 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> p = pixel(x, y);
            PutBytes(b, p.data(), size_t(bits / 8));
        }
        if (y + 1 < rows || padLastRow) b.insert(b.end(), stride - rowBytes, 0);
    }
    return b;
}
inline std::vector<uint8_t> PlainBmp(int width, int height) {
    return Bmp(width, height, 24, [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(10 + x), uint8_t(20 + y), uint8_t(30), 0};
    });
}

// A MilkShape 3D file, version 4 unless asked otherwise.
struct Ms3dVertex {
    float x, y, z;
    int8_t boneId = -1;
};
struct Ms3dTriangle {
    uint16_t v[3];
    float normals[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    float s[3] = {0, 1, 0};
    float t[3] = {1, 1, 0};  // file convention: 0 = top of the image
};
struct Ms3dGroup {
    std::vector<uint16_t> triangles;
    int8_t material = -1;
};
struct Ms3dMaterial {
    float ambient[4] = {0.1f, 0.2f, 0.3f, 1};
    float diffuse[4] = {0.4f, 0.5f, 0.6f, 1};
    float specular[4] = {0.7f, 0.8f, 0.9f, 1};
    float emissive[4] = {0, 0, 0, 1};
    float shininess = 12.5f;
    float transparency = 0.75f;
    std::string texture;
    std::string alphaMap;
};
struct Ms3dFile {
    int32_t version = 4;
    std::vector<Ms3dVertex> vertices;
    std::vector<Ms3dTriangle> triangles;
    std::vector<Ms3dGroup> groups;
    std::vector<Ms3dMaterial> materials;
};

inline std::vector<uint8_t> Ms3d(const Ms3dFile& f) {
    std::vector<uint8_t> b;
    PutBytes(b, "MS3D000000", 10);
    PutU32(b, uint32_t(f.version));
    PutU16(b, uint32_t(f.vertices.size()));
    for (const Ms3dVertex& v : f.vertices) {
        b.push_back(0);
        PutF32(b, v.x);
        PutF32(b, v.y);
        PutF32(b, v.z);
        b.push_back(uint8_t(v.boneId));
        b.push_back(1);
    }
    PutU16(b, uint32_t(f.triangles.size()));
    for (const Ms3dTriangle& t : f.triangles) {
        PutU16(b, 0);
        for (uint16_t v : t.v) PutU16(b, v);
        for (const auto& n : t.normals)
            for (float c : n) PutF32(b, c);
        for (float s : t.s) PutF32(b, s);
        for (float tt : t.t) PutF32(b, tt);
        b.push_back(1);
        b.push_back(0);
    }
    PutU16(b, uint32_t(f.groups.size()));
    for (const Ms3dGroup& g : f.groups) {
        b.push_back(0);
        PutName(b, "group", 32);
        PutU16(b, uint32_t(g.triangles.size()));
        for (uint16_t t : g.triangles) PutU16(b, t);
        b.push_back(uint8_t(g.material));
    }
    PutU16(b, uint32_t(f.materials.size()));
    for (const Ms3dMaterial& m : f.materials) {
        PutName(b, "material", 32);
        for (float c : m.ambient) PutF32(b, c);
        for (float c : m.diffuse) PutF32(b, c);
        for (float c : m.specular) PutF32(b, c);
        for (float c : m.emissive) PutF32(b, c);
        PutF32(b, m.shininess);
        PutF32(b, m.transparency);
        b.push_back(0);
        PutName(b, m.texture, 128);
        PutName(b, m.alphaMap, 128);
    }
    // Animation block that real files carry; the reader stops before it.
    PutF32(b, 24);
    PutF32(b, 0);
    PutU32(b, 1);
    PutU16(b, 0);
    return b;
}

// A flat quad (two triangles) in the xy plane, s along +x and stored t along +y, normal +z;
// one group with material `material`.
inline Ms3dFile Quad(int8_t material = -1) {
    Ms3dFile f;
    f.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Ms3dTriangle a, b;
    a.v[0] = 0; a.v[1] = 1; a.v[2] = 2;
    a.s[0] = 0; a.s[1] = 1; a.s[2] = 1;
    a.t[0] = 1; a.t[1] = 1; a.t[2] = 0;
    b.v[0] = 0; b.v[1] = 2; b.v[2] = 3;
    b.s[0] = 0; b.s[1] = 1; b.s[2] = 0;
    b.t[0] = 1; b.t[1] = 0; b.t[2] = 0;
    f.triangles = {a, b};
    f.groups = {{{0, 1}, material}};
    return f;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace testfiles
