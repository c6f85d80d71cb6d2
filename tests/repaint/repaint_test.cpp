// Car repainting on the game as started (window, renderer start-up, worker's start-up load with car
// slot 0 from the generated base/): the paint textures read back after a repaint.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/model.h"
#include "assets/scene.h"
#include "render/renderer.h"
#include "render/repaint.h"
#include "scene/scene_fixture.h"

namespace {

using Rgba = std::array<int, 4>;

std::vector<uint8_t> ReadTextureImage(GLuint texture, int* width = nullptr, int* height = nullptr)
{
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

// A texture of w x h texels (rows bottom first), nearest filtering, clamped.
GLuint MakeTexture(int w, int h, const std::vector<uint8_t>& rgba)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Fills a paint texture with one marker colour, so a change shows.
void FillTexture(GLuint texture, int w, int h, Rgba c)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(c[i % 4]);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

constexpr Rgba kMarker = {7, 77, 177, 200};

void FillAllPaintTextures()
{
    for (int s = 0; s < kCarPaintSlots; s++) {
        FillTexture(carPaintTextures[s], kCarPaintWidth, kCarPaintHeight, kMarker);
        FillTexture(carPaintTextures2[s], kCarPaintWidth, kCarPaintHeight2, kMarker);
    }
}

// Counts the pixels of an image that differ from `want(x, y)` by more than the tolerance in any channel.
template <typename Want>
int CountMismatches(const std::vector<uint8_t>& image, int w, int h, Want want, int tolerance, std::string* first)
{
    int bad = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* p = &image[4 * (static_cast<size_t>(y) * w + x)];
            const Rgba e = want(x, y);
            for (int c = 0; c < 4; c++)
                if (std::abs(p[c] - e[c]) > tolerance) {
                    if (bad == 0 && first)
                        *first = "at " + std::to_string(x) + "," + std::to_string(y) + " got " +
                                 std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) +
                                 " " + std::to_string(p[3]) + " want " + std::to_string(e[0]) + " " +
                                 std::to_string(e[1]) + " " + std::to_string(e[2]) + " " + std::to_string(e[3]);
                    bad++;
                    break;
                }
        }
    return bad;
}

// The game's frame state around a repaint: the window's back buffer, the screen's viewport.
class RepaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SCENE_GAME();
        ASSERT_GE(carSlotModel[0], 0);
        ASSERT_NE(carBodyModels[0], nullptr);
        ASSERT_GT(carBodyModels[0]->materialCount, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        resolutionIndex = 0;
        SetViewportAndProjection(scene::kWidth, scene::kHeight);
        GLint alphaBits = 0;
        glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
        // Without destination alpha the composed alpha reads back as opaque.
        opaque_ = alphaBits == 0 ? 255 : 0;
        FillAllPaintTextures();
        while (glGetError() != GL_NO_ERROR) {}
    }
    int opaque_ = 0;   // alpha a tile without an alpha layer ends with
};

constexpr float kRed = 1.0f, kGreen = 0.5f, kBlue = 0.25f;
constexpr Rgba kPaint = {255, 128, 64, 0};

TEST_F(RepaintTest, CarBodyTextureOverThePaintColourAndTheScreensViewportAfter)
{
    int bw = 0, bh = 0;
    const std::vector<uint8_t> body = ReadTextureImage(carBodyModels[0]->materials[0].texture, &bw, &bh);
    ASSERT_GT(bw, 0);
    glViewport(0, 0, 10, 10);   // the repaint leaves the screen's viewport, whatever it found

    RepaintCarTextures(0, kRed, kGreen, kBlue);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // The shipped body textures are opaque: the body texture, stretched over 1024 x 1024, hides the
    // paint. Compare where the texel and its eight neighbours agree, so filtering changes nothing.
    const std::vector<uint8_t> paint = ReadTextureImage(carPaintTextures[0]);
    auto texel = [&](int s, int t) { return &body[4 * (static_cast<size_t>(t) * bw + s)]; };
    int compared = 0, bad = 0;
    std::string first;
    for (int y = 0; y < kCarPaintHeight; y++)
        for (int x = 0; x < kCarPaintWidth; x++) {
            const int s = x * bw / kCarPaintWidth, t = y * bh / kCarPaintHeight;
            if (s < 1 || t < 1 || s >= bw - 1 || t >= bh - 1) continue;
            bool uniform = true;
            for (int dt = -1; dt <= 1 && uniform; dt++)
                for (int ds = -1; ds <= 1 && uniform; ds++)
                    for (int c = 0; c < 4; c++) uniform = uniform && texel(s + ds, t + dt)[c] == texel(s, t)[c];
            if (!uniform) continue;
            compared++;
            const uint8_t* p = &paint[4 * (static_cast<size_t>(y) * kCarPaintWidth + x)];
            const uint8_t* e = texel(s, t);
            const double a = e[3] / 255.0;
            for (int c = 0; c < 3; c++) {
                const double want = e[c] * a + kPaint[c] * (1.0 - a);
                if (std::abs(p[c] - want) > 2.5) {
                    if (!bad) first = "at " + std::to_string(x) + "," + std::to_string(y);
                    bad++;
                    break;
                }
            }
            if (p[3] != opaque_) bad++;
        }
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(bad, 0) << first;

    // No model of a second paint layer: the 1024 x 512 texture is the paint colour throughout.
    const std::vector<uint8_t> second = ReadTextureImage(carPaintTextures2[0]);
    const Rgba flat = {kPaint[0], kPaint[1], kPaint[2], opaque_};
    EXPECT_EQ(CountMismatches(second, kCarPaintWidth, kCarPaintHeight2, [&](int, int) { return flat; }, 1, &first), 0)
        << first;

    // The other slots' textures are untouched.
    for (int s = 1; s < kCarPaintSlots; s++) {
        EXPECT_EQ(CountMismatches(ReadTextureImage(carPaintTextures[s]), kCarPaintWidth, kCarPaintHeight,
                                  [](int, int) { return kMarker; }, 0, &first), 0) << "slot " << s;
        EXPECT_EQ(CountMismatches(ReadTextureImage(carPaintTextures2[s]), kCarPaintWidth, kCarPaintHeight2,
                                  [](int, int) { return kMarker; }, 0, &first), 0) << "slot " << s;
    }
}

