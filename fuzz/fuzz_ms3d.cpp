// Fuzz target: the MilkShape 3D reader on arbitrary bytes, then every pass that walks the indices.
#include <cmath>
#include <cstdlib>

#include "assets/model.h"
#include "shell/vecmath.h"

// Checks what DecodeMs3d promises: a rejected file leaves all four counts at zero, and an accepted
// one has group materials from -1 to materialCount - 1. Accepted models then go through the
// tangent and light point passes, whose results are checked too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ms3dModel model;
    if (!DecodeMs3d(data, size, model)) {
        if (model.vertexCount || model.triangleCount || model.groupCount || model.materialCount) std::abort();
        return 0;
    }
    for (int g = 0; g < model.groupCount; ++g)
        if (model.groups[g].materialIndex < -1 || model.groups[g].materialIndex >= model.materialCount) std::abort();
    model.ComputeTangents();
    for (int c = 0; c < model.tangentCount; ++c) {
        const Vec3& t = model.tangents[c];
        const Vec3& b = model.binormals[c];
        // One sum is enough, since a NaN or infinity in a component keeps it from being finite.
        if (!std::isfinite(t.x + t.y + t.z + b.x + b.y + b.z)) std::abort();
    }
    model.CollectLightPoints();
    if (lightPointCount + extraLightPointCount > kMaxLightPoints) std::abort();
    return 0;
}
