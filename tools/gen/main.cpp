// The data generator: writes the game's whole base/ folder (all but the GLSL sources) and play.url.
// Usage: vortaline_datagen <output folder>; the folder receives base/ and play.url.
#include <cstdio>
#include <string>

#include "shell/random.h"
#include "tools/gen/gen.h"
#include "tools/writers.h"

namespace gen {
bool Fail(const std::string& path)
{
    std::fprintf(stderr, "vortaline_datagen: cannot write %s\n", path.c_str());
    return false;
}
}  // namespace gen

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vortaline_datagen <output folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string base = root + "/base";
    SeedGameRand(20261218u);

    bool ok = vtw::MakeFolders(base);
    ok = ok && gen::GenerateTextures(base);
    ok = ok && gen::GenerateFonts(base);
    ok = ok && gen::GenerateSounds(base);
    ok = ok && gen::GenerateSmallFiles(base);
    ok = ok && gen::GenerateVehicles(base);
    ok = ok && gen::GenerateProps(base);
    ok = ok && gen::GenerateGarage(base);
    ok = ok && gen::GenerateWorld(base);
    ok = ok && vtw::WriteFileText(root + "/play.url", "[InternetShortcut]\nURL=https://vortaline.example/\n");
    if (!ok) {
        std::fprintf(stderr, "vortaline_datagen: base/ is incomplete\n");
        return 1;
    }
    return 0;
}
