// Shared helpers of the state tests: a fresh HOME and working folder, and small file writers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A fresh temporary folder that is both HOME and the working directory for one test; removed after.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string root;     // the temporary folder
    std::string oldCwd;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);
void MakeFolderTree(const std::string& path);

// 23 little-endian words.
std::vector<uint8_t> SettingsBytes(const int32_t* words, int count);
int32_t WordAt(const std::vector<uint8_t>& bytes, int word);

// A 16-bit PCM WAV of a sine at the given amplitude (0..1).
void WriteSineWav(const std::string& path, int channels, int rate, double seconds, double amplitude);
