// Journeys: short scripts that play the game as a player does, shared by the in-process runner
// (platform/test, a fixed frame clock) and the real-program runner (platform/sdl, a real X client).
// A script is read whole before anything runs; a step naming an unknown screen, key or field fails
// the load with its file and line. Also here: the trail of screen numbers and load phases, the
// pictures the journeys take and the probes that read them.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"

namespace journey {

// ---- Names a script may use ------------------------------------------------------------------

struct ScreenName {
    const char* name;
    int32_t screen;
};

inline constexpr ScreenName kScreenNames[] = {
    {"None", ScreenNone},           {"Race", ScreenRace},
    {"MainMenu", ScreenMainMenu},   {"Options", ScreenOptions},
    {"Graphics", ScreenGraphics},   {"Sound", ScreenSound},
    {"Controls", ScreenControls},   {"Career", ScreenCareer},
    {"NewCareer", ScreenNewCareer}, {"Garage", ScreenGarage},
    {"CarMarket", ScreenCarMarket}, {"RaceInfo", ScreenRaceInfo},
    {"RaceLoading", ScreenRaceLoading}, {"RaceUnloading", ScreenRaceUnloading},
    {"FinishTable", ScreenFinishTable}, {"Quit", ScreenQuit},
    {"QuickRace", ScreenQuickRace}, {"PoliceChase", ScreenPoliceChase},
    {"NameEntry", ScreenNameEntry}, {"Pause", ScreenPause},
    {"RestartRace", ScreenRestartRace}, {"ExitRace", ScreenExitRace},
};

// A key by the name scripts use, its SDL key and the X keysym the real X client sends.
struct KeyName {
    const char* name;
    SDL_Keycode sdl;
    const char* keysym;
    char text;  // the character the key types, 0 for none
};

inline constexpr KeyName kKeyNames[] = {
    {"Esc", SDLK_ESCAPE, "Escape", 0},    {"Enter", SDLK_RETURN, "Return", 0},
    {"Backspace", SDLK_BACKSPACE, "BackSpace", 0}, {"Space", SDLK_SPACE, "space", ' '},
    {"Left", SDLK_LEFT, "Left", 0},       {"Right", SDLK_RIGHT, "Right", 0},
    {"Up", SDLK_UP, "Up", 0},             {"Down", SDLK_DOWN, "Down", 0},
    {"Shift", SDLK_LSHIFT, "Shift_L", 0}, {"Ctrl", SDLK_LCTRL, "Control_L", 0},
    {"F1", SDLK_F1, "F1", 0},             {"F5", SDLK_F5, "F5", 0},
    {"Comma", SDLK_COMMA, "comma", ','},  {"Period", SDLK_PERIOD, "period", '.'},
    {"Slash", SDLK_SLASH, "slash", '/'},  {"Semicolon", SDLK_SEMICOLON, "semicolon", ';'},
    {"Quote", SDLK_QUOTE, "apostrophe", '\''}, {"LeftBracket", SDLK_LEFTBRACKET, "bracketleft", '['},
    {"RightBracket", SDLK_RIGHTBRACKET, "bracketright", ']'},
    {"0", SDLK_0, "0", '0'}, {"1", SDLK_1, "1", '1'}, {"2", SDLK_2, "2", '2'}, {"3", SDLK_3, "3", '3'},
    {"4", SDLK_4, "4", '4'}, {"5", SDLK_5, "5", '5'}, {"6", SDLK_6, "6", '6'}, {"7", SDLK_7, "7", '7'},
    {"8", SDLK_8, "8", '8'}, {"9", SDLK_9, "9", '9'},
    {"A", SDLK_a, "a", 'a'}, {"B", SDLK_b, "b", 'b'}, {"C", SDLK_c, "c", 'c'}, {"D", SDLK_d, "d", 'd'},
    {"E", SDLK_e, "e", 'e'}, {"F", SDLK_f, "f", 'f'}, {"G", SDLK_g, "g", 'g'}, {"H", SDLK_h, "h", 'h'},
    {"I", SDLK_i, "i", 'i'}, {"J", SDLK_j, "j", 'j'}, {"K", SDLK_k, "k", 'k'}, {"L", SDLK_l, "l", 'l'},
    {"M", SDLK_m, "m", 'm'}, {"N", SDLK_n, "n", 'n'}, {"O", SDLK_o, "o", 'o'}, {"P", SDLK_p, "p", 'p'},
    {"Q", SDLK_q, "q", 'q'}, {"R", SDLK_r, "r", 'r'}, {"S", SDLK_s, "s", 's'}, {"T", SDLK_t, "t", 't'},
    {"U", SDLK_u, "u", 'u'}, {"V", SDLK_v, "v", 'v'}, {"W", SDLK_w, "w", 'w'}, {"X", SDLK_x, "x", 'x'},
    {"Y", SDLK_y, "y", 'y'}, {"Z", SDLK_z, "z", 'z'},
};

inline const KeyName* FindKey(const std::string& name)
{
    for (const KeyName& k : kKeyNames)
        if (name == k.name) return &k;
    return nullptr;
}

// The key that types a character (letters in either case), or nullptr.
inline const KeyName* KeyForChar(char c)
{
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (const KeyName& k : kKeyNames)
        if (k.text && k.text == lower) return &k;
    return nullptr;
}

inline bool FindScreen(const std::string& name, int32_t* screen)
{
    for (const ScreenName& s : kScreenNames)
        if (name == s.name) {
            *screen = s.screen;
            return true;
        }
    return false;
}

inline std::string ScreenLabel(int32_t screen)
{
    for (const ScreenName& s : kScreenNames)
        if (s.screen == screen) return s.name;
    return std::to_string(screen);
}

// Fields an `expect` step may read: of the career record (in memory or its file) and of the
// settings (in memory or the 23 words of the file).
enum class FieldKind { Int, Float, Text };

struct CareerField {
    const char* name;
    FieldKind kind;
    size_t offset;   // in CareerRecord
    int count;       // array fields take an index, 1 for plain ones
};

inline constexpr CareerField kCareerFields[] = {
    {"gameMode", FieldKind::Int, offsetof(CareerRecord, gameMode), 1},
    {"raceKind", FieldKind::Int, offsetof(CareerRecord, raceKind), 1},
    {"ownedCarModel", FieldKind::Int, offsetof(CareerRecord, ownedCarModel), 1},
    {"raceInEpisode", FieldKind::Int, offsetof(CareerRecord, raceInEpisode), 1},
    {"episode", FieldKind::Int, offsetof(CareerRecord, episode), 1},
    {"topEpisode", FieldKind::Int, offsetof(CareerRecord, topEpisode), 1},
    {"raceResult", FieldKind::Int, offsetof(CareerRecord, raceResult), kRaceNumberCount},
    {"raceWins", FieldKind::Int, offsetof(CareerRecord, raceWins), kRaceNumberCount},
    {"raceStarts", FieldKind::Int, offsetof(CareerRecord, raceStarts), kRaceNumberCount},
    {"raceBestMinutes", FieldKind::Int, offsetof(CareerRecord, raceBestMinutes), kRaceNumberCount},
    {"raceBestSeconds", FieldKind::Int, offsetof(CareerRecord, raceBestSeconds), kRaceNumberCount},
    {"raceBestHundredths", FieldKind::Int, offsetof(CareerRecord, raceBestHundredths), kRaceNumberCount},
    {"rating", FieldKind::Float, offsetof(CareerRecord, rating), 1},
    {"money", FieldKind::Float, offsetof(CareerRecord, money), 1},
    {"playerName", FieldKind::Text, offsetof(CareerRecord, playerName), 1},
    {"playerNameLength", FieldKind::Int, offsetof(CareerRecord, playerNameLength), 1},
    {"chaseEpisode", FieldKind::Int, offsetof(CareerRecord, chaseEpisode), 1},
    {"chaseCarModel", FieldKind::Int, offsetof(CareerRecord, chaseCarModel), 1},
    {"quickRaceNumber", FieldKind::Int, offsetof(CareerRecord, quickRaceNumber), 1},
    {"quickRaceCar", FieldKind::Int, offsetof(CareerRecord, quickRaceCar), 1},
};

// Settings by their word in menu.inf (0-based).
struct SettingsField {
    const char* name;
    int word;
};

inline constexpr SettingsField kSettingsFields[] = {
    {"resolutionIndex", 0}, {"carReflection", 2}, {"soundOn", 3},         {"musicOn", 4},
    {"eaxOn", 5},           {"cityTraffic", 7},   {"motionBlur", 8},      {"blurSmoke", 9},
    {"textureCompression", 10}, {"antiAliasSamples", 12}, {"steerLeft", 13}, {"steerRight", 14},
    {"accelerate", 15},     {"brake", 16},        {"nitro", 17},
};

// The settings words as the game holds them now (what SaveSettings would write, before its own
// adjustments).
inline int32_t SettingsWordInMemory(int word)
{
    switch (word) {
    case 0: return resolutionIndex;
    case 2: return carReflection;
    case 3: return soundOn;
    case 4: return musicOn;
    case 5: return eaxOn;
    case 7: return cityTraffic;
    case 8: return motionBlur;
    case 9: return blurSmoke;
    case 10: return textureCompression;
    case 12: return antiAliasSamples;
    default: return word >= 13 && word < 18 ? keyBindings[word - 13] : 0;
    }
}

// ---- Steps ----------------------------------------------------------------------------------

enum class StepKind {
    Press,       // key down, 3 frames, key up
    Hold,        // key down
    Release,     // key up
    Type,        // each character: key down with its text, 3 frames, key up
    Move,        // the pointer to a menu point
    Click,       // move, 2 frames, button down, 3 frames, button up
    WaitScreen,  // current == requested == screen, fade 1, loadPhase 1, no car switch
    WaitArrive,  // current == screen
    WaitPhase,   // loadPhase == value
    WaitFrames,  // a number of frames
    WaitRaceTimer,  // the race's phase timer (countdown, banners) reached a value in seconds
    WaitSplash,  // the splash timer reached a value in seconds (3 at start, loading from 9)
    WaitSeconds, // the game's animation clock moved on by a number of seconds
    WaitFinish,  // the race is over (the finish banners run)
    WaitUntil,   // an expect's field and value holds (a race field moves with the worker's own pace)
    Mark,        // remembers a field's value for a later "expect ... change"
    Shot,        // a picture of the frame
    Expect,      // a career or settings field, in memory or in its file
    Drive,       // the race driver: "race" drives the route; "stand" and "off" hold no key
    Close,       // closes the window (the game then shuts down)
};

enum class ExpectSource { Career, CareerFile, Settings, SettingsFile, Race };

// Fields of the running race as the race frame has them (the player's car).
inline constexpr const char* kRaceFields[] = {"countdown", "over", "speed", "place", "model"};

struct Step {
    StepKind kind = StepKind::WaitFrames;
    int line = 0;
    std::string text;       // the original line, for messages
    const KeyName* key = nullptr;
    std::string value;      // typed text, shot name, expected value, drive mode
    int32_t number = 0;     // screen, load phase, frame count, menu x
    int32_t number2 = 0;    // menu y
    float seconds = 0.0f;
    int limit = 0;          // frame limit of a wait (0: the runner's default)
    ExpectSource source = ExpectSource::Career;
    const CareerField* careerField = nullptr;
    int settingsWord = -1;
    int raceField = -1;     // index into kRaceFields
    int index = 0;          // array index of a career field
};

struct Script {
    std::string name;   // file name without the folder and extension
    std::vector<Step> steps;
};

struct LoadResult {
    bool ok = false;
    std::string error;
    Script script;
};

inline std::string ScriptFolder()
{
    return std::string(VT_SOURCE_DIR) + "/tests/e2e/journeys";
}

// A value to compare with: "7", ">5", "<=0.5", or "change -9600" against the marked value.
struct Comparison {
    bool change = false;
    std::string op;   // "", "<", ">", "<=", ">="
    std::string value;
};

inline Comparison ParseComparison(std::string text)
{
    Comparison c;
    if (text.rfind("change ", 0) == 0) {
        c.change = true;
        text = text.substr(7);
    }
    for (const char* op : {"<=", ">=", "<", ">"})
        if (text.rfind(op, 0) == 0) {
            c.op = op;
            text = text.substr(std::strlen(op));
            break;
        }
    c.value = text;
    return c;
}

inline bool IsNumber(const std::string& text)
{
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0;
}

// Reads "SOURCE FIELD" of an expect or mark step.
inline bool ParseField(std::istringstream& in, Step& step, std::string* error)
{
    std::string source, field;
    in >> source >> field;
    if (source == "career" || source == "career-file") {
        step.source = source == "career" ? ExpectSource::Career : ExpectSource::CareerFile;
        std::string name = field;
        int index = 0;
        if (const size_t open = field.find('['); open != std::string::npos) {
            name = field.substr(0, open);
            index = std::atoi(field.c_str() + open + 1);
        }
        for (const CareerField& f : kCareerFields)
            if (name == f.name) step.careerField = &f;
        if (!step.careerField) {
            *error = "unknown career field \"" + field + "\"";
            return false;
        }
        if (index < 0 || index >= step.careerField->count) {
            *error = "index out of range in \"" + field + "\"";
            return false;
        }
        step.index = index;
    } else if (source == "settings" || source == "settings-file") {
        step.source = source == "settings" ? ExpectSource::Settings : ExpectSource::SettingsFile;
        for (const SettingsField& f : kSettingsFields)
            if (field == f.name) step.settingsWord = f.word;
        if (step.settingsWord < 0) {
            *error = "unknown settings field \"" + field + "\"";
            return false;
        }
    } else if (source == "race") {
        step.source = ExpectSource::Race;
        for (int k = 0; k < static_cast<int>(std::size(kRaceFields)); k++)
            if (field == kRaceFields[k]) step.raceField = k;
        if (step.raceField < 0) {
            *error = "unknown race field \"" + field + "\"";
            return false;
        }
    } else {
        *error = "a field of career, career-file, settings, settings-file or race, not \"" + source + "\"";
        return false;
    }
    step.value = field;
    return true;
}

inline bool ParseLimit(std::istringstream& in, Step& step, std::string* error);

inline bool ParseExpect(std::istringstream& in, Step& step, std::string* error, bool withLimit = false)
{
    if (!ParseField(in, step, error)) return false;
    step.value.clear();
    std::getline(in >> std::ws, step.value);
    if (withLimit) {
        if (const size_t at = step.value.find(" limit "); at != std::string::npos) {
            std::istringstream limit(step.value.substr(at));
            if (!ParseLimit(limit, step, error)) return false;
            step.value.erase(at);
        }
    }
    if (step.value.empty()) {
        *error = "expect needs a value";
        return false;
    }
    const Comparison c = ParseComparison(step.value);
    const bool text = step.careerField && step.careerField->kind == FieldKind::Text;
    if ((!text || c.change || !c.op.empty()) && !IsNumber(c.value)) {
        *error = "expect needs a number, not \"" + c.value + "\"";
        return false;
    }
    return true;
}

// Reads "limit N" at the end of a wait.
inline bool ParseLimit(std::istringstream& in, Step& step, std::string* error)
{
    std::string word;
    if (!(in >> word)) return true;
    if (word != "limit" || !(in >> step.limit) || step.limit <= 0) {
        *error = "a wait ends with \"limit FRAMES\"";
        return false;
    }
    return true;
}

inline bool ParseStep(const std::string& line, Step& step, std::string* error)
{
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "press" || verb == "hold" || verb == "release") {
        step.kind = verb == "press" ? StepKind::Press : verb == "hold" ? StepKind::Hold : StepKind::Release;
        std::string name;
        in >> name;
        step.key = FindKey(name);
        if (!step.key) {
            *error = "unknown key \"" + name + "\"";
            return false;
        }
        return true;
    }
    if (verb == "type") {
        step.kind = StepKind::Type;
        std::getline(in >> std::ws, step.value);
        for (char c : step.value)
            if (!KeyForChar(c)) {
                *error = std::string("no key types \"") + c + "\"";
                return false;
            }
        if (step.value.empty()) {
            *error = "type needs text";
            return false;
        }
        return true;
    }
    if (verb == "move" || verb == "click") {
        step.kind = verb == "move" ? StepKind::Move : StepKind::Click;
        if (!(in >> step.number >> step.number2) || step.number < 0 || step.number >= 800 || step.number2 < 0 ||
            step.number2 >= 600) {
            *error = verb + " needs a menu point x 0..799, y 0..599 (from the top)";
            return false;
        }
        return true;
    }
    if (verb == "wait") {
        std::string what;
        in >> what;
        if (what == "screen" || what == "arrive") {
            step.kind = what == "screen" ? StepKind::WaitScreen : StepKind::WaitArrive;
            std::string name;
            in >> name;
            if (!FindScreen(name, &step.number)) {
                *error = "unknown screen \"" + name + "\"";
                return false;
            }
        } else if (what == "phase") {
            step.kind = StepKind::WaitPhase;
            if (!(in >> step.number)) {
                *error = "wait phase needs a load phase";
                return false;
            }
            static constexpr int kPhases[] = {0, 1, 10, 11, 20, 21};
            if (std::find(std::begin(kPhases), std::end(kPhases), step.number) == std::end(kPhases)) {
                *error = "unknown load phase " + std::to_string(step.number);
                return false;
            }
        } else if (what == "frames") {
            step.kind = StepKind::WaitFrames;
            if (!(in >> step.number) || step.number <= 0) {
                *error = "wait frames needs a count";
                return false;
            }
        } else if (what == "finish") {
            step.kind = StepKind::WaitFinish;
        } else if (what == "until") {
            step.kind = StepKind::WaitUntil;
            return ParseExpect(in, step, error, true);
        } else if (what == "race-timer" || what == "splash" || what == "seconds") {
            step.kind = what == "splash"    ? StepKind::WaitSplash
                        : what == "seconds" ? StepKind::WaitSeconds
                                            : StepKind::WaitRaceTimer;
            if (!(in >> step.seconds)) {
                *error = "wait " + what + " needs seconds";
                return false;
            }
        } else {
            *error = "wait screen, arrive, phase, frames, seconds, splash, race-timer, finish or until, not \"" + what + "\"";
            return false;
        }
        return ParseLimit(in, step, error);
    }
    if (verb == "shot") {
        step.kind = StepKind::Shot;
        in >> step.value;
        if (step.value.empty()) {
            *error = "shot needs a name";
            return false;
        }
        return true;
    }
    if (verb == "expect") {
        step.kind = StepKind::Expect;
        return ParseExpect(in, step, error);
    }
    if (verb == "mark") {
        step.kind = StepKind::Mark;
        return ParseField(in, step, error);
    }
    if (verb == "drive") {
        step.kind = StepKind::Drive;
        in >> step.value;
        if (step.value != "race" && step.value != "stand" && step.value != "off") {
            *error = "drive race, stand or off";
            return false;
        }
        return true;
    }
    if (verb == "close") {
        step.kind = StepKind::Close;
        return true;
    }
    *error = "unknown step \"" + verb + "\"";
    return false;
}

