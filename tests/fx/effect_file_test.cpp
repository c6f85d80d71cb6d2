// Effect files: every field read from its place, bad files refused and the emitter left inert, the
// generated base/ files and the start-up load of the global emitters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "fx_files.h"
#include "render/particles.h"

using namespace fxtest;

TEST(EffectFile, EveryValueIsReadFromItsOffsetAndValue24DecidesTheBlending)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    EffectFile f = DistinctEffect();
    // The two blend fields disagree on purpose; with equal values the test could not tell which
    // one the loader obeys.
    f.blendModeFirst = 1;
    f.blendMode = 0;
    ASSERT_TRUE(WriteBytes(folder.File("a.eff"), Bytes(f)));

    ParticleEmitter e;
    ASSERT_TRUE(e.LoadEffect(folder.File("a.eff").c_str()));
    EXPECT_EQ(e.count, 12);
    EXPECT_EQ(e.blendMode, 0);   // value 2 said additive; value 24 wins
    EXPECT_EQ(e.maxSize, 0.75f);
    EXPECT_EQ(e.velocityStep[0], 0.125f);
    EXPECT_EQ(e.velocityStep[1], 0.25f);
    EXPECT_EQ(e.velocityStep[2], 0.375f);
    EXPECT_EQ(e.motionScale[0], 0.5f);
    EXPECT_EQ(e.motionScale[1], 0.625f);
    EXPECT_EQ(e.motionScale[2], 0.875f);
    EXPECT_EQ(e.fadeScale, 1.5f);
    EXPECT_EQ(e.spawnRange[0], 11);
    EXPECT_EQ(e.spawnRange[1], 13);
    EXPECT_EQ(e.spawnRange[2], 17);
    EXPECT_EQ(e.spawnOffset[0], 5.0f);
    EXPECT_EQ(e.spawnOffset[1], 6.0f);
    EXPECT_EQ(e.spawnOffset[2], 8.0f);
    EXPECT_EQ(e.fadeRandom, 50);
    EXPECT_EQ(e.fadeDivisor, 1000.0f);
    EXPECT_EQ(e.fadeBase, 0.05f);
    EXPECT_EQ(e.sizeGrowth, 0.01f);
    EXPECT_EQ(e.startSize, 0.1f);
    EXPECT_EQ(e.energyDecrement, 0.02f);
    EXPECT_EQ(e.initialAlpha, 0.3f);
    EXPECT_EQ(e.respawn, 1);

    // The particles as InitParticles leaves them; energy starts at the file's initial alpha.
    for (int i = 0; i < e.count; i++) {
        EXPECT_EQ(e.alive[i], 1);
        EXPECT_EQ(e.alpha[i], 0.0f);
        EXPECT_EQ(e.size[i], 0.1f);
        EXPECT_EQ(e.energy[i], 0.3f);
        EXPECT_EQ(e.posX[i] + e.posY[i] + e.posZ[i], 0.0f);
        EXPECT_EQ(e.velX[i] + e.velY[i] + e.velZ[i], 0.0f);
        // The fade is the base 0.05 plus a random share below fadeRandom / fadeDivisor = 50 / 1000
        // = 0.05, so it lies from 0.05 up to, but not including, 0.1.
        EXPECT_GE(e.fade[i], 0.05f);
        EXPECT_LT(e.fade[i], 0.05f + 0.05f);
    }
    EXPECT_EQ(e.colour[0] + e.colour[1] + e.colour[2], 3.0f);

    // A file with more than 96 bytes reads its first 96.
    std::vector<unsigned char> longer = Bytes(f);
    // One byte too many is accepted, whereas one too few is refused in the next test: 96 is a
    // minimum, not an exact size.
    longer.push_back(0xff);
    ASSERT_TRUE(WriteBytes(folder.File("b.eff"), longer));
    EffectFile read;
    ASSERT_TRUE(ReadEffectFile(folder.File("b.eff").c_str(), read));
    EXPECT_EQ(read.blendMode, 0);
    EXPECT_EQ(read.initialAlpha, 0.3f);
}

