// Particle drawing on Mesa: the blend the file's value 24 picks, the diamond and the spark streak reach
// the pixels, and every batch leaves depth writes, depth test, blending and culling as the race expects.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>

#include "assets/texture.h"
#include "fx_files.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/exhaust.h"
#include "render/particles.h"
#include "sim/racecar.h"
#include "sim/simstep.h"
#include "sim/tyremarks.h"
#include "sim/drivetrain.h"

using namespace fxtest;

namespace {

constexpr int kSize = 64;

// The platform's hidden window and GL context (the test variant keeps the GL driver loaded, so the
// leak check can name what it keeps); video stays up for the whole process.
class FxGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        const SysPixelFormat format{32, 8, 24, 0, true};
        if (SysInitVideo() && SysCreateWindow("fx", kSize, kSize, false, format) == SysWindowResult::Ok) {
            haveWindow_ = true;
            context_ = SysCreateGlContext(false);
        }
        if (!context_) {
            if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
            FAIL() << "no GL context";
        }
        // A white texture, an orthographic view down -z, a mid-grey background.
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const unsigned char texel[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glEnable(GL_TEXTURE_2D);
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Clear();
        // The race's state before an effects batch: depth test and culling on, writes on, no blending.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    void TearDown() override
    {
        if (context_) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            glDeleteTextures(1, &white_);
            SysMakeCurrent(nullptr);
            SysDeleteGlContext(context_);
        }
        if (haveWindow_) SysDestroyWindow();
    }

    static void Clear()
    {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    static void Pixel(int x, int y, unsigned char out[4])
    {
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    }
    // Pixels of the window brighter in red than the grey background.
    static int LitPixels()
    {
        static unsigned char rgba[kSize * kSize * 4];
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        int n = 0;
        for (int i = 0; i < kSize * kSize; i++) n += rgba[4 * i] > 140 ? 1 : 0;
        return n;
    }
    static void ExpectRaceStateRestored()
    {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, GL_TRUE);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }

    bool haveWindow_ = false;
    SysGlContext context_ = nullptr;
    GLuint white_ = 0;
};

// One red particle of half size 1 at the origin with alpha 0.5, blending chosen like the file's.
void OneParticle(ParticleEmitter& e, int blendFirst, int blendLast)
{
    EffectFile f = PlainEffect(1, 0.0f);
    f.blendModeFirst = blendFirst;
    f.blendMode = blendLast;
    ASSERT_TRUE(e.ApplyEffect(f));
    e.alpha[0] = 0.5f;
    e.colour[0] = 1.0f, e.colour[1] = 0.0f, e.colour[2] = 0.0f;
}

}  // namespace

TEST_F(FxGl, ValueTwentyFourPicksAdditiveOrNormalBlendingAndTheStateIsRestored)
{
    struct Case {
        const char* what;
        int first, last;
        int red, green;   // centre pixel over grey 128
    };
    const Case cases[] = {
        {"additive", 0, 1, 255, 128},
        {"value 2 additive, value 24 normal", 1, 0, 191, 64},
        {"other value: normal", 1, 7, 191, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        ParticleEmitter e;
        OneParticle(e, c.first, c.last);
        e.Draw(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, white_, 1.0f);
        ExpectRaceStateRestored();
        unsigned char p[4];
        Pixel(kSize / 2, kSize / 2, p);
        EXPECT_NEAR(p[0], c.red, 2);
        EXPECT_NEAR(p[1], c.green, 2);
        // A corner of the window lies outside the diamond (half diagonal 1 of the 2 to the edge).
        Pixel(2, 2, p);
        EXPECT_NEAR(p[0], 128, 1);
    }

    // The scale and the origin move and grow the diamond: at scale 1.5 around (1, 0) it spans x -0.5 to 2.5.
    Clear();
    ParticleEmitter e;
    OneParticle(e, 1, 1);
    e.Draw(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 5.0f, white_, 1.5f);
    unsigned char p[4];
    Pixel(kSize * 7 / 8 + 1, kSize / 2, p);   // x = 1.5 + one texel
    EXPECT_EQ(p[0], 255);
    Pixel(kSize / 8, kSize / 2, p);           // x = -1.5: outside
    EXPECT_NEAR(p[0], 128, 1);

    // A spent particle shows nothing.
    Clear();
    e.alpha[0] = -0.2f;
    e.Draw(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, white_, 1.0f);
    Pixel(kSize / 2, kSize / 2, p);
    EXPECT_NEAR(p[0], 128, 1);
    ExpectRaceStateRestored();
}

TEST_F(FxGl, SparksDrawAsStreaksAlongTheirFlight)
{
    ImpactParticles sparks;
    sparks.Init(nullptr);
    for (int i = 0; i < kImpactSparkCount; i++) sparks.alive[i] = 0;
    // One spark flying along +x, half size 0.5, seen from +z: a square of side 1 around the origin.
    sparks.alive[0] = 1;
    sparks.alpha[0] = 1.0f;
    sparks.size[0] = 0.5f;
    sparks.position[0].SetZero();
    sparks.launchVelocity[0].Set(3.0f, 0.0f, 0.0f);
    Clear();
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    sparks.Draw(MakeV3(0.0f, 0.0f, 5.0f), white_);
    ExpectRaceStateRestored();
    unsigned char p[4];
    Pixel(kSize / 2, kSize / 2, p);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 255);
    Pixel(kSize / 2 + 12, kSize / 2, p);   // x = 0.75: beyond the streak's end
    EXPECT_NEAR(p[0], 128, 1);

    // Sparks not in flight draw nothing.
    Clear();
    sparks.alive[0] = 0;
    sparks.Draw(MakeV3(0.0f, 0.0f, 5.0f), white_);
    Pixel(kSize / 2, kSize / 2, p);
    EXPECT_NEAR(p[0], 128, 1);
}

