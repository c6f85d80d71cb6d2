// Test helpers of the world tests: a fresh working folder, little-endian file writers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Runs a test inside a fresh temporary folder (the loaders read paths relative to the working folder).
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/tmp/vt_world_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        // Leaves the folder before deleting it, so the process never stands in a removed
        // directory.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

inline void MakeParent(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent and needs no folder.
    if (!parent.empty()) std::filesystem::create_directories(parent);
}

// Little-endian byte buffer.
struct Bytes {
    std::vector<unsigned char> data;
    // Shifting the unsigned copy puts the low byte first whatever the host's byte order: 4 becomes
    // 04 00 00 00.
    void I32(int32_t v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) data.push_back((u >> (8 * i)) & 0xff);
    }
    // Writes the float's bit pattern, so 1.0 becomes 00 00 80 3f.
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        for (int i = 0; i < 4; ++i) data.push_back((u >> (8 * i)) & 0xff);
    }
    void U16(uint16_t v) {
        data.push_back(v & 0xff);
        data.push_back(v >> 8);
    }
    void U8(uint8_t v) { data.push_back(v); }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    // A limit below the data size cuts the file short, which gives a truncated file. A failed open
    // ends only this function, and the calling test runs on.
    void WriteTo(const std::string& path, size_t limit = SIZE_MAX) const {
        MakeParent(path);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const size_t n = std::min(limit, data.size());
        if (n) std::fwrite(data.data(), 1, n, f);
        std::fclose(f);
    }
};

inline void WriteText(const std::string& path, const std::string& text) {
    MakeParent(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Writes small MilkShape 3D files (version 4): one vertex per triangle corner, no materials.
struct Ms3dBuilder {
    struct Vertex { float x, y, z; };
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::vector<std::vector<int>> groups;

    // Returns the index that AddTriangle expects; a group has to be added before triangles can go
    // into it.
    int AddGroup() {
        groups.emplace_back();
        return int(groups.size()) - 1;
    }
    void AddGroups(int n) {
        for (int i = 0; i < n; ++i) AddGroup();
    }
    // A triangle whose first corner is (x, y, z) and second one step along (dx, dz).
    void AddTriangle(int group, float x, float y, float z, float dx = 1.0f, float dz = 0.0f) {
        // Corners are not shared, so the second triangle uses vertices 3, 4 and 5.
        const int base = int(vertices.size());
        vertices.push_back({x, y, z});
        vertices.push_back({x + dx, y, z + dz});
        // The third corner lies one above the first, so the triangle stands upright.
        vertices.push_back({x, y + 1.0f, z});
        triangles.push_back({base, base + 1, base + 2});
        groups[size_t(group)].push_back(int(triangles.size()) - 1);
    }
    // The order and width of the fields are the file format. Counts are 16 bits wide, which allows
    // 65535 vertices or 21845 triangles.
    void WriteTo(const std::string& path) const {
        Bytes b;
        for (char c : std::string("MS3D000000")) b.U8(uint8_t(c));
        b.I32(4);
        b.U16(uint16_t(vertices.size()));
        for (const Vertex& v : vertices) {
            b.U8(0);
            b.F32(v.x);
            b.F32(v.y);
            b.F32(v.z);
            // As a signed byte this is -1, meaning no bone.
            b.U8(0xff);
            b.U8(1);
        }
        b.U16(uint16_t(triangles.size()));
        for (size_t t = 0; t < triangles.size(); ++t) {
            b.U16(0);
            for (int k = 0; k < 3; ++k) b.U16(uint16_t(triangles[t][size_t(k)]));
            // All corners get the normal (0, 1, 0), whatever way the triangle faces.
            for (int k = 0; k < 3; ++k) {
                b.F32(0.0f);
                b.F32(1.0f);
                b.F32(0.0f);
            }
            // The three s values come before the three t values, so the corners map to (0,0),
            // (1,0) and (0,1).
            b.F32(0.0f), b.F32(1.0f), b.F32(0.0f);   // s
            b.F32(0.0f), b.F32(0.0f), b.F32(1.0f);   // t
            b.U8(1);
            // Searches the group lists for this triangle; one found in no list would be written as
            // group 0.
            uint8_t group = 0;
            for (size_t g = 0; g < groups.size(); ++g)
                for (int i : groups[g])
                    if (size_t(i) == t) group = uint8_t(g);
            b.U8(group);
        }
        b.U16(uint16_t(groups.size()));
        for (size_t g = 0; g < groups.size(); ++g) {
            b.U8(0);
            // Zeroed first, because all 32 bytes are written.
            char name[32] = {};
            std::snprintf(name, sizeof name, "group%zu", g);
            for (char c : name) b.U8(uint8_t(c));
            b.U16(uint16_t(groups[g].size()));
            for (int i : groups[g]) b.U16(uint16_t(i));
            b.U8(0xff);   // no material
        }
        b.U16(0);   // materials
        // Animation rate, current time and frame count, followed by a joint count of zero.
        b.F32(24.0f);
        b.F32(0.0f);
        b.I32(1);
        b.U16(0);
        b.WriteTo(path);
    }
};
