// Shared helpers of the state tests.
#include "state_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frontend/career.h"
#include "shell/settings.h"

// Gives each test a throwaway folder as HOME and working directory, and supplies the small binary
// readers and writers the tests use. SetUp remembers the old working directory before moving into
// the new one and puts the settings flag, the replace hook and the career back to a starting
// value; TearDown clears the hook and steps out before deleting the tree. SettingsBytes and WordAt
// are the two directions of one little-endian layout, and WriteSineWav builds its whole image in
// memory and hands it to WriteBytes.
void TempHome::SetUp()
{
    char tmpl[] = "/tmp/vt_state_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd = cwd;
    setenv("HOME", root.c_str(), 1);
    ASSERT_EQ(chdir(root.c_str()), 0);
    settingsChanged = 0;
    beforeFileReplaceHook = nullptr;
    career = CareerRecord{};
}

void TempHome::TearDown()
{
    beforeFileReplaceHook = nullptr;
    // Empty when SetUp failed before reading the working directory, since googletest still runs
    // TearDown then.
    if (!oldCwd.empty()) (void)chdir(oldCwd.c_str());
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // A failed ftell gives -1, which counts as empty here; the second resize trims the buffer to
    // the bytes really read.
    out.resize(size > 0 ? static_cast<size_t>(size) : 0);
    out.resize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
    return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

bool FileExists(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

void MakeFolderTree(const std::string& path)
{
    std::filesystem::create_directories(path);
}

std::vector<uint8_t> SettingsBytes(const int32_t* words, int count)
{
    std::vector<uint8_t> out(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        uint32_t u = static_cast<uint32_t>(words[i]);
        // Shifting the unsigned copy keeps negative words well defined: -2 becomes FE FF FF FF.
        for (int b = 0; b < 4; ++b) out[static_cast<size_t>(i) * 4 + b] = static_cast<uint8_t>(u >> (8 * b));
    }
    return out;
}

int32_t WordAt(const std::vector<uint8_t>& bytes, int word)
{
    // INT32_MIN marks a word past the end, so a stored INT32_MIN looks the same; word 2 needs at
    // least 12 bytes.
    if (bytes.size() < static_cast<size_t>(word + 1) * 4) return INT32_MIN;
    const uint8_t* p = bytes.data() + static_cast<size_t>(word) * 4;
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void WriteSineWav(const std::string& path, int channels, int rate, double seconds, double amplitude)
{
    int frames = static_cast<int>(rate * seconds);
    uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    std::vector<uint8_t> out(44 + dataBytes);
    size_t at = 0;
    auto put16 = [&](uint16_t v) { out[at++] = static_cast<uint8_t>(v); out[at++] = static_cast<uint8_t>(v >> 8); };
    auto put32 = [&](uint32_t v) { put16(static_cast<uint16_t>(v)); put16(static_cast<uint16_t>(v >> 16)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]); };
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
    tag("RIFF"); put32(36 + dataBytes); tag("WAVE");
    tag("fmt "); put32(16); put16(1); put16(static_cast<uint16_t>(channels)); put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * 2)); put16(static_cast<uint16_t>(channels * 2)); put16(16);
    tag("data"); put32(dataBytes);
    for (int i = 0; i < frames; ++i) {
        auto s = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
        for (int c = 0; c < channels; ++c) put16(static_cast<uint16_t>(s));
    }
    WriteBytes(path, out);
}
