// Fuzz target: the BMP reader on arbitrary bytes.
#include <cstdlib>

#include "assets/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BmpImage image;
    if (DecodeBmp(data, size, image)) {
        const size_t expected = size_t(image.width) * size_t(image.height) * 3;
        if (image.data.size() != expected || image.width <= 0 || image.height <= 0) std::abort();
    }
    return 0;
}
