// Journey scripts are read whole before anything runs: a step naming an unknown screen, key, field
// or step fails the load with the file, the line and what was wrong.
#include <gtest/gtest.h>

#include <filesystem>

#include "journey.h"

namespace journey {
namespace {

// Each case puts one bad line into an otherwise valid script and checks the load result alone; no
// step is played.
TEST(JourneyScript, AnUnknownNameFailsAtLoadWithItsLine)
{
    struct Case {
        const char* line;
        // A fragment looked for anywhere in the error, so the wording around it may change without
        // breaking the case. A missing argument is reported as an empty name, as the bare "hold"
        // shows.
        const char* message;
    } cases[] = {
        {"wait screen Quitt", "unknown screen \"Quitt\""},
        {"wait arrive 44", "unknown screen \"44\""},       // screens by name only
        {"press Escape", "unknown key \"Escape\""},
        {"hold", "unknown key \"\""},
        {"type Ann!", "no key types \"!\""},
        {"expect career cash 10", "unknown career field \"cash\""},
        {"expect career raceStarts[30] 1", "index out of range"},
        {"expect settings traffic 1", "unknown settings field \"traffic\""},
        {"expect career money", "expect needs a value"},
        {"expect career money lots", "expect needs a number, not \"lots\""},
        {"mark race fuel", "unknown race field \"fuel\""},
        {"wait phase 7", "unknown load phase 7"},
        {"wait screen MainMenu within 10", "a wait ends with \"limit FRAMES\""},
        {"wait until race speed >5 limit x", "a wait ends with \"limit FRAMES\""},
        {"click 800 10", "menu point"},
        {"drive fast", "drive race, stand or off"},
        {"jump", "unknown step \"jump\""},
    };
    for (const Case& c : cases) {
        const LoadResult r = LoadScriptText("probe", std::string("# a comment\npress Enter\n") + c.line + "\n");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_NE(r.error.find("probe line 3: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << " gave: " << r.error;
    }
}

// Eight lines of text give seven steps, because the blank second line makes none.
TEST(JourneyScript, StepsKeepTheirValues)
{
    const LoadResult r = LoadScriptText("probe",
                                        "press Esc   # back\n"
                                        "\n"
                                        "wait screen Garage limit 50\n"
                                        "click 305 82\n"
                                        "expect career-file raceStarts[2] 1\n"
                                        "expect settings-file accelerate 0x57\n"
                                        "type Ann\n"
                                        "wait until race speed >5 limit 300\n");
    // These two checks end the test on failure, since the lines below index into steps.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.script.steps.size(), 7u);
    EXPECT_EQ(r.script.steps[0].key->sdl, SDLK_ESCAPE);
    EXPECT_EQ(r.script.steps[1].number, ScreenGarage);
    EXPECT_EQ(r.script.steps[1].limit, 50);
    EXPECT_EQ(r.script.steps[1].line, 3);
    EXPECT_EQ(r.script.steps[2].number, 305);
    EXPECT_EQ(r.script.steps[2].number2, 82);
    EXPECT_EQ(r.script.steps[3].index, 2);
    // The settings file is addressed in 4-byte words: accelerate lies at byte 60, and 60 / 4 = 15.
    EXPECT_EQ(r.script.steps[4].settingsWord, 15);
    EXPECT_EQ(r.script.steps[5].value, "Ann");
    EXPECT_EQ(r.script.steps[6].kind, StepKind::WaitUntil);
    // The comparison sign stays in the value as text, while the limit is split off into its own
    // number.
    EXPECT_EQ(r.script.steps[6].value, ">5");
    EXPECT_EQ(r.script.steps[6].limit, 300);
}

TEST(JourneyScript, EveryJourneyLoads)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptFolder())) {
        if (entry.path().extension() != ".txt") continue;
        // LoadScript takes the bare journey name, so the extension is dropped.
        const LoadResult r = LoadScript(entry.path().stem().string());
        EXPECT_TRUE(r.ok) << r.error;
        count++;
    }
    // With no script in the folder the loop would check nothing and the test would pass.
    EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace journey
