// Effect-file fixtures for the particle tests: byte images written from an EffectFile, a fresh folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/particles.h"

namespace fxtest {

// Every field distinct, moduli at least 1.
inline EffectFile DistinctEffect()
{
    EffectFile f;
    f.count = 12;
    f.blendModeFirst = 7;
    f.maxSize = 0.75f;
    f.velocityStep[0] = 0.125f, f.velocityStep[1] = 0.25f, f.velocityStep[2] = 0.375f;
    f.motionScale[0] = 0.5f, f.motionScale[1] = 0.625f, f.motionScale[2] = 0.875f;
    f.fadeScale = 1.5f;
    f.spawnRange[0] = 11, f.spawnRange[1] = 13, f.spawnRange[2] = 17;
    f.spawnOffset[0] = 5.0f, f.spawnOffset[1] = 6.0f, f.spawnOffset[2] = 8.0f;
    f.fadeRandom = 50;
    f.fadeDivisor = 1000.0f;
    f.fadeBase = 0.05f;
    f.sizeGrowth = 0.01f;
    f.startSize = 0.1f;
    f.energyDecrement = 0.02f;
    f.initialAlpha = 0.3f;
    f.blendMode = 1;
    return f;
}

// A quiet emitter for exact arithmetic: fade fixed at fadeBase, no motion, no growth, respawn cleared.
inline EffectFile PlainEffect(int count, float fade)
{
    EffectFile f;
    std::memset(&f, 0, sizeof f);
    f.count = count;
    f.maxSize = 10.0f;
    f.fadeScale = 1.0f;
    f.spawnRange[0] = f.spawnRange[1] = f.spawnRange[2] = 1;
    f.fadeRandom = 1;
    f.fadeDivisor = 1.0f;
    f.fadeBase = fade;
    f.startSize = 1.0f;
    return f;
}

// The little-endian byte image of a file (this machine is little-endian, as the format is).
inline std::vector<unsigned char> Bytes(const EffectFile& f)
{
    std::vector<unsigned char> b(sizeof f);
    std::memcpy(b.data(), &f, sizeof f);
    return b;
}

inline bool WriteBytes(const std::string& path, const std::vector<unsigned char>& b)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), file) == b.size();
    return std::fclose(file) == 0 && ok;
}

// A fresh temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/vt_fx_XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
};

}  // namespace fxtest
