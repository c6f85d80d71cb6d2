// The career record's operations and the fixed game tables.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "frontend/career.h"
#include "shell/settings.h"
#include "state_fixtures.h"

namespace {

// The catalogue as the car market lists it, one model a line: ratings, the eight part words, paint, neon.
const char* const kCatalogueText = R"(
 0 0.5  0.5  0.5  1 1 1 0 2 7 7   32  0     0     0.558  0
 1 0.5  0.55 0.6  4 2 0 2 3 2 42  26  0.558 0     0      1
 2 0.5  0.6  0.5  5 0 1 2 3 3 3   6   0.186 0.186 0.186  2
 3 0.6  0.55 0.55 1 4 5 1 2 7 69  60  0.372 0.123 0      3
 4 0.55 0.6  0.65 3 0 4 0 2 4 16  5   0.496 0.744 0      4
 5 0.65 0.65 0.55 4 0 3 0 0 6 36  41  0.93  0.619 0      5
 6 0.65 0.6  0.65 3 5 2 2 1 7 19  27  0.186 0     0.186  6
 7 0.58 0.68 0.68 1 0 2 0 1 6 59  53  0.62  0.186 0      7
 8 0.7  0.58 0.65 5 0 1 1 2 7 56  66  0     0.124 0.186  8
 9 0.65 0.7  0.68 2 1 5 2 3 7 49  74  0.186 0.186 0      9
10 0.72 0.68 0.6  2 0 1 2 1 1 107 97  0     0.496 0.744 10
11 0.68 0.7  0.75 1 2 4 2 3 2 109 108 0     0.62  0.186 11
12 0.7  0.7  0.6  5 4 5 3 0 3 17  113 0.223 0.223 0.223 12
13 0.72 0.68 0.65 2 2 3 3 3 6 112 57  0     0.372 0.123 13
14 0.65 0.75 0.7  2 2 2 3 2 0 111 50  0.929 0.929 0.929 14
15 0.68 0.73 0.75 0 5 1 3 2 2 117 71  0     0.372 0.247 15
16 0.75 0.7  0.73 4 1 4 3 2 7 115 120 0.37  0.37  0.37  16
17 0.7  0.75 0.75 4 2 1 3 3 4 116 115 0.186 0     0     17
)";

// Price rows, row number first.
const char* const kPriceText = R"(
0  1250 2000 3250 4500
1  0 500 1000 1750 2500 3500
2  0 500 750 1000 1500 2000
3  0 500 750 1000 1500 2000
4  1250 1250 1750 1750 2250 2250 2750 2750
5  1250 2500 4000 6000 8000
6
7
8
9  2000 2000 2250 2250 2750 2750 3250 3250 3500 3500
10 8000 9600 11200 12800 14400 16000 20000 24000 28000 32000 36000 40000 48000 56000 64000 72000 80000 88000
)";

// For tests whose calls save the career: they write to UserCareerPath and read it back. Tests that
// stay in memory use plain TEST.
class CareerOps : public TempHome {};

// Encodes a record just as the file holds it, so it can be compared with the bytes on disk. The
// buffer must have the full file size before the encoder fills it.
std::vector<uint8_t> FileImage(const CareerRecord& rec)
{
    std::vector<uint8_t> bytes(kCareerFileSize);
    CareerToFileBytes(rec, bytes.data());
    return bytes;
}

}  // namespace

TEST(GameTables, CatalogueMatchesTheMarketList)
{
    // Everything starts at zero, so a value that matches below must have been written by
    // InitGameTables and not left by an earlier test.
    std::memset(&career, 0, sizeof career);
    for (CarRecord& car : career.carCatalogue) car.package = 3;  // a stored package survives
    InitGameTables();
    std::istringstream in(kCatalogueText);
    int model;
    int rows = 0;
    // The loop ends at the first row that does not start with a number, which could also be a
    // damaged one. The row count after the loop catches a table that was read only in part.
    while (in >> model) {
        float acc, top, hand, r, g, b;
        int32_t w[8], neon;
        in >> acc >> top >> hand;
        for (int32_t& x : w) in >> x;
        in >> r >> g >> b >> neon;
        const CarRecord& car = carCatalogue[model];
        SCOPED_TRACE(model);
        // Exact comparison works because the decimal text is read into a float, giving the same
        // nearest value as the literal in the table.
        EXPECT_EQ(car.acceleration, acc);
        EXPECT_EQ(car.topSpeed, top);
        EXPECT_EQ(car.handling, hand);
        // The order is that of the text columns, with decals2 before decals1. Model 0 reads as
        // scoop 1, compressor 1, spoiler 1, body kit 0, lights 2, wheels 7, decals2 7, decals1 32.
        const int32_t got[8] = {car.scoop, car.compressor, car.spoiler, car.bodyKit,
                                car.lights, car.wheels, car.decals2, car.decals1};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], w[i]) << "word " << i;
        EXPECT_EQ(car.paintRed, r);
        EXPECT_EQ(car.paintGreen, g);
        EXPECT_EQ(car.paintBlue, b);
        EXPECT_EQ(car.neon, neon);
        EXPECT_EQ(car.reserved, 0);
        EXPECT_EQ(car.package, 3);
        EXPECT_EQ(car.model, model);
        ++rows;
    }
    EXPECT_EQ(rows, kCarModelCount);
    EXPECT_STREQ(carModelNames[0], "Storm GT");
    EXPECT_STREQ(carModelNames[14], "Ayron GTR");
}

