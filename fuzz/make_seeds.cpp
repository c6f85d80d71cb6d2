// Writes the seed corpora of the fuzz targets: small valid TGA, BMP and MilkShape 3D files.
#include <string>

#include "tests/assets/image_files.h"

using namespace testfiles;

// Builds the images and models in memory with the test builders and writes them below the
// directory given as the only argument. The writes are chained with &&, so the first failure skips
// the rest and gives exit code 1; a wrong argument count gives 2.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string out = argv[1];
    bool ok = WriteFile(out + "/tga/rgb.tga", PlainTga(4, 4, 24)) &&
              WriteFile(out + "/tga/rgba.tga", PlainTga(3, 2, 32)) &&
              WriteFile(out + "/bmp/padded.bmp", PlainBmp(3, 2)) &&
              WriteFile(out + "/bmp/square.bmp", PlainBmp(4, 4)) &&
              WriteFile(out + "/bmp/topdown32.bmp", Bmp(2, -3, 32, [](int x, int y) {
                  // The height of -3 above marks rows stored from the top down.
                  return std::array<uint8_t, 4>{uint8_t(x), uint8_t(y), 7, 255};
              }));
    Ms3dFile quad = Quad(0);
    Ms3dMaterial material;
    material.texture = "body.tga";
    material.alphaMap = "body_n.bmp";
    quad.materials = {material};
    Ms3dFile two = Quad(-1);
    two.version = 3;
    two.groups.push_back({{1, 0}, -1});
    ok = ok && WriteFile(out + "/ms3d/quad.sbm", Ms3d(quad)) && WriteFile(out + "/ms3d/two_groups.sbm", Ms3d(two));
    return ok ? 0 : 1;
}
