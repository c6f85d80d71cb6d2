// The format writers round-trip through the game's own readers, including the cases the generated
// folder never exercises (odd widths, several groups, the quadtree's cell numbering at every leaf).
#include <gtest/gtest.h>

#include "assets/model.h"
#include "assets/texture.h"
#include "tools/writers.h"

namespace {

// Round-trip checks for the vtw writers: small images, a model and the quadtree table are built in
// memory, encoded to bytes and handed to the game's decoders, whose output must match what went
// in. The model test differs on purpose in one field, since t comes back flipped. Quadtree
// numbering has no bytes to decode, so its two functions are checked against each other and
// against fixed positions.
vtw::Image Pattern(int w, int h, int channels)
{
    // For the 3 by 2 images used here the bytes run from 1 to 192 (80 + 90 + 21 + 1) and no two
    // are equal, so a swapped row, column or channel fails the comparison.
    vtw::Image im(w, h, channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                im.At(x, y)[c] = uint8_t(40 * x + 90 * y + 7 * c + 1);
    return im;
}

}  // namespace

TEST(Writers, ImagesKeepTheirRowsAndChannelsThroughTheGamesDecoders)
{
    // Width 3 gives BMP rows that need padding; row 0 is the bottom (texture t = 0) in all three.
    for (int channels : {3, 4}) {
        vtw::Image im = Pattern(3, 2, channels);
        vtw::Bytes tga = vtw::EncodeTga(im);
        DecodedImage decoded;
        ASSERT_TRUE(DecodeTga(tga.data(), tga.size(), decoded)) << channels;
        EXPECT_EQ(decoded.components, channels);
        EXPECT_EQ(decoded.pixels, im.pixels) << channels;
    }
    vtw::Image rgb = Pattern(3, 2, 3);
    vtw::Bytes bmp = vtw::EncodeBmp(rgb);
    // 54 bytes of headers, then two rows of 9 bytes, each padded to 12.
    EXPECT_EQ(bmp.size(), 54u + 2 * 12);
    BmpImage decoded;
    ASSERT_TRUE(DecodeBmp(bmp.data(), bmp.size(), decoded));
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.data, rgb.pixels);
}

TEST(Writers, MilkShapeModelsKeepGroupsMaterialsAndFlipT)
{
    vtw::Ms3dModelData m;
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back({float(i), float(i % 2), -float(i), -1});
    // Triangle 0 uses vertices 0, 1, 2 and triangle 1 uses 0, 2, 3.
    for (int i = 0; i < 2; ++i) {
        vtw::Ms3dTriangle t;
        t.vertexIndices[0] = 0, t.vertexIndices[1] = uint16_t(1 + i), t.vertexIndices[2] = uint16_t(2 + i);
        t.t[0] = 0.25f;
        t.s[1] = 0.5f;
        t.normals[2][1] = 1.0f;
        m.triangles.push_back(t);
    }
    vtw::Ms3dMaterial mat;
    mat.texture = "a.tga";
    mat.alphaMap = "a_n.tga";
    m.materials.push_back(mat);
    m.groups.push_back({"lit", {0}, 0});
    // The indices are out of order so that a writer sorting them would fail; -1 means no material.
    m.groups.push_back({"plain", {1, 0}, -1});
    vtw::Bytes bytes = vtw::EncodeMs3d(m);
    Ms3dModel model;
    ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), model));
    ASSERT_EQ(model.groupCount, 2);
    EXPECT_EQ(model.groups[0].materialIndex, 0);
    EXPECT_EQ(model.groups[1].materialIndex, -1);
    ASSERT_EQ(model.groups[1].triangleCount, 2);
    EXPECT_EQ(model.groups[1].triangleIndices[0], 1);
    EXPECT_STREQ(model.materials[0].textureFile, "a.tga");
    EXPECT_STREQ(model.materials[0].alphaMapFile, "a_n.tga");
    EXPECT_FLOAT_EQ(model.triangles[0].t[0], 0.75f);
    EXPECT_FLOAT_EQ(model.triangles[0].s[1], 0.5f);
    EXPECT_EQ(model.triangles[1].vertexIndices[2], 3);
    EXPECT_EQ(model.vertices[3].z, -3.0f);
    // Counts beyond the format's 16 bits are refused rather than cut.
    m.vertices.resize(70000);
    EXPECT_TRUE(vtw::EncodeMs3d(m).empty());
}

TEST(Writers, EveryQuadtreeLeafCentreMapsBackToItsOwnCell)
{
    std::vector<std::pair<float, float>> centres = vtw::QuadtreeLeafCentres();
    ASSERT_EQ(centres.size(), 1024u);
    // 32 by 32 cells of 93.75 units span -1500 to 1500, so the first centre is -1500 + 46.875.
    // Index 2 lies diagonally from index 0: numbering goes round each block of four, not along
    // rows.
    EXPECT_EQ(centres[0], std::make_pair(-1453.125f, -1453.125f));
    EXPECT_EQ(centres[2], std::make_pair(-1359.375f, -1359.375f));
    EXPECT_EQ(centres[512], std::make_pair(46.875f, 46.875f));
    EXPECT_EQ(centres[1023], std::make_pair(1453.125f, -1453.125f));
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(vtw::QuadtreeLeafAt(centres[i].first, centres[i].second), i);
    EXPECT_EQ(vtw::QuadtreeLeafAt(1500.5f, 0), -1);
    EXPECT_EQ(vtw::QuadtreeLeafAt(0, -1501), -1);
}
