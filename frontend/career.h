// The career record (saved byte for byte as "career.inf"), the car records and the game's fixed
// tables: catalogue, prices, axles and traffic lights. Process lifetime. The career is read on the
// main thread before the worker starts; the worker fills the tables once in the start-up load; the
// menus (main thread) edit the career and previewCar only while no load request is pending.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/vecmath.h"

// One car: ratings, parts, paint, package and model. 72 bytes, part of the career file.
struct CarRecord {
    float acceleration;  // 0x00 acceleration rating; becomes enginePower
    float topSpeed;      // 0x04 speed rating
    float handling;      // 0x08 handling rating
    int32_t scoop;       // 0x0c index into PriceRowScoop
    int32_t compressor;  // 0x10 PriceRowCompressor
    int32_t spoiler;     // 0x14 PriceRowSpoiler
    int32_t bodyKit;     // 0x18 PriceRowBodyKit
    int32_t lights;      // 0x1c PriceRowLights
    int32_t wheels;      // 0x20 PriceRowWheels, front and rear
    int32_t decals2;     // 0x24 decal of the second set, 0..120
    int32_t decals1;     // 0x28 decal of the first set, 0..120
    float paintRed;      // 0x2c 0..1
    float paintGreen;    // 0x30 0..1
    float paintBlue;     // 0x34 0..1
    int32_t neon;        // 0x38 0..20
    int32_t reserved;    // 0x3c 0 in the catalogue
    int32_t package;     // 0x40 tuning package 0..4, each step +0.05 on the shown ratings
    int32_t model;       // 0x44 car model 0..17
};
static_assert(sizeof(CarRecord) == 72);
static_assert(offsetof(CarRecord, scoop) == 0x0c && offsetof(CarRecord, paintRed) == 0x2c &&
              offsetof(CarRecord, neon) == 0x38 && offsetof(CarRecord, package) == 0x40 &&
              offsetof(CarRecord, model) == 0x44);

constexpr int kCarModelCount = 18;      // 0..14 for sale, 15 and 16 police cars, 17 unused
constexpr int kCarsForSale = 15;
constexpr int kFirstPoliceModel = 15;   // the two police cars: 15 and 16
constexpr int kRaceNumberCount = 30;    // race numbers 1..30
constexpr int kPlayerNameSize = 9;      // at most 7 letters and a terminating zero
constexpr int kPlayerNameMaxLetters = 7;

// The whole career file: 2,476 bytes, little-endian on disk.
struct CareerRecord {
    CarRecord ownedCar;                         // 0x000 the bought car; its model word is not kept
    CarRecord carCatalogue[kCarModelCount];     // 0x048 rewritten by InitGameTables at every start
    int32_t gameMode;                           // 0x558 GameMode
    int32_t raceKind;                           // 0x55c RaceKind of the race being set up or run
    uint8_t askName;                            // 0x560 "Career" opens the name entry when set
    uint8_t reservedA[3];                       // 0x561
    int32_t ownedCarModel;                      // 0x564 model of the owned car
    int32_t reserved1;                          // 0x568
    int32_t raceInEpisode;                      // 0x56c 1..4
    int32_t episode;                            // 0x570 0..6
    int32_t topEpisode;                         // 0x574 highest open episode 0..6
    int32_t raceResult[kRaceNumberCount];       // 0x578 RaceResult by race number - 1
    int32_t raceWins[kRaceNumberCount];         // 0x5f0
    int32_t raceStarts[kRaceNumberCount];       // 0x668
    int32_t raceTopSpeed[kRaceNumberCount];     // 0x6e0 best speed-trap score
    int32_t raceBestMinutes[kRaceNumberCount];  // 0x758 record time, minutes
    int32_t raceBestSeconds[kRaceNumberCount];  // 0x7d0 0..59
    int32_t raceBestHundredths[kRaceNumberCount];  // 0x848 0..99
    int32_t raceKinds[kRaceNumberCount];        // 0x8c0 RaceKind by race number - 1
    float rating;                               // 0x938 never below 0 after an award
    float money;                                // 0x93c
    char playerName[kPlayerNameSize];           // 0x940 Windows-1251 letters, zero-terminated
    uint8_t reservedB[3];                       // 0x949
    int32_t playerNameLength;                   // 0x94c letters typed so far 0..7
    int32_t reserved2;                          // 0x950
    int32_t chaseEpisode;                       // 0x954 1..10
    int32_t chaseEpisodesUnlocked;              // 0x958 1..10
    int32_t reserved3;                          // 0x95c
    int32_t reserved4;                          // 0x960
    int32_t chaseCarModel;                      // 0x964 police car model of the police-chase mode
    int32_t reserved5[15];                      // 0x968
    int32_t quickRaceNumber;                    // 0x9a4 1..15
    int32_t quickRaceCar;                       // 0x9a8 0..14
};
constexpr int kCareerFileSize = 2476;
static_assert(sizeof(CareerRecord) == kCareerFileSize);
static_assert(offsetof(CareerRecord, carCatalogue) == 0x048 && offsetof(CareerRecord, gameMode) == 0x558 &&
              offsetof(CareerRecord, askName) == 0x560 && offsetof(CareerRecord, ownedCarModel) == 0x564 &&
              offsetof(CareerRecord, raceResult) == 0x578 && offsetof(CareerRecord, raceWins) == 0x5f0 &&
              offsetof(CareerRecord, raceStarts) == 0x668 && offsetof(CareerRecord, raceTopSpeed) == 0x6e0 &&
              offsetof(CareerRecord, raceBestMinutes) == 0x758 && offsetof(CareerRecord, raceBestSeconds) == 0x7d0 &&
              offsetof(CareerRecord, raceBestHundredths) == 0x848 && offsetof(CareerRecord, raceKinds) == 0x8c0 &&
              offsetof(CareerRecord, rating) == 0x938 && offsetof(CareerRecord, money) == 0x93c &&
              offsetof(CareerRecord, playerName) == 0x940 && offsetof(CareerRecord, playerNameLength) == 0x94c &&
              offsetof(CareerRecord, chaseEpisode) == 0x954 && offsetof(CareerRecord, chaseCarModel) == 0x964 &&
              offsetof(CareerRecord, reserved5) == 0x968 && offsetof(CareerRecord, quickRaceNumber) == 0x9a4 &&
              offsetof(CareerRecord, quickRaceCar) == 0x9a8);

