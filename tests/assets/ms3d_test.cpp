// MilkShape 3D reading: a written fixture read back field by field, rejects, truncation and release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "assets/model.h"
#include "image_files.h"

using namespace testfiles;

namespace {

// Builds on Quad(1), which supplies four vertices and two triangles, and changes a few fields to
// values that differ from their neighbours, so a reader that mixes up offsets or indices shows up.
// The tests change this copy further before Ms3d() turns it into bytes.
Ms3dFile Fixture() {
    Ms3dFile f = Quad(1);
    f.vertices[2].boneId = 3;
    f.triangles[0].t[1] = 0.25f;
    f.triangles[0].normals[1][0] = 0.6f;
    f.triangles[0].normals[1][2] = 0.8f;
    // Triangle 1 now belongs to two groups, and this second group has no material (-1).
    f.groups.push_back({{1}, -1});
    Ms3dMaterial plain;
    Ms3dMaterial textured;
    textured.texture = "a.tga";
    textured.alphaMap = "a_n.tga";
    textured.shininess = 40;
    // The order matters: the first group refers to material 1, so the textured one has to come
    // second.
    f.materials = {plain, textured};
    return f;
}

// Kept apart from ExpectEmpty because ReleaseMesh drops the mesh but leaves groups and materials
// standing.
void ExpectNoMesh(const Model& m) {
    EXPECT_EQ(m.vertexCount, 0);
    EXPECT_EQ(m.triangleCount, 0);
    EXPECT_EQ(m.tangentCount, 0);
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.triangles, nullptr);
    EXPECT_EQ(m.tangents, nullptr);
    EXPECT_EQ(m.binormals, nullptr);
}

void ExpectEmpty(const Model& m) {
    ExpectNoMesh(m);
    EXPECT_EQ(m.groupCount, 0);
    EXPECT_EQ(m.materialCount, 0);
    EXPECT_EQ(m.groups, nullptr);
    EXPECT_EQ(m.materials, nullptr);
}

}  // namespace

TEST(Ms3dRead, KeepsEveryFieldOfTheFile) {
    // 3 and 4 are the accepted versions; the next test rejects their neighbours 2 and 5.
    for (int version : {3, 4}) {
        Ms3dFile f = Fixture();
        f.version = version;
        const auto bytes = Ms3d(f);
        Ms3dModel m;
        ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), m)) << version;

        // Counts are asserted, not just expected, because the lines after them index the arrays
        // and must not run on a short model.
        ASSERT_EQ(m.vertexCount, 4);
        EXPECT_EQ(m.vertices[2].boneId, 3);
        // The bone id has to be read as signed, or -1 would come back as a large positive number.
        EXPECT_EQ(m.vertices[0].boneId, -1);
        EXPECT_FLOAT_EQ(m.vertices[2].x, 1);
        EXPECT_FLOAT_EQ(m.vertices[2].y, 1);
        EXPECT_FLOAT_EQ(m.vertices[3].y, 1);

        ASSERT_EQ(m.triangleCount, 2);
        const ModelTriangle& t = m.triangles[0];
        EXPECT_EQ(t.vertexIndices[0], 0);
        EXPECT_EQ(t.vertexIndices[2], 2);
        EXPECT_FLOAT_EQ(t.vertexNormals[1][0], 0.6f);
        EXPECT_FLOAT_EQ(t.vertexNormals[1][2], 0.8f);
        EXPECT_FLOAT_EQ(t.s[1], 1);
        // The file holds 0.25, so the model holds 1 - 0.25 = 0.75.
        EXPECT_FLOAT_EQ(t.t[1], 0.75f);  // stored flipped
        EXPECT_FLOAT_EQ(t.t[2], 1);
        EXPECT_EQ(m.triangles[1].vertexIndices[2], 3);

        ASSERT_EQ(m.groupCount, 2);
        EXPECT_EQ(m.groups[0].materialIndex, 1);
        ASSERT_EQ(m.groups[0].triangleCount, 2);
        EXPECT_EQ(m.groups[0].triangleIndices[1], 1);
        EXPECT_EQ(m.groups[1].materialIndex, -1);
        ASSERT_EQ(m.groups[1].triangleCount, 1);
        // Group entries index the model's whole triangle array, so the shared triangle is 1 here
        // too, not 0.
        EXPECT_EQ(m.groups[1].triangleIndices[0], 1);

        ASSERT_EQ(m.materialCount, 2);
        const ModelMaterial& plain = m.materials[0];
        EXPECT_STREQ(plain.textureFile, "");
        EXPECT_STREQ(plain.alphaMapFile, "");
        EXPECT_FLOAT_EQ(plain.ambient[1], 0.2f);
        EXPECT_FLOAT_EQ(plain.diffuse[2], 0.6f);
        EXPECT_FLOAT_EQ(plain.specular[0], 0.7f);
        EXPECT_FLOAT_EQ(plain.emissive[3], 1);
        EXPECT_FLOAT_EQ(plain.transparency, 0.75f);
        EXPECT_EQ(plain.texture, 0u);
        EXPECT_EQ(plain.alphaMap, 0u);
        EXPECT_STREQ(m.materials[1].textureFile, "a.tga");
        EXPECT_STREQ(m.materials[1].alphaMapFile, "a_n.tga");
        EXPECT_FLOAT_EQ(m.materials[1].shininess, 40);
    }
}

