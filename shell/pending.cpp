// Empty stand-ins for functions and globals the shell calls whose own files have not landed yet.
// Each goes away when its real definition lands.
#include "assets/scene.h"
#include "assets/texture.h"
#include "frontend/career.h"
#include "shell/settings.h"
#include "shell/sound.h"

// Settings and career files.
int32_t resolutionIndex = 0;
int32_t colourBits = 32;
uint8_t soundOn = 1;
uint8_t musicOn = 1;
int32_t cityTraffic = 1;
int32_t antiAliasSamples = 0;
int32_t keyBindings[kKeyBindingCount] = {0x25, 0x27, 0x26, 0x28, 0x10};
int32_t screenWidth = 1024;
int32_t screenHeight = 768;
void LoadSettings() {}
void SaveSettings() {}
void LoadCareer() {}
void SaveCareer() {}
CareerRecord career = {};

// Sound set.
SoundSource ambientSound = {};
SoundSource menuSound1 = {};
SoundSource menuSound4 = {};
SoundSource menuSound7 = {};
SoundSource musicSource = {};
void SoundSource::Play() {}
void SoundSource::Pause() {}
bool OpenAudioDevice() { return true; }
void LoadSoundSet() {}
void SetAudioParameters() {}
void InitEaxReverb() {}
void ReleaseSoundSet() {}
void CloseAudioDevice() {}
void PauseRaceSounds() {}

// Textures.
Texture textureTable[kTextureTableSize];
Texture::Texture() : glName(-1), width(0), height(0), components(0) {}
Texture::~Texture() {}
void Texture::Release() {}

// Scene loads.
void RunStartupLoad() {}
void LoadCarSlotModels(int) {}
void LoadRaceScene(int) {}
void UnloadRaceScene() {}

// Race step and rules.
void SimulateRaceStep() {}
uint8_t raceOver = 0;