// Layers made here: a body texture with clear, opaque and half-clear quarters, the two bands, an alpha
// layer opaque in its lower half, and a second paint model.
TEST_F(RepaintTest, LayersComposeInTheirOrderAndTheAlphaLayerGivesTheAlpha)
{
    // 2 x 2, rows bottom first: clear blue, opaque orange / clear, half-clear black.
    const GLuint bodyTexture = MakeTexture(2, 2, {0, 0, 255, 0, 200, 100, 50, 255, 0, 0, 0, 0, 0, 0, 0, 128});
    const GLuint bandA = MakeTexture(1, 1, {0, 255, 0, 0});
    const GLuint bandB = MakeTexture(1, 1, {255, 0, 255, 0});
    const GLuint alphaA = MakeTexture(1, 2, {0, 0, 0, 255, 0, 0, 0, 0});
    ModelMaterial& material = carBodyModels[0]->materials[0];
    const GLuint shipped = material.texture;
    material.texture = bodyTexture;
    carPaintTextureA.glName = static_cast<int>(bandA);
    carPaintTextureB.glName = static_cast<int>(bandB);
    carPaintLayersA[0].glName = static_cast<int>(alphaA);
    carSecondPaintModels[0] = carBodyModels[0];

    RepaintCarTextures(0, kRed, kGreen, kBlue);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    material.texture = shipped;
    carPaintTextureA.glName = carPaintTextureB.glName = carPaintLayersA[0].glName = -1;
    carSecondPaintModels[0] = nullptr;
    const GLuint made[] = {bodyTexture, bandA, bandB, alphaA};
    glDeleteTextures(4, made);

    const bool alphaBits = opaque_ == 0;
    const Rgba paintColour = {kPaint[0], kPaint[1], kPaint[2], 0};
    // Under the body texture: the paint, band B (rows 636..1020), band A over it (rows 384..640).
    auto under = [&](int y, bool bands) -> Rgba {
        if (bands && y >= 384 && y < 640) return {0, 255, 0, 0};
        if (bands && y >= 636 && y < 1020) return {255, 0, 255, 0};
        return paintColour;
    };
    auto composed = [&](int x, int y, int h, bool bands, int layerAlpha) -> Rgba {
        const bool right = x >= kCarPaintWidth / 2, top = y >= h / 2;
        Rgba c = under(y, bands);
        if (right && !top) c = {200, 100, 50, 0};
        if (right && top)
            for (int k = 0; k < 3; k++) c[k] = static_cast<int>(c[k] * (1.0 - 128.0 / 255.0) + 0.5);
        c[3] = alphaBits ? layerAlpha : 255;
        return c;
    };
    std::string first;
    const std::vector<uint8_t> paint = ReadTextureImage(carPaintTextures[0]);
    EXPECT_EQ(CountMismatches(paint, kCarPaintWidth, kCarPaintHeight,
                              [&](int x, int y) { return composed(x, y, kCarPaintHeight, true, y < 512 ? 255 : 0); },
                              2, &first), 0) << first;
    // The second texture: the second model's texture over 1024 x 512, no bands, no alpha layer.
    const std::vector<uint8_t> second = ReadTextureImage(carPaintTextures2[0]);
    EXPECT_EQ(CountMismatches(second, kCarPaintWidth, kCarPaintHeight2,
                              [&](int x, int y) { return composed(x, y, kCarPaintHeight2, false, 0); }, 2, &first),
              0) << first;
}

// Slots that hold no car, have no paint textures or lie outside every table change no texture.
TEST_F(RepaintTest, SlotsWithoutACarOrOutsideThePaintTablesChangeNothing)
{
    const int savedModel = carSlotModel[1];
    Model* const savedBody = carBodyModels[1];
    carSlotModel[1] = -1;   // never held a car
    carBodyModels[1] = nullptr;
    for (int slot : {1, 4, 7, 8, -1, 100, -2147483647 - 1}) {
        SCOPED_TRACE(slot);
        RepaintCarTextures(slot, kRed, kGreen, kBlue);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    carSlotModel[1] = savedModel;
    carBodyModels[1] = savedBody;
    std::string first;
    for (int s = 0; s < kCarPaintSlots; s++) {
        EXPECT_EQ(CountMismatches(ReadTextureImage(carPaintTextures[s]), kCarPaintWidth, kCarPaintHeight,
                                  [](int, int) { return kMarker; }, 0, &first), 0) << "slot " << s << " " << first;
        EXPECT_EQ(CountMismatches(ReadTextureImage(carPaintTextures2[s]), kCarPaintWidth, kCarPaintHeight2,
                                  [](int, int) { return kMarker; }, 0, &first), 0) << "slot " << s << " " << first;
    }
}

}  // namespace
