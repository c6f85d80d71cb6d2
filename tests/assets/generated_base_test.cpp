// Every texture and model of the generated base/ loads through the game's own loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "assets/model.h"
#include "assets/texture.h"
#include "gl_context.h"
#include "shell/vecmath.h"

namespace fs = std::filesystem;

namespace {

// Loads each numbered texture, the two BMP texture sets and every .sbm model found under the build
// folder's base/ with the game's loaders, and checks that they succeed. The fixture skips when
// base/ is absent or there is no display, and fails when a display is set but gives no context. It
// then moves into the build folder, since the tests use paths relative to it.
class GeneratedBase : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(fs::path(VT_BUILD_DIR) / "base")) GTEST_SKIP() << "no generated base/ yet";
        REQUIRE_GL(gl);
        fs::current_path(VT_BUILD_DIR);
    }
    TestGlContext gl;
};

}  // namespace

TEST_F(GeneratedBase, EveryNumberedTextureLoads) {
    for (int n = 0; n < kTextureTableSize; ++n) {
        char path[64];
        std::snprintf(path, sizeof path, "base/textures/tex%02d.tga", n);
        Texture t;
        EXPECT_TRUE(t.ReadTgaFile(path, 0)) << path;
        t.Release();
    }
    EXPECT_EQ(LoadBmpTextureSet(), 1);
    EXPECT_EQ(LoadMenuBmpTextures(), 1);
    glDeleteTextures(kBmpTextureCount, bmpTextures);
    glDeleteTextures(kMenuBmpTextureCount, menuBmpTextures);
    // Zeroed after deletion, so that these shared arrays don't go on naming textures of a context
    // that ends with this test.
    std::fill(std::begin(bmpTextures), std::end(bmpTextures), 0u);
    std::fill(std::begin(menuBmpTextures), std::end(menuBmpTextures), 0u);
}

TEST_F(GeneratedBase, EveryModelLoadsWithItsTexturesAndFiniteTangents) {
    std::vector<fs::path> models;
    for (const auto& entry : fs::recursive_directory_iterator("base"))
        if (entry.is_regular_file() && entry.path().extension() == ".sbm") models.push_back(entry.path());
    std::sort(models.begin(), models.end());
    // With an empty list the loop below would pass without checking a model.
    ASSERT_FALSE(models.empty());
    for (const fs::path& path : models) {
        Ms3dModel m;
        ASSERT_TRUE(m.Load(path.c_str())) << path;
        EXPECT_GT(m.triangleCount, 0) << path;
        // World models take their textures from the world texture folder, the others from their own.
        const fs::path folder = path.parent_path() == fs::path("base/world/models") ? fs::path("base/world/textures")
                                                                                     : path.parent_path();
        m.LoadTextures((folder.string() + "/").c_str());
        for (int i = 0; i < m.materialCount; ++i) {
            const ModelMaterial& mat = m.materials[i];
            // A material without a file name needs no texture; one with a name must have received
            // a nonzero one.
            EXPECT_TRUE(!mat.textureFile[0] || mat.texture != 0) << path << ": " << mat.textureFile;
            EXPECT_TRUE(!mat.alphaMapFile[0] || mat.alphaMap != 0) << path << ": " << mat.alphaMapFile;
        }
        m.ComputeTangents();
        for (int c = 0; c < m.tangentCount; ++c) {
            const Vec3& t = m.tangents[c];
            const Vec3& b = m.binormals[c];
            // One check covers six values, because a NaN or infinity in any of them leaves the sum
            // not finite.
            ASSERT_TRUE(std::isfinite(t.x + t.y + t.z + b.x + b.y + b.z)) << path << " corner " << c;
        }
    }
}