TEST(EffectFile, BadFilesAreRefusedAndLeaveTheEmitterInert)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // The cases with nan and inf capture a value, which a plain function pointer could not
        // hold.
        std::function<void(EffectFile&)> change;
        size_t keepBytes;   // bytes of the image written (96: all)
    };
    // Each row spoils one thing in an image that otherwise loads, so a refusal can be traced to
    // that thing. The counts cover both sides of the valid range, including the first value above
    // the maximum and the largest 32-bit int. NaN needs its own row because ordered comparisons
    // with it are false, so a simple range test can let it through.
    const Case cases[] = {
        {"95 bytes", [](EffectFile&) {}, 95},
        {"empty", [](EffectFile&) {}, 0},
        {"negative count", [](EffectFile& f) { f.count = -1; }, 96},
        {"count above the maximum", [](EffectFile& f) { f.count = kMaxEmitterParticles + 1; }, 96},
        {"huge count", [](EffectFile& f) { f.count = 0x7fffffff; }, 96},
        {"spawn range x 0", [](EffectFile& f) { f.spawnRange[0] = 0; }, 96},
        {"spawn range y negative", [](EffectFile& f) { f.spawnRange[1] = -4; }, 96},
        {"spawn range z 0", [](EffectFile& f) { f.spawnRange[2] = 0; }, 96},
        {"fade random 0", [](EffectFile& f) { f.fadeRandom = 0; }, 96},
        {"fade random negative", [](EffectFile& f) { f.fadeRandom = -50; }, 96},
        {"fade divisor 0", [](EffectFile& f) { f.fadeDivisor = 0.0f; }, 96},
        {"max size not a number", [nan](EffectFile& f) { f.maxSize = nan; }, 96},
        {"initial alpha infinite", [inf](EffectFile& f) { f.initialAlpha = inf; }, 96},
        {"motion scale infinite", [inf](EffectFile& f) { f.motionScale[2] = -inf; }, 96},
    };
    for (const Case& c : cases) {
        EffectFile f = DistinctEffect();
        c.change(f);
        std::vector<unsigned char> b = Bytes(f);
        // Cuts the image short for the first two rows; at 96 the size stays as it is.
        b.resize(c.keepBytes);
        ASSERT_TRUE(WriteBytes(folder.File("bad.eff"), b));

        // The count of 99 is a marker that differs from the 12 in the file image. It must survive,
        // since a refused read may not leave a half-filled result with the caller.
        EffectFile untouched = DistinctEffect();
        untouched.count = 99;
        EXPECT_FALSE(ReadEffectFile(folder.File("bad.eff").c_str(), untouched)) << c.what;
        EXPECT_EQ(untouched.count, 99) << c.what;

        // A loaded emitter that reads a bad file afterwards keeps no particles.
        ParticleEmitter e;
        // Loading a good effect first gives the emitter arrays to lose. On an emitter that was
        // still empty, the null checks below would pass even if a failed load kept the old
        // particles.
        ASSERT_TRUE(e.ApplyEffect(DistinctEffect()));
        EXPECT_FALSE(e.LoadEffect(folder.File("bad.eff").c_str())) << c.what;
        EXPECT_EQ(e.count, 0) << c.what;
        EXPECT_EQ(e.alive, nullptr) << c.what;
        EXPECT_EQ(e.energy, nullptr) << c.what;
        // Nothing is compared here: the update has to get through with a count of 0 and null
        // arrays, as a frame would after a failed load.
        e.Update(10.0f, 1.0f, 2.0f, 3.0f);
    }

    // This emitter never held an effect, so a missing file and a null path are tried on the
    // initial state, and the update must cope with that too.
    ParticleEmitter missing;
    EXPECT_FALSE(missing.LoadEffect(folder.File("none.eff").c_str()));
    EXPECT_FALSE(missing.LoadEffect(nullptr));
    EXPECT_EQ(missing.count, 0);
    missing.Update(10.0f, 0.0f, 0.0f, 0.0f);

    // A count of 0 is a valid, empty emitter.
    EffectFile empty = DistinctEffect();
    // The count alone does not tell an empty effect from a refused one, as both leave 0; only the
    // return value of LoadEffect does.
    empty.count = 0;
    ASSERT_TRUE(WriteBytes(folder.File("empty.eff"), Bytes(empty)));
    ParticleEmitter none;
    EXPECT_TRUE(none.LoadEffect(folder.File("empty.eff").c_str()));
    EXPECT_EQ(none.count, 0);
}

