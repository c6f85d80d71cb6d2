// Texture loaders on Mesa: filters, wraps, mipmaps and anisotropy of every loader and fixed set.
#include <gtest/gtest.h>

#include <cstdio>

#include "assets/model.h"
#include "assets/texture.h"
#include "gl_context.h"
#include "image_files.h"
#include "shell/settings.h"

using namespace testfiles;

namespace {

// Runs the texture loaders against a live GL context and reads the resulting objects back through
// GL queries, so the tests check what GL holds and not only what the loaders return. Every test
// uses the fixture, whose working folder makes the relative paths given to WriteFile the same ones
// the loaders open. The loaders also read global anisotropy settings, which the fixture sets
// before each test and some tests then change. The query helpers bind the texture they inspect and
// leave it bound. Tests that fill the global texture tables empty them again, because those tables
// outlive the fixture.
GLint Param(GLuint name, GLenum pname) {
    // GL leaves the output untouched when a query fails, so this value survives and matches none
    // of the expected settings.
    GLint value = -12345;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
    return value;
}

// A level that was never specified reports width 0, which is how the tests tell a texture with
// mipmaps from one without. A result of -1 means the query itself failed.
GLint LevelWidth(GLuint name, int level) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &value);
    return value;
}

// Guards each anisotropy query: without the extension the enum is invalid, and the GL error it
// raises would fail the check in TearDown.
bool HasAnisotropy() { return epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"); }

// Pads the number to two digits, so 7 with "tga" gives base/textures/tex07.tga.
std::string NumberedPath(int n, const char* ending) {
    char path[64];
    std::snprintf(path, sizeof path, "base/textures/tex%02d.%s", n, ending);
    return path;
}

class TextureGl : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL(gl);
        ASSERT_FALSE(folder.path().empty());
        // Filtering is on with a maximum of 16, so a loader that applies anisotropy shows a value
        // other than GL's default of 1.
        anisotropicFiltering = 1;
        maxAnisotropy = 16;
    }
    void TearDown() override {
        if (gl.ok()) {
            // GL keeps an error until it is read, so this one check catches errors raised anywhere
            // in the test body.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        // The setting is a global and would otherwise carry over into tests outside this fixture.
        maxAnisotropy = 0;
    }
    TestGlContext gl;
    TempWorkingFolder folder;
};

}  // namespace

TEST_F(TextureGl, ReadTgaFileFilterModes) {
    ASSERT_TRUE(WriteFile("a.tga", PlainTga(8, 4, 24)));
    ASSERT_TRUE(WriteFile("b.tga", PlainTga(4, 4, 32)));
    struct Case {
        const char* path;
        int mode;
        GLint min, mag;
        int components;
    };
    const Case cases[] = {
        {"a.tga", 0, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 3},
        {"b.tga", 1, GL_LINEAR, GL_LINEAR, 4},
        {"a.tga", 2, GL_NEAREST, GL_NEAREST, 3},
        {"a.tga", 7, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, 3},  // no filter set: GL's defaults
    };
    for (const Case& c : cases) {
        Texture t;
        ASSERT_TRUE(t.ReadTgaFile(c.path, c.mode)) << c.mode;
        ASSERT_NE(t.glName, -1);
        EXPECT_EQ(t.components, c.components);
        // Only a.tga has three components, so the component count tells which file was read: width
        // 8 for a.tga, 4 for b.tga.
        EXPECT_EQ(t.width, c.components == 3 ? 8 : 4);
        EXPECT_EQ(t.height, 4);
        EXPECT_EQ(Param(GLuint(t.glName), GL_TEXTURE_MIN_FILTER), c.min) << c.mode;
        EXPECT_EQ(Param(GLuint(t.glName), GL_TEXTURE_MAG_FILTER), c.mag) << c.mode;
        EXPECT_EQ(LevelWidth(GLuint(t.glName), 1), t.width / 2) << "mipmaps are built in every mode";
        if (HasAnisotropy()) {
            // 1 is GL's default. This loader is expected to leave it alone even though the fixture
            // allows 16.
            EXPECT_EQ(Param(GLuint(t.glName), GL_TEXTURE_MAX_ANISOTROPY_EXT), 1);
        }
        t.Release();
    }
}

