// The small binary files: car light table, particle effects, shipped settings and career.
#include "tools/gen/gen.h"
#include "tools/gen/models.h"
#include "tools/writers.h"

namespace gen {

// Fail runs only when the write did not succeed, and its result becomes the return value. The
// function is static, so it stays apart from the Write helper in props.cpp.
static bool Write(const std::string& path, const vtw::Bytes& b)
{
    return vtw::WriteFileBytes(path, b) || Fail(path);
}

// Every write is guarded by ok, so the first failure skips the remaining files and the function
// returns false. Files written before it stay on disk.
bool GenerateSmallFiles(const std::string& base)
{
    // Lamp positions of the five body families (+z side; the game mirrors them), copied for layouts 5..17.
    float table[vtw::kLightLayouts][vtw::kLightLamps][3] = {};
    for (int l = 0; l < vtw::kLightLayouts; ++l) {
        // The modulo repeats the families in order: with five of them, layout 5 takes family 0 and
        // layout 17 takes family 2.
        const CarLamps& lamps = FamilyLamps(l % kCarFamilies);
        for (int j = 0; j < vtw::kLightLamps; ++j)
            for (int c = 0; c < 3; ++c)
                table[l][j][c] = lamps.position[j][c];
    }
    bool ok = Write(base + "/optica.ini", vtw::EncodeCarLightTable(table));

    vtw::EffectParams fire;
    fire.count = 30, fire.blendModeFirst = 1, fire.blendMode = 1, fire.maxSize = 0.35f;
    fire.motionScale[0] = fire.motionScale[1] = fire.motionScale[2] = 0.0008f;
    fire.fadeScale = 1.0f;
    // In all four effects spawnOffset is (spawnRange - 1) / 2, here 5 for 11. Change the two
    // together to keep that relation.
    fire.spawnRange[0] = fire.spawnRange[1] = fire.spawnRange[2] = 11;
    fire.spawnOffset[0] = fire.spawnOffset[1] = fire.spawnOffset[2] = 5;
    fire.fadeRandom = 50, fire.fadeDivisor = 1000, fire.fadeBase = 0.05f;
    fire.sizeGrowth = 0.01f, fire.startSize = 0.10f, fire.energyDecrement = 0.05f;

    vtw::EffectParams pipeSmoke;
    // Blend modes are not set here or for dust, so both keep the defaults of EffectParams, unlike
    // fire and smoke. These two also set a velocity step, on axis 1 only.
    pipeSmoke.count = 30, pipeSmoke.maxSize = 0.8f, pipeSmoke.velocityStep[1] = 0.2f;
    pipeSmoke.motionScale[0] = pipeSmoke.motionScale[1] = pipeSmoke.motionScale[2] = 0.0006f;
    pipeSmoke.fadeScale = 1.0f;
    pipeSmoke.spawnRange[0] = pipeSmoke.spawnRange[1] = pipeSmoke.spawnRange[2] = 21;
    pipeSmoke.spawnOffset[0] = pipeSmoke.spawnOffset[1] = pipeSmoke.spawnOffset[2] = 10;
    // Thin exhaust smoke: the puffs thin out within about a second (the texture keeps them translucent).
    pipeSmoke.fadeRandom = 50, pipeSmoke.fadeDivisor = 1500, pipeSmoke.fadeBase = 0.03f;
    pipeSmoke.sizeGrowth = 0.015f, pipeSmoke.startSize = 0.15f, pipeSmoke.energyDecrement = 0.02f;

    vtw::EffectParams smoke;
    smoke.count = 40, smoke.blendModeFirst = 1, smoke.blendMode = 1, smoke.maxSize = 2.0f;
    smoke.motionScale[0] = smoke.motionScale[1] = smoke.motionScale[2] = 0.002f;
    smoke.fadeScale = 1.0f;
    // The only effect with unequal axes: the ranges on x and z are about twice the one on y, and
    // the offsets follow them.
    smoke.spawnRange[0] = 41, smoke.spawnRange[1] = 21, smoke.spawnRange[2] = 41;
    smoke.spawnOffset[0] = 20, smoke.spawnOffset[1] = 10, smoke.spawnOffset[2] = 20;
    // The largest divisor and the smallest base and energy decrement of the four effects go with
    // the largest particle count and size.
    smoke.fadeRandom = 100, smoke.fadeDivisor = 4000, smoke.fadeBase = 0.01f;
    smoke.sizeGrowth = 0.02f, smoke.startSize = 0.5f, smoke.energyDecrement = 0.01f;

    // Uses the same spawn box and fade divisor as fire, but fewer particles that start and end
    // larger.
    vtw::EffectParams dust;
    dust.count = 20, dust.maxSize = 0.6f, dust.velocityStep[1] = 0.1f;
    dust.motionScale[0] = dust.motionScale[1] = dust.motionScale[2] = 0.001f;
    dust.fadeScale = 1.0f;
    dust.spawnRange[0] = dust.spawnRange[1] = dust.spawnRange[2] = 11;
    dust.spawnOffset[0] = dust.spawnOffset[1] = dust.spawnOffset[2] = 5;
    dust.fadeRandom = 50, dust.fadeDivisor = 1000, dust.fadeBase = 0.02f;
    dust.sizeGrowth = 0.01f, dust.startSize = 0.2f, dust.energyDecrement = 0.02f;

    ok = ok && Write(base + "/effects/firepipe.eff", vtw::EncodeEffect(fire));
    ok = ok && Write(base + "/effects/smokepipe.eff", vtw::EncodeEffect(pipeSmoke));
    ok = ok && Write(base + "/effects/smoke.eff", vtw::EncodeEffect(smoke));
    ok = ok && Write(base + "/effects/dust.eff", vtw::EncodeEffect(dust));

    // Shipped settings: 1024x768, 32 bits, reflections on, sound and music on, traffic 1, anisotropy,
    // keys left, right, up, down arrows and Shift for nitro.
    const int32_t settings[vtw::kSettingsWords] = {0, 32, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0,
                                                   0x25, 0x27, 0x26, 0x28, 0x10, 0, 0, 0, 0, 0};
    // The five entries from index 13 are Windows virtual-key codes in the order left, right, up,
    // down, Shift, which is why 0x27 comes before 0x26. EncodeSettings gets the words by position,
    // so an inserted value would shift all those after it.
    ok = ok && Write(base + "/menu.inf", vtw::EncodeSettings(settings));
    ok = ok && Write(base + "/career.inf", vtw::EncodeNewCareer());
    return ok;
}

}  // namespace gen
