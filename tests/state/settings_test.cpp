// The settings and career files: first start, the settings rules, damaged files, interrupted saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>

#include "frontend/career.h"
#include "hud/banners.h"
#include "platform/platform.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/simstep.h"
#include "state_fixtures.h"

namespace {

// The top of the count range. Adding one to a counter that holds this would overflow a signed int,
// so it serves both as damaged input and as the value at which counting must stop.
constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();

// A shipped settings file as a player might have it: 1280 x 960, word 12 still 0.
const int32_t kShippedWords[kSettingsWordCount] = {
    2, 32, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 4, 0x25, 0x27, 0x26, 0x28, 0x10, 0, 0, 0, 0, 0,
};

// Built from a compile-time path, so it does not depend on the relative base/ that the tests fill
// themselves. The folder need not exist: callers check for its files and then write their own or
// skip.
std::string GeneratedBase()
{
    return std::string(VT_BUILD_DIR) + "/base";
}

// Gives a test an empty base/ folder and ways to place either copy of a file. The shipped copies
// are named relative to the home, the user's copies through the path functions the tests share
// with the game.
class SettingsFiles : public TempHome {
protected:
    // The parent has to run first because it sets root, and base/ must exist before a test writes
    // a shipped file into it.
    void SetUp() override
    {
        TempHome::SetUp();
        MakeFolderTree(root + "/base");
    }

    // Writes the 23 words as 92 bytes. The words are not checked here, so a test can also ship
    // values that are out of range.
    void WriteShippedSettings(const int32_t* words) { WriteBytes("base/menu.inf", SettingsBytes(words, kSettingsWordCount)); }
    // Takes raw bytes rather than words so that a test can store an empty, cut or overlong file.
    // The folder is made first because a fresh home does not have it.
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

// Gives the file form of a record at its fixed size of 2,476 bytes. Tests that need a short or
// overlong file resize the result.
std::vector<uint8_t> CareerImage(const CareerRecord& rec)
{
    std::vector<uint8_t> bytes(kCareerFileSize);
    CareerToFileBytes(rec, bytes.data());
    return bytes;
}

// Decodes a file into a record of its own, separate from the global career, so that a test can
// compare what was written with what is held in memory.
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
    // Left uninitialised on purpose of the next call, which fills the record; the lines after it
    // change single fields.
    CareerRecord rec;
    MakeBuiltInCareer(rec);
    // The owned car starts as a copy of catalogue entry 11 and then gets its own package, with
    // ownedCarModel naming the same entry.
    rec.ownedCar = rec.carCatalogue[11];
    rec.ownedCar.package = 2;
    rec.ownedCarModel = 11;
    rec.gameMode = GameModeQuickRace;
    rec.raceKind = RaceKindSpeed;
    // Reserved bytes are set to something other than zero here and below, so a load or save that
    // cleared them would show up in a byte comparison.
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
    // Nine bytes: five letters, a zero, 0x7f and two more zeros, the last being the literal's own.
    // The byte behind the terminator shows whether the whole field is kept or just the text.
    std::memcpy(rec.playerName, "Zorro\0\x7f\0", 9);
    rec.reservedB[0] = 0x11;
    rec.playerNameLength = 5;
    rec.reserved5[14] = -9;
    // The upper ends of these two ranges: the damaged-career test expects 400 and 17 to be pulled
    // back to 15 and 14.
    rec.quickRaceNumber = 15;
    rec.quickRaceCar = 14;
    rec.chaseCarModel = 16;
    return rec;
}

}  // namespace

