// Route files and the car light table, from fixtures and from the generated base/.
#include "world_fixture.h"

#include "assets/route.h"

namespace {

// A route of count points; point i at (i, 10 + i, -i) with kind i % 6. claimed: the stored last index.
Bytes RouteFile(int count, int claimedLast, float base = 0.0f) {
    Bytes b;
    b.I32(claimedLast);
    // Each point takes 16 bytes, three floats and an integer; with base 0, point 2 is (2, 12, -2)
    // of kind 2.
    for (int i = 0; i < count; ++i) {
        b.F32(base + i);
        b.F32(10.0f + i);
        b.F32(-float(i));
        b.I32(i % 6);
    }
    return b;
}

// The fallback has two points, the first of kind 1 and the second more than 1 further along x, so
// the route still has a direction to follow.
void ExpectFallback() {
    EXPECT_EQ(racePathLastIndex, 1);
    EXPECT_EQ(racePath[0].kind, 1);
    EXPECT_GT(racePath[1].position.X() - racePath[0].position.X(), 1.0f);
}

}  // namespace

using RouteTest = TempFolderTest;

TEST_F(RouteTest, SinglePointFileGivesLastIndexZero)
{
    Bytes b = RouteFile(1, 0, 5.0f);
    // 4 bytes for the last index plus 16 for the single point.
    ASSERT_EQ(b.data.size(), 20u);
    b.WriteTo("base/world/races/3.ai");
    EXPECT_TRUE(LoadRacePath(3));
    EXPECT_EQ(racePathLastIndex, 0);
    EXPECT_FLOAT_EQ(racePath[0].position.X(), 5.0f);
    EXPECT_FLOAT_EQ(racePath[0].position.Y(), 10.0f);
    EXPECT_EQ(racePath[0].kind, 0);
}

TEST_F(RouteTest, ShorterRouteLeavesTheTailOfTheLongerOne)
{
    RouteFile(51, 50, 1000.0f).WriteTo("base/world/races/12.ai");
    RouteFile(21, 20, 0.0f).WriteTo("base/world/races/7.ai");
    ASSERT_TRUE(LoadRacePath(12));
    ASSERT_TRUE(LoadRacePath(7));
    EXPECT_EQ(racePathLastIndex, 20);
    EXPECT_FLOAT_EQ(racePath[20].position.X(), 20.0f);
    // Loading does not clear the array: point 21 is still that of race 12, so a reader must stop
    // at racePathLastIndex.
    EXPECT_FLOAT_EQ(racePath[21].position.X(), 1021.0f);
    EXPECT_FLOAT_EQ(racePath[50].position.X(), 1050.0f);
    EXPECT_EQ(racePath[50].kind, 50 % 6);
}

