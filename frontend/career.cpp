// The career record, the car records and the fixed game tables, with the career operations.
#include "frontend/career.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "frontend/car_catalogue.h"
#include "shell/settings.h"

// Shared state behind the menus: career is the record that gets saved, previewCar is a working
// copy of one car, and the price and axle tables sit beside them. A car reaches the record through
// CommitPreviewCar and comes back through RestoreOwnedCar. The struct's memory layout doubles as
// the file layout, so the last two functions convert between them with plain copies plus a byte
// swap on big-endian hosts.
CareerRecord career;
// An alias, not a second table: filling it changes the catalogue inside the record that is saved.
CarRecord (&carCatalogue)[kCarModelCount] = career.carCatalogue;
CarRecord previewCar;

const char* const carModelNames[kCarsForSale] = {
    "Storm GT", "Rotor GT", "Spire GT", "Star GT", "Ayron GT",
    "Rotor RS", "Storm RS", "Spire RS", "Ayron RS", "Star RS",
    "Storm GTR", "Spire GTR", "Rotor GTR", "Star GTR", "Ayron GTR",
};

// Static storage starts at zero, which gives price 0 to the items and rows that InitGameTables
// does not set.
int32_t partPrices[kPriceRowCount][kPriceItemCount];
int32_t (&carPrices)[kPriceItemCount] = partPrices[PriceRowCars];

AxleRecord carAxleTable[kCarModelCount];
AxleRecord trafficAxleTable[kTrafficBodyTypeCount];
Vec3 trafficLightLayouts[kTrafficBodyTypeCount][kTrafficLightPoints];

namespace {


// The set entries of each price row, item 0 first; the rest of a row stays 0.
struct PriceRowValues {
    PriceRow row;
    int count;
    // Sized for the longest row, the 18 cars; count tells how many entries of a shorter row are
    // real.
    int32_t prices[kCarModelCount];
};

constexpr PriceRowValues kPriceRows[] = {
    {PriceRowBodyKit, 4, {1250, 2000, 3250, 4500}},
    {PriceRowSpoiler, 6, {0, 500, 1000, 1750, 2500, 3500}},
    {PriceRowScoop, 6, {0, 500, 750, 1000, 1500, 2000}},
    {PriceRowCompressor, 6, {0, 500, 750, 1000, 1500, 2000}},
    {PriceRowLights, 8, {1250, 1250, 1750, 1750, 2250, 2250, 2750, 2750}},
    {PriceRowPackage, 5, {1250, 2500, 4000, 6000, 8000}},
    {PriceRowWheels, 10, {2000, 2000, 2250, 2250, 2750, 2750, 3250, 3250, 3500, 3500}},
    {PriceRowCars, 18, {8000, 9600, 11200, 12800, 14400, 16000, 20000, 24000, 28000, 32000, 36000, 40000,
                        48000, 56000, 64000, 72000, 80000, 88000}},
};

// Copies the first count 4-byte words of a car record (from acceleration on).
void CopyCarWords(CarRecord& to, const CarRecord& from, int count)
{
    // Relies on the word order of CarRecord: 16 words end with reserved, 17 also take package, and
    // model is word 18. Callers use this to leave out package or model.
    std::memcpy(&to, &from, static_cast<size_t>(count) * 4);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return std::clamp(v, lo, hi);
}

void ClampCarRecord(CarRecord& car)
{
    // The last column of partPrices, 20. It is the table's width, not the number of prices set in
    // a row.
    constexpr int32_t kLastItem = kPriceItemCount - 1;
    car.scoop = Clamp(car.scoop, 0, kLastItem);
    car.compressor = Clamp(car.compressor, 0, kLastItem);
    car.spoiler = Clamp(car.spoiler, 0, kLastItem);
    car.bodyKit = Clamp(car.bodyKit, 0, kLastItem);
    car.lights = Clamp(car.lights, 0, kLastItem);
    car.wheels = Clamp(car.wheels, 0, kLastItem);
    car.decals2 = Clamp(car.decals2, 0, 120);
    car.decals1 = Clamp(car.decals1, 0, 120);
    car.neon = Clamp(car.neon, 0, 20);
    car.package = Clamp(car.package, 0, kPackageCount - 1);
    car.model = Clamp(car.model, 0, kCarModelCount - 1);
}

// Byte ranges of the record that are single bytes on disk; every other 4 bytes are one word.
bool IsByteField(size_t offset)
{
    // The first range is 0x560..0x563, the second 0x940..0x94b, padding bytes included. Both start
    // and end on multiples of 4, so a loop stepping by 4 never meets a half-byte, half-word group.
    return (offset >= offsetof(CareerRecord, askName) && offset < offsetof(CareerRecord, ownedCarModel)) ||
           (offset >= offsetof(CareerRecord, playerName) && offset < offsetof(CareerRecord, playerNameLength));
}

}  // namespace

