// Texture objects, the TGA and BMP readers and the fixed texture sets.
#include "assets/texture.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "shell/settings.h"

// Turns TGA and BMP files into GL textures in two stages: the file is read whole into memory,
// checked and decoded to tightly packed rows, and only then is a GL name made and filled. Decoding
// touches no GL state, so a bad file costs no texture. The two BMP sets decode all their images
// before the old names are deleted, so a failed read leaves the earlier set in place, while the
// TGA table fills entry by entry. maxAnisotropy has to be set before the model loaders run,
// because they skip anisotropy while it is 0.
Texture textureTable[kTextureTableSize];
GLuint bmpTextures[kBmpTextureCount];
GLuint menuBmpTextures[kMenuBmpTextureCount];
int maxAnisotropy = 0;

namespace {

// Compared as a whole with the start of the file. Byte 2 holds 2, uncompressed true colour; the
// zeros also demand no image ID and no colour map, which is why the pixels can be taken to begin
// right at byte 18.
constexpr uint8_t kTgaHeader[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr size_t kTgaHeaderSize = 18;
constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;

// Assembles the value byte by byte, so it works at odd addresses and whatever the byte order of
// the host: 0x20 0x03 gives 0x0320, that is 800.
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened before the shift; p[3] << 24 as a signed int could run into the sign
    // bit for bytes of 128 and above.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int32_t ReadI32(const uint8_t* p) { return int32_t(ReadU32(p)); }

// GL_UNPACK_ALIGNMENT 1 for the lifetime of an upload (rows are tightly packed), then restored.
struct TightUnpack {
    GLint saved = 4;
    TightUnpack() {
        // With GL's default alignment of 4, a 24-bit row of 3 pixels (9 bytes) would be taken as
        // 12, skewing the picture and reading past the end of the buffer.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpack() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved); }
};

// Anisotropy for the model-material loaders, skipped when the driver offers none.
void ApplyModelAnisotropy() {
    if (anisotropicFiltering != 1) return;
    // Rounds down to just below the driver's limit: 16 gives 15.9 and so 15. Limits of 0 and 1
    // both give 0 and leave the texture parameter alone.
    const int level = int(float(maxAnisotropy) - 0.1f);
    if (level >= 1) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
}

// Builds the mipmap chain of the bound texture; false when GLU refuses the image.
bool BuildMipmaps(GLint internalFormat, int width, int height, GLenum format, const uint8_t* data) {
    TightUnpack unpack;
    // GLU returns 0 for success. The alignment is restored when `unpack` goes out of scope, after
    // this call has read the pixels.
    return gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, format, GL_UNSIGNED_BYTE,
                             data) == 0;
}

// The new texture stays bound on return; callers rely on that for the parameters and the upload
// that follow.
GLuint NewBoundTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    return name;
}

void DeleteNames(GLuint* names, int count) {
    // GL ignores zero names here, so an array that was never filled can be passed. Zeroing
    // afterwards makes a second call harmless.
    glDeleteTextures(count, names);
    for (int i = 0; i < count; ++i) names[i] = 0;
}

// Reads the numbered BMP files into `images`; false at the first that gives nothing.
bool ReadBmpFiles(const int* numbers, int count, std::vector<BmpImage>& images) {
    images.clear();
    for (int i = 0; i < count; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "base/textures/tex%02d.bmp", numbers[i]);
        std::optional<BmpImage> image = ReadBmpImage(path);
        if (!image) {
            // Drops the images already decoded, so a caller sees either the full set in the order
            // of `numbers` or nothing.
            images.clear();
            return false;
        }
        images.push_back(std::move(*image));
    }
    return true;
}

}  // namespace

// Collects into a local vector and swaps at the end, so `bytes` keeps its old content on failure.
// An empty file counts as success with no bytes; the decoders then reject it by size.
bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes) {
    if (!path || !*path) return false;
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + got);
    // fread returns 0 both at the end of the file and on an error, so the error flag tells them
    // apart, and it must be read before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return false;
    bytes.swap(data);
    return true;
}

bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& out) {
    if (!data || size < kTgaHeaderSize) return false;
    if (std::memcmp(data, kTgaHeader, sizeof kTgaHeader) != 0) return false;
    const int width = ReadU16(data + 12);
    const int height = ReadU16(data + 14);
    const int bits = data[16];
    if (bits != 24 && bits != 32) return false;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    const size_t bytesPerPixel = size_t(bits) / 8;
    const size_t pixelBytes = size_t(width) * size_t(height) * bytesPerPixel;
    // Subtracting cannot wrap, since size is at least 18 by now. Extra bytes after the pixels are
    // accepted and ignored.
    if (size - kTgaHeaderSize < pixelBytes) return false;

    std::vector<uint8_t> pixels(data + kTgaHeaderSize, data + kTgaHeaderSize + pixelBytes);
    // File pixels are blue, green, red; swapping bytes 0 and 2 gives RGB and leaves a fourth alpha
    // byte where it is.
    for (size_t i = 0; i < pixelBytes; i += bytesPerPixel) std::swap(pixels[i], pixels[i + 2]);
    out.width = width;
    out.height = height;
    out.components = bytesPerPixel == 3 ? 3 : 4;
    out.pixels.swap(pixels);
    return true;
}

bool ReadTgaPixels(const char* path, DecodedImage& out) {
    std::vector<uint8_t> bytes;
    return ReadFileBytes(path, bytes) && DecodeTga(bytes.data(), bytes.size(), out);
}

