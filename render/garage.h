// The showroom behind the menus: the orbiting garage camera, its view presets per screen, and the
// garage frame that draws the shown car (slot 0) in the room into compositeTexture and the bloom.
// Process lifetime; main thread only, from the front-end frame while no load is running.
#pragma once

#include <cstdint>

constexpr float kGaragePitchMin = 5.0f, kGaragePitchMax = 23.0f;   // degrees
constexpr float kGarageZoomMax = 4.5f;
constexpr float kGarageFloorY = -0.96f;                              // the mirror plane of the floor
constexpr int kUnderglowModelCount = 17;                             // car models 0..16

extern float garagePitch;            // degrees, 5..23
extern float garageYaw;              // degrees; the preset glide wraps it into 0..360
extern float garageZoom;             // extra camera distance, 0..4.5
extern float garagePitchVelocity;    // -1..1, built up by mouse drags
extern float garageYawVelocity;      // -1..1
extern float garageSwayClock;        // seconds of the camera sway
extern float garageUnderglowAlpha;   // 0..1, the pulse of the underglow
extern uint8_t garageDragAllowed;    // set after each mouse orbit; the menu widgets clear it under the pointer
extern float carSwitchFade;          // the front end's car-change fade; the glide runs while it is below 1

// The view one screen glides to.
struct GaragePreset {
    float pitch, yaw, zoom;
};
// The preset of a screen number; any screen without its own gives (2, 320, 2).
GaragePreset GaragePresetFor(int32_t screen);

// The underglow of a car model: colour and pulse; has = false for the police cars and models
// outside the table.
struct UnderglowStyle {
    bool has;
    float r, g, b;
    float frequency, amplitude, base;
};
UnderglowStyle UnderglowStyleFor(int32_t model);
// clamp(base + amplitude x sin(frequency x clock), 0, 1), 0 without underglow.
float UnderglowAlpha(int32_t model, float clock);

// Turns and zooms the camera with the mouse while a click is latched.
void OrbitGarageCameraByMouse();
// One step of the glide towards the preset of a screen; pitch and zoom arrive with the yaw.
void MoveGarageCameraToPreset(int32_t screen);
// The control step of a garage frame: the mouse while clickLatch is set, else the glide to the
// current screen's preset once the screen is settled and the car change has faded in.
void ControlGarageCamera();
// Writes cameraEye and cameraDir from the angles and zoom and advances the sway.
void PlaceGarageCamera();

// One garage frame into compositeTexture and the bloom in postTextureA; leaves framebuffer 0 bound
// with the window's viewport and projection.
void RenderGarageScene();