// Leaves the car records, raceKind, askName and the last two raceKinds alone; MakeBuiltInCareer
// sets those itself.
void ResetCareerFields(CareerRecord& rec)
{
    rec.gameMode = GameModeCareer;
    rec.ownedCarModel = 0;
    rec.reserved1 = 16;
    rec.raceInEpisode = 1;
    rec.episode = 0;
    rec.topEpisode = 0;
    for (int i = 0; i < kRaceNumberCount; ++i) {
        rec.raceResult[i] = 0;
        rec.raceWins[i] = 0;
        rec.raceStarts[i] = 0;
        rec.raceTopSpeed[i] = 0;
        rec.raceBestMinutes[i] = 0;
        rec.raceBestSeconds[i] = 0;
        rec.raceBestHundredths[i] = 0;
    }
    // Seven episodes of four races, each running circle, speed, pursuit, chase. The third race of
    // episode 2 has index 4 * 2 + 2 = 10, and 10 % 4 = 2 gives pursuit.
    for (int i = 0; i < 28; ++i) rec.raceKinds[i] = i % 4;
    rec.rating = 0.0f;
    rec.money = 10000.0f;
    rec.playerNameLength = 0;
    std::memset(rec.playerName, 0, sizeof rec.playerName);
    // Copies six letters without a terminator; the zeros written just before supply it.
    std::memcpy(rec.playerName, "Player", 6);
    rec.reserved2 = 0;
    rec.chaseEpisode = 1;
    rec.chaseEpisodesUnlocked = 1;
    rec.reserved3 = 1;
    rec.reserved4 = 1;
    rec.chaseCarModel = 0;
    rec.quickRaceNumber = 1;
    rec.quickRaceCar = 0;
}

void StartNewCareer()
{
    ResetCareerFields(career);
    SaveCareer();
}

namespace {

// Every word of the catalogue but package.
void FillCatalogue(CarRecord (&catalogue)[kCarModelCount])
{
    // The two counts come from different headers, and the loop indexes both tables with one bound.
    static_assert(kCatalogueModelCount == kCarModelCount);
    for (int model = 0; model < kCarModelCount; ++model) {
        const CatalogueEntry& e = kCatalogue[model];
        CarRecord& car = catalogue[model];
        car.acceleration = e.acceleration;
        car.topSpeed = e.topSpeed;
        car.handling = e.handling;
        car.scoop = e.scoop;
        car.compressor = e.compressor;
        car.spoiler = e.spoiler;
        car.bodyKit = e.bodyKit;
        car.lights = e.lights;
        car.wheels = e.wheels;
        car.decals2 = e.decals2;
        car.decals1 = e.decals1;
        car.paintRed = e.red;
        car.paintGreen = e.green;
        car.paintBlue = e.blue;
        car.neon = e.neon;
        car.reserved = 0;
        // The constant table has no model word; a car's position in it is its model.
        car.model = model;
    }
}

}  // namespace

