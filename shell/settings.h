// The settings file "menu.inf" (23 words kept in globals) and the career file "career.inf".
// Process lifetime: read once at start-up on the main thread before the worker starts, written
// back at once, at shutdown, and by the career's own saves. The menus (main thread) edit them.
#pragma once

#include <cstdint>
#include <string>

// GameSettings: the 23 words of "menu.inf", in file order.
extern int32_t resolutionIndex;        // word 1: display mode 0..9; sets screenWidth/screenHeight
extern int32_t colourBits;             // word 2: bits per pixel of the full-screen mode
extern int32_t carReflection;          // word 3: car reflection quality 0..2
extern uint8_t soundOn;                // word 4: sound effects on, 0 or 1
extern uint8_t musicOn;                // word 5: music on, 0 or 1
extern uint8_t eaxOn;                  // word 6: EAX reverb wanted, 0 or 1
extern int32_t reservedSetting;        // word 7: stored only
extern int32_t cityTraffic;            // word 8: traffic density 0..2
extern int32_t motionBlur;             // word 9: 0 or 1
extern int32_t blurSmoke;              // word 10: 0 or 1
extern uint8_t textureCompression;     // word 11: 0 or 1
extern int32_t anisotropicFiltering;   // word 12: always 1 once read
extern int32_t antiAliasSamples;       // word 13: 0, 4 or 8
constexpr int kKeyBindingCount = 5;
extern int32_t keyBindings[kKeyBindingCount];  // words 14-18: key codes 1..255 of steer left, steer
                                               // right, accelerate, brake, nitro
constexpr int kReservedSettingCount = 5;
extern int32_t reservedSettings[kReservedSettingCount];  // words 19-23: stored only

constexpr int kSettingsWordCount = 23;
constexpr int kSettingsFileSize = kSettingsWordCount * 4;  // 92 bytes

// Not stored in the file.
extern int32_t screenWidth;              // from resolutionIndex; the options menu edits it
extern int32_t screenHeight;
extern int32_t pendingAntiAliasSamples;  // the multisample count chosen in the options menu
extern uint8_t settingsChanged;          // set by the options menu; never cleared

// The values of the shipped "menu.inf", used when neither copy of the file can be read.
extern const int32_t kBuiltInSettingsWords[kSettingsWordCount];

// Reads "menu.inf" from the user folder, else from base/, else takes the built-in values; clamps
// values that index tables; then writes the user's copy (SaveSettings).
void LoadSettings();
// Writes the user's "menu.inf" atomically; silently does nothing when it cannot be written.
void SaveSettings();
// Reads "career.inf" into career (user folder, else base/, else a new career), clamps its
// indices, then writes the user's copy (SaveCareer).
void LoadCareer();
// Writes career to the user's "career.inf" atomically; silently does nothing when it cannot.
void SaveCareer();

// The folder "Vortaline" in the documents folder, and the two user file paths.
std::string UserFolderPath();
std::string UserSettingsPath();
std::string UserCareerPath();

// Test seam: when set, called by the savers after the temporary file is written and synced and
// before it replaces the old file.
extern void (*beforeFileReplaceHook)(const std::string& tempPath);
