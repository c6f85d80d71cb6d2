// Test helpers of the world tests: a fresh working folder, little-endian file writers.
#pragma once

#include <gtest/gtest.h>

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
        char pattern[] = "/tmp/vt_world_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

inline void MakeParent(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
}

// Little-endian byte buffer.
struct Bytes {
    std::vector<unsigned char> data;
    void I32(int32_t v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) data.push_back((u >> (8 * i)) & 0xff);
    }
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