// Must run after the career file is read, since it writes the catalogue into career and a later
// read would overwrite it. Package words from the file survive. The axle track extras are not
// assigned and keep their initial 0.
void InitGameTables()
{
    FillCatalogue(carCatalogue);
    for (int model = 0; model < kCarModelCount; ++model) {
        float axle = 4.2f;
        // The three Rotor models.
        if (model == 1 || model == 5 || model == 12) axle = 4.36f;
        carAxleTable[model].frontAxleX = axle;
        carAxleTable[model].rearAxleX = axle;
    }
    // Has to follow the loop, which gives model 17 the common 4.2 as well.
    carAxleTable[17].frontAxleX = 4.705f;
    carAxleTable[17].rearAxleX = 3.95f;

    trafficAxleTable[0].frontAxleX = 4.6f;
    trafficAxleTable[0].rearAxleX = 4.6f;
    trafficAxleTable[1].frontAxleX = 6.2f;
    trafficAxleTable[1].rearAxleX = 6.2f;

    trafficLightLayouts[0][0].Set(3.05f, 0.4f, 1.0f);
    trafficLightLayouts[0][1].Set(-4.1f, 0.7f, 1.35f);
    trafficLightLayouts[0][2].Set(3.05f, 0.5f, 1.15f);
    trafficLightLayouts[0][3].Set(-4.1f, 0.5f, 1.35f);
    trafficLightLayouts[1][0].Set(4.0f, 0.52f, 1.12f);
    trafficLightLayouts[1][1].Set(-5.2f, 0.16f, 1.28f);
    trafficLightLayouts[1][2].Set(4.0f, 0.85f, 1.12f);
    trafficLightLayouts[1][3].Set(-5.2f, 0.16f, 1.43f);

    for (const PriceRowValues& r : kPriceRows) {
        // The enum value is the row index, so rows 6 to 8, which have no PriceRow, stay 0. As an
        // example, carPrices[5] becomes 16000.
        for (int i = 0; i < r.count; ++i) partPrices[r.row][i] = r.prices[i];
    }
}

void CommitPreviewCar()
{
    // The 17-word copy below stops before model, so the owned model is kept here and
    // ownedCar.model is not updated.
    career.ownedCarModel = previewCar.model;
    CopyCarWords(career.ownedCar, previewCar, 17);
    SaveCareer();
}

void RestoreOwnedCar()
{
    CopyCarWords(previewCar, career.ownedCar, 17);
    // The copied words do not include model; without this line previewCar would keep the model
    // shown before.
    previewCar.model = career.ownedCarModel;
}

void LoadCatalogueCar(int32_t model)
{
    // Keeps the catalogue index in range: -1 loads model 0 and 20 loads model 17.
    model = Clamp(model, 0, kCarModelCount - 1);
    // Stops before package, because the catalogue's package word may hold a value read from the
    // file.
    CopyCarWords(previewCar, carCatalogue[model], 16);
    previewCar.package = 0;
    previewCar.model = model;
}

float ShownRating(float rating, int32_t package)
{
    float shown = rating + 0.05f * static_cast<float>(package);
    // Rating 0.75 with package 2 shows 0.85; 0.9 with package 4 would reach 1.1 and shows 1.0.
    // There is no lower limit.
    return shown > 1.0f ? 1.0f : shown;
}

void MakeBuiltInCareer(CareerRecord& rec)
{
    // Comes first because FillCatalogue skips package and ResetCareerFields skips several fields;
    // those rely on this zero.
    std::memset(&rec, 0, sizeof rec);
    FillCatalogue(rec.carCatalogue);
    // Needs the filled catalogue. A whole-struct copy, so unlike CopyCarWords it takes model too.
    rec.ownedCar = rec.carCatalogue[0];
    rec.raceKind = RaceKindCircle;
    rec.askName = 1;
    ResetCareerFields(rec);
    // Indexes 28 and 29 lie past the seven episodes of four and are not set by ResetCareerFields:
    // circle and speed.
    rec.raceKinds[28] = 0;
    rec.raceKinds[29] = 1;
}

