// Fuzz target: the TGA reader on arbitrary bytes.
#include <cstdlib>

#include "assets/texture.h"

// Aborts when an accepted image has a side below 1 or a pixel buffer whose size differs from width
// x height x components.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedImage image;
    if (DecodeTga(data, size, image)) {
        const size_t expected = size_t(image.width) * size_t(image.height) * size_t(image.components);
        if (image.pixels.size() != expected || image.width <= 0 || image.height <= 0) std::abort();
    }
    return 0;
}
