// Reading and writing the settings file "menu.inf" and the career file "career.inf".
#include "shell/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "frontend/career.h"
#include "platform/platform.h"
#include "shell/shell.h"

int32_t resolutionIndex;
int32_t colourBits;
int32_t carReflection;
uint8_t soundOn;
uint8_t musicOn;
uint8_t eaxOn;
int32_t reservedSetting;
int32_t cityTraffic;
int32_t motionBlur;
int32_t blurSmoke;
uint8_t textureCompression;
int32_t anisotropicFiltering;
int32_t antiAliasSamples;
int32_t keyBindings[kKeyBindingCount];
int32_t reservedSettings[kReservedSettingCount];

int32_t screenWidth;
int32_t screenHeight;
int32_t pendingAntiAliasSamples;
uint8_t settingsChanged;

void (*beforeFileReplaceHook)(const std::string& tempPath);

// 1024 x 768, 32 bits, reflections 1, sound and music on, EAX off, traffic 1, no blur,
// no compression, anisotropic 1, no multisampling; arrows to steer and drive, Shift for nitro.
const int32_t kBuiltInSettingsWords[kSettingsWordCount] = {
    0, 32, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0,
    0x25, 0x27, 0x26, 0x28, 0x10,
    0, 0, 0, 0, 0,
};