void ClampCareerRecord(CareerRecord& rec)
{
    // Money and rating only ever grow or shrink by award steps; a value that is not a number would
    // stay so for good.
    if (!std::isfinite(rec.money)) rec.money = 0.0f;
    // Infinities also become 0, not just NaN.
    if (!std::isfinite(rec.rating)) rec.rating = 0.0f;
    ClampCarRecord(rec.ownedCar);
    // Package alone is enough here: InitGameTables rewrites the other catalogue words.
    for (CarRecord& car : rec.carCatalogue) car.package = Clamp(car.package, 0, kPackageCount - 1);
    rec.gameMode = Clamp(rec.gameMode, 0, kGameModeCount - 1);
    rec.raceKind = Clamp(rec.raceKind, 0, kRaceKindCount - 1);
    rec.ownedCarModel = Clamp(rec.ownedCarModel, 0, kCarsForSale - 1);
    rec.raceInEpisode = Clamp(rec.raceInEpisode, 1, 4);
    // With episode at most 6, the highest race index is 4 * 6 + 3 = 27, inside the 30-entry race
    // arrays.
    rec.episode = Clamp(rec.episode, 0, 6);
    rec.topEpisode = Clamp(rec.topEpisode, 0, 6);
    for (int i = 0; i < kRaceNumberCount; ++i) {
        rec.raceResult[i] = Clamp(rec.raceResult[i], 0, kRaceResultCount - 1);
        rec.raceKinds[i] = Clamp(rec.raceKinds[i], 0, kRaceKindCount - 1);
    }
    // A name that already has a zero within its 9 bytes is untouched; otherwise the last byte is
    // given up for the terminator.
    if (std::memchr(rec.playerName, 0, sizeof rec.playerName) == nullptr) rec.playerName[kPlayerNameSize - 1] = 0;
    rec.playerNameLength = Clamp(rec.playerNameLength, 0, kPlayerNameMaxLetters);
    rec.chaseEpisode = Clamp(rec.chaseEpisode, 1, 10);
    rec.chaseEpisodesUnlocked = Clamp(rec.chaseEpisodesUnlocked, 1, 10);
    // A police model, or 0 as a new career leaves it (the chase drum sets it before it is used).
    if (rec.chaseCarModel != 0) rec.chaseCarModel = Clamp(rec.chaseCarModel, kFirstPoliceModel, kFirstPoliceModel + 1);
    rec.quickRaceNumber = Clamp(rec.quickRaceNumber, 1, 15);
    rec.quickRaceCar = Clamp(rec.quickRaceCar, 0, kCarsForSale - 1);
}

void CareerToFileBytes(const CareerRecord& rec, uint8_t out[kCareerFileSize])
{
    std::memcpy(out, &rec, kCareerFileSize);
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < kCareerFileSize; i += 4) {
            // Text must keep its byte order: swapping the name's first group would turn "Play"
            // into "yalP".
            if (!IsByteField(i)) std::reverse(out + i, out + i + 4);
        }
    }
}

void CareerFromFileBytes(CareerRecord& rec, const uint8_t* bytes, size_t count)
{
    // Input beyond the record's size is ignored.
    count = std::min(count, static_cast<size_t>(kCareerFileSize));
    uint8_t image[kCareerFileSize];
    CareerToFileBytes(rec, image);  // the file image of the current contents
    // The overlay happens in file byte order, so a short input may end even inside a word. Bytes
    // past count keep the record's current values, and count 0 leaves the record unchanged. Ranges
    // are not checked here; ClampCareerRecord does that.
    std::memcpy(image, bytes, count);
    std::memcpy(&rec, image, kCareerFileSize);
    if constexpr (std::endian::native == std::endian::big) {
        // Swaps the words back to host order in place, skipping the same byte fields as
        // CareerToFileBytes, so the two functions undo each other.
        auto* raw = reinterpret_cast<uint8_t*>(&rec);
        for (size_t i = 0; i < kCareerFileSize; i += 4) {
            if (!IsByteField(i)) std::reverse(raw + i, raw + i + 4);
        }
    }
}
