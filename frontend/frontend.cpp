// The front end's machine: fade and switch, the eases, the garage scene under the menus, the
// frozen picture of a car switch, the screen blocks in their order and the pointer. Being built.
#include "frontend/frontend.h"

#include "frontend/frontend_local.h"
#include "frontend/screens.h"

std::atomic<int32_t> requestedScreen{ScreenRace};
std::atomic<int32_t> currentScreen{ScreenRace};
float screenFade = 0.0f;
int32_t menuCursorX = 0;
int32_t menuCursorY = 0;

int32_t nextMenuIndex = 0;
int32_t menuIndex = 0;
uint8_t screenArrivalSound = 0;
uint8_t firstMenuFrame = 1;
int32_t requestedSubScreen = 0;
int32_t currentSubScreen = 0;
float subScreenFade = 0.0f;
float screenSlide = 0.0f;
float screenTextAlpha = 0.0f;
float buttonHide = 1.0f;
uint8_t carSwitchBusy = 0;
float speedRating = 1.0f;
float handlingRating = 1.0f;
int32_t chasePoliceModel = 15;

float ButtonRowOffset(float) { return 0.0f; }
void PushPanelTransform(float) {}
void PopPanelTransform() {}
bool PreviewCarSwitchWanted(int32_t, float) { return false; }
void SwitchPreviewCar(int32_t, bool, float*) {}
void UpdatePreviewSpinner(float*, bool, float, float) {}
void ServeRepaintRequest() {}

void RunFrontEndFrame() {}