// Reads a script: one step per line, '#' starts a comment.
inline LoadResult LoadScriptText(const std::string& name, const std::string& text)
{
    LoadResult r;
    r.script.name = name;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        Step step;
        step.line = number;
        step.text = line.substr(line.find_first_not_of(" \t"));
        std::string error;
        if (!ParseStep(step.text, step, &error)) {
            r.error = name + " line " + std::to_string(number) + ": " + error;
            return r;
        }
        r.script.steps.push_back(step);
    }
    r.ok = true;
    return r;
}

inline LoadResult LoadScript(const std::string& name)
{
    std::ifstream f(ScriptFolder() + "/" + name + ".txt");
    if (!f) {
        LoadResult r;
        r.error = "no journey \"" + name + "\" in " + ScriptFolder();
        return r;
    }
    std::stringstream text;
    text << f.rdbuf();
    return LoadScriptText(name, text.str());
}

// The scripts of one run, one after another, with the first step of each.
struct Plan {
    std::vector<Step> steps;
    std::vector<size_t> journeyStart;
};

inline bool LoadPlan(const std::vector<std::string>& names, Plan* plan, std::string* error)
{
    for (const std::string& name : names) {
        const LoadResult loaded = LoadScript(name);
        if (!loaded.ok) {
            *error = loaded.error;
            return false;
        }
        plan->journeyStart.push_back(plan->steps.size());
        plan->steps.insert(plan->steps.end(), loaded.script.steps.begin(), loaded.script.steps.end());
    }
    return true;
}

