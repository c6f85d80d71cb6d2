// The settings and career files: first start, the settings rules, damaged files, interrupted saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "frontend/career.h"
#include "shell/settings.h"
#include "state_fixtures.h"

namespace {

// A shipped settings file as a player might have it: 1280 x 960, word 12 still 0.
const int32_t kShippedWords[kSettingsWordCount] = {
    2, 32, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 4, 0x25, 0x27, 0x26, 0x28, 0x10, 0, 0, 0, 0, 0,
};

std::string GeneratedBase()
{
    return std::string(VT_BUILD_DIR) + "/base";
}

class SettingsFiles : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        MakeFolderTree(root + "/base");
    }

    void WriteShippedSettings(const int32_t* words) { WriteBytes("base/menu.inf", SettingsBytes(words, kSettingsWordCount)); }
    void WriteUserSettings(const std::vector<uint8_t>& bytes)
    {
        MakeFolderTree(UserFolderPath());
        WriteBytes(UserSettingsPath(), bytes);
    }
    void WriteUserCareer(const std::vector<uint8_t>& bytes)
    {
        MakeFolderTree(UserFolderPath());
        WriteBytes(UserCareerPath(), bytes);
    }
};

std::vector<uint8_t> CareerImage(const CareerRecord& rec)
{
    std::vector<uint8_t> bytes(kCareerFileSize);
    CareerToFileBytes(rec, bytes.data());
    return bytes;
}

CareerRecord CareerFromFile(const std::string& path)
{
    CareerRecord rec{};
    std::vector<uint8_t> bytes = ReadBytes(path);
    CareerFromFileBytes(rec, bytes.data(), bytes.size());
    return rec;
}

// A career well inside every range, with distinctive values and reserved bytes.
CareerRecord SampleCareer()
{
    CareerRecord rec;
    MakeBuiltInCareer(rec);
    rec.ownedCar = rec.carCatalogue[11];
    rec.ownedCar.package = 2;
    rec.ownedCarModel = 11;
    rec.gameMode = GameModeQuickRace;
    rec.raceKind = RaceKindSpeed;
    rec.reservedA[2] = 0xee;
    rec.episode = 3;
    rec.raceInEpisode = 4;
    rec.topEpisode = 4;
    rec.raceResult[12] = 1;
    rec.raceWins[12] = 3;
    rec.raceBestMinutes[5] = 2;
    rec.raceBestSeconds[5] = 17;
    rec.raceBestHundredths[5] = 99;
    rec.money = 23456.5f;
    rec.rating = 3.25f;
    std::memcpy(rec.playerName, "Zorro\0\x7f\0", 9);
    rec.reservedB[0] = 0x11;
    rec.playerNameLength = 5;
    rec.reserved5[14] = -9;
    rec.quickRaceNumber = 15;
    rec.quickRaceCar = 14;
    rec.chaseCarModel = 16;
    return rec;
}

}  // namespace

TEST_F(SettingsFiles, FirstStartCopiesTheShippedFiles)
{
    bool generated = FileExists(GeneratedBase() + "/menu.inf") && FileExists(GeneratedBase() + "/career.inf");
    if (generated) {
        std::filesystem::copy_file(GeneratedBase() + "/menu.inf", "base/menu.inf");
        std::filesystem::copy_file(GeneratedBase() + "/career.inf", "base/career.inf");
    } else {
        WriteShippedSettings(kShippedWords);
        WriteBytes("base/career.inf", CareerImage(SampleCareer()));
    }
    std::vector<uint8_t> shippedSettings = ReadBytes("base/menu.inf");
    std::vector<uint8_t> shippedCareer = ReadBytes("base/career.inf");
    ASSERT_FALSE(FileExists(UserFolderPath()));

    LoadSettings();
    LoadCareer();

    std::vector<uint8_t> userSettings = ReadBytes(UserSettingsPath());
    ASSERT_EQ(userSettings.size(), 92u);
    for (int w = 0; w < kSettingsWordCount; ++w) {
        if (w == 11) EXPECT_EQ(WordAt(userSettings, w), 1);  // anisotropic filtering is always written as 1
        else EXPECT_EQ(WordAt(userSettings, w), WordAt(shippedSettings, w)) << "word " << w + 1;
    }
    EXPECT_EQ(ReadBytes(UserCareerPath()), shippedCareer);
    EXPECT_FALSE(FileExists(UserSettingsPath() + ".tmp"));
    if (!generated) {
        EXPECT_EQ(screenWidth, 1280);
        EXPECT_EQ(screenHeight, 960);
        EXPECT_EQ(antiAliasSamples, 4);
    }

    // The second start reads the user's copies, not the shipped ones.
    int32_t other[kSettingsWordCount];
    std::memcpy(other, kShippedWords, sizeof other);
    other[7] = 2;
    WriteShippedSettings(other);
    LoadSettings();
    EXPECT_EQ(cityTraffic, WordAt(userSettings, 7));
}