TEST_F(SettingsFiles, FirstStartCopiesTheShippedFiles)
{
    // Both files must be present; with just one of them the test would mix generated and hand-made
    // data.
    bool generated = FileExists(GeneratedBase() + "/menu.inf") && FileExists(GeneratedBase() + "/career.inf");
    if (generated) {
        std::filesystem::copy_file(GeneratedBase() + "/menu.inf", "base/menu.inf");
        std::filesystem::copy_file(GeneratedBase() + "/career.inf", "base/career.inf");
    } else {
        WriteShippedSettings(kShippedWords);
        WriteBytes("base/career.inf", CareerImage(SampleCareer()));
    }
    // The expected bytes are read back from disk after either branch, so the comparisons below
    // hold for generated and hand-made files alike.
    std::vector<uint8_t> shippedSettings = ReadBytes("base/menu.inf");
    std::vector<uint8_t> shippedCareer = ReadBytes("base/career.inf");
    // Without a user folder there can be no user copy, which is what makes the two loads below a
    // first start.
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
    // These numbers belong to kShippedWords, where word index 0 is mode 2 and word index 12 is 4.
    // A generated file may hold other choices.
    if (!generated) {
        EXPECT_EQ(screenWidth, 1280);
        EXPECT_EQ(screenHeight, 960);
        EXPECT_EQ(antiAliasSamples, 4);
    }

    // The second start reads the user's copies, not the shipped ones.
    int32_t other[kSettingsWordCount];
    std::memcpy(other, kShippedWords, sizeof other);
    // The hand-made file has 1 here. If the second load read the new shipped file instead of the
    // user's copy, cityTraffic would become 2.
    other[7] = 2;
    WriteShippedSettings(other);
    LoadSettings();
    EXPECT_EQ(cityTraffic, WordAt(userSettings, 7));
}

TEST_F(SettingsFiles, FlagWordsReadAsOneAndAnisotropicBecomesOne)
{
    int32_t words[kSettingsWordCount];
    std::memcpy(words, kShippedWords, sizeof words);
    // The nonzero values test different readings of a flag: 7 has several bits set, -1 is
    // negative, and 256 has a zero low byte, so a loader that looked at one byte would take it for
    // off.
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
    // No save is called in this test. The load itself must write the corrected words, so the file
    // and the globals agree from the start.
    std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
    EXPECT_EQ(WordAt(saved, 3), 1);
    EXPECT_EQ(WordAt(saved, 4), 0);
    EXPECT_EQ(WordAt(saved, 5), 1);
    EXPECT_EQ(WordAt(saved, 10), 1);
    EXPECT_EQ(WordAt(saved, 11), 1);
}

TEST_F(SettingsFiles, ResolutionAndMultisamplingTakeEffectOnlyWhenChanged)
{
    // One edit of the display settings: the values put into the globals before the save, then the
    // mode index and sample count expected in the file and the width expected on screen.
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
        // The load in the previous round left a user copy holding that round's result. Unless it
        // is removed, the index stored by row 2, which is 3, would be loaded in row 3 in place of
        // the shipped 2.
        std::filesystem::remove(UserSettingsPath());
        // Clears the flag the previous row may have left at 1, so the load starts with no edit
        // pending.
        settingsChanged = 0;
        LoadSettings();
        ASSERT_EQ(resolutionIndex, 2);
        // Stands in for an edit in the menu: the size goes straight into the live globals, while
        // the sample count waits in a pending one until the save accepts it.
        screenWidth = c.width;
        screenHeight = c.height;
        pendingAntiAliasSamples = c.pendingSamples;
        settingsChanged = c.changed;
        SaveSettings();
        std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
        // The width cannot tell rows 1 and 2 apart, because 1280 x 960 and 1280 x 1024 share it.
        // The index can: 2 means the edit was dropped, 3 that it was stored.
        EXPECT_EQ(WordAt(saved, 0), c.expectIndex);
        EXPECT_EQ(WordAt(saved, 12), c.expectSamples);
        EXPECT_EQ(screenWidth, c.expectWidth);
    }
}

