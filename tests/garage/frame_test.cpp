// Garage frames on the generated base/, read back from the composite.
#include <cstdio>
#include <vector>

#include "assets/model.h"
#include "assets/texture.h"
#include "render/camera.h"
#include "render/garage.h"
#include "garage_fixture.h"

namespace {

using namespace garage;

// One garage frame from a fixed view (no glide, no sway) of the current screen.
Picture DrawGarageFrame(float pitch, float yaw, float zoom)
{
    garagePitch = pitch;
    garageYaw = yaw;
    garageZoom = zoom;
    garagePitchVelocity = garageYawVelocity = 0.0f;
    garageSwayClock = 0.0f;
    clickLatch = 0;
    carSwitchFade = 1.0f;   // holds the camera where it is
    dt100 = 0.0f;
    SetViewportAndProjection(kWidth, kHeight);
    RenderGarageScene();
    return ReadRectangle(compositeTexture, kWidth, kHeight);
}

// Writes the picture as raw RGB rows, top row first, when VT_GARAGE_SHOT names a file.
void MaybeWriteShot(const Picture& p)
{
    const char* path = std::getenv("VT_GARAGE_SHOT");
    if (!path) return;
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    for (int y = p.height - 1; y >= 0; y--)
        for (int x = 0; x < p.width; x++) std::fwrite(p.At(x, y), 1, 3, f);
    std::fclose(f);
}

TEST(GarageFrame, ShowsTheRoomAndTheCarWhereTheCameraLooks)
{
    REQUIRE_GARAGE_GAME();
    const Picture frame = DrawGarageFrame(11.0f, 324.0f, 3.4f);
    MaybeWriteShot(frame);

    // Not blank: the picture has light and more than one colour.
    EXPECT_GT(frame.Brightness(0, 0, kWidth, kHeight), 10.0);
    int distinct = 0;
    const uint8_t* first = frame.At(0, 0);
    for (int y = 0; y < kHeight; y += 16)
        for (int x = 0; x < kWidth; x += 16)
            if (std::abs(frame.At(x, y)[0] - first[0]) + std::abs(frame.At(x, y)[1] - first[1]) > 30) distinct++;
    EXPECT_GT(distinct, 100);

    // The same view without the car's body, lamps and wheels: the centre changes, the corners do not.
    Model* body = carBodyModels[0];
    Model* lamps = carLightModels[0];
    Model* wheels = carWheelModels[0];
    Model* glass = carGlassModels[0];
    carBodyModels[0] = carLightModels[0] = carWheelModels[0] = carGlassModels[0] = nullptr;
    const Picture empty = DrawGarageFrame(11.0f, 324.0f, 3.4f);
    carBodyModels[0] = body;
    carLightModels[0] = lamps;
    carWheelModels[0] = wheels;
    carGlassModels[0] = glass;

    const double centre = frame.Difference(empty, kWidth / 2 - 120, kHeight / 2 - 60, kWidth / 2 + 120, kHeight / 2 + 60);
    const double corner = frame.Difference(empty, 0, kHeight - 100, 150, kHeight);
    EXPECT_GT(centre, 20.0);
    EXPECT_LT(corner, 2.0);

    // The bloom chain filled postTextureA.
    const Picture bloom = ReadRectangle(postTextureA, 256, 192);
    EXPECT_GT(bloom.Brightness(0, 0, 256, 192), 1.0);
}

TEST(GarageFrame, MultisampledLayersGiveTheSamePicture)
{
    REQUIRE_GARAGE_GAME();
    const int32_t samples = StartGarageGame().samples;
    if (samples == 0) GTEST_SKIP() << "the driver offers no multisample buffers";
    DrawGarageFrame(11.0f, 324.0f, 3.4f);
    const Picture single = DrawGarageFrame(11.0f, 324.0f, 3.4f);
    msaaSamples = samples;
    const Picture multi = DrawGarageFrame(11.0f, 324.0f, 3.4f);
    msaaSamples = 0;
    // Only the edges differ: the car, the room and the floor quads come through both resolves.
    EXPECT_GT(multi.Brightness(0, 0, kWidth, kHeight), 10.0);
    EXPECT_LT(multi.Difference(single, 0, 0, kWidth, kHeight), 3.0);
    EXPECT_LT(multi.Difference(single, kWidth / 2 - 120, kHeight / 2 - 60, kWidth / 2 + 120, kHeight / 2 + 60), 6.0);
}

TEST(GarageFrame, CarTurnsWithTheOrbit)
{
    REQUIRE_GARAGE_GAME();
    // Side view and front view of the car differ in the middle of the picture.
    const Picture side = DrawGarageFrame(5.0f, 90.0f, 0.0f);
    const Picture front = DrawGarageFrame(5.0f, 0.0f, 0.0f);
    EXPECT_GT(side.Difference(front, kWidth / 2 - 150, kHeight / 2 - 60, kWidth / 2 + 150, kHeight / 2 + 60), 10.0);
}

TEST(GarageFrame, LeavesTheWindowStateForTheMenus)
{
    REQUIRE_GARAGE_GAME();
    DrawGarageFrame(23.0f, 41.0f, 4.5f);
    GLint framebuffer = -1, program = -1, activeUnit = 0, viewport[4] = {0, 0, 0, 0}, depthMask = 0;
    GLboolean colourMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &activeUnit);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(activeUnit, GL_TEXTURE0_ARB);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    EXPECT_EQ(depthMask, GL_TRUE);
    for (GLboolean c : colourMask) EXPECT_EQ(c, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
        glActiveTextureARB(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
    }
    glActiveTextureARB(GL_TEXTURE0_ARB);
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GarageFrame, UnderglowByModelAndNoneForThePolice)
{
    REQUIRE_GARAGE_GAME();
    const int model = previewCar.model;
    DrawGarageFrame(23.0f, 0.0f, 0.0f);   // the game's first frame takes its reflection before any lamp choice
    previewCar.model = 15;
    const Picture police = DrawGarageFrame(23.0f, 0.0f, 0.0f);
    previewCar.model = 0;
    animationClock = 3.0f * 3.14159265f / 16.0f;   // 0.5 + 0.5 sin(8 t) = 0: the quad adds nothing
    const Picture dark = DrawGarageFrame(23.0f, 0.0f, 0.0f);
    previewCar.model = 5;                           // blue
    animationClock = 3.14159265f / 10.0f;           // 0.5 + 0.5 sin(5 t) = 1
    const Picture glowing = DrawGarageFrame(23.0f, 0.0f, 0.0f);
    const float alpha = garageUnderglowAlpha;
    previewCar.model = model;
    animationClock = 0.0f;

    EXPECT_FLOAT_EQ(alpha, 1.0f);
    EXPECT_LT(police.Difference(dark, 0, 0, kWidth, kHeight), 0.01);
    // The blue glow shows on the floor round the car.
    double blueGain = 0;
    for (int y = 0; y < kHeight / 2; y += 2)
        for (int x = 0; x < kWidth; x += 2) blueGain += glowing.At(x, y)[2] - police.At(x, y)[2];
    EXPECT_GT(blueGain / (kWidth / 2 * kHeight / 4), 2.0);
}

// The floor quads take only their own texture: the showroom glass's texture on unit 2 (tex00, white
// as generated) must not tint them. With tex00 made red, a blue underglow would otherwise vanish.
TEST(GarageFrame, FloorQuadsAreNotTintedByTheGlassTexture)
{
    REQUIRE_GARAGE_GAME();
    auto blueGain = [] {
        const int model = previewCar.model;
        previewCar.model = 15;
        const Picture police = DrawGarageFrame(23.0f, 0.0f, 0.0f);
        previewCar.model = 5;                   // blue
        animationClock = 3.14159265f / 10.0f;   // at full alpha
        const Picture glowing = DrawGarageFrame(23.0f, 0.0f, 0.0f);
        previewCar.model = model;
        animationClock = 0.0f;
        double gain = 0;
        for (int y = 0; y < kHeight / 2; y += 2)
            for (int x = 0; x < kWidth; x += 2) gain += glowing.At(x, y)[2] - police.At(x, y)[2];
        return gain / (kWidth / 2 * kHeight / 4);
    };
    const double white = blueGain();

    GLint width = 0, height = 0, minFilter = 0;
    glBindTexture(GL_TEXTURE_2D, bmpTextures[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    ASSERT_GT(width, 0);
    std::vector<unsigned char> original(static_cast<size_t>(width) * height * 4), red(original.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, original.data());
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = red[i + 3] = 255;
        red[i + 1] = red[i + 2] = 0;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    const double redGlass = blueGain();
    glBindTexture(GL_TEXTURE_2D, bmpTextures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, original.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);

    // The glass in view keeps its own tint over part of the floor; through a tinted unit 2 the glow
    // would be all but gone.
    EXPECT_GT(white, 2.0);
    EXPECT_GT(redGlass, 0.5 * white);
}

}  // namespace