enum GameMode : int32_t {
    GameModeCareer = 0,
    GameModeQuickRace = 1,
    GameModePoliceChase = 2,
};
constexpr int kGameModeCount = 3;

enum RaceKind : int32_t {
    RaceKindCircle = 0,   // laps
    RaceKindSpeed = 1,    // speed traps
    RaceKindPursuit = 2,  // a police car hunts the racers
    RaceKindChase = 3,    // the player drives the police car
};
constexpr int kRaceKindCount = 4;

enum RaceResult : int32_t {
    RaceResultNotRated = 0,  // police-chase races: not complete
    // 1 to 3: the best place reached; police-chase races store 1 when completed
    RaceResultOutsider = 4,
};
constexpr int kRaceResultCount = 5;

extern CareerRecord career;
extern CarRecord (&carCatalogue)[kCarModelCount];  // career.carCatalogue
extern CarRecord previewCar;                       // the car shown in the garage; never saved

// Names shown by the car market and the quick race, models 0..14.
extern const char* const carModelNames[kCarsForSale];

// Prices in whole currency units.
enum PriceRow : int32_t {
    PriceRowBodyKit = 0,
    PriceRowSpoiler = 1,
    PriceRowScoop = 2,
    PriceRowCompressor = 3,
    PriceRowLights = 4,
    PriceRowPackage = 5,
    PriceRowWheels = 9,
    PriceRowCars = 10,
};
constexpr int kPriceRowCount = 11;
constexpr int kPriceItemCount = 21;
constexpr int kPackageCount = 5;  // packages 0..4
extern int32_t partPrices[kPriceRowCount][kPriceItemCount];
extern int32_t (&carPrices)[kPriceItemCount];  // partPrices[PriceRowCars], by model

// Axle distances of a car body, model units.
struct AxleRecord {
    float frontAxleX;       // front axle ahead of the body origin
    float frontTrackExtra;  // added to the fixed half-track of 1.15 for the front wheels; 0
    float rearAxleX;        // rear axle behind the body origin
    float rearTrackExtra;   // the same for the rear wheels; 0
};
static_assert(sizeof(AxleRecord) == 16);

constexpr int kTrafficBodyTypeCount = 2;
constexpr int kTrafficLightPoints = 4;  // 0 and 2 front, 1 and 3 rear; each drawn at +z and -z
extern AxleRecord carAxleTable[kCarModelCount];
extern AxleRecord trafficAxleTable[kTrafficBodyTypeCount];
extern Vec3 trafficLightLayouts[kTrafficBodyTypeCount][kTrafficLightPoints];  // x forward, y up, z side

// Resets the career to a new one and saves the career file.
void StartNewCareer();
// Fills carCatalogue (every word but package), the axle and light tables and the price rows.
void InitGameTables();
// Makes previewCar the owned car and saves the career file.
void CommitPreviewCar();
// Puts the owned car into previewCar.
void RestoreOwnedCar();
// Puts catalogue car model (clamped to 0..17) into previewCar with package 0.
void LoadCatalogueCar(int32_t model);

// A shown rating: rating + 0.05 per package step, held at 1.0.
float ShownRating(float rating, int32_t package);

// The new-career values of every field StartNewCareer sets, without saving.
void ResetCareerFields(CareerRecord& rec);
// The career used when neither copy of the file can be read (and the content of the shipped copy):
// a zeroed record with the catalogue, the owned car equal to catalogue model 0, a new career.
void MakeBuiltInCareer(CareerRecord& rec);
// Clamps every value of a record read from a file that indexes a table or forms a race number,
// and terminates the player's name; in-range records are left byte for byte as they were.
void ClampCareerRecord(CareerRecord& rec);

// The file bytes of a record (little-endian whatever the host) and back.
void CareerToFileBytes(const CareerRecord& rec, uint8_t out[kCareerFileSize]);
void CareerFromFileBytes(CareerRecord& rec, const uint8_t* bytes, size_t count);  // fills the front