TEST_F(SettingsFiles, DamagedSettingsLoadInRangeAndAreWrittenBackWhole)
{
    // The shipped copy of these cases is made for a 1024 x 768 display, the only mode offered here.
    int32_t shipped[kSettingsWordCount];
    std::memcpy(shipped, kShippedWords, sizeof shipped);
    // The shipped copy gets mode 0 while the user files below start from mode 2, so the expected
    // resolution helps show which copy a case ended up with.
    shipped[0] = 0;
    // Builds a user file from kShippedWords with some words replaced; the first number of a pair
    // is the word's index from 0.
    auto with = [](std::initializer_list<std::pair<int, int32_t>> changes) {
        int32_t words[kSettingsWordCount];
        std::memcpy(words, kShippedWords, sizeof words);
        for (auto [word, value] : changes) words[word] = value;
        return SettingsBytes(words, kSettingsWordCount);
    };
    int32_t largest[kSettingsWordCount];
    std::fill(largest, largest + kSettingsWordCount, std::numeric_limits<int32_t>::max());
    // Mode 12 is outside the table and becomes 0, and traffic 9 becomes 2. The shipped traffic is
    // 1, so a result of 2 shows that the user's words were read and the tail of 0xab bytes was
    // ignored.
    std::vector<uint8_t> oversized = with({{0, 12}, {7, 9}});
    oversized.resize(200, 0xab);
    std::vector<uint8_t> shortFile = with({{0, 5}, {7, 0}});
    // Forty bytes hold ten whole words, including words 0 and 7. The expected traffic is the
    // shipped 1 and not this file's 0, so even the intact words of a short file are not used.
    shortFile.resize(40);
    std::vector<uint8_t> random(kSettingsFileSize);
    // A fixed seed makes the same bytes in each run, so a failure can be repeated. The
    // multiplication wraps harmlessly because the type is unsigned.
    uint32_t seed = 12345;
    for (uint8_t& b : random) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    // The code at word index 17 in kShippedWords, and the value expected for a key whose stored
    // code is out of range.
    const int32_t kShift = 0x10, kUnbound = 0;

    // A user file and what loading it must give. A bad word affects its own setting and leaves the
    // rest: mode 10 falls back to 0 but keeps 4 samples, and 3 samples become 0 but keep mode 2. A
    // resolution of -1 means that no exact values are expected.
    struct Case {
        const char* name;
        std::vector<uint8_t> user;
        int32_t resolution, samples, traffic, key0, key4;
    } cases[] = {
        {"zero bytes: the shipped copy", {}, 0, 4, 1, 0x25, kShift},
        {"short: the shipped copy", shortFile, 0, 4, 1, 0x25, kShift},
        {"resolution 10", with({{0, 10}}), 0, 4, 1, 0x25, kShift},
        {"resolution 1000", with({{0, 1000}}), 0, 4, 1, 0x25, kShift},
        {"resolution -3", with({{0, -3}}), 0, 4, 1, 0x25, kShift},
        {"anti-aliasing 3", with({{12, 3}}), 2, 0, 1, 0x25, kShift},
        {"anti-aliasing 16", with({{12, 16}}), 2, 0, 1, 0x25, kShift},
        {"anti-aliasing 8", with({{12, 8}}), 2, 8, 1, 0x25, kShift},
        {"key codes 0 and 300: unbound", with({{13, 0}, {17, 300}}), 2, 4, 1, kUnbound, kUnbound},
        {"key code 255 and traffic 9", with({{13, 255}, {7, 9}}), 2, 4, 2, 255, kShift},
        {"every word at the largest int", SettingsBytes(largest, kSettingsWordCount), 0, 0, 2, kUnbound, kUnbound},
        {"oversized: the first 23 words", oversized, 0, 4, 2, 0x25, kShift},
        {"random bytes", random, -1, -1, -1, -1, -1},
    };
    const int modes[][2] = {{1024, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done in each round, together with rewriting both copies, because the load overwrites the
        // user's file and the next case must not start from that result.
        SysTestReset();
        SysTestSetDisplayModes(modes, 1);
        WriteShippedSettings(shipped);
        WriteUserSettings(c.user);
        LoadSettings();
        // The random bytes have no hand-worked result, so they skip the exact checks and go
        // through just the range checks further down.
        if (c.resolution >= 0) {
            EXPECT_EQ(resolutionIndex, c.resolution);
            EXPECT_EQ(antiAliasSamples, c.samples);
            EXPECT_EQ(cityTraffic, c.traffic);
            EXPECT_EQ(keyBindings[0], c.key0);
            EXPECT_EQ(keyBindings[4], c.key4);
        }
        // A stored mode outside the table never keeps the game from opening its window.
        if (c.resolution == 0) {
            EXPECT_TRUE(SysSetFullscreenMode(screenWidth, screenHeight, 32));
        }

        // Written back whole, with every word in its range, and read back to the same file.
        const std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
        // Fatal on failure, since the checks below index words up to the end of the 92 bytes.
        ASSERT_EQ(saved.size(), 92u);
        EXPECT_GE(WordAt(saved, 0), 0);
        EXPECT_LE(WordAt(saved, 0), 9);
        EXPECT_EQ(screenWidth, displayModes[WordAt(saved, 0)].width);
        EXPECT_GE(WordAt(saved, 2), 0);
        EXPECT_LE(WordAt(saved, 2), 2);
        // Clearing the lowest bit leaves 0 for 0 and 1 and something else for other values; -1,
        // for example, would leave -2.
        for (int flag : {3, 4, 5, 10}) EXPECT_EQ(WordAt(saved, flag) & ~1, 0) << "word " << flag + 1;
        EXPECT_GE(WordAt(saved, 7), 0);
        EXPECT_LE(WordAt(saved, 7), 2);
        EXPECT_EQ(WordAt(saved, 11), 1);
        const int32_t samples = WordAt(saved, 12);
        EXPECT_TRUE(samples == 0 || samples == 4 || samples == 8) << samples;
        for (int k = 0; k < kKeyBindingCount; k++) {
            EXPECT_GE(WordAt(saved, 13 + k), 0);
            EXPECT_LE(WordAt(saved, 13 + k), 255);
        }
        // Loading the corrected file must change nothing more: one pass has to finish the repair,
        // or the settings would drift from start to start.
        LoadSettings();
        EXPECT_EQ(ReadBytes(UserSettingsPath()), saved);
    }
    SysTestReset();

    // Neither copy readable: the built-in values, which are those of a shipped file.
    std::filesystem::remove("base/menu.inf");
    std::filesystem::remove(UserSettingsPath());
    LoadSettings();
    std::vector<uint8_t> saved = ReadBytes(UserSettingsPath());
    EXPECT_EQ(saved, SettingsBytes(kBuiltInSettingsWords, kSettingsWordCount));
    // The built-in words choose mode 0, which is 1024 wide, unlike the mode 2 of kShippedWords.
    EXPECT_EQ(screenWidth, 1024);
    EXPECT_EQ(keyBindings[4], 0x10);
}

TEST_F(SettingsFiles, CareerRoundTripsByteForByte)
{
    std::vector<uint8_t> image = CareerImage(SampleCareer());
    WriteUserCareer(image);
    LoadCareer();
    // Loading also writes the file, so this checks the load path; the comparison after SaveCareer
    // checks an explicit save.
    EXPECT_EQ(ReadBytes(UserCareerPath()), image);
    EXPECT_EQ(career.money, 23456.5f);
    SaveCareer();
    EXPECT_EQ(ReadBytes(UserCareerPath()), image);
}

TEST_F(SettingsFiles, DamagedCareersLoadInRangeAndAreWrittenBackWhole)
{
    // Starting from good values lets the test see that a repair touches the damaged fields and
    // leaves others, such as the money, as they were.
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
        // The repair goes to the nearest end of the range rather than to a default: 5 becomes 2,
        // -2 becomes 0, 50 becomes 14 and episode 99 becomes 6. The race in an episode counts from
        // 1, so its 0 becomes 1.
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
        EXPECT_EQ(got.chaseCarModel, 16);   // a police model
        EXPECT_EQ(got.quickRaceNumber, 15);
        EXPECT_EQ(got.quickRaceCar, 14);
        EXPECT_EQ(got.money, 23456.5f);  // what is not an index is kept
        // The record in memory must hold the repaired values too; repairing just the file would
        // leave the running game with the wild ones.
        EXPECT_EQ(std::memcmp(&got, &career, sizeof got), 0);
    }
    {
        SCOPED_TRACE("oversized: the first 2,476 bytes");
        WriteUserCareer(oversized);
        LoadCareer();
        // Cuts the 524 added bytes off again to get the expected file.
        oversized.resize(kCareerFileSize);
        EXPECT_EQ(ReadBytes(UserCareerPath()), oversized);
    }
    {
        // A copy shorter than the record is as good as missing: the shipped one is used and written whole.
        const std::vector<uint8_t> shipped = CareerImage(SampleCareer());
        WriteBytes("base/career.inf", shipped);
        std::vector<uint8_t> front = CareerImage(wild);
        // The front part comes from the wild record, so if a short file were read as far as it
        // goes, its values would differ from the shipped copy.
        front.resize(100);
        for (const std::vector<uint8_t>& user : {std::vector<uint8_t>{}, front}) {
            SCOPED_TRACE(user.size());
            // Clears what the previous round loaded, so that a load that did nothing could not
            // pass with leftover values.
            career = CareerRecord{};
            WriteUserCareer(user);
            LoadCareer();
            EXPECT_EQ(ReadBytes(UserCareerPath()), shipped);
        }
        // The next block needs both copies gone; this removes the shipped one and that block
        // removes the user's.
        std::filesystem::remove("base/career.inf");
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

TEST_F(SettingsFiles, CareerValuesThatWouldPoisonTheCareerAreHeldInRange)
{
    // A name and one kind of damage. The lambdas capture nothing, so they convert to plain
    // function pointers, and each is applied to a new sample record.
    struct Case {
        const char* name;
        void (*damage)(CareerRecord&);
    } cases[] = {
        {"NaN rating", [](CareerRecord& r) { r.rating = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite money", [](CareerRecord& r) { r.money = std::numeric_limits<float>::infinity(); }},
        {"minus infinite rating", [](CareerRecord& r) { r.rating = -std::numeric_limits<float>::infinity(); }},
        {"chase car 3", [](CareerRecord& r) { r.chaseCarModel = 3; }},
        {"chase car -1", [](CareerRecord& r) { r.chaseCarModel = -1; }},
        {"owned model 15", [](CareerRecord& r) { r.ownedCarModel = 15; }},
        {"episode 7, race 5", [](CareerRecord& r) { r.episode = 7; r.raceInEpisode = 5; }},
        {"episode -1, race 0", [](CareerRecord& r) { r.episode = -1; r.raceInEpisode = 0; }},
        {"quick race 16, chase episode 11", [](CareerRecord& r) { r.quickRaceNumber = 16; r.chaseEpisode = 11; }},
        {"counters at the largest int", [](CareerRecord& r) {
             std::fill(std::begin(r.raceWins), std::end(r.raceWins), kLargest);
             std::fill(std::begin(r.raceStarts), std::end(r.raceStarts), kLargest);
             std::fill(std::begin(r.raceTopSpeed), std::end(r.raceTopSpeed), kLargest);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CareerRecord damaged = SampleCareer();
        c.damage(damaged);
        WriteUserCareer(CareerImage(damaged));
        LoadCareer();
        // Checked before decoding, because the comparison that follows needs a complete record.
        ASSERT_EQ(ReadBytes(UserCareerPath()).size(), static_cast<size_t>(kCareerFileSize));
        const CareerRecord written = CareerFromFile(UserCareerPath());
        // Compares bytes rather than fields, since a NaN is unequal even to itself and would hide
        // whether memory and file agree. Finiteness is checked separately below.
        EXPECT_EQ(std::memcmp(&career, &written, sizeof career), 0);
        EXPECT_TRUE(std::isfinite(career.money));
        EXPECT_TRUE(std::isfinite(career.rating));
        EXPECT_TRUE(career.chaseCarModel == 0 || career.chaseCarModel == 15 || career.chaseCarModel == 16);
        EXPECT_GE(career.ownedCarModel, 0);
        EXPECT_LE(career.ownedCarModel, 14);
        // The race number counts from 1 through the episodes of four races. The lowest is 1 + 4 *
        // 0 = 1 and the highest 4 + 4 * 6 = 28. The untreated pair of episode 7 and race 5 would
        // give 33, and -1 with 0 would give -4, both outside the arrays indexed by race - 1 below.
        const int race = career.raceInEpisode + 4 * career.episode;
        EXPECT_GE(race, 1);
        EXPECT_LE(race, 28);
        EXPECT_GE(career.quickRaceNumber, 1);
        EXPECT_LE(career.quickRaceNumber, 15);
        EXPECT_GE(career.chaseEpisode, 1);
        EXPECT_LE(career.chaseEpisode, 10);

        // A won career race on the loaded record: the counters stop at the largest count.
        const int32_t startsBefore = career.raceStarts[race - 1], winsBefore = career.raceWins[race - 1];
        // The sample record is set to a quick race of another kind, so both fields are changed to
        // make the result count for the career.
        career.gameMode = GameModeCareer;
        career.raceKind = RaceKindCircle;
        RaceCarStatus winner{};
        winner.place = 1;
        winner.bestLap = RaceTime{1, 2, 3.0f};
        ApplyRaceAward(career, winner);
        // The sample's episode 3 and race 4 give race 16, so entry 15 goes up by one. In the case
        // with the largest counters the entry must stay where it is.
        EXPECT_EQ(career.raceStarts[race - 1], startsBefore == kLargest ? kLargest : startsBefore + 1);
        EXPECT_EQ(career.raceWins[race - 1], winsBefore == kLargest ? kLargest : winsBefore + 1);
        EXPECT_TRUE(std::isfinite(career.money));
        EXPECT_TRUE(std::isfinite(career.rating));
    }
}

TEST_F(SettingsFiles, AnInterruptedSaveLeavesTheOldFilesWhole)
{
    WriteShippedSettings(kShippedWords);
    LoadSettings();
    WriteUserCareer(CareerImage(SampleCareer()));
    LoadCareer();
    // Read after the loads, because loading writes the files and these are the contents a failed
    // save must preserve.
    std::vector<uint8_t> oldSettings = ReadBytes(UserSettingsPath());
    std::vector<uint8_t> oldCareer = ReadBytes(UserCareerPath());

    // A save killed after writing the new contents and before the rename.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no cleanup or flushing runs in the child, much as with a
        // crash at this point.
        beforeFileReplaceHook = [](const std::string&) { raise(SIGKILL); };
        cityTraffic = 0;
        career.money = 1.0f;
        SaveSettings();
        // Reached if the hook did not fire. The child then exits normally and the WIFSIGNALED
        // check in the parent fails. _exit also keeps the child from running the test program's
        // own exit handlers.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(UserSettingsPath()), oldSettings);

    // The career needs a child of its own, as the first one dies inside SaveSettings.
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
    // The hook is global, so it would make later saves in this process fail as well.
    beforeFileReplaceHook = nullptr;
    EXPECT_EQ(ReadBytes(UserCareerPath()), oldCareer);
    EXPECT_FALSE(FileExists(UserCareerPath() + ".tmp"));
}

TEST_F(SettingsFiles, AnUnwritableFolderWritesNothingAndChangesNothing)
{
    WriteShippedSettings(kShippedWords);
    // The parent folder is made for real, so that the file written next can take the place of the
    // user folder itself.
    MakeFolderTree(root + "/Documents");
    WriteBytes(UserFolderPath(), {1, 2, 3});  // a file where the folder should be
    // Reading does not depend on the user folder: the settings come from the shipped copy, which
    // gives mode 2 and 4 samples.
    LoadSettings();
    LoadCareer();
    EXPECT_EQ(resolutionIndex, 2);
    screenWidth = 1920;
    screenHeight = 1080;
    // Marks the edit as accepted, so the failed write is what keeps it from being stored.
    settingsChanged = 1;
    pendingAntiAliasSamples = 8;
    SaveSettings();
    // The stored index and sample count must follow the file: as nothing was written, they stay at
    // 2 and 4. The live screen width keeps the edited 1920.
    EXPECT_EQ(resolutionIndex, 2);
    EXPECT_EQ(antiAliasSamples, 4);
    EXPECT_EQ(screenWidth, 1920);
    SaveCareer();
    EXPECT_EQ(ReadBytes(UserFolderPath()), (std::vector<uint8_t>{1, 2, 3}));
}

// Needs no temporary home, since it just reads the generated folder. It ties the values used when
// neither copy can be read to the files that are shipped, so the two cannot drift apart unnoticed.
TEST(ShippedFiles, BuiltInValuesEqualTheGeneratedCopies)
{
    std::vector<uint8_t> menu = ReadBytes(GeneratedBase() + "/menu.inf");
    std::vector<uint8_t> careerFile = ReadBytes(GeneratedBase() + "/career.inf");
    // Ends the test here as skipped when the generated files are absent or empty.
    if (menu.empty() || careerFile.empty()) GTEST_SKIP() << "no generated base/ yet";
    EXPECT_EQ(menu, SettingsBytes(kBuiltInSettingsWords, kSettingsWordCount));
    CareerRecord builtIn;
    MakeBuiltInCareer(builtIn);
    EXPECT_EQ(careerFile, CareerImage(builtIn));
}