bool DecodeBmp(const uint8_t* data, size_t size, BmpImage& out) {
    if (!data || size < kBmpFileHeaderSize + kBmpInfoHeaderSize) return false;
    if (data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixelOffset = ReadU32(data + 10);
    const uint32_t infoSize = ReadU32(data + 14);
    // Width and height are held in 64 bits so that negating the lowest 32-bit height below cannot
    // overflow.
    const int64_t width = ReadI32(data + 18);
    const int64_t signedHeight = ReadI32(data + 22);
    const int planes = ReadU16(data + 26);
    const int bits = ReadU16(data + 28);
    const uint32_t compression = ReadU32(data + 30);
    // Longer info headers are accepted because their first 40 bytes have the same layout; the
    // pixel offset skips the rest.
    if (infoSize < kBmpInfoHeaderSize || planes != 1 || compression != 0) return false;
    if (bits != 24 && bits != 32) return false;
    const bool topDown = signedHeight < 0;
    const int64_t height = topDown ? -signedHeight : signedHeight;
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    // The pixels may not overlap the headers, and the check against size keeps the subtraction
    // below from wrapping.
    if (pixelOffset < kBmpFileHeaderSize + infoSize || pixelOffset > size) return false;

    const size_t bytesPerPixel = size_t(bits) / 8;
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes, and (15 + 3)
    // & ~3 gives a stride of 16.
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    // The last row's padding may be missing; everything else must be there.
    const size_t needed = stride * size_t(height - 1) + rowBytes;
    if (size - pixelOffset < needed) return false;

    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int64_t row = 0; row < height; ++row) {
        // For a top-down file of height 4, output row 0 comes from file row 3 and output row 3
        // from file row 0.
        const int64_t fileRow = topDown ? height - 1 - row : row;  // output bottom row first
        const uint8_t* src = data + pixelOffset + stride * size_t(fileRow);
        uint8_t* dst = rgb.data() + size_t(row) * size_t(width) * 3;
        // src moves by 3 or 4 bytes, so the fourth byte of a 32-bit pixel is dropped.
        for (int64_t x = 0; x < width; ++x, src += bytesPerPixel, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    out.width = int(width);
    out.height = int(height);
    out.data.swap(rgb);
    return true;
}

std::optional<BmpImage> ReadBmpImage(const char* path) {
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) return std::nullopt;
    BmpImage image;
    if (!DecodeBmp(bytes.data(), bytes.size(), image)) return std::nullopt;
    return image;
}

// The empty mark is -1 here, whereas the BMP name arrays use 0.
Texture::Texture() : glName(-1), width(0), height(0), components(0) {}

Texture::~Texture() {}

void Texture::Release() {
    if (glName != -1) {
        const GLuint name = GLuint(glName);
        glDeleteTextures(1, &name);
    }
    glName = -1;
}

// Decodes before releasing, so a file that cannot be decoded leaves the current texture as it was.
// If the mipmaps fail after that, the old texture is already gone and glName is -1.
bool Texture::ReadTgaFile(const char* path, int filterMode) {
    DecodedImage image;
    if (!ReadTgaPixels(path, image)) return false;
    Release();
    const GLuint name = NewBoundTexture();
    switch (filterMode) {
    case 0:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        break;
    case 1:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        break;
    case 2:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        break;
    default:
        break;
    }
    const GLenum format = image.components == 3 ? GL_RGB : GL_RGBA;
    if (!BuildMipmaps(GLint(format), image.width, image.height, format, image.pixels.data())) {
        // The name is stored in the object only on success, so it has to be deleted here or it
        // would leak.
        glDeleteTextures(1, &name);
        return false;
    }
    glName = int(name);
    width = image.width;
    height = image.height;
    components = image.components;
    return true;
}

GLuint LoadTgaTexture(const char* path, bool compress) {
    DecodedImage image;
    if (!ReadTgaPixels(path, image)) return 0;
    const GLuint name = NewBoundTexture();
    ApplyModelAnisotropy();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const bool rgb = image.components == 3;
    const GLenum format = rgb ? GL_RGB : GL_RGBA;
    // These are generic compressed formats: the driver picks the actual one. `format` still
    // describes the uncompressed bytes in memory.
    const GLint internalFormat = compress ? GLint(rgb ? GL_COMPRESSED_RGB_ARB : GL_COMPRESSED_RGBA_ARB)
                                          : GLint(format);
    if (!BuildMipmaps(internalFormat, image.width, image.height, format, image.pixels.data())) {
        glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

GLuint LoadBmpTexture(const char* path) {
    std::optional<BmpImage> image = ReadBmpImage(path);
    if (!image || image->data.empty()) return 0;
    const GLuint name = NewBoundTexture();
    ApplyModelAnisotropy();
    // No wrap mode is set: a new GL texture already repeats in both directions.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (!BuildMipmaps(GL_RGB, image->width, image->height, GL_RGB, image->data.data())) {
        glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

bool TgaTableEntryLoadedByWorker(int n) {
    if (n < 0 || n >= kTextureTableSize) return false;
    switch (n) {
    case 0: case 18: case 41: case 42: case 49: case 51: case 52: case 53: case 54:
        return false;  // made by the renderer start-up
    default:
        return true;
    }
}

// Mode 1 samples only the full-size level, although ReadTgaFile builds the mipmap chain for it
// too.
int TgaTableFilterMode(int n) {
    switch (n) {
    case 7: case 11: case 44: case 48: case 58:
        return 1;
    default:
        return 0;
    }
}

void LoadTgaTextureTable() {
    for (int n = 0; n < kTextureTableSize; ++n) {
        if (!TgaTableEntryLoadedByWorker(n)) continue;
        char path[64];
        std::snprintf(path, sizeof path, "base/textures/tex%02d.tga", n);
        // The result is not used: a missing file leaves that entry as it was and the loop goes on.
        textureTable[n].ReadTgaFile(path, TgaTableFilterMode(n));
    }
}

int LoadBmpTextureSet() {
    int numbers[kBmpTextureCount];
    for (int n = 0; n < kBmpTextureCount; ++n) numbers[n] = n;
    std::vector<BmpImage> images;
    if (!ReadBmpFiles(numbers, kBmpTextureCount, images)) return 0;

    // The old names go first, since glGenTextures overwrites the array and they could no longer be
    // deleted.
    DeleteNames(bmpTextures, kBmpTextureCount);
    glGenTextures(kBmpTextureCount, bmpTextures);
    TightUnpack unpack;
    for (int n = 0; n < kBmpTextureCount; ++n) {
        const BmpImage& image = images[size_t(n)];
        glBindTexture(GL_TEXTURE_2D, bmpTextures[n]);
        // These three get a single level, so the minifying filter must be one without mipmaps, or
        // GL would treat the texture as incomplete.
        if (n >= 3 && n <= 5) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         image.data.data());
            continue;
        }
        // Clamping stops linear filtering from mixing in texels of the opposite edge, which would
        // show as seams.
        const GLint wrap = (n >= 14 && n <= 18) ? GL_CLAMP_TO_EDGE : GL_REPEAT;  // 14..18: the sky
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE,
                          image.data.data());
    }
    return 1;
}

void ReleaseBmpTextures() {
    DeleteNames(bmpTextures, kBmpTextureCount);
    DeleteNames(menuBmpTextures, kMenuBmpTextureCount);
}

int LoadMenuBmpTextures() {
    // The position here is the slot: menuBmpTextures[0] is tex42, [3] is tex40. The textures are
    // separate from those made for the same files in bmpTextures.
    static const int numbers[kMenuBmpTextureCount] = {42, 41, 37, 40};
    std::vector<BmpImage> images;
    if (!ReadBmpFiles(numbers, kMenuBmpTextureCount, images)) return 0;

    DeleteNames(menuBmpTextures, kMenuBmpTextureCount);
    glGenTextures(kMenuBmpTextureCount, menuBmpTextures);
    TightUnpack unpack;
    for (int n = 0; n < kMenuBmpTextureCount; ++n) {
        const BmpImage& image = images[size_t(n)];
        glBindTexture(GL_TEXTURE_2D, menuBmpTextures[n]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE,
                          image.data.data());
    }
    return 1;
}