// The generated smoke over a road-grey ground, drawn the game's way at its strongest (an exhaust particle
// fresh from a backfire, a tyre puff just emitted): the centre of a puff is thin grey smoke through
// which the road shows, and its rim fades into the road.
TEST_F(FxGl, SmokePuffsAreTranslucentGreyOverTheRoad)
{
    if (!std::filesystem::exists("base/textures/tex02.tga")) GTEST_SKIP() << "no generated base/";
    ASSERT_TRUE(textureTable[2].ReadTgaFile("base/textures/tex02.tga", 0));
    ASSERT_TRUE(textureTable[4].ReadTgaFile("base/textures/tex04.tga", 0));
    const float road = 0.25f;
    auto ground = [road] {
        glClearColor(road, road, road, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    struct Probe {
        unsigned char centre[4], rim[4];
    };
    auto probe = [](Probe& p) {
        Pixel(kSize / 2, kSize / 2, p.centre);
        Pixel(kSize / 2 + 15, kSize / 2, p.rim);   // near the edge of the puff
    };

    // Exhaust: one particle of the generated smokepipe.eff at the strength a backfire gives.
    ParticleEmitter exhaust;
    ASSERT_TRUE(exhaust.LoadEffect("base/effects/smokepipe.eff"));
    for (int i = 0; i < exhaust.count; i++) exhaust.alpha[i] = -1.0f;
    exhaust.alpha[0] = kBackfireStart;
    exhaust.posX[0] = exhaust.posY[0] = exhaust.posZ[0] = 0.0f;
    exhaust.size[0] = 1.0f;
    ground();
    exhaust.Draw(0, 0, 0, 0, 0, 5, static_cast<uint32_t>(textureTable[2].glName), 1.0f);
    Probe e;
    probe(e);

    // Tyre smoke: one puff just emitted.
    for (auto& car : tyreSmokeDraw)
        for (auto& wheel : car)
            for (SmokePuff& puff : wheel) puff.alive = 0;
    SmokePuff& puff = tyreSmokeDraw[0][0][0];
    puff.alive = 1;
    puff.age = 0.0f;
    puff.position.Set(0, 0, 0);
    puff.velocity.Set(0, 0, 0);
    cameraEye.Set(0.0f, 0.0f, 5.0f);
    ground();
    DrawTyreSmoke();
    puff.alive = 0;
    Probe t;
    probe(t);

    const int roadByte = int(road * 255.0f + 0.5f);
    for (const Probe* p : {&e, &t}) {
        SCOPED_TRACE(p == &e ? "exhaust" : "tyre");
        const int c = p->centre[0];
        EXPECT_EQ(p->centre[0], p->centre[2]);    // grey
        EXPECT_GT(c, roadByte + 8);               // the smoke shows
        EXPECT_LT(c, roadByte + 60);              // and the road shows through it: no opaque white disc
        EXPECT_LT(std::abs(p->rim[0] - roadByte), std::abs(c - roadByte));   // thinner towards the rim
    }
    textureTable[2].Release();
    textureTable[4].Release();
}

TEST_F(FxGl, TheExhaustPassDrawsEveryCarsPlumesAndLeavesTheState)
{
    ASSERT_EQ(LoadParticleEffects(), 0);
    for (int i = 0; i < MaxRaceCars; i++) {
        RaceCar& car = raceCars[i];
        car.model = i == 3 ? 17 : i;   // model 17 has no outlets: no plumes, no fault
        car.exhaustFactor = i == 0 ? 2.0f : 1.0f;
        car.backfire = 2.0f;
        car.crashGain = 0.0f;   // the sparks are drawn by their own test
        car.contactPoint.SetZero();
        car.velocityStep.Set(5.0f, 0.0f, 0.0f);
        car.fxState = RaceCarFx{};
        car.fxState.fxFireOn = car.fxState.fxSmokeOn = 1;
        car.fxState.fxFireColour[0] = 1.0f;
        // Car i's outlets near the origin: moved forward by the outlet's 3 m.
        raceCarMatrixSteps[i]->SetIdentity();
        raceCarMatrixSteps[i]->m[12] = 3.0f;
        raceCarMatrixSteps[i]->m[13] = 0.6f;
    }
    stepDt100 = 1.6f;
    cameraEye.Set(0.0f, 0.0f, 5.0f);
    for (int t : {2, 5, 48}) textureTable[t].glName = int(white_);

    // Strength 0: the plumes respawn spent and nothing shows.
    TakeExhaustSnapshot();
    for (int frame = 0; frame < 3; frame++) {
        Clear();
        EmitCarExhaust();
        ExpectRaceStateRestored();
        EXPECT_EQ(LitPixels(), 0) << frame;
    }
    // A backfire's puff: fire and smoke show at the outlets.
    for (int i = 0; i < MaxRaceCars; i++) {
        raceCars[i].fxState.fxFireAlpha = 1.0f;
        raceCars[i].fxState.fxSmokeAlpha = 1.0f;
    }
    TakeExhaustSnapshot();
    for (int frame = 0; frame < 3; frame++) {
        Clear();
        EmitCarExhaust();
        ExpectRaceStateRestored();
        EXPECT_GT(LitPixels(), 20) << frame;
    }

    for (int t : {2, 5, 48}) textureTable[t].glName = -1;
    stepDt100 = 0.0f;
    cameraEye.SetZero();
}
