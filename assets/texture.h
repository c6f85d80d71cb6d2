// Texture objects, the TGA and BMP readers, the model-texture loaders and the three fixed texture sets.
// The fixed sets live from the renderer start-up (main thread) and the worker's start-up load until
// CloseGameWindow; every loader creates its texture in the GL context current on the calling thread.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int kTextureTableSize = 61;    // "base/textures/tex00.tga" .. "tex60.tga"
constexpr int kBmpTextureCount = 51;     // "base/textures/tex00.bmp" .. "tex50.bmp"
constexpr int kMenuBmpTextureCount = 4;  // tex42, tex41, tex37, tex40 (.bmp)
constexpr int kMaxImageSide = 8192;      // larger images are rejected as corrupt

// A decoded image: rows bottom first (file order), tightly packed, RGB or RGBA bytes.
struct DecodedImage {
    int width = 0;
    int height = 0;
    int components = 0;  // 3 RGB, 4 RGBA
    std::vector<uint8_t> pixels;
};

// Reads a whole file into `bytes`; false when there is no path or it cannot be read.
bool ReadFileBytes(const char* path, std::vector<uint8_t>& bytes);

// Decodes an uncompressed true-colour TGA (24 or 32 bits) from memory; false on any reject or
// truncation, leaving `out` untouched. Red and blue are swapped into RGB(A) order.
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& out);
// Reads and decodes a TGA file; false when it cannot be opened or is rejected.
bool ReadTgaPixels(const char* path, DecodedImage& out);

// The BMP image record: width, height and 24-bit RGB rows, bottom row first, padding removed.
struct BmpImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;  // width * height * 3 bytes
};

// Decodes an uncompressed 24- or 32-bit BMP from memory (bottom-up or top-down rows); false on any
// reject or truncation, leaving `out` untouched.
bool DecodeBmp(const uint8_t* data, size_t size, BmpImage& out);
// Reads and decodes a BMP file; nothing when there is no path, it cannot be opened or is rejected.
std::optional<BmpImage> ReadBmpImage(const char* path);

// A texture's GL name and image size. Release is the one place that deletes the GL texture; it
// resets the name, so releasing twice, or destroying after release, never deletes again.
class Texture {
public:
    Texture();
    ~Texture();  // touches no GL state: the owner releases while its context is current
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Reads a TGA and makes a mipmapped texture; filterMode 0 trilinear, 1 linear, 2 nearest,
    // other values set no filter. False (glName stays -1, nothing created) when the file is bad.
    bool ReadTgaFile(const char* path, int filterMode);
    // Deletes the GL texture when there is one and sets glName back to -1.
    void Release();

    int glName;      // GL texture name, -1 when none
    int width;       // pixels
    int height;      // pixels
    int components;  // 3 RGB, 4 RGBA
};

// Model-material loaders: a mipmapped, repeating texture with anisotropy when enabled; 0 on failure.
GLuint LoadTgaTexture(const char* path, bool compress);
GLuint LoadBmpTexture(const char* path);

// Worker start-up load: the 52 table entries that are not made by the renderer start-up.
void LoadTgaTextureTable();
// The numbered BMP set, all or nothing: 1, or 0 when a file is missing or bad (no names made).
int LoadBmpTextureSet();
// The four menu BMP textures, all or nothing like the set above.
int LoadMenuBmpTextures();
// Deletes both BMP sets and zeroes their names, with the context that made them current: a window
// opened again in the same process must not delete, through the old names, textures of its own.
void ReleaseBmpTextures();

// Whether LoadTgaTextureTable loads entry n, and with which filter mode.
bool TgaTableEntryLoadedByWorker(int n);
int TgaTableFilterMode(int n);

extern Texture textureTable[kTextureTableSize];     // process lifetime, released by CloseGameWindow
extern GLuint bmpTextures[kBmpTextureCount];          // 0 while the set is not made; released by CloseGameWindow
extern GLuint menuBmpTextures[kMenuBmpTextureCount];  // 0 while not made; released by CloseGameWindow
extern int maxAnisotropy;  // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, read by the renderer start-up; 0 = none