// ---- Expectations ----------------------------------------------------------------------------

inline std::string UserFolder()
{
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/Documents/Vortaline";
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The key a mark is kept under: the field and its index, whatever its source.
inline std::string MarkKey(const Step& step)
{
    if (step.careerField) return std::string(step.careerField->name) + "[" + std::to_string(step.index) + "]";
    if (step.settingsWord >= 0) return "settings " + std::to_string(step.settingsWord);
    return std::string("race ") + kRaceFields[step.raceField];
}

// The field's value now: a number, or the text of a text field. False (with *message) when its
// file cannot be read.
inline bool ReadField(const Step& step, double* number, std::string* text, std::string* message)
{
    if (step.careerField) {
        CareerRecord record;
        if (step.source == ExpectSource::Career) {
            record = career;
        } else {
            const std::vector<uint8_t> bytes = ReadFileBytes(UserFolder() + "/career.inf");
            if (bytes.size() != sizeof record) {
                *message = "career.inf holds " + std::to_string(bytes.size()) + " bytes";
                return false;
            }
            std::memcpy(&record, bytes.data(), sizeof record);
        }
        const CareerField& f = *step.careerField;
        const auto* base = reinterpret_cast<const uint8_t*>(&record) + f.offset;
        if (f.kind == FieldKind::Text) {
            text->assign(reinterpret_cast<const char*>(base), strnlen(reinterpret_cast<const char*>(base), 9));
        } else if (f.kind == FieldKind::Float) {
            float v;
            std::memcpy(&v, base + 4 * step.index, 4);
            *number = v;
        } else {
            int32_t v;
            std::memcpy(&v, base + 4 * step.index, 4);
            *number = v;
        }
        return true;
    }
    if (step.settingsWord >= 0) {
        int32_t v = 0;
        if (step.source == ExpectSource::Settings) {
            v = SettingsWordInMemory(step.settingsWord);
        } else {
            const std::vector<uint8_t> bytes = ReadFileBytes(UserFolder() + "/menu.inf");
            if (bytes.size() != 4u * kSettingsWordCount) {
                *message = "menu.inf holds " + std::to_string(bytes.size()) + " bytes";
                return false;
            }
            std::memcpy(&v, bytes.data() + 4 * step.settingsWord, 4);
        }
        *number = v;
        return true;
    }
    switch (step.raceField) {
    case 0: *number = raceCountdown.load(); break;
    case 1: *number = raceOver.load(); break;
    case 2: *number = raceStatusDraw[0].speed; break;
    case 3: *number = raceStatusDraw[0].place; break;
    default: *number = raceCars[0].model; break;
    }
    return true;
}

// Checks an expect step against the field now (and the marks taken before); on a mismatch,
// *message says what was found.
inline bool CheckExpect(const Step& step, const std::map<std::string, double>& marks, std::string* message)
{
    double number = 0.0;
    std::string text;
    if (!ReadField(step, &number, &text, message)) return false;
    const Comparison c = ParseComparison(step.value);
    if (step.careerField && step.careerField->kind == FieldKind::Text) {
        if (text == c.value) return true;
        *message = "found \"" + text + "\"";
        return false;
    }
    double found = number;
    if (c.change) {
        const auto it = marks.find(MarkKey(step));
        if (it == marks.end()) {
            *message = "no mark of " + MarkKey(step) + " before";
            return false;
        }
        found = number - it->second;
    }
    const double want = std::strtod(c.value.c_str(), nullptr);
    const bool ok = c.op == "<"    ? found < want
                    : c.op == ">"  ? found > want
                    : c.op == "<=" ? found <= want
                    : c.op == ">=" ? found >= want
                                   : std::fabs(found - want) < 0.01;
    if (ok) return true;
    *message = (c.change ? "changed by " : "found ") + std::to_string(found);
    return false;
}

// ---- The trail --------------------------------------------------------------------------------

struct TrailEntry {
    int frame;          // frames since the start (clock readings in the real program)
    uint32_t gameMs;    // the game's clock
    double wallSeconds; // since the run started
    int32_t current, requested, phase;
};

using Trail = std::vector<TrailEntry>;

// What one journey of a run took.
struct JourneyStats {
    std::string name;
    bool passed = false;
    int frames = 0;
    double wallSeconds = 0.0;
};

inline std::string TrailText(const Trail& trail)
{
    std::string s;
    char line[160];
    for (const TrailEntry& e : trail) {
        std::snprintf(line, sizeof line, "frame %6d  game %8.2f s  wall %8.3f s  current %4d  requested %4d  phase %2d\n",
                      e.frame, e.gameMs / 1000.0, e.wallSeconds, e.current, e.requested, e.phase);
        s += line;
    }
    return s;
}

// A screen a step may act on: both screen numbers on it, no load running, its fade complete, and
// the car it shows the one its "Start!" would race (a screen switches its car a few frames after its
// fade, and a start pressed while the car loads is not taken). The real-program runner reads these
// from its own thread while the main thread writes them: a stale value only delays the wait.
inline bool ScreenSettled(int32_t screen)
{
    if (currentScreen.load() != screen || requestedScreen.load() != screen || loadPhase.load() != LoadPhaseIdle)
        return false;
    return screen == ScreenRace || (screenFade >= 1.0f && !carSwitchBusy && IsRaceCarShown());
}

// The distinct values of the current screen in the order they were shown.
inline std::vector<int32_t> ScreensShown(const Trail& trail)
{
    std::vector<int32_t> shown;
    for (const TrailEntry& e : trail)
        if (shown.empty() || shown.back() != e.current) shown.push_back(e.current);
    return shown;
}

inline std::string ScreensText(const std::vector<int32_t>& screens)
{
    std::string s;
    for (int32_t v : screens) s += (s.empty() ? "" : " -> ") + std::to_string(v);
    return s;
}

// True when `expected` appears in `shown` in order (a sampled trail may also hold others).
inline bool HoldsInOrder(const std::vector<int32_t>& shown, const std::vector<int32_t>& expected)
{
    size_t k = 0;
    for (int32_t v : shown)
        if (k < expected.size() && v == expected[k]) k++;
    return k == expected.size();
}

// The first entry at which the current screen became `screen`, at or after entry `from`; -1 if none.
inline int FindArrival(const Trail& trail, int32_t screen, int from = 0)
{
    for (int i = std::max(from, 0); i < static_cast<int>(trail.size()); i++)
        if (trail[i].current == screen && (i == 0 || trail[i - 1].current != screen)) return i;
    return -1;
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The journeys' lines of a run's summary, then the run's own line.
inline std::string SummaryText(const std::vector<JourneyStats>& journeys, const std::string& run)
{
    std::string s;
    char line[200];
    for (const JourneyStats& j : journeys) {
        std::snprintf(line, sizeof line, "journey %s: %s, %d frames, %.1f s\n", j.name.c_str(),
                      j.passed ? "passed" : "FAILED", j.frames, j.wallSeconds);
        s += line;
    }
    return s + run + "\n";
}

// ---- Pointer ----

// The front end's pointer table: menu units per window pixel, by resolution index.
inline constexpr double kPointerX[10] = {.782, .625, .625, .625, .5, .5, .5, .476, .416, .416};
inline constexpr double kPointerY[10] = {.782, .781, .625, .586, .667, .6, .5, .571, .555, .5};

// The smallest window pixel the front end maps onto menu unit m (it truncates pixel x factor).
inline int WindowPixelFor(int m, double factor)
{
    int p = static_cast<int>(std::floor(m / factor));
    while (static_cast<int>(p * factor) < m) p++;
    return p;
}

// ---- Pictures ---------------------------------------------------------------------------------

// An RGB picture, rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
    bool Empty() const { return rgb.empty(); }

    // Mean brightness (0..255) over the box x0..x1, y0..y1 (ends exclusive), clipped to the picture.
    double Brightness(int x0, int y0, int x1, int y1) const
    {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
        double sum = 0;
        long n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++, n++) sum += (At(x, y)[0] + At(x, y)[1] + At(x, y)[2]) / 3.0;
        return n ? sum / n : 0.0;
    }

    // How many pixels of the box satisfy pred(r, g, b).
    template <class Pred>
    int Count(int x0, int y0, int x1, int y1, Pred pred) const
    {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += pred(At(x, y)[0], At(x, y)[1], At(x, y)[2]) ? 1 : 0;
        return n;
    }

    // The spread of brightness over the whole picture: near 0 for a blank frame.
    double Spread() const
    {
        const double mean = Brightness(0, 0, width, height);
        double sum = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const double d = (rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3.0 - mean;
            sum += d * d;
        }
        return std::sqrt(sum / std::max<size_t>(1, rgb.size() / 3));
    }
};

// Window pixels of a menu point at resolution 0 (1024 x 768), y from the top.
inline int WindowX(double menuX) { return static_cast<int>(std::lround(menuX * 1024.0 / 800.0)); }
inline int WindowY(double menuYFromTop) { return static_cast<int>(std::lround(menuYFromTop * 768.0 / 600.0)); }

}  // namespace journey