TEST_F(SettingsFiles, FlagWordsReadAsOneAndAnisotropicBecomesOne)
{
    int32_t words[kSettingsWordCount];
    std::memcpy(words, kShippedWords, sizeof words);
    words[3] = 7;     // sound
    words[4] = 0;     // music
    words[5] = -1;    // EAX
    words[10] = 256;  // texture compression
    words[11] = 0;
    WriteShippedSettings(words);
    LoadSettings();
    EXPECT_EQ(soundOn, 1);
    EXPECT_EQ(musicOn, 0);
    EXPECT_EQ(eaxOn, 1);
    EXPECT_EQ(textureCompression, 1);
    EXPECT_EQ(anisotropicFiltering, 1);
    std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
    EXPECT_EQ(WordAt(saved, 3), 1);
    EXPECT_EQ(WordAt(saved, 4), 0);
    EXPECT_EQ(WordAt(saved, 5), 1);
    EXPECT_EQ(WordAt(saved, 10), 1);
    EXPECT_EQ(WordAt(saved, 11), 1);
}

TEST_F(SettingsFiles, ResolutionAndMultisamplingTakeEffectOnlyWhenChanged)
{
    struct Case {
        uint8_t changed;
        int32_t width, height, pendingSamples;
        int32_t expectIndex, expectSamples, expectWidth;
    } cases[] = {
        {0, 1280, 1024, 8, 2, 4, 1280},  // edited without Accept: the stored size comes back
        {1, 1280, 1024, 8, 3, 8, 1280},  // with Accept (or a changed row): the new index is stored
        {1, 1600, 900, 0, 4, 0, 1600},
        {1, 1000, 700, 4, 2, 4, 1280},   // no mode of that size: the index stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        WriteShippedSettings(kShippedWords);
        std::filesystem::remove(UserSettingsPath());
        settingsChanged = 0;
        LoadSettings();
        ASSERT_EQ(resolutionIndex, 2);
        screenWidth = c.width;
        screenHeight = c.height;
        pendingAntiAliasSamples = c.pendingSamples;
        settingsChanged = c.changed;
        SaveSettings();
        std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
        EXPECT_EQ(WordAt(saved, 0), c.expectIndex);
        EXPECT_EQ(WordAt(saved, 12), c.expectSamples);
        EXPECT_EQ(screenWidth, c.expectWidth);
    }
}

