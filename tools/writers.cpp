// Byte-exact writers of the game's data formats.
#include "tools/writers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "frontend/car_catalogue.h"

namespace vtw {

// The Put helpers append to the end of the buffer and never seek back, so the order of calls in an
// encoder is the file layout. Counts and sizes must therefore be known before the data they
// describe.
void PutU8(Bytes& b, uint8_t v) { b.push_back(v); }
void PutU16(Bytes& b, uint16_t v)
{
    // The cast keeps the low byte and the shift brings down the next one, so 0x1234 becomes 34 12
    // whatever the byte order of the host.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// The conversion to unsigned is modulo 2^32, so -1 is stored as FF FF FF FF.
void PutI32(Bytes& b, int32_t v) { PutU32(b, uint32_t(v)); }
void PutF32(Bytes& b, float v)
{
    // Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000 and is
    // stored as 00 00 80 3F. memcpy avoids the undefined behaviour of a pointer cast.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(b, u);
}
void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// Always appends exactly width bytes, and for a non-zero width the last one is zero. "Player" in 9
// bytes is six letters and three zeros; a 32-character name in a 32-byte field keeps 31.
void PutFixedString(Bytes& b, const std::string& s, size_t width)
{
    size_t n = s.size() < width ? s.size() : width - 1;
    for (size_t i = 0; i < width; ++i)
        b.push_back(i < n ? uint8_t(s[i]) : 0);
}

bool MakeFolders(const std::string& path)
{
    // Creates each prefix in turn, since mkdir makes one level only: "a/b/c" gives "a", "a/b",
    // "a/b/c". Starting at 1 keeps a leading slash from producing an empty name. An empty path
    // does nothing and returns true.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            // A folder that already exists counts as success, which lets repeated writes share the
            // same parents.
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    size_t slash = path.rfind('/');
    // A bare file name has no parent to make, and a slash at position 0 means the root folder.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty buffer is valid and leaves an empty file. EncodeMs3d reports failure with an empty
    // vector, so callers must test for that before writing.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result matters because buffered data may only reach the disk here.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

bool WriteFileText(const std::string& path, const std::string& text)
{
    return WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// ---- MilkShape 3D ----

Bytes EncodeMs3d(const Ms3dModelData& m, int32_t version)
{
    // These counts go into 16-bit fields, so a larger one would wrap and put every following
    // record out of step.
    if (m.vertices.size() > 65535 || m.triangles.size() > 65535 || m.groups.size() > 65535 ||
        m.materials.size() > 65535)
        return {};
    Bytes b;
    // A vertex takes 1 + 12 + 1 + 1 = 15 bytes and a triangle 2 + 6 + 36 + 24 + 2 = 70. Groups and
    // materials may still grow the buffer.
    b.reserve(64 + m.vertices.size() * 15 + m.triangles.size() * 70);
    PutText(b, "MS3D000000");
    PutI32(b, version);
    PutU16(b, uint16_t(m.vertices.size()));
    for (const Ms3dVertex& v : m.vertices) {
        PutU8(b, 0);
        PutF32(b, v.x);
        PutF32(b, v.y);
        PutF32(b, v.z);
        // A bone of -1, meaning none, is stored as 255.
        PutU8(b, uint8_t(v.boneId));
        PutU8(b, 0);
    }
    PutU16(b, uint16_t(m.triangles.size()));
    for (const Ms3dTriangle& t : m.triangles) {
        PutU16(b, 0);
        for (int c = 0; c < 3; ++c)
            PutU16(b, t.vertexIndices[c]);
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                PutF32(b, t.normals[c][a]);
        // All three s values come before the three t values; they are not interleaved per corner.
        for (int c = 0; c < 3; ++c)
            PutF32(b, t.s[c]);
        for (int c = 0; c < 3; ++c)
            PutF32(b, t.t[c]);
        PutU8(b, t.smoothingGroup);
        PutU8(b, t.groupIndex);
    }
    PutU16(b, uint16_t(m.groups.size()));
    for (const Ms3dGroup& g : m.groups) {
        // The triangle list has its own 16-bit count. Bytes built so far are dropped, so the
        // caller never gets a partial model.
        if (g.triangleIndices.size() > 65535)
            return {};
        PutU8(b, 0);
        PutFixedString(b, g.name, 32);
        PutU16(b, uint16_t(g.triangleIndices.size()));
        for (uint16_t i : g.triangleIndices)
            PutU16(b, i);
        // As with the bone, -1 becomes 255 and means no material.
        PutU8(b, uint8_t(g.materialIndex));
    }
    PutU16(b, uint16_t(m.materials.size()));
    for (const Ms3dMaterial& mat : m.materials) {
        PutFixedString(b, mat.name, 32);
        for (float v : mat.ambient)
            PutF32(b, v);
        for (float v : mat.diffuse)
            PutF32(b, v);
        for (float v : mat.specular)
            PutF32(b, v);
        for (float v : mat.emissive)
            PutF32(b, v);
        PutF32(b, mat.shininess);
        PutF32(b, mat.transparency);
        PutU8(b, 0);
        PutFixedString(b, mat.texture, 128);
        PutFixedString(b, mat.alphaMap, 128);
    }
    // Animation tail that modelling tools expect; the game reads nothing after the materials.
    PutF32(b, 24.0f);
    PutF32(b, 0.0f);
    PutI32(b, 1);
    PutU16(b, 0);
    return b;
}

// ---- Images ----

Bytes EncodeTga(const Image& im)
{
    Bytes b;
    b.reserve(18 + im.pixels.size());
    // With the width, height, depth and descriptor below, these 12 bytes make up the 18-byte
    // header.
    for (int i = 0; i < 12; ++i)
        PutU8(b, i == 2 ? 2 : 0);  // no ID, no colour map, uncompressed true colour, origin 0
    PutU16(b, uint16_t(im.width));
    PutU16(b, uint16_t(im.height));
    PutU8(b, uint8_t(im.channels * 8));
    // The low four bits give the number of alpha bits, 8 for RGBA. Bit 5 stays clear, which marks
    // the rows as bottom-up and matches Image, so no flip is needed.
    PutU8(b, im.channels == 4 ? 0x08 : 0x00);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const uint8_t* p = im.At(x, y);
            // TGA stores blue, green, red, while Image holds red first.
            PutU8(b, p[2]);
            PutU8(b, p[1]);
            PutU8(b, p[0]);
            if (im.channels == 4)
                PutU8(b, p[3]);
        }
    return b;
}

Bytes EncodeBmp(const Image& im)
{
    // Rounds the row up to a multiple of four: width 5 gives 15 bytes, (15 + 3) & ~3 = 16, so one
    // padding byte.
    const uint32_t rowBytes = (uint32_t(im.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(im.height);
    Bytes b;
    PutText(b, "BM");
    // 54 is the 14-byte file header plus the 40-byte info header; the pixels start right after it.
    PutU32(b, 54 + imageBytes);
    PutU16(b, 0);
    PutU16(b, 0);
    PutU32(b, 54);
    PutU32(b, 40);
    PutI32(b, im.width);
    PutI32(b, im.height);
    PutU16(b, 1);
    PutU16(b, 24);
    PutU32(b, 0);
    PutU32(b, imageBytes);
    // Resolution in pixels per metre, about 72 per inch.
    PutI32(b, 2835);
    PutI32(b, 2835);
    PutU32(b, 0);
    PutU32(b, 0);
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) {
            const uint8_t* p = im.At(x, y);
            PutU8(b, p[2]);
            PutU8(b, p[1]);
            PutU8(b, p[0]);
        }
        for (uint32_t i = uint32_t(im.width) * 3; i < rowBytes; ++i)
            PutU8(b, 0);
    }
    return b;
}

// ---- Sound ----

Bytes EncodeWav(int channels, int sampleRate, const std::vector<int16_t>& samples)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    Bytes b;
    PutText(b, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    PutU32(b, 36 + dataBytes);
    PutText(b, "WAVE");
    PutText(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, 1);
    PutU16(b, uint16_t(channels));
    PutU32(b, uint32_t(sampleRate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400. The next field is the size
    // of one sample frame, 4 bytes for stereo.
    PutU32(b, uint32_t(sampleRate * channels * 2));
    PutU16(b, uint16_t(channels * 2));
    PutU16(b, 16);
    PutText(b, "data");
    PutU32(b, dataBytes);
    b.reserve(b.size() + dataBytes);
    for (int16_t s : samples)
        PutU16(b, uint16_t(s));
    return b;
}

// ---- Small files ----

Bytes EncodeRoute(const std::vector<RoutePoint>& points)
{
    Bytes b;
    // Stores the last index, not the count: three points give 2, and the file is 4 + 3 * 16 = 52
    // bytes.
    PutI32(b, int32_t(points.size()) - 1);
    for (const RoutePoint& p : points) {
        PutF32(b, p.x);
        PutF32(b, p.y);
        PutF32(b, p.z);
        PutI32(b, p.kind);
    }
    return b;
}

Bytes EncodeCarLightTable(const float table[kLightLayouts][kLightLamps][3])
{
    Bytes b;
    // The component c of lamp j in layout l is float number (l * 4 + j) * 3 + c. Layout 2, lamp 1,
    // y is float 28, at byte 112.
    for (int l = 0; l < kLightLayouts; ++l)
        for (int j = 0; j < kLightLamps; ++j)
            for (int c = 0; c < 3; ++c)
                PutF32(b, table[l][j][c]);
    return b;
}

Bytes EncodeEffect(const EffectParams& p)
{
    // The fields are written one by one as 24 four-byte words, so a change to EffectParams needs
    // the matching change here.
    Bytes b;
    PutI32(b, p.count);
    PutI32(b, p.blendModeFirst);
    PutF32(b, p.maxSize);
    for (float v : p.velocityStep)
        PutF32(b, v);
    for (float v : p.motionScale)
        PutF32(b, v);
    PutF32(b, p.fadeScale);
    for (int32_t v : p.spawnRange)
        PutI32(b, v);
    for (float v : p.spawnOffset)
        PutF32(b, v);
    PutI32(b, p.fadeRandom);
    PutF32(b, p.fadeDivisor);
    PutF32(b, p.fadeBase);
    PutF32(b, p.sizeGrowth);
    PutF32(b, p.startSize);
    PutF32(b, p.energyDecrement);
    PutF32(b, p.initialAlpha);
    PutI32(b, p.blendMode);
    return b;
}

std::string EncodeFontWidths(const float widths[256], const std::string& title)
{
    std::string out = "; " + title + ": advance factor per character code 0..255\n";
    char line[96];
    for (int c = 0; c < 256; ++c) {
        // Width 0.5 for code 65 gives "0.5000 ; 65". Even the largest finite float fits in the 96
        // characters.
        std::snprintf(line, sizeof line, "%.4f ; %d\n", double(widths[c]), c);
        out += line;
    }
    return out;
}

Bytes EncodeSettings(const int32_t words[kSettingsWords])
{
    Bytes b;
    for (int i = 0; i < kSettingsWords; ++i)
        PutI32(b, words[i]);
    return b;
}

// Writes 72 bytes. The order of the calls sets the layout, with decals2 before decals1.
void PutCarWords(Bytes& b, const CarWords& c)
{
    PutF32(b, c.acceleration);
    PutF32(b, c.topSpeed);
    PutF32(b, c.handling);
    for (int32_t v : {c.scoop, c.compressor, c.spoiler, c.bodyKit, c.lights, c.wheels, c.decals2, c.decals1})
        PutI32(b, v);
    PutF32(b, c.paintRed);
    PutF32(b, c.paintGreen);
    PutF32(b, c.paintBlue);
    for (int32_t v : {c.neon, c.reserved, c.package, c.model})
        PutI32(b, v);
}

void DefaultCarCatalogue(CarWords cat[kCatalogueCars])
{
    static_assert(kCatalogueModelCount == kCatalogueCars);
    for (int i = 0; i < kCatalogueCars; ++i) {
        const CatalogueEntry& r = kCatalogue[i];
        CarWords& c = cat[i];
        // Clears the whole record first, which is what leaves reserved and package at zero.
        c = CarWords{};
        c.acceleration = r.acceleration;
        c.topSpeed = r.topSpeed;
        c.handling = r.handling;
        c.scoop = r.scoop;
        c.compressor = r.compressor;
        c.spoiler = r.spoiler;
        c.bodyKit = r.bodyKit;
        c.lights = r.lights;
        c.wheels = r.wheels;
        c.decals2 = r.decals2;
        c.decals1 = r.decals1;
        c.paintRed = r.red;
        c.paintGreen = r.green;
        c.paintBlue = r.blue;
        c.neon = r.neon;
        c.model = i;
    }
}

Bytes EncodeNewCareer()
{
    CarWords cat[kCatalogueCars];
    DefaultCarCatalogue(cat);
    Bytes b;
    // The owned car is a separate copy ahead of the catalogue, so model 0 appears twice: 19
    // records of 72 bytes, 1368 in all.
    PutCarWords(b, cat[0]);  // owned car
    for (const CarWords& c : cat)
        PutCarWords(b, c);
    PutI32(b, 0);  // gameMode
    PutI32(b, 0);  // raceKind
    PutU8(b, 1);   // askName: the first career asks for a name
    // Three zero bytes bring the one-byte flag up to a full word, as do the three after the 9-byte
    // name.
    PutU8(b, 0);
    PutU8(b, 0);
    PutU8(b, 0);
    PutI32(b, 0);   // ownedCarModel
    PutI32(b, 16);  // reserved1
    PutI32(b, 1);   // raceInEpisode
    PutI32(b, 0);   // episode
    PutI32(b, 0);   // topEpisode
    for (int table = 0; table < 7; ++table)  // results, wins, starts, top speed, best time m/s/h
        for (int i = 0; i < 30; ++i)
            PutI32(b, 0);
    // Thirty is not a multiple of four, so the last two entries are 0 and 1 and the 0..3 cycle
    // just stops halfway.
    for (int i = 0; i < 30; ++i)  // race kinds: circle, speed, pursuit, chase per episode
        PutI32(b, i < 28 ? i % 4 : i - 28);
    PutF32(b, 0.0f);      // rating
    PutF32(b, 10000.0f);  // money
    PutFixedString(b, "Player", 9);
    PutU8(b, 0);
    PutU8(b, 0);
    PutU8(b, 0);
    PutI32(b, 0);  // playerNameLength
    PutI32(b, 0);  // reserved2
    PutI32(b, 1);  // chaseEpisode
    PutI32(b, 1);  // chaseEpisodesUnlocked
    PutI32(b, 1);  // reserved3
    PutI32(b, 1);  // reserved4
    PutI32(b, 0);  // chaseCarModel
    for (int i = 0; i < 15; ++i)
        PutI32(b, 0);  // reserved5
    PutI32(b, 1);      // quickRaceNumber
    PutI32(b, 0);      // quickRaceCar
    return b;
}

// ---- Quadtree ----

static void NumberLeaves(float cx, float cz, float half, int depth, std::vector<std::pair<float, float>>& out)
{
    if (depth == 0) {
        out.emplace_back(cx, cz);
        return;
    }
    float h = half / 2;
    NumberLeaves(cx - h, cz - h, h, depth - 1, out);
    NumberLeaves(cx - h, cz + h, h, depth - 1, out);
    NumberLeaves(cx + h, cz + h, h, depth - 1, out);
    NumberLeaves(cx + h, cz - h, h, depth - 1, out);
}

std::vector<std::pair<float, float>> QuadtreeLeafCentres()
{
    std::vector<std::pair<float, float>> out;
    out.reserve(kQuadtreeCells);
    // Five levels give 4^5 = 1024 leaves, each 1500 / 32 = 46.875 in half size. The first centre
    // is (-1453.125, -1453.125).
    NumberLeaves(0, 0, kQuadtreeHalf, kQuadtreeDepth, out);
    return out;
}

int QuadtreeLeafAt(float x, float z)
{
    // Written as a negated range test so that NaN, which fails every comparison, also returns -1.
    // The outer edges count as inside.
    if (!(x >= -kQuadtreeHalf && x <= kQuadtreeHalf && z >= -kQuadtreeHalf && z <= kQuadtreeHalf))
        return -1;
    float cx = 0, cz = 0, half = kQuadtreeHalf;
    int index = 0;
    for (int d = 0; d < kQuadtreeDepth; ++d) {
        float h = half / 2;
        int child;
        // A point on a dividing line goes to the positive side, so each point belongs to one leaf
        // only.
        if (x < cx)
            child = z < cz ? 0 : 1;
        else
            child = z < cz ? 3 : 2;
        static const float dx[4] = {-1, -1, 1, 1}, dz[4] = {-1, 1, 1, -1};
        cx += dx[child] * h;
        cz += dz[child] * h;
        half = h;
        // Each level adds one base-4 digit. For (0, 0) the children are 2, 0, 0, 0, 0, giving 2 *
        // 256 = 512.
        index = index * 4 + child;
    }
    return index;
}

Bytes EncodeQuadtree(const std::vector<QtCell>& cells)
{
    Bytes b;
    // Stores the last index, as in EncodeRoute. Cells are written as given, so the caller must
    // supply them in QuadtreeLeafCentres order for leaf numbers to match.
    PutI32(b, int32_t(cells.size()) - 1);
    for (const QtCell& c : cells) {
        PutF32(b, c.centre[0]);
        PutF32(b, c.centre[1]);
        PutF32(b, c.centre[2]);
        PutF32(b, c.half);
        for (int k = 0; k < kQuadtreeLayers; ++k) {
            // Each layer writes its group count even when it is zero, so a cell without geometry
            // still takes 16 + 5 * 4 = 36 bytes.
            PutI32(b, int32_t(c.layers[k].size()));
            for (const std::vector<QtTriangle>& group : c.layers[k]) {
                PutI32(b, int32_t(group.size()));
                for (const QtTriangle& t : group)
                    for (const QtCorner& q : t.corners) {
                        // A corner is 14 floats, 56 bytes, so a triangle takes 168. Position comes
                        // last.
                        for (float v : q.normal)
                            PutF32(b, v);
                        for (float v : q.tangent)
                            PutF32(b, v);
                        for (float v : q.binormal)
                            PutF32(b, v);
                        PutF32(b, q.s);
                        PutF32(b, q.t);
                        for (float v : q.position)
                            PutF32(b, v);
                    }
            }
        }
    }
    return b;
}

}  // namespace vtw