TEST(EffectFile, ReloadingReplacesTheParticles)
{
    ParticleEmitter e;
    EffectFile f = DistinctEffect();
    ASSERT_TRUE(e.ApplyEffect(f));
    f.count = 3;
    f.startSize = 0.5f;
    // Applied over live particles with no clearing in between. Going from 12 to 3 shows that the
    // old set is replaced, not added to, and the size of 0.5 instead of 0.1 shows that the
    // particles were initialised anew.
    ASSERT_TRUE(e.ApplyEffect(f));
    EXPECT_EQ(e.count, 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(e.size[i], 0.5f);
}

TEST(EffectFile, TheGeneratedFilesLoadIntoEveryGlobalEmitter)
{
    struct Expect {
        const char* path;
        int count;
        int blendMode;
    };
    // The paths are relative, so the test has to run in the folder that holds base/. A blend mode
    // of 1 is additive. Both pipe effects have 30 particles, so the blend mode is what tells them
    // apart when the exhaust emitters are checked below.
    const Expect files[] = {
        {"base/effects/firepipe.eff", 30, 1},
        {"base/effects/smokepipe.eff", 30, 0},
        {"base/effects/dust.eff", 20, 0},
        {"base/effects/smoke.eff", 40, 1},
    };
    for (const Expect& x : files) {
        EffectFile f;
        ASSERT_TRUE(ReadEffectFile(x.path, f)) << x.path;
        EXPECT_EQ(f.count, x.count) << x.path;
        EXPECT_EQ(f.blendMode, x.blendMode) << x.path;
        EXPECT_EQ(f.initialAlpha, 0.0f) << x.path;   // nothing shows until the driving code sets it
    }

    // A return of 0 is the success value here. The counts that follow then tie the emitters to the
    // files read above: 20 for dust, 40 for smoke.
    EXPECT_EQ(LoadParticleEffects(), 0);
    for (int i = 0; i < kExhaustEmitterCount; i++) {
        EXPECT_EQ(exhaustFireEmitters[i].count, 30);
        EXPECT_EQ(exhaustFireEmitters[i].blendMode, 1);
        EXPECT_EQ(exhaustSmokeEmitters[i].count, 30);
        EXPECT_EQ(exhaustSmokeEmitters[i].blendMode, 0);
    }
    for (const ParticleEmitter& dust : wheelDustEmitters) EXPECT_EQ(dust.count, 20);
    EXPECT_EQ(checkpointFireEmitter.count, 30);
    EXPECT_EQ(checkpointSmokeEmitter.count, 40);
    // The sparks take their number from a constant, not from one of the four files. All slots
    // start alive but with a life of 0.
    EXPECT_EQ(impactParticles.count, kImpactSparkCount);
    for (int i = 0; i < kImpactSparkCount; i++) {
        EXPECT_EQ(impactParticles.alive[i], 1);
        EXPECT_EQ(impactParticles.life[i], 0.0f);
        EXPECT_EQ(impactParticles.size[i], 0.1f);
    }
    // Loading again (a second renderer start-up) keeps the same emitters.
    EXPECT_EQ(LoadParticleEffects(), 0);
    // Still 30 and not 60: the second load replaces the first one's particles.
    EXPECT_EQ(exhaustFireEmitters[0].count, 30);
}