TEST_F(SettingsFiles, DamagedSettingsLoadInRangeAndAreWrittenBackWhole)
{
    int32_t wild[kSettingsWordCount];
    std::memcpy(wild, kShippedWords, sizeof wild);
    wild[0] = 12;
    wild[2] = -4;
    wild[7] = 9;
    wild[12] = 5;
    wild[13] = 300;
    wild[14] = 0;
    wild[15] = -70000;
    std::vector<uint8_t> oversized = SettingsBytes(wild, kSettingsWordCount);
    oversized.resize(200, 0xab);
    std::vector<uint8_t> negative = SettingsBytes(wild, kSettingsWordCount);
    negative[0] = 0xfd;  // resolution index -3
    negative[1] = negative[2] = negative[3] = 0xff;

    struct Case {
        const char* name;
        std::vector<uint8_t> user;
        int32_t resolution, reflection, traffic, samples, key0, key1, key2;
    } cases[] = {
        {"truncated: the shipped copy is used", SettingsBytes(wild, 12), 2, 1, 1, 4, 0x25, 0x27, 0x26},
        {"empty", {}, 2, 1, 1, 4, 0x25, 0x27, 0x26},
        {"wild values", SettingsBytes(wild, kSettingsWordCount), 9, 0, 2, 4, 255, 1, 1},
        {"oversized: the first 23 words", oversized, 9, 0, 2, 4, 255, 1, 1},
        {"negative index", negative, 0, 0, 2, 4, 255, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteShippedSettings(kShippedWords);
        WriteUserSettings(c.user);
        LoadSettings();
        EXPECT_EQ(resolutionIndex, c.resolution);
        EXPECT_GT(screenWidth, 0);
        EXPECT_EQ(carReflection, c.reflection);
        EXPECT_EQ(cityTraffic, c.traffic);
        EXPECT_EQ(antiAliasSamples, c.samples);
        EXPECT_EQ(keyBindings[0], c.key0);
        EXPECT_EQ(keyBindings[1], c.key1);
        EXPECT_EQ(keyBindings[2], c.key2);
        std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
        ASSERT_EQ(saved.size(), 92u);
        EXPECT_EQ(WordAt(saved, 0), c.resolution);
        EXPECT_EQ(WordAt(saved, 7), c.traffic);
        EXPECT_EQ(WordAt(saved, 13), c.key0);
    }

    // Neither copy readable: the built-in values, which are those of a shipped file.
    std::filesystem::remove("base/menu.inf");
    std::filesystem::remove(UserSettingsPath());
    LoadSettings();
    std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
    EXPECT_EQ(saved, SettingsBytes(kBuiltInSettingsWords, kSettingsWordCount));
    EXPECT_EQ(screenWidth, 1024);
    EXPECT_EQ(keyBindings[4], 0x10);
}

TEST_F(SettingsFiles, CareerRoundTripsByteForByte)
{
    std::vector<uint8_t> image = CareerImage(SampleCareer());
    WriteUserCareer(image);
    LoadCareer();
    EXPECT_EQ(ReadBytes(UserCareerPath()), image);
    EXPECT_EQ(career.money, 23456.5f);
    SaveCareer();
    EXPECT_EQ(ReadBytes(UserCareerPath()), image);
}

TEST_F(SettingsFiles, DamagedCareersLoadInRangeAndAreWrittenBackWhole)
{
    CareerRecord wild = SampleCareer();
    wild.gameMode = 5;
    wild.raceKind = -2;
    wild.ownedCarModel = 50;
    wild.ownedCar.package = 9;
    wild.ownedCar.wheels = -1;
    wild.raceInEpisode = 0;
    wild.episode = 99;
    wild.topEpisode = -1;
    wild.raceResult[3] = 17;
    wild.raceKinds[29] = 8;
    std::memcpy(wild.playerName, "ABCDEFGHI", 9);  // no terminating zero
    wild.playerNameLength = 40;
    wild.chaseEpisode = -3;
    wild.chaseEpisodesUnlocked = 11;
    wild.chaseCarModel = 18;
    wild.quickRaceNumber = 400;
    wild.quickRaceCar = 17;
    std::vector<uint8_t> oversized = CareerImage(SampleCareer());
    oversized.resize(3000, 0x7f);

    {
        SCOPED_TRACE("wild values");
        WriteUserCareer(CareerImage(wild));
        LoadCareer();
        CareerRecord got = CareerFromFile(UserCareerPath());
        EXPECT_EQ(got.gameMode, 2);
        EXPECT_EQ(got.raceKind, 0);
        EXPECT_EQ(got.ownedCarModel, 14);
        EXPECT_EQ(got.ownedCar.package, 4);
        EXPECT_EQ(got.ownedCar.wheels, 0);
        EXPECT_EQ(got.raceInEpisode, 1);
        EXPECT_EQ(got.episode, 6);
        EXPECT_EQ(got.topEpisode, 0);
        EXPECT_EQ(got.raceResult[3], 4);
        EXPECT_EQ(got.raceKinds[29], 3);
        EXPECT_EQ(std::memcmp(got.playerName, "ABCDEFGH\0", 9), 0);
        EXPECT_EQ(got.playerNameLength, 7);
        EXPECT_EQ(got.chaseEpisode, 1);
        EXPECT_EQ(got.chaseEpisodesUnlocked, 10);
        EXPECT_EQ(got.chaseCarModel, 17);
        EXPECT_EQ(got.quickRaceNumber, 15);
        EXPECT_EQ(got.quickRaceCar, 14);
        EXPECT_EQ(got.money, 23456.5f);  // what is not an index is kept
        EXPECT_EQ(std::memcmp(&got, &career, sizeof got), 0);
    }
    {
        SCOPED_TRACE("oversized: the first 2,476 bytes");
        WriteUserCareer(oversized);
        LoadCareer();
        oversized.resize(kCareerFileSize);
        EXPECT_EQ(ReadBytes(UserCareerPath()), oversized);
    }
    {
        SCOPED_TRACE("truncated: the front is read, the rest kept");
        career = CareerRecord{};
        std::vector<uint8_t> front = CareerImage(SampleCareer());
        front.resize(100);
        WriteUserCareer(front);
        LoadCareer();
        std::vector<uint8_t> saved = ReadBytes(UserCareerPath());
        ASSERT_EQ(saved.size(), static_cast<size_t>(kCareerFileSize));
        CareerRecord got = CareerFromFile(UserCareerPath());
        EXPECT_EQ(got.ownedCar.acceleration, SampleCareer().ownedCar.acceleration);
        EXPECT_EQ(got.money, 0.0f);
        EXPECT_EQ(got.raceInEpisode, 1);   // a zero race number is lifted to the first race
        EXPECT_EQ(got.quickRaceNumber, 1);
        EXPECT_EQ(got.chaseEpisode, 1);
    }
    {
        SCOPED_TRACE("neither copy: a new career");
        std::filesystem::remove(UserCareerPath());
        LoadCareer();
        CareerRecord expect;
        MakeBuiltInCareer(expect);
        EXPECT_EQ(ReadBytes(UserCareerPath()), CareerImage(expect));
        EXPECT_EQ(career.money, 10000.0f);
        EXPECT_EQ(career.ownedCar.acceleration, 0.5f);
    }
}

TEST_F(SettingsFiles, AnInterruptedSaveLeavesTheOldFilesWhole)
{
    WriteShippedSettings(kShippedWords);
    LoadSettings();
    WriteUserCareer(CareerImage(SampleCareer()));
    LoadCareer();
    std::vector<uint8_t> oldSettings = ReadBytes(UserSettingsPath());
    std::vector<uint8_t> oldCareer = ReadBytes(UserCareerPath());

    // A save killed after writing the new contents and before the rename.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        beforeFileReplaceHook = [](const std::string&) { raise(SIGKILL); };
        cityTraffic = 0;
        career.money = 1.0f;
        SaveSettings();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(UserSettingsPath()), oldSettings);

    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        beforeFileReplaceHook = [](const std::string&) { raise(SIGKILL); };
        career.money = 1.0f;
        SaveCareer();
        _exit(0);
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(UserCareerPath()), oldCareer);

    // The next start reads the old files (a leftover temporary file is ignored and replaced).
    LoadSettings();
    LoadCareer();
    EXPECT_EQ(cityTraffic, 1);
    EXPECT_EQ(career.money, 23456.5f);

    // A rename that fails: the old file stays and no temporary file is left behind.
    beforeFileReplaceHook = [](const std::string& temp) { std::filesystem::remove(temp); };
    career.money = 2.0f;
    SaveCareer();
    beforeFileReplaceHook = nullptr;
    EXPECT_EQ(ReadBytes(UserCareerPath()), oldCareer);
    EXPECT_FALSE(FileExists(UserCareerPath() + ".tmp"));
}