TEST_F(RouteTest, BadFilesNeverOverflowAndLeaveARunnableRoute)
{
    struct Case {
        const char* what;
        Bytes file;
        // The number of bytes of the file that reach the disk; SIZE_MAX writes it whole.
        size_t limit;
        bool fallback;       // else: the whole points read
        int lastIndex;
    };
    // The route holds 1000 points, so 1500 end at index 999. The cut case keeps the header, four
    // whole points and 7 bytes of the fifth, which gives last index 3. A negative count gives the
    // fallback even though five good points follow.
    const Case cases[] = {
        {"claims 1500 points, holds 1500", RouteFile(1500, 1499), SIZE_MAX, false, 999},
        {"claims 2^31-1 points, holds 3", RouteFile(3, 0x7fffffff), SIZE_MAX, false, 2},
        {"claims 10, cut inside point 4", RouteFile(10, 9), 4 + 16 * 4 + 7, false, 3},
        {"negative count", RouteFile(5, -1), SIZE_MAX, true, 1},
        {"header only", RouteFile(0, 4), SIZE_MAX, true, 1},
        {"two bytes", RouteFile(0, 4), 2, true, 1},
        {"empty file", RouteFile(0, 4), 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.file.WriteTo("base/world/races/9.ai", c.limit);
        // False means that the file was not taken whole; the points that were read may still form
        // a usable route.
        EXPECT_FALSE(LoadRacePath(9));
        EXPECT_EQ(racePathLastIndex, c.lastIndex);
        if (c.fallback) ExpectFallback();
        else EXPECT_FLOAT_EQ(racePath[c.lastIndex].position.X(), float(c.lastIndex));
    }
}

TEST_F(RouteTest, MissingFileAndRaceNumbersOutsideTheFilesGiveTheFallback)
{
    for (int race : {0, -3, 31, 1000, 5}) {   // 5 has no file here
        SCOPED_TRACE(race);
        // A stale value, so that the check fails if the fallback does not set the index.
        racePathLastIndex = 77;
        EXPECT_FALSE(LoadRacePath(race));
        ExpectFallback();
    }
}

using LightTableTest = TempFolderTest;

TEST_F(LightTableTest, ValuesLandAtTheirOffsets)
{
    Bytes b;
    // 216 floats are 18 x 4 x 3, and each value is its own index: entry [17][3][2] is (17 * 4 + 3)
    // * 3 + 2 = 215.
    for (int k = 0; k < 216; ++k) b.F32(float(k));
    ASSERT_EQ(b.data.size(), 864u);
    b.WriteTo("base/optica.ini");
    ASSERT_TRUE(LoadCarLightPositions());
    EXPECT_FLOAT_EQ(carLightPositions[17][3][2], 215.0f);   // byte offset 860
    EXPECT_FLOAT_EQ(carLightPositions[1][2][1], float((1 * 4 + 2) * 3 + 1));
    EXPECT_FLOAT_EQ(carLightPositions[0][0][0], 0.0f);
}

TEST_F(LightTableTest, ShortOrMissingFileLeavesAZeroTable)
{
    Bytes b;
    // Starts at 1 so that the first entry is not zero in the file, and a zero found later must
    // come from clearing.
    for (int k = 0; k < 216; ++k) b.F32(float(k + 1));
    for (size_t limit : {size_t(0), size_t(100), size_t(863)}) {
        SCOPED_TRACE(limit);
        b.WriteTo("base/optica.ini");
        // Fills the table from the whole file first; otherwise it might be zero before the short
        // file is tried.
        ASSERT_TRUE(LoadCarLightPositions());
        b.WriteTo("base/optica.ini", limit);
        EXPECT_FALSE(LoadCarLightPositions());
        EXPECT_EQ(carLightPositions[0][0][0], 0.0f);
        EXPECT_EQ(carLightPositions[17][3][2], 0.0f);
    }
    std::filesystem::remove("base/optica.ini");
    EXPECT_FALSE(LoadCarLightPositions());
}

// The generated data: every route loads whole, fits, and has checkpoints; the light table is whole.
TEST(GeneratedRoutes, EveryRaceRouteAndTheLightTableLoad)
{
    // Reads the real base/ in the working directory, not a temporary folder, and skips where it
    // has not been generated.
    if (!std::filesystem::exists("base/world/races/1.ai")) GTEST_SKIP() << "no generated base/ here";
    for (int race = 1; race <= 30; ++race) {
        SCOPED_TRACE(race);
        ASSERT_TRUE(LoadRacePath(race));
        // With a single point the loop below would compare it with itself and find no distance.
        EXPECT_GE(racePathLastIndex, 1);
        int checkpoints = 0;
        for (int i = 0; i <= racePathLastIndex; ++i) {
            const int k = racePath[i].kind;
            checkpoints += (k == 1 || k == 4 || k == 5);
            // The last point is followed by the first, so the closing step is checked as well; two
            // equal neighbours would give a step without direction.
            const RacePathPoint& next = racePath[i == racePathLastIndex ? 0 : i + 1];
            EXPECT_FALSE((next.position - racePath[i].position).IsZero()) << "point " << i;
        }
        EXPECT_GT(checkpoints, 0);
    }
    EXPECT_TRUE(LoadCarLightPositions());
}