TEST(Ms3dRead, RejectsWrongIdAndVersionsLeavingTheModelEmpty) {
    struct Case {
        const char* what;
        int version;
        char idByte;
    };
    // Each case breaks one thing only. Byte 9 is the last of the ten id characters, and writing
    // '0' there leaves the id valid, so the first two cases fail on the version alone; the third
    // keeps version 4 and fails on the id.
    const Case cases[] = {{"version 2", 2, '0'}, {"version 5", 5, '0'}, {"id MS3D000001", 4, '1'}};
    for (const Case& c : cases) {
        Ms3dFile f = Fixture();
        f.version = c.version;
        auto bytes = Ms3d(f);
        bytes[9] = uint8_t(c.idByte);
        Ms3dModel m;
        EXPECT_FALSE(DecodeMs3d(bytes.data(), bytes.size(), m)) << c.what;
        ExpectEmpty(m);
    }
}

TEST(Ms3dRead, EveryTruncationIsRejectedAndAnEarlierModelIsDropped) {
    const auto bytes = Ms3d(Fixture());
    const size_t animationBlock = 14;  // not read: the file is complete without it
    Ms3dModel m;
    // Runs from no bytes at all up to one byte short of a complete file.
    for (size_t length = 0; length < bytes.size() - animationBlock; ++length) {
        // Decoding the whole file again fills the model on each pass, so the failing decode below
        // has something to drop.
        ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), m));
        // The cut gets a buffer of its own size; a pointer into the full bytes would let a read
        // past the end find valid data.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
        EXPECT_FALSE(DecodeMs3d(cut.data(), cut.size(), m)) << length;
        ExpectEmpty(m);
    }
    EXPECT_TRUE(DecodeMs3d(bytes.data(), bytes.size() - animationBlock, m));
}

