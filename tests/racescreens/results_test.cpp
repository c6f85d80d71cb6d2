// The results table as the pass prints it from the cars a race left: the time a car short of the
// leader is charged with its carries, the order by progress (equal progress keeps car order), the
// pursuit's three rows, the speed-trap rows, and the player's name printed as typed.
#include "racescreens.h"

namespace {

using namespace racescreens;

// What a race leaves of one car, as far as the progress-ordered tables need it. The speed-trap
// scores are not part of it, so that test writes them to raceCars itself.
struct CarLine {
    float progress;
    RaceTime raceTime;
    RaceTime bestLap;
};

// The position in the list is the car number, and the tests tie names to it: 0 is the player, 1
// BlackJack, 2 Digger, 3 Micky. Fields of raceCars not assigned here keep what an earlier test
// left.
void SetCars(const CarLine (&cars)[MaxRaceCars])
{
    for (int c = 0; c < MaxRaceCars; c++) {
        raceCars[c].progress = cars[c].progress;
        raceCars[c].raceTime = cars[c].raceTime;
        raceCars[c].bestLap = cars[c].bestLap;
    }
}

// One settled pass of the results table for a race kind; the texts it printed.
void ShowTable(int32_t raceKind, TextCapture& texts)
{
    career.raceKind = raceKind;
    ShowScreen(ScreenFinishTable);
    // The capture may still hold an earlier table's texts, as in the pursuit test, where stale
    // rows would break the counts of zero.
    texts.Clear();
    Pass();
}

// Rows are 35 units apart going down, so row 1 is at 303. TextAt compares coordinates exactly;
// these whole numbers are exact as floats.
float RowY(int r) { return 338.0f - 35.0f * r; }
// Names are printed one unit higher than the rest of their row: 339 against 338 in row 0.
std::string NameOfRow(const TextCapture& t, int r) { return TextOrNone(t, 270.0f, 339.0f - 35.0f * r); }
std::string RaceTimeOfRow(const TextCapture& t, int r) { return TextOrNone(t, 415.0f, RowY(r)); }

using RaceScreensResults = RaceScreensTest;

TEST_F(RaceScreensResults, CircuitRowsChargeTheGapWithCarriesAndKeepCarOrderOnTies)
{
    struct Case {
        const char* why;
        CarLine cars[MaxRaceCars];
        // Indexed by table row, not by car number like cars above.
        const char* names[MaxRaceCars];      // rows top to bottom
        const char* raceTimes[MaxRaceCars];
    };
    // The same best lap for every car: it must come out as 0:58.31 in each row, so the gap charged
    // to the race time must not reach this column.
    const RaceTime lap = Time(0, 58, 31.0f);
    // The charge is 25 hundredths per unit of progress behind the leader. In the second case car 1
    // is 1.0 behind, so 75 + 25 = 100 carries to 1:00.00, while car 2 is 2.0 behind and 49 + 50 =
    // 99 stays at 1:30.99.
    const Case cases[] = {
        {"0.9 behind: 80 + 22.5 = 102.5 hundredths carry into 60 seconds, which carry into 2:00.02",
         {{10.0f, Time(1, 59, 80.0f), lap}, {9.1f, Time(1, 59, 80.0f), lap}, {10.0f, Time(1, 50, 99.0f), lap},
          {10.0f, Time(1, 52, 0.0f), lap}},
         {"Ace", "Digger", "Micky", "BlackJack"},
         {" 1:59.80", " 1:50.99", " 1:52.00", " 2:00.02"}},
        {"exactly 100 hundredths carry to a second and exactly 60 seconds to a minute; no carry below",
         {{8.0f, Time(0, 59, 75.0f), lap}, {7.0f, Time(0, 59, 75.0f), lap}, {6.0f, Time(1, 30, 49.0f), lap},
          {8.0f, Time(0, 58, 0.0f), lap}},
         {"Ace", "Micky", "BlackJack", "Digger"},
         {" 0:59.75", " 0:58.00", " 1:00.00", " 1:30.99"}},
        {"equal progress keeps car order, also when a third car passes both",
         {{1.0f, Time(0, 10, 0.0f), lap}, {1.0f, Time(0, 11, 0.0f), lap}, {2.0f, Time(0, 12, 0.0f), lap},
          {0.0f, Time(0, 13, 0.0f), lap}},
         {"Digger", "Ace", "BlackJack", "Micky"},
         {" 0:12.00", " 0:10.25", " 0:11.25", " 0:13.50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetCars(c.cars);
        TextCapture texts;
        ShowTable(RaceKindCircle, texts);
        for (int r = 0; r < MaxRaceCars; r++) {
            EXPECT_EQ(NameOfRow(texts, r), c.names[r]) << "row " << r;
            EXPECT_EQ(RaceTimeOfRow(texts, r), c.raceTimes[r]) << "row " << r;
            EXPECT_EQ(TextOrNone(texts, 535.0f, RowY(r)), " 0:58.31") << "best lap of row " << r;
            char place[16];
            // The place is padded to two characters, giving " 1 Place" with a leading space; the
            // counts in the pursuit test rely on that spelling.
            std::snprintf(place, sizeof place, "%2i Place", r + 1);
            EXPECT_EQ(TextOrNone(texts, 150.0f, RowY(r)), place);
        }
        // Alternate rows in grey and light grey, the headers above them.
        EXPECT_EQ(TextAt(texts, 270.0f, 339.0f)->colour, TextGrey);
        EXPECT_EQ(TextAt(texts, 270.0f, 304.0f)->colour, TextLightGrey);
        EXPECT_EQ(TextOrNone(texts, 425.0f, 370.0f), "Race Time");
        EXPECT_EQ(TextOrNone(texts, 545.0f, 370.0f), "Best Lap");
    }
}

// Were the police car the leader, BlackJack would be charged for 83 units. Among the three, Digger
// is 1.0 behind (25 hundredths) and Ace 2.0 (50), and Ace stays last although its time is the
// shortest.
TEST_F(RaceScreensResults, PursuitListsThreeRacersAndAChaseNoTable)
{
    // The police car (car 3) leads on progress, yet neither counts nor shows.
    SetCars({{5.0f, Time(2, 0, 0.0f), {}}, {7.0f, Time(2, 1, 0.0f), {}}, {6.0f, Time(2, 2, 0.0f), {}},
             {90.0f, Time(2, 3, 0.0f), {}}});
    TextCapture texts;
    ShowTable(RaceKindPursuit, texts);
    EXPECT_EQ(NameOfRow(texts, 0), "BlackJack");
    EXPECT_EQ(RaceTimeOfRow(texts, 0), " 2:01.00");   // the leader of the three keeps its time
    EXPECT_EQ(NameOfRow(texts, 1), "Digger");
    EXPECT_EQ(RaceTimeOfRow(texts, 1), " 2:02.25");
    EXPECT_EQ(NameOfRow(texts, 2), "Ace");
    EXPECT_EQ(RaceTimeOfRow(texts, 2), " 2:00.50");
    EXPECT_EQ(NameOfRow(texts, 3), "<none>");
    EXPECT_EQ(texts.Count("Micky"), 0);
    EXPECT_EQ(texts.Count(" 4 Place"), 0);

    ShowTable(RaceKindChase, texts);
    EXPECT_NE(texts.Find("Finish Table"), nullptr);
    EXPECT_EQ(texts.Count(" 1 Place"), 0);
    EXPECT_EQ(texts.Count("Position"), 0);
}

TEST_F(RaceScreensResults, SpeedTrapRowsFollowTheAverageWithTheirOwnScores)
{
    // Cars 1 and 3 tie at 150. Car 1 stays first despite its lower best of 162 against 171, so the
    // best score does not settle a tie.
    const int32_t averages[MaxRaceCars] = {120, 150, 90, 150};
    const int32_t best[MaxRaceCars] = {131, 162, 95, 171};
    for (int c = 0; c < MaxRaceCars; c++) {
        raceCars[c].trapAverage = averages[c];
        raceCars[c].trapBest = best[c];
        // Rising with the car number, so an order by progress would put Micky first and fail the
        // name checks.
        raceCars[c].progress = float(c);   // progress plays no part here
    }
    TextCapture texts;
    ShowTable(RaceKindSpeed, texts);
    const char* names[] = {"BlackJack", "Micky", "Ace", "Digger"};
    const char* bests[] = {"162 km/h", "171 km/h", "131 km/h", "95 km/h"};
    const char* averagesShown[] = {"150 km/h", "150 km/h", "120 km/h", "90 km/h"};
    for (int r = 0; r < MaxRaceCars; r++) {
        EXPECT_EQ(NameOfRow(texts, r), names[r]) << "row " << r;
        EXPECT_EQ(TextOrNone(texts, 415.0f, RowY(r)), bests[r]) << "row " << r;
        EXPECT_EQ(TextOrNone(texts, 535.0f, RowY(r)), averagesShown[r]) << "row " << r;
    }
    EXPECT_EQ(TextOrNone(texts, 420.0f, 378.0f), "Max");
    EXPECT_EQ(TextOrNone(texts, 540.0f, 378.0f), "Average");
    EXPECT_EQ(texts.Count("speed"), 2);
    EXPECT_EQ(texts.Count("Race Time"), 0);
}

TEST_F(RaceScreensResults, ThePlayersNameIsShownAsTyped)
{
    // Falling progress keeps the player's car in row 0, where the name is read.
    SetCars({{3.0f, {}, {}}, {2.0f, {}, {}}, {1.0f, {}, {}}, {0.0f, {}, {}}});
    const char* const names[] = {"", "%s%n%x", "Zoe1234"};   // empty, format letters, seven letters
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::memset(career.playerName, 0, sizeof career.playerName);
        std::strcpy(career.playerName, name);
        TextCapture texts;
        ShowTable(RaceKindCircle, texts);
        EXPECT_EQ(NameOfRow(texts, 0), name);
    }
}

}  // namespace