TEST_F(TextureGl, ReleaseDeletesOnceAndResetsTheName) {
    ASSERT_TRUE(WriteFile("a.tga", PlainTga(4, 4, 24)));
    Texture t;
    ASSERT_TRUE(t.ReadTgaFile("a.tga", 0));
    // Copied first, because Release sets glName to -1 and the deleted name could not be queried
    // afterwards.
    const GLuint name = GLuint(t.glName);
    EXPECT_TRUE(glIsTexture(name));
    t.Release();
    EXPECT_EQ(t.glName, -1);
    EXPECT_FALSE(glIsTexture(name));
    t.Release();
    EXPECT_EQ(t.glName, -1);

    // A bad file creates nothing and leaves the name at -1.
    auto bytes = PlainTga(4, 4, 24);
    // A 4x4 24-bit file needs 18 header bytes and 48 pixel bytes; 30 leaves only 12 of the pixels.
    bytes.resize(30);
    ASSERT_TRUE(WriteFile("short.tga", bytes));
    Texture bad;
    EXPECT_FALSE(bad.ReadTgaFile("short.tga", 0));
    EXPECT_FALSE(bad.ReadTgaFile("missing.tga", 0));
    EXPECT_EQ(bad.glName, -1);
}

TEST_F(TextureGl, ModelTexturesRepeatWithAnisotropy) {
    // 2-pixel rows (6 bytes) need tight unpacking; every row has a green of its own.
    ASSERT_TRUE(WriteFile("a.tga", Tga(2, 4, 24, [](int, int y) {
        return std::array<uint8_t, 4>{7, uint8_t(60 * y), 9, 0};
    })));
    ASSERT_TRUE(WriteFile("a.bmp", PlainBmp(4, 4)));
    // Set explicitly so that the value to be restored is known. At this alignment GL would step 8
    // bytes per row over the 6-byte rows of a.tga, so a correct upload needs the loader to change
    // it for a while.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLuint names[] = {LoadTgaTexture("a.tga", false), LoadTgaTexture("a.tga", true), LoadBmpTexture("a.bmp")};
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the loaders restore the caller's alignment";
    for (GLuint name : names) {
        ASSERT_NE(name, 0u);
        EXPECT_EQ(Param(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(Param(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(Param(name, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(Param(name, GL_TEXTURE_WRAP_T), GL_REPEAT);
        if (HasAnisotropy()) {
            // One below the maximum of 16 set by the fixture, unlike the Texture class, which
            // stays at 1.
            EXPECT_EQ(Param(name, GL_TEXTURE_MAX_ANISOTROPY_EXT), 15);
        }
    }
    // The rows arrive unskewed: every row keeps its own colour.
    ASSERT_EQ(LevelWidth(names[0], 0), 2);
    uint8_t level0[2 * 4 * 3];
    glBindTexture(GL_TEXTURE_2D, names[0]);
    // Readback has the same row problem: at an alignment of 4 the rows would start 8 bytes apart
    // and the last would end at byte 30, past the 24 bytes of level0.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, level0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            const uint8_t* texel = level0 + (y * 2 + x) * 3;
            // The file stores B, G, R as 7, 60 * y, 9, so reading it as RGB gives 9, 60 * y, 7.
            // The green values 0, 60, 120 and 180 identify the row.
            ASSERT_EQ(texel[0], 9) << x << "," << y;
            ASSERT_EQ(texel[1], 60 * y) << x << "," << y;
            ASSERT_EQ(texel[2], 7) << x << "," << y;
        }
    glDeleteTextures(3, names);

    EXPECT_EQ(LoadTgaTexture("missing.tga", false), 0u);
    EXPECT_EQ(LoadBmpTexture("missing.bmp"), 0u);
    EXPECT_EQ(LoadBmpTexture("a.tga"), 0u);

    // Without the extension (maximum 0) no anisotropy is set and no GL error follows.
    maxAnisotropy = 0;
    const GLuint plain = LoadBmpTexture("a.bmp");
    ASSERT_NE(plain, 0u);
    if (HasAnisotropy()) {
        EXPECT_EQ(Param(plain, GL_TEXTURE_MAX_ANISOTROPY_EXT), 1);
    }
    // The other way to turn it off: the maximum is 16 again but the switch is 0, so either setting
    // alone must keep GL's default.
    anisotropicFiltering = 0;
    maxAnisotropy = 16;
    const GLuint off = LoadBmpTexture("a.bmp");
    if (HasAnisotropy()) {
        EXPECT_EQ(Param(off, GL_TEXTURE_MAX_ANISOTROPY_EXT), 1);
    }
    glDeleteTextures(1, &plain);
    glDeleteTextures(1, &off);
}

TEST_F(TextureGl, TgaTableLoadsItsFiftyTwoEntriesWithTheirFilters) {
    // Files are written for every number, so an entry that stays empty was skipped by the loader
    // and not merely missing on disk.
    for (int n = 0; n < kTextureTableSize; ++n) ASSERT_TRUE(WriteFile(NumberedPath(n, "tga"), PlainTga(4, 4, 24)));
    LoadTgaTextureTable();
    int loaded = 0;
    for (int n = 0; n < kTextureTableSize; ++n) {
        // Nine entries that the table load must leave at -1: five single numbers and the range 51
        // to 54. Together with the 52 loaded ones they make up the whole table.
        const bool renderer = n == 0 || n == 18 || n == 41 || n == 42 || n == 49 || (n >= 51 && n <= 54);
        if (renderer) {
            EXPECT_EQ(textureTable[n].glName, -1) << n;
            continue;
        }
        ASSERT_NE(textureTable[n].glName, -1) << n;
        ++loaded;
        // These five expect plain linear minification; the other loaded entries expect trilinear
        // mipmapping.
        const bool linear = n == 7 || n == 11 || n == 44 || n == 48 || n == 58;
        EXPECT_EQ(Param(GLuint(textureTable[n].glName), GL_TEXTURE_MIN_FILTER),
                  linear ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR) << n;
        if (HasAnisotropy()) {
            EXPECT_EQ(Param(GLuint(textureTable[n].glName), GL_TEXTURE_MAX_ANISOTROPY_EXT), 1) << n;
        }
    }
    EXPECT_EQ(loaded, 52);
    // textureTable is global, so its textures are released while this test's context still exists.
    for (Texture& t : textureTable) t.Release();
}

TEST_F(TextureGl, BmpSetGroupsAndAllOrNothing) {
    for (int n = 0; n < kBmpTextureCount; ++n) ASSERT_TRUE(WriteFile(NumberedPath(n, "bmp"), PlainBmp(6, 4)));
    // Takes away one file from the middle of the set. The load must then return 0 and leave every
    // name at 0, including those numbered below 17.
    std::remove(NumberedPath(17, "bmp").c_str());
    EXPECT_EQ(LoadBmpTextureSet(), 0);
    for (GLuint name : bmpTextures) EXPECT_EQ(name, 0u);

    ASSERT_TRUE(WriteFile(NumberedPath(17, "bmp"), PlainBmp(6, 4)));
    ASSERT_EQ(LoadBmpTextureSet(), 1);
    struct Case {
        int n;
        GLint wrap, min, mag;
        bool mipmaps;
    };
    // Samples of three groups: clamped with nearest filtering and a single level, clamped with
    // mipmaps, and repeating with mipmaps.
    const Case cases[] = {
        {3, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, false},
        {5, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST, false},
        {14, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
        {18, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
        {2, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
        {13, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
        {19, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
        {50, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
    };
    for (const Case& c : cases) {
        const GLuint name = bmpTextures[c.n];
        ASSERT_NE(name, 0u) << c.n;
        EXPECT_EQ(Param(name, GL_TEXTURE_WRAP_S), c.wrap) << c.n;
        EXPECT_EQ(Param(name, GL_TEXTURE_WRAP_T), c.wrap) << c.n;
        EXPECT_EQ(Param(name, GL_TEXTURE_MIN_FILTER), c.min) << c.n;
        EXPECT_EQ(Param(name, GL_TEXTURE_MAG_FILTER), c.mag) << c.n;
        // The files are 6 pixels wide, which is not a power of two. Entries with mipmaps come back
        // scaled to 8, while single-level ones keep 6.
        EXPECT_EQ(LevelWidth(name, 0), c.mipmaps ? 8 : 6) << c.n << ": one level keeps its size";
        EXPECT_EQ(LevelWidth(name, 1) > 0, c.mipmaps) << c.n;
        if (HasAnisotropy()) {
            EXPECT_EQ(Param(name, GL_TEXTURE_MAX_ANISOTROPY_EXT), 1) << c.n;
        }
    }
    glDeleteTextures(kBmpTextureCount, bmpTextures);
    // Deleting does not change the array, and stale names left in it could later be taken for
    // loaded textures.
    for (GLuint& name : bmpTextures) name = 0;
}

TEST_F(TextureGl, MenuBmpTexturesInTheirOrder) {
    // Entry i of the menu set comes from file numbers[i], and the order is not ascending.
    const int numbers[] = {42, 41, 37, 40};
    // Widths 4, 8 and 16 mark which file is which. Only three of the four files exist at first, so
    // the first load has to fail as a whole.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteFile(NumberedPath(numbers[i], "bmp"), PlainBmp(4 << i, 4)));
    EXPECT_EQ(LoadMenuBmpTextures(), 0);
    for (GLuint name : menuBmpTextures) EXPECT_EQ(name, 0u);

    // 32 is 4 << 3, the width that belongs to entry 3. All four widths are powers of two, so level
    // 0 keeps them and can be compared directly.
    ASSERT_TRUE(WriteFile(NumberedPath(40, "bmp"), PlainBmp(32, 4)));
    ASSERT_EQ(LoadMenuBmpTextures(), 1);
    for (int i = 0; i < 4; ++i) {
        const GLuint name = menuBmpTextures[i];
        EXPECT_EQ(LevelWidth(name, 0), 4 << i) << "entry " << i << " is tex" << numbers[i];
        EXPECT_EQ(Param(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
        EXPECT_EQ(Param(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    }
    glDeleteTextures(kMenuBmpTextureCount, menuBmpTextures);
    for (GLuint& name : menuBmpTextures) name = 0;
}

TEST_F(TextureGl, ModelMaterialTexturesComeFromTheFolderByName) {
    ASSERT_TRUE(WriteFile("base/a.tga", PlainTga(4, 4, 32)));
    ASSERT_TRUE(WriteFile("base/a.TGA", PlainTga(4, 4, 32)));  // a TGA behind a capital ending
    ASSERT_TRUE(WriteFile("base/b.TGA", PlainBmp(4, 4)));      // a BMP behind the same ending
    Ms3dFile f = Quad(0);
    // Each pair is a material's texture and alpha map. The names carry no folder; LoadTextures
    // gets "base/" separately.
    const char* names[][2] = {{"a.tga", ""}, {"a.TGA", "b.TGA"}, {"missing.tga", "missing.bmp"}};
    for (const auto& n : names) {
        Ms3dMaterial m;
        m.texture = n[0];
        m.alphaMap = n[1];
        f.materials.push_back(m);
    }
    const auto bytes = Ms3d(f);
    Ms3dModel model;
    ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), model));
    model.LoadTextures("base/");
    EXPECT_NE(model.materials[0].texture, 0u);
    EXPECT_EQ(model.materials[0].alphaMap, 0u) << "an empty name loads nothing";
    EXPECT_EQ(model.materials[1].texture, 0u) << "the BMP loader refuses a TGA";
    EXPECT_NE(model.materials[1].alphaMap, 0u);
    EXPECT_EQ(model.materials[2].texture, 0u);
    EXPECT_EQ(model.materials[2].alphaMap, 0u);
    // Kept aside because the model is freed before the name is checked.
    const GLuint own = model.materials[0].texture;
    model.Free();  // deletes the material textures with the model
    EXPECT_FALSE(glIsTexture(own));
}