// The first two blocks hold indices that would reach outside an array and fail the whole decode.
// The last two hold oddities that the decoder tolerates and normalises.
TEST(Ms3dRead, InconsistentIndicesAndNames) {
    {
        Ms3dFile f = Fixture();
        f.triangles[1].v[2] = 4;  // one past the vertices
        const auto bytes = Ms3d(f);
        Ms3dModel m;
        EXPECT_FALSE(DecodeMs3d(bytes.data(), bytes.size(), m));
        ExpectEmpty(m);
    }
    {
        Ms3dFile f = Fixture();
        f.groups[1].triangles = {2};  // one past the triangles
        const auto bytes = Ms3d(f);
        Ms3dModel m;
        EXPECT_FALSE(DecodeMs3d(bytes.data(), bytes.size(), m));
        ExpectEmpty(m);
    }
    {
        // A material index naming no material means no material; -1 stays -1.
        Ms3dFile f = Fixture();
        // The materials are 0 and 1, so 2 is the first index too high, while -7 covers negatives
        // other than -1.
        f.groups[0].material = 2;
        f.groups[1].material = -7;
        const auto bytes = Ms3d(f);
        Ms3dModel m;
        ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), m));
        EXPECT_EQ(m.groups[0].materialIndex, -1);
        EXPECT_EQ(m.groups[1].materialIndex, -1);
    }
    {
        // A 128-byte name without its zero is cut at the field's end.
        Ms3dFile f = Fixture();
        // 128 characters fill the field and leave no room for a zero; 127 is the longest name that
        // still has one. The different letters show if one name runs into the other.
        f.materials[1].texture = std::string(128, 'x');
        f.materials[1].alphaMap = std::string(127, 'y');
        const auto bytes = Ms3d(f);
        Ms3dModel m;
        ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), m));
        // Getting all 128 characters back as a C string means the model's array has room for a
        // terminator beyond the field's length.
        EXPECT_EQ(std::string(m.materials[1].textureFile), std::string(128, 'x'));
        EXPECT_EQ(std::string(m.materials[1].alphaMapFile), std::string(127, 'y'));
    }
}

TEST(Ms3dRead, ReleasingTheMeshKeepsTheGroupsAndMaterials) {
    const auto bytes = Ms3d(Fixture());
    Ms3dModel m;
    ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), m));
    // Without tangents the null checks after the release would pass for arrays that were never
    // allocated.
    m.ComputeTangents();
    ASSERT_GT(m.tangentCount, 0);
    const int material = m.groups[1].materialIndex;
    m.ReleaseMesh();
    ExpectNoMesh(m);
    ASSERT_EQ(m.groupCount, 2);
    for (int g = 0; g < m.groupCount; g++) {
        // The groups stay but lose their index lists, which point into triangles that no longer
        // exist.
        EXPECT_EQ(m.groups[g].triangleCount, 0);
        EXPECT_EQ(m.groups[g].triangleIndices, nullptr);
    }
    EXPECT_EQ(m.groups[1].materialIndex, material);
    ASSERT_EQ(m.materialCount, 2);
    EXPECT_EQ(std::string(m.materials[1].textureFile), "a.tga");
    m.ReleaseMesh();   // twice releases nothing more
    m.Free();
    ExpectEmpty(m);
}

TEST(Ms3dRead, LoadFromFileAndReleaseTwice) {
    // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vt_ms3d_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/car.sbm";
    ASSERT_TRUE(WriteFile(path, Ms3d(Fixture())));

    // Held through the base class, so Load and Free are reached through Model, and deleting it
    // this way relies on Model having a virtual destructor.
    Model* model = new Ms3dModel;
    EXPECT_TRUE(model->Load(path.c_str()));
    EXPECT_EQ(model->groupCount, 2);
    model->ComputeTangents();
    model->Free();
    ExpectEmpty(*model);
    model->Free();  // a second release does nothing
    delete model;

    Model* missing = new Ms3dModel;
    EXPECT_FALSE(missing->Load((std::string(folder) + "/none.sbm").c_str()));
    ExpectEmpty(*missing);
    delete missing;  // releases nothing but the object

    // The file counterpart of the truncation test: a failed Load also drops what an earlier one
    // read.
    Model* reloaded = new Ms3dModel;
    ASSERT_TRUE(reloaded->Load(path.c_str()));
    EXPECT_FALSE(reloaded->Load((std::string(folder) + "/none.sbm").c_str()));
    ExpectEmpty(*reloaded);
    delete reloaded;

    // The file goes first, since rmdir removes only an empty folder.
    unlink(path.c_str());
    rmdir(folder);
}