namespace {

const char* const kShippedSettingsPath = "base/menu.inf";
const char* const kShippedCareerPath = "base/career.inf";

// Reads at most maxBytes of a file; false when it cannot be opened.
bool ReadFileFront(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out)
{
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.resize(maxBytes);
    size_t got = std::fread(out.data(), 1, maxBytes, f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    out.resize(got);
    return !failed;
}

// Creates every missing level of a folder path.
void MakeFolders(const std::string& path)
{
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') SysMakeFolder(path.substr(0, pos));
    }
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A file is replaced through a temporary file beside it (written, synced, renamed), so an
// interruption at any point leaves either the old file or the new one whole.
std::string TempPath(const std::string& path)
{
    return path + ".tmp";
}

// Opens the temporary file of path for writing; -1 when it cannot be created.
int OpenReplacement(const std::string& path)
{
    return ::open(TempPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Writes data to the opened temporary file, syncs it and renames it over path.
bool CommitReplacement(int fd, const std::string& folder, const std::string& path, const uint8_t* data, size_t size)
{
    std::string temp = TempPath(path);
    bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeFileReplaceHook) beforeFileReplaceHook(temp);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int32_t ReadWord(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void PutWord(std::vector<uint8_t>& out, int32_t value)
{
    uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void SetScreenSizeFromIndex()
{
    const DisplayMode* mode = DisplayModeByIndex(resolutionIndex);
    if (!mode) return;
    screenWidth = mode->width;
    screenHeight = mode->height;
}

// The multisample counts the options menu offers: 0, 4 or 8; any other count is off.
int32_t SampleCountOrOff(int32_t samples)
{
    return samples == 4 || samples == 8 ? samples : 0;
}

// A key code outside 1..255 leaves the action unbound (0), which no key press reaches.
int32_t KeyCodeOrUnbound(int32_t code)
{
    return code >= 1 && code <= 255 ? code : 0;
}

void ApplySettingsWords(const int32_t* w)
{
    // An index outside the table falls back to the first display mode, which every display offers.
    resolutionIndex = w[0] >= 0 && w[0] < kDisplayModeCount ? w[0] : 0;
    SetScreenSizeFromIndex();
    colourBits = w[1];
    carReflection = std::clamp(w[2], 0, 2);
    soundOn = w[3] != 0;
    musicOn = w[4] != 0;
    eaxOn = w[5] != 0;
    reservedSetting = w[6];
    cityTraffic = std::clamp(w[7], 0, 2);
    motionBlur = w[8];
    blurSmoke = w[9];
    textureCompression = w[10] != 0;
    anisotropicFiltering = 1;  // word 12 is read and then always 1
    antiAliasSamples = SampleCountOrOff(w[12]);
    for (int i = 0; i < kKeyBindingCount; ++i) keyBindings[i] = KeyCodeOrUnbound(w[13 + i]);
    for (int i = 0; i < kReservedSettingCount; ++i) reservedSettings[i] = w[18 + i];
}

// The user's copy when it holds all 23 words, else the shipped copy, else nothing.
bool ReadSettingsWords(int32_t* words)
{
    std::vector<uint8_t> bytes;
    for (const std::string& path : {UserSettingsPath(), std::string(kShippedSettingsPath)}) {
        if (ReadFileFront(path, kSettingsFileSize, bytes) && bytes.size() == kSettingsFileSize) {
            for (int i = 0; i < kSettingsWordCount; ++i) words[i] = ReadWord(&bytes[4 * i]);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string UserFolderPath()
{
    return SysDocumentsFolder() + "/Vortaline";
}

std::string UserSettingsPath()
{
    return UserFolderPath() + "/menu.inf";
}

std::string UserCareerPath()
{
    return UserFolderPath() + "/career.inf";
}

void LoadSettings()
{
    int32_t words[kSettingsWordCount];
    if (!ReadSettingsWords(words)) std::copy(kBuiltInSettingsWords, kBuiltInSettingsWords + kSettingsWordCount, words);
    ApplySettingsWords(words);
    SaveSettings();
}

void SaveSettings()
{
    std::string folder = UserFolderPath();
    MakeFolders(folder);
    std::string path = folder + "/menu.inf";
    int fd = OpenReplacement(path);
    if (fd < 0) return;  // nothing written, no global changed

    if (settingsChanged) {
        for (int i = 0; i < kDisplayModeCount; ++i) {
            if (displayModes[i].width == screenWidth && displayModes[i].height == screenHeight) {
                resolutionIndex = i;
                break;
            }
        }
    }
    std::vector<uint8_t> out;
    out.reserve(kSettingsFileSize);
    PutWord(out, resolutionIndex);
    SetScreenSizeFromIndex();
    PutWord(out, colourBits);
    PutWord(out, carReflection);
    PutWord(out, soundOn ? 1 : 0);
    PutWord(out, musicOn ? 1 : 0);
    PutWord(out, eaxOn ? 1 : 0);
    PutWord(out, reservedSetting);
    PutWord(out, cityTraffic);
    PutWord(out, motionBlur);
    PutWord(out, blurSmoke);
    PutWord(out, textureCompression ? 1 : 0);
    PutWord(out, anisotropicFiltering);
    if (settingsChanged) antiAliasSamples = pendingAntiAliasSamples;
    PutWord(out, antiAliasSamples);
    for (int32_t key : keyBindings) PutWord(out, key);
    for (int32_t word : reservedSettings) PutWord(out, word);
    CommitReplacement(fd, folder, path, out.data(), out.size());
}

void LoadCareer()
{
    // A copy shorter than the record is as good as missing: the next one is used.
    std::vector<uint8_t> bytes;
    bool read = false;
    for (const std::string& path : {UserCareerPath(), std::string(kShippedCareerPath)}) {
        if (ReadFileFront(path, kCareerFileSize, bytes) && bytes.size() == kCareerFileSize) {
            read = true;
            break;
        }
    }
    if (read)
        CareerFromFileBytes(career, bytes.data(), bytes.size());
    else
        MakeBuiltInCareer(career);
    ClampCareerRecord(career);
    SaveCareer();
}

void SaveCareer()
{
    std::string folder = UserFolderPath();
    MakeFolders(folder);
    std::string path = folder + "/career.inf";
    int fd = OpenReplacement(path);
    if (fd < 0) return;
    uint8_t bytes[kCareerFileSize];
    CareerToFileBytes(career, bytes);
    CommitReplacement(fd, folder, path, bytes, sizeof bytes);
}