TEST(GameTables, PricesAxlesAndLights)
{
    // Cleared first, so the entries past a row's last price are known to be 0 unless
    // InitGameTables fills them.
    std::memset(partPrices, 0, sizeof partPrices);
    InitGameTables();
    std::istringstream in(kPriceText);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        int r;
        // The raw string begins with a line break, so its first line is empty and has no row
        // number.
        if (!(row >> r)) continue;
        // Starts as all zeros, so a short row also checks its tail: row 0 lists four prices and
        // the rest must be 0. Rows 6 to 8 list none and must be zero throughout.
        int32_t expect[kPriceItemCount] = {};
        int n = 0;
        while (row >> expect[n]) ++n;
        for (int i = 0; i < kPriceItemCount; ++i) EXPECT_EQ(partPrices[r][i], expect[i]) << "row " << r << " item " << i;
    }
    // The addresses are compared, not the values: carPrices has to be the cars' row itself, so a
    // price changed through one name shows through the other.
    EXPECT_EQ(&carPrices[0], &partPrices[PriceRowCars][0]);

    for (int m = 0; m < kCarModelCount; ++m) {
        // Front and rear axles share one distance, 4.36 for models 1, 5 and 12 and 4.2 for the
        // others, except for model 17, whose two values differ.
        float expect = (m == 1 || m == 5 || m == 12) ? 4.36f : 4.2f;
        float rear = expect;
        if (m == 17) {
            expect = 4.705f;
            rear = 3.95f;
        }
        EXPECT_EQ(carAxleTable[m].frontAxleX, expect) << m;
        EXPECT_EQ(carAxleTable[m].rearAxleX, rear) << m;
        EXPECT_EQ(carAxleTable[m].frontTrackExtra, 0.0f);
        EXPECT_EQ(carAxleTable[m].rearTrackExtra, 0.0f);
    }
    EXPECT_EQ(trafficAxleTable[0].frontAxleX, 4.6f);
    EXPECT_EQ(trafficAxleTable[1].rearAxleX, 6.2f);
    EXPECT_EQ(trafficLightLayouts[0][1].x, -4.1f);
    EXPECT_EQ(trafficLightLayouts[0][2].y, 0.5f);
    EXPECT_EQ(trafficLightLayouts[1][2].y, 0.85f);
    EXPECT_EQ(trafficLightLayouts[1][3].z, 1.43f);
}

// The second argument raises the rating in even steps: 4 adds 0.2 to 0.75, which fits 0.05 a step.
// With 5 the sum reaches 1, where the result is held, and with 0 the rating is unchanged.
TEST(GameTables, ShownRatingsAreHeldAtOne)
{
    EXPECT_FLOAT_EQ(ShownRating(0.75f, 4), 0.95f);
    EXPECT_FLOAT_EQ(ShownRating(0.73f, 4), 0.93f);
    EXPECT_EQ(ShownRating(0.75f, 5), 1.0f);
    EXPECT_EQ(ShownRating(0.5f, 0), 0.5f);
}

TEST_F(CareerOps, NewCareerResetsProgressAndKeepsTheCarAndTheRest)
{
    MakeBuiltInCareer(career);
    InitGameTables();
    // A car from the middle of the catalogue with its own package, so a reset that fell back to
    // the first model would be noticed.
    career.ownedCar = carCatalogue[9];
    career.ownedCar.package = 2;
    career.ownedCarModel = 9;
    career.raceKind = RaceKindPursuit;
    career.askName = 1;
    // The reset covers the first 28 kinds only. By its rule of i % 4 these two would become 0 and
    // 1, so 3 and 2 show whether it ran too far.
    career.raceKinds[28] = 3;
    career.raceKinds[29] = 2;
    career.reserved5[4] = 77;
    career.reservedB[1] = 0x5a;
    career.money = 123.0f;
    career.rating = 9.0f;
    career.episode = 5;
    career.raceResult[7] = 2;
    career.raceBestSeconds[3] = 41;
    std::strcpy(career.playerName, "Boris");
    career.playerNameLength = 5;
    career.quickRaceCar = 12;
    // Taken after all the edits and just before the call, so the comparisons below show only what
    // StartNewCareer changed.
    CareerRecord before = career;

    StartNewCareer();

    EXPECT_EQ(std::memcmp(&career.ownedCar, &before.ownedCar, sizeof(CarRecord)), 0);
    EXPECT_EQ(std::memcmp(career.carCatalogue, before.carCatalogue, sizeof career.carCatalogue), 0);
    EXPECT_EQ(career.ownedCarModel, 0);  // model 0 now carries the previous car's words
    EXPECT_EQ(career.raceKind, RaceKindPursuit);
    EXPECT_EQ(career.askName, 1);
    EXPECT_EQ(career.raceKinds[28], 3);
    EXPECT_EQ(career.raceKinds[29], 2);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(career.raceKinds[i], i % 4);
    EXPECT_EQ(career.reserved5[4], 77);
    EXPECT_EQ(career.reservedB[1], 0x5a);
    EXPECT_EQ(career.money, 10000.0f);
    EXPECT_EQ(career.rating, 0.0f);
    EXPECT_EQ(career.episode, 0);
    EXPECT_EQ(career.raceInEpisode, 1);
    EXPECT_EQ(career.raceResult[7], 0);
    EXPECT_EQ(career.raceBestSeconds[3], 0);
    // Nine bytes are compared, so the zeros after the name count too. The length is reset to 0
    // although the name itself has six letters.
    EXPECT_EQ(std::memcmp(career.playerName, "Player\0\0\0", 9), 0);
    EXPECT_EQ(career.playerNameLength, 0);
    EXPECT_EQ(career.reserved1, 16);
    EXPECT_EQ(career.chaseEpisode, 1);
    EXPECT_EQ(career.quickRaceCar, 0);

    // The new career is on disk.
    EXPECT_EQ(ReadBytes(UserCareerPath()), FileImage(career));
}

