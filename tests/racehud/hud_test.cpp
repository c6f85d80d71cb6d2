// The race HUD: the rev counter's and speed's values, the fading alpha, the rows of each race kind as
// the HUD formats them, and the frame drawn: the scene with its bloom, the bar gauge, the trap place
// that the finish reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/banners.h"
#include "hud/racehud.h"
#include "racehud_gl.h"
#include "render/renderer.h"

namespace {

// A 64 x 32 face (two bands of rows each), transparent but for the given texels.
struct FaceTexel {
    int x, y;
};
DialSpans SpansOf(std::initializer_list<FaceTexel> shown, int margin)
{
    std::vector<uint8_t> rgba(64 * 32 * 4, 0);
    for (const FaceTexel& t : shown) rgba[(size_t(t.y) * 64 + size_t(t.x)) * 4 + 3] = 1;
    DialSpans spans;
    FindDialSpans(rgba.data(), 64, 32, margin, spans);
    return spans;
}

// Runs of one half and band as "lo-hi lo-hi".
std::string Runs(const DialSpans& s, int side, int band)
{
    std::string text;
    for (int r = 0; r < s.runs[side][band]; r++)
        text += (r ? " " : "") + std::to_string(s.lo[side][band][r]) + "-" + std::to_string(s.hi[side][band][r]);
    return text;
}

TEST(DialSpans, CoverWhatFilteringReachesFromEveryShowingTexel)
{
    // One texel inside the left half: its columns +- 2 in its band and the bands within 2 rows.
    const DialSpans inner = SpansOf({{10, 13}}, 2);
    for (int band = 0; band < kDialBands; band++) {
        const bool near = band >= 5 && band <= 7;   // rows 10..15 reach row 13
        EXPECT_EQ(Runs(inner, 0, band), near ? "8-13" : "") << band;
        EXPECT_EQ(Runs(inner, 1, band), "") << band;
    }

    // A texel of the overlay beside the seam reaches the dial's last columns, and the other way.
    EXPECT_EQ(Runs(SpansOf({{33, 0}}, 2), 0, 0), "31-32");
    EXPECT_EQ(Runs(SpansOf({{33, 0}}, 2), 1, 0), "32-36");
    EXPECT_EQ(Runs(SpansOf({{31, 0}}, 2), 1, 0), "32-34");

    // The face repeats: the last column reaches the first, the first row the last band.
    const DialSpans corner = SpansOf({{63, 0}}, 2);
    EXPECT_EQ(Runs(corner, 0, 0), "0-2");
    EXPECT_EQ(Runs(corner, 0, 15), "0-2");
    EXPECT_EQ(Runs(corner, 1, 15), "61-64");
    EXPECT_EQ(Runs(corner, 0, 7), "");

    // More runs than a band keeps: the last one reaches over the rest.
    EXPECT_EQ(Runs(SpansOf({{2, 4}, {8, 4}, {14, 4}, {20, 4}, {26, 4}}, 1), 0, 2), "1-4 7-10 13-16 19-28");
}

TEST(RaceHud, GearSpeedTimeAndAlpha)
{
    const struct {
        int32_t gear;
        const char* text;
    } gears[] = {{-1, " R"}, {0, " N"}, {3, " 3"}, {5, " 5"}};
    for (const auto& g : gears) {
        char text[8];
        FormatGear(g.gear, text, sizeof text);
        EXPECT_STREQ(text, g.text);
    }
    EXPECT_EQ(ShownSpeed(10.0f), 66);
    EXPECT_EQ(ShownSpeed(0.0f), 0);
    EXPECT_EQ(ShownSpeed(50.0f), 462);

    char time[kHudTextSize];
    FormatHudTime({1, 5, 7.99f}, time, sizeof time);
    EXPECT_STREQ(time, " 1:05.07");
    FormatHudTime({12, 59, 99.99f}, time, sizeof time);
    EXPECT_STREQ(time, "12:59.99");

    const struct {
        bool over;
        float timer, alpha;
    } alphas[] = {{false, 0.7f, 1.0f}, {true, 0.0f, 1.0f}, {true, 0.25f, 0.75f}, {true, 1.0f, 0.0f}, {true, 3.0f, 0.0f}};
    for (const auto& a : alphas) EXPECT_FLOAT_EQ(HudAlpha(a.over, a.timer), a.alpha) << a.over << " " << a.timer;
}

TEST(RaceHud, RevCounterTargetAndSmoothing)
{
    // The needle turns by 150 - target: 150 degrees at 1000 rpm and below, -90 from about 7315.8 rpm.
    const struct {
        float rpm, target;
    } cases[] = {{0.0f, 0.0f}, {1000.0f, 0.0f}, {3000.0f, 76.0f}, {7315.8f, 240.0f}, {9000.0f, 240.0f}};
    for (const auto& c : cases) EXPECT_NEAR(TachoTarget(c.rpm), c.target, 1e-3f) << c.rpm;

    EXPECT_EQ(SmoothTachoAngle(10.0f, 120.0f, 1.0f), 120.0f);          // rising: at once
    EXPECT_FLOAT_EQ(SmoothTachoAngle(200.0f, 100.0f, 1.0f), 198.8f);   // falling: 1.2 % of the gap a unit
    EXPECT_FLOAT_EQ(SmoothTachoAngle(200.0f, 100.0f, 2.0f), 197.6f);
    float angle = 240.0f;
    for (int i = 0; i < 100; i++) angle = SmoothTachoAngle(angle, 0.0f, 1.0f);
    EXPECT_GT(angle, 60.0f);   // a second later the sweep is still on its way down
    EXPECT_LT(angle, 90.0f);
}

struct Row {
    std::string text;
    float x, y;
    int32_t colour;
};

std::vector<Row> Rows(const HudBlock& block)
{
    std::vector<Row> rows;
    for (int i = 0; i < block.textCount; i++)
        rows.push_back({block.texts[i].text, block.texts[i].x, block.texts[i].y, block.texts[i].colour});
    return rows;
}

const Row* Find(const std::vector<Row>& rows, float x, float y)
{
    for (const Row& r : rows)
        if (r.x == x && r.y == y) return &r;
    return nullptr;
}

std::string TextAt(const std::vector<Row>& rows, float x, float y)
{
    const Row* r = Find(rows, x, y);
    return r ? r->text : "<none>";
}

class RaceKindRows : public ::testing::Test {
protected:
    void SetUp() override {
        for (RaceCarStatus& s : status) s = RaceCarStatus{};
        status[0].place = 2;
        status[0].raceTime = {2, 3, 45.6f};
        status[0].lapTime = {0, 31, 2.0f};
        status[0].bestLap = {0, 29, 99.9f};
        const float progress[] = {30.0f, 40.0f, 10.0f, 20.0f};
        for (int i = 0; i < MaxRaceCars; i++) status[i].progress = progress[i];
    }
    std::vector<Row> Build(int32_t kind, int32_t* place = nullptr) {
        BuildRaceKindBlock(kind, status, name, kRaceLaps, block, place);
        return Rows(block);
    }
    RaceCarStatus status[MaxRaceCars];
    const char name[kPlayerNameSize] = "Ace";
    HudBlock block;
};

TEST_F(RaceKindRows, CircuitRankingTimesAndLapCounter)
{
    const std::vector<Row> rows = Build(RaceKindCircle);
    EXPECT_EQ(TextAt(rows, 47, 540), "Lap");
    EXPECT_EQ(TextAt(rows, 85, 542), " 1/ 4");   // lap 0 on the grid shows lap 1
    EXPECT_EQ(TextAt(rows, 753, 542), " 2 / 4");
    EXPECT_EQ(TextAt(rows, 753, 520), "BlackJack 1");
    EXPECT_EQ(TextAt(rows, 753, 500), "Ace 2");
    EXPECT_EQ(TextAt(rows, 753, 480), "Micky 3");
    EXPECT_EQ(TextAt(rows, 753, 460), "Digger 4");
    EXPECT_EQ(Find(rows, 753, 500)->colour, TextLightGrey);
    EXPECT_EQ(Find(rows, 753, 520)->colour, TextGrey);
    EXPECT_EQ(TextAt(rows, 45, 520), "Race");
    EXPECT_EQ(TextAt(rows, 95, 519), " 2:03.45");
    EXPECT_EQ(TextAt(rows, 95, 502), " 0:31.02");
    EXPECT_EQ(TextAt(rows, 45, 486), "Record");
    EXPECT_EQ(TextAt(rows, 95, 485), " 0:29.99");
    EXPECT_EQ(block.gaugeCount, 0);
}

TEST_F(RaceKindRows, SpeedTrapRanksByAverageAndGivesThePlayersPlace)
{
    const int32_t averages[] = {150, 180, 150, 120};
    for (int i = 0; i < MaxRaceCars; i++) status[i].trapAverage = averages[i];
    status[0].trapBest = 201;
    int32_t place = 1;
    const std::vector<Row> rows = Build(RaceKindSpeed, &place);
    // The exchange sort moves Digger up first; the player and Digger, equal, stay in car order.
    EXPECT_EQ(TextAt(rows, 753, 520), "BlackJack 180 km/h");
    EXPECT_EQ(TextAt(rows, 753, 500), "Ace 150 km/h");
    EXPECT_EQ(TextAt(rows, 753, 480), "Digger 150 km/h");
    EXPECT_EQ(TextAt(rows, 753, 460), "Micky 120 km/h");
    EXPECT_EQ(TextAt(rows, 753, 542), " 2 / 4");
    EXPECT_EQ(place, 2);
    EXPECT_EQ(TextAt(rows, 105, 502), "150 km/h");
    EXPECT_EQ(TextAt(rows, 105, 485), "201 km/h");
    EXPECT_EQ(TextAt(rows, 45, 520), "Average");

    int32_t untouched = 7;
    Build(RaceKindCircle, &untouched);
    EXPECT_EQ(untouched, 7);   // only the speed trap ranks the player itself
}

TEST_F(RaceKindRows, PursuitRanksThreeCarsUnderTheArrestMeter)
{
    status[0].arrestMeter = 42.7f;
    const std::vector<Row> rows = Build(RaceKindPursuit);
    EXPECT_EQ(TextAt(rows, 753, 542), " 2 / 3");
    EXPECT_EQ(TextAt(rows, 753, 520), "BlackJack 1");
    EXPECT_EQ(TextAt(rows, 753, 500), "Ace 2");
    EXPECT_EQ(TextAt(rows, 753, 480), "Digger 3");
    EXPECT_EQ(Find(rows, 753, 460), nullptr);   // the police car is not ranked
    EXPECT_EQ(TextAt(rows, 110, 484), "42");
    EXPECT_EQ(TextAt(rows, 45, 503), "Risk Of Arrest");
    ASSERT_EQ(block.gaugeCount, 1);
    EXPECT_FLOAT_EQ(block.gauges[0].x, 117.0f);
    EXPECT_FLOAT_EQ(block.gauges[0].y, 485.0f);
    EXPECT_NEAR(block.gauges[0].fraction, 0.427f, 1e-6f);
}

TEST_F(RaceKindRows, ChaseListsTheRacersWithTheirMeters)
{
    status[0].arrestedCount = 1;
    status[1].arrestMeter = 100.0f;
    status[2].arrestMeter = 55.5f;
    const std::vector<Row> rows = Build(RaceKindChase);
    EXPECT_EQ(TextAt(rows, 753, 542), " 1 / 3");
    EXPECT_EQ(TextAt(rows, 753, 520), "BlackJack");
    EXPECT_EQ(Find(rows, 753, 520)->colour, TextGrey);   // held: grey, 100 at its gauge
    EXPECT_EQ(TextAt(rows, 680, 504), "100");
    EXPECT_EQ(TextAt(rows, 753, 480), "Digger");
    EXPECT_EQ(Find(rows, 753, 480)->colour, TextLightGrey);
    EXPECT_EQ(TextAt(rows, 680, 464), "55");
    EXPECT_EQ(TextAt(rows, 680, 424), " 0");
    EXPECT_EQ(TextAt(rows, 45, 520), "Time");
    ASSERT_EQ(block.gaugeCount, 3);
    EXPECT_FLOAT_EQ(block.gauges[2].y, 425.0f);
    EXPECT_FLOAT_EQ(block.gauges[0].fraction, 1.0f);
    // Drawn racer by racer: each gauge right before its racer's name, then the value.
    const char* const names[3] = {"BlackJack", "Digger", "Micky"};
    for (int i = 0; i < 3; i++) {
        const int at = block.gauges[i].beforeText;
        ASSERT_LT(at + 1, block.textCount);
        EXPECT_STREQ(block.texts[at].text, names[i]);
        EXPECT_FLOAT_EQ(block.texts[at + 1].x, 680.0f);
    }
}

TEST_F(RaceKindRows, PlayerNameIsPrintedAsTextNeverAsAFormat)
{
    char hostile[kPlayerNameSize] = {'%', 's', '%', 'n', '%', 'x', 'A', 'B', 'C'};   // no terminator
    BuildRaceKindBlock(RaceKindCircle, status, hostile, kRaceLaps, block, nullptr);
    EXPECT_EQ(TextAt(Rows(block), 753, 500), "%s%n%xABC 2");
}

class HudFrame : public HudCanvas {
protected:
    void TearDown() override {
        if (gl.ok()) {
            for (GLuint* t : {&sceneTexture, &postTextureA})
                if (*t) glDeleteTextures(1, t);
            sceneTexture = postTextureA = 0;
        }
        HudCanvas::TearDown();
    }
    static GLuint SolidRectangle(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        return name;
    }
};

TEST_F(HudFrame, SceneIsCopiedAndTheBloomAddedUnscaled)
{
    resolutionIndex = 0;
    sceneTexture = SolidRectangle(1024, 768, 50, 100, 150);
    postTextureA = SolidRectangle(256, 192, 20, 20, 20);
    raceCountdown = 0;
    racePhaseTimer = 0.0f;
    DrawHud();
    canvas.Read();
    for (auto [x, y] : {std::pair{400, 250}, std::pair{250, 320}, std::pair{799, 0}}) {
        const Rgba p = canvas.Pixel(x, y);
        EXPECT_NEAR(p.r, 70, 2) << x << "," << y;
        EXPECT_NEAR(p.g, 120, 2);
        EXPECT_NEAR(p.b, 170, 2);
    }
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
}

// The face drawn in bands: a face showing everywhere (alpha 128, no layers, no needle) paints the
// whole dial square evenly, dial and overlay blended once each, and nothing beside it.
TEST_F(HudFrame, DialBandsPaintEveryPixelOfTheFaceOnce)
{
    std::vector<uint8_t> face(64 * 32 * 4);
    for (size_t i = 0; i < face.size(); i += 4) {
        face[i] = 200;
        face[i + 3] = 128;
    }
    TableTexture faceTexture(34, UploadNearest(64, 32, face));
    textureTable[34].width = 64;
    textureTable[34].height = 32;
    TableTexture needle(38, MakeSolidTexture(0, 0, 0, 0));
    canvas.Clear(0.0f, 0.4f, 0.0f);
    PushHudView();
    glDisable(GL_DEPTH_TEST);
    DrawHudDials(raceStatusDraw[0], 1.0f);
    PopHudView();
    canvas.Read();
    // Over the face twice: 102 green x (1 - a)^2, 200 red x (1 - (1 - a)^2), a = 128 / 255.
    for (int y = 12; y <= 208; y++) {
        const Rgba p = canvas.Pixel(600, y);
        EXPECT_NEAR(p.r, 150, 2) << y;
        EXPECT_NEAR(p.g, 25, 2) << y;
    }
    EXPECT_TRUE(canvas.IsBackground(600, 9));
    EXPECT_TRUE(canvas.IsBackground(600, 211));
    EXPECT_TRUE(canvas.IsBackground(579, 110));
    textureTable[34].width = textureTable[34].height = 0;
}

TEST_F(HudFrame, BarGaugeFillsFromTheLeftByTheFraction)
{
    // Upper half of the gauge texture red (background), lower half green (fill).
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            uint8_t* p = &rgba[size_t(y * 4 + x) * 4];
            p[0] = y >= 2 ? 255 : 0;
            p[1] = y < 2 ? 255 : 0;
            p[2] = 0;
            p[3] = 255;
        }
    TableTexture gauge(26, UploadNearest(4, 4, rgba));
    for (float fraction : {0.25f, 0.5f, 1.0f}) {
        canvas.Clear(0.0f, 0.0f, 0.0f);
        glLoadIdentity();
        glTranslatef(400.0f, 300.0f, 0.0f);
        DrawBarGauge(fraction, 1.0f);
        glTranslatef(-400.0f, -300.0f, 0.0f);
        canvas.Read();
        const int edge = 330 + int(140.0f * fraction);
        EXPECT_GT(canvas.Pixel(edge - 3, 300).g, 200) << fraction;
        if (fraction < 1.0f) {
            EXPECT_GT(canvas.Pixel(edge + 3, 300).r, 200) << fraction;
            EXPECT_LT(canvas.Pixel(edge + 3, 300).g, 50) << fraction;
        }
        EXPECT_GT(canvas.Pixel(400 + 72, 300).r, 200);   // the background is 1.045 times as wide
        EXPECT_TRUE(canvas.IsBackground(400 + 76, 300));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(HudFrame, FinishOfASpeedTrapRaceReadsThePlaceTheHudRanked)
{
    const CareerRecord saved = career;
    career = CareerRecord{};
    career.gameMode = GameModeCareer;
    career.raceKind = RaceKindSpeed;
    career.raceInEpisode = 1;
    std::snprintf(career.playerName, sizeof career.playerName, "Ace");
    raceCountdown = 0;
    raceOver = 1;
    racePhaseTimer = 1.005f;
    countdownBeepCount = 5;
    raceStatusDraw[0].place = 1;   // the progress place of the step
    const int32_t averages[] = {150, 180, 120, 110};
    for (int i = 0; i < MaxRaceCars; i++) raceStatusDraw[i].trapAverage = averages[i];
    DrawHud();
    EXPECT_EQ(raceStatusDraw[0].place, 2);
    EXPECT_EQ(raceAwardGiven, 1);
    EXPECT_FLOAT_EQ(career.money, 7500.0f);
    EXPECT_EQ(career.raceResult[0], 2);
    career = saved;
}

}  // namespace
