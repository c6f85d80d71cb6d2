// Byte-exact writers of the game's data formats, shared by the data generator and by test fixtures.
// Every Encode function returns the whole file as bytes; nothing here touches global state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vtw {

using Bytes = std::vector<uint8_t>;

// Little-endian appends.
void PutU8(Bytes& b, uint8_t v);
void PutU16(Bytes& b, uint16_t v);
void PutI32(Bytes& b, int32_t v);
void PutU32(Bytes& b, uint32_t v);
void PutF32(Bytes& b, float v);
void PutText(Bytes& b, const std::string& s);
void PutFixedString(Bytes& b, const std::string& s, size_t width);  // zero padded, cut to width - 1

// Writes bytes to path, creating the parent folders. Returns false on any failure.
bool WriteFileBytes(const std::string& path, const Bytes& bytes);
bool WriteFileText(const std::string& path, const std::string& text);
bool MakeFolders(const std::string& path);

// ---- MilkShape 3D binary (".sbm") ----

struct Ms3dVertex {
    float x = 0, y = 0, z = 0;
    int8_t boneId = -1;
};

struct Ms3dTriangle {
    uint16_t vertexIndices[3] = {0, 0, 0};
    float normals[3][3] = {};  // [corner][xyz]
    float s[3] = {};
    float t[3] = {};           // as stored in the file: 0 is the top of the image
    uint8_t smoothingGroup = 1;
    uint8_t groupIndex = 0;
};

struct Ms3dGroup {
    std::string name;
    std::vector<uint16_t> triangleIndices;
    int8_t materialIndex = -1;
};

struct Ms3dMaterial {
    std::string name;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float emissive[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
    float transparency = 1.0f;
    std::string texture;   // bare file name in the model's folder
    std::string alphaMap;  // second map (normal map) or empty
};

struct Ms3dModelData {
    std::vector<Ms3dVertex> vertices;
    std::vector<Ms3dTriangle> triangles;
    std::vector<Ms3dGroup> groups;
    std::vector<Ms3dMaterial> materials;
};

// Counts above 65535 cannot be stored; EncodeMs3d then returns an empty vector.
Bytes EncodeMs3d(const Ms3dModelData& model, int32_t version = 4);

// ---- Images ----

// Pixels row by row, row 0 the BOTTOM of the picture (texture t = 0), channels 3 (RGB) or 4 (RGBA).
struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;

    Image() = default;
    Image(int w, int h, int c) : width(w), height(h), channels(c), pixels(size_t(w) * h * c, 0) {}
    uint8_t* At(int x, int y) { return &pixels[(size_t(y) * width + x) * channels]; }
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * channels]; }
};

// Uncompressed true-colour TGA (type 2), 24 or 32 bits, rows bottom-up as stored in the image.
Bytes EncodeTga(const Image& image);
// 24-bit BI_RGB BMP, positive height (bottom-up), rows padded to 4 bytes. Alpha is dropped.
Bytes EncodeBmp(const Image& image);

// ---- Sound ----

// RIFF WAV, 16-bit PCM; samples interleaved by channel.
Bytes EncodeWav(int channels, int sampleRate, const std::vector<int16_t>& samples);

// ---- Routes, light table, effects, fonts, settings, career ----

struct RoutePoint {
    float x = 0, y = 0, z = 0;
    int32_t kind = 0;
};
// i32 last index, then x, y, z, kind per point. An empty route is written with last index -1.
Bytes EncodeRoute(const std::vector<RoutePoint>& points);

constexpr int kLightLayouts = 18;
constexpr int kLightLamps = 4;
// 216 floats: layout, lamp (head, tail, brake, reverse), x y z in the car frame.
Bytes EncodeCarLightTable(const float table[kLightLayouts][kLightLamps][3]);

struct EffectParams {
    int32_t count = 0;
    int32_t blendModeFirst = 0;
    float maxSize = 0;
    float velocityStep[3] = {};
    float motionScale[3] = {};
    float fadeScale = 0;
    int32_t spawnRange[3] = {1, 1, 1};
    float spawnOffset[3] = {};
    int32_t fadeRandom = 1;
    float fadeDivisor = 1;
    float fadeBase = 0;
    float sizeGrowth = 0;
    float startSize = 0;
    float energyDecrement = 0;
    float initialAlpha = 0;
    int32_t blendMode = 0;  // the value the game keeps
};
Bytes EncodeEffect(const EffectParams& p);  // 96 bytes

// 256 value lines, code order, each with a comment naming the code.
std::string EncodeFontWidths(const float widths[256], const std::string& title);

constexpr int kSettingsWords = 23;
Bytes EncodeSettings(const int32_t words[kSettingsWords]);  // 92 bytes

// The car record as 18 words and the career file as a whole, byte for byte.
struct CarWords {
    float acceleration = 0, topSpeed = 0, handling = 0;
    int32_t scoop = 0, compressor = 0, spoiler = 0, bodyKit = 0, lights = 0, wheels = 0;
    int32_t decals2 = 0, decals1 = 0;
    float paintRed = 0, paintGreen = 0, paintBlue = 0;
    int32_t neon = 0, reserved = 0, package = 0, model = 0;
};
constexpr int kCareerBytes = 2476;
constexpr int kCatalogueCars = 18;
// The car catalogue of a fresh game (model = index, package 0).
void DefaultCarCatalogue(CarWords catalogue[kCatalogueCars]);
// A new career: owned car = catalogue model 0, money 10000, "Player", race kinds 0..3 repeated.
Bytes EncodeNewCareer();
void PutCarWords(Bytes& b, const CarWords& c);

// ---- World quadtree file ----

constexpr int kQuadtreeLayers = 5;
constexpr int kQuadtreeCells = 1024;
constexpr float kQuadtreeHalf = 1500.0f;
constexpr int kQuadtreeDepth = 5;

// One corner: normal, tangent, binormal, s, t (as drawn, no flip), position.
struct QtCorner {
    float normal[3], tangent[3], binormal[3], s, t, position[3];
};
struct QtTriangle {
    QtCorner corners[3];
};
struct QtCell {
    float centre[3] = {0, 0, 0};
    float half = 0;
    std::vector<std::vector<QtTriangle>> layers[kQuadtreeLayers];  // [layer][group] -> triangles
};

// Leaf centres (x, z) in the file's cell order (children -x-z, -x+z, +x+z, +x-z, depth first).
std::vector<std::pair<float, float>> QuadtreeLeafCentres();
// The leaf whose square holds (x, z), or -1 outside the root.
int QuadtreeLeafAt(float x, float z);
Bytes EncodeQuadtree(const std::vector<QtCell>& cells);

}  // namespace vtw