TEST_F(CareerOps, PurchaseAndTheShownCarCopies)
{
    MakeBuiltInCareer(career);
    InitGameTables();
    career.ownedCar.model = 4;  // the owned car's own model word is not kept up to date
    carCatalogue[7].package = 4;

    LoadCatalogueCar(7);
    EXPECT_EQ(previewCar.package, 0);  // whatever the catalogue holds
    EXPECT_EQ(previewCar.model, 7);
    EXPECT_EQ(previewCar.decals2, 59);
    previewCar.package = 3;  // tuned in the garage

    // Copies the shown car into the owned one except for its model word, which stays 4; the real
    // model goes into ownedCarModel. Code that needs the owned car's model has to read it there.
    CommitPreviewCar();
    EXPECT_EQ(career.ownedCarModel, 7);
    EXPECT_EQ(career.ownedCar.model, 4);
    EXPECT_EQ(career.ownedCar.package, 3);
    EXPECT_EQ(career.ownedCar.acceleration, 0.58f);
    CareerRecord saved;
    std::vector<uint8_t> bytes = ReadBytes(UserCareerPath());
    // Checked before decoding, because a short image would leave part of the record unfilled.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kCareerFileSize));
    CareerFromFileBytes(saved, bytes.data(), bytes.size());
    EXPECT_EQ(saved.ownedCarModel, 7);
    EXPECT_EQ(saved.ownedCar.model, 4);

    // Another car is shown first, so the restore has something to overwrite. The restored model 7
    // can come only from ownedCarModel, as the owned car's own word still says 4.
    LoadCatalogueCar(2);
    RestoreOwnedCar();
    EXPECT_EQ(previewCar.model, 7);
    EXPECT_EQ(previewCar.package, 3);  // the owned car keeps its package
    EXPECT_EQ(previewCar.decals2, 59);

    LoadCatalogueCar(99);  // out of the table: the last model
    EXPECT_EQ(previewCar.model, 17);
}

TEST(CareerFile, BytesAreLittleEndianAtTheRecordOffsets)
{
    CareerRecord rec;
    MakeBuiltInCareer(rec);
    // Four different bytes, so that any mix-up in their order shows. The field starts at 0x9a8 and
    // fills the last four bytes of the 2476-byte file.
    rec.quickRaceCar = 0x01020304;
    std::vector<uint8_t> b = FileImage(rec);
    ASSERT_EQ(b.size(), 2476u);
    // As a float, 10000 is the word 0x461c4000, stored here with its lowest byte first.
    const uint8_t money[4] = {0x00, 0x40, 0x1c, 0x46};  // 10000.0f
    EXPECT_EQ(std::memcmp(&b[0x93c], money, 4), 0);
    EXPECT_EQ(std::memcmp(&b[0x940], "Player\0\0\0", 9), 0);
    const uint8_t quick[4] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(&b[0x9a8], quick, 4), 0);
    EXPECT_EQ(b[0x568], 16);  // reserved1
    EXPECT_EQ(b[0x560], 1);   // askName of the built-in career
    // The kinds are four bytes each and counted from zero, so race 30 is entry 29: 0x8c0 + 116 =
    // 0x934.
    EXPECT_EQ(b[0x8c0 + 4 * 29], 1);  // the kind of race 30

    // A short image fills only the front and keeps the rest.
    CareerRecord front;
    MakeBuiltInCareer(front);
    front.money = 5.0f;
    // The image stops exactly at 0x940, where the player's name begins. Money, at 0x93c, is the
    // last field inside it and becomes 0, while the name keeps its old value.
    std::vector<uint8_t> zeros(0x940, 0);
    CareerFromFileBytes(front, zeros.data(), zeros.size());
    EXPECT_EQ(front.money, 0.0f);
    EXPECT_EQ(std::memcmp(front.playerName, "Player", 6), 0);
}