TEST_F(SettingsFiles, AnUnwritableFolderWritesNothingAndChangesNothing)
{
    WriteShippedSettings(kShippedWords);
    MakeFolderTree(root + "/Documents");
    WriteBytes(UserFolderPath(), {1, 2, 3});  // a file where the folder should be
    LoadSettings();
    LoadCareer();
    EXPECT_EQ(resolutionIndex, 2);
    screenWidth = 1920;
    screenHeight = 1080;
    settingsChanged = 1;
    pendingAntiAliasSamples = 8;
    SaveSettings();
    EXPECT_EQ(resolutionIndex, 2);
    EXPECT_EQ(antiAliasSamples, 4);
    EXPECT_EQ(screenWidth, 1920);
    SaveCareer();
    EXPECT_EQ(ReadBytes(UserFolderPath()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ShippedFiles, BuiltInValuesEqualTheGeneratedCopies)
{
    std::vector<uint8_t> menu = ReadBytes(GeneratedBase() + "/menu.inf");
    std::vector<uint8_t> careerFile = ReadBytes(GeneratedBase() + "/career.inf");
    if (menu.empty() || careerFile.empty()) GTEST_SKIP() << "no generated base/ yet";
    EXPECT_EQ(menu, SettingsBytes(kBuiltInSettingsWords, kSettingsWordCount));
    CareerRecord builtIn;
    MakeBuiltInCareer(builtIn);
    EXPECT_EQ(careerFile, CareerImage(builtIn));
}
