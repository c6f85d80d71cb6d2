// Drawing of the four race cars in the race scene's three passes (bodies and lamps, wheels and brake
// glows; glass; exhaust, checkpoint markers and the additive lamp glows of race and traffic cars).
// Main thread only, inside the race frame; it reads only the frame's draw copies. The lamp values
// below are taken by TakeCarDrawSnapshot while the worker waits at the hand-over.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "assets/model.h"
#include "frontend/career.h"
#include "physics/ne_math.h"
#include "shell/vecmath.h"
#include "sim/racecar.h"

constexpr int kCarLampCount = 4;        // 0 headlight, 1 tail light, 2 brake light, 3 reverse light
constexpr int kDrawnLampLayouts = 5;    // layouts 0..4 of carLightPositions are drawn
constexpr float kWheelLift = 0.025f;    // half the 1.05 wheel scale's excess over a 0.5 radius
constexpr float kSteerDegreesPerUnit = 57.324f;  // shown steering to front-wheel degrees (close to, not exactly, degrees per radian)

// A race car's values the drawing needs that have no Step/Draw copy in the car record.
struct RaceCarLampsDraw {
    int32_t model = 0;
    int32_t index = -1;
    float steerAngle = 0.0f;      // radians
    float headlightLevel = 0.0f;
    float brakeLights = 0.0f;
    float reverseLights = 0.0f;
    float brakeLight = 0.0f;      // brake-disc glow 0..1
};
extern RaceCarLampsDraw raceCarLampsDraw[MaxRaceCars];

extern Matrix4 effectCarMatrix;   // draw matrix of the car whose glows or exhaust are being drawn
extern Vec3 effectPoint;          // world position of the lamp glow being drawn
extern float policeFlashClock;    // time of the police flashers; never reset

// The race frame's copies of the cars' lamp, steering and wheel values (race and traffic cars) and
// of the animation clock. Main thread, while the worker waits at the hand-over.
void TakeCarDrawSnapshot();

// pass 0 opaque (bodies and lamp models, then wheels, brake supports and glows), 1 glass, 2 effects
// (exhaust, checkpoint markers, the lamp glows of race and traffic cars). Always cars 0 to 3.
void DrawRacerCars(int32_t pass);

// All glows of one car: forward is the normalised forward axis of effectCarMatrix, which the caller
// has set to the car's draw matrix; car indexes raceCars (isRacer 1) or trafficCars (isRacer 0).
void DrawCarLights(neV3 forward, int32_t car, uint8_t isRacer);

// One glow at effectPoint, shining along axis.
void DrawLightGlow(neV3 axis, int32_t car, int32_t lamp, uint8_t isRacer);

// The glow quad of a brake disc in the current wheel frame; car -1 (the garage) leaves the emissive
// value as the lighting upload set it.
void DrawBrakeDiscGlow(int32_t car);

// ---- the pure parts of the drawing, shared with the tests ----

// Layout of carLightPositions a race-car model's lamps use; -1 for a model with none (17, or a
// number outside the table).
int32_t CarLampLayoutGroup(int32_t model);

// How much of a lamp shows from the side: 1 within about 38 degrees of its axis, 0 beyond about 83
// (|delta| >= 1.453 radians). A delta that is not a number gives 0.
float LightGlowFade(float delta);

// Fade of a lamp at point shining along axis, seen from eye, measured horizontally; 0 when either
// horizontal direction vanishes (the eye straight above the lamp, a lamp pointing straight up).
float LightGlowFadeSeen(const neV3& eye, const Vec3& point, const neV3& axis);

// The levels a glow is drawn with.
struct LampLevels {
    float headlight = 0.0f;
    float brake = 0.0f;      // race cars
    float reverse = 0.0f;    // race cars
    float left = 0.0f;       // traffic cars, -z side signals
    float right = 0.0f;      // traffic cars, +z side signals
};
// Colour, alpha, bmpTextures index and size q of lamp glow `lamp` (race 0..3, traffic 0..7) at fade.
struct GlowLook {
    float r, g, b, alpha;
    int32_t bmpTexture;
    float q;
};
GlowLook LightGlowLook(uint8_t isRacer, int32_t lamp, const LampLevels& levels, float fade);

// One wheel of a car: its place and turns in car space, applied in this order: translate, camber
// about x, steering about y, spin about z, then the flip of -180 about x on the -z side.
struct WheelPlacement {
    int32_t wheel;             // 0, 1 front; 2, 3 rear; even on the +z side
    float x, y, z;
    float camberDegrees;       // -2 on the +z side, +2 on the -z side (race cars), 0 for traffic
    float steerDegrees;        // front wheels only
    float spinDegrees;
    uint8_t flip;              // the -z side
};
// The four wheels of a race car in drawing order (rear +z, rear -z, front +z, front -z).
void RacerWheelPlacements(const AxleRecord& axle, const float drop[4], const float spin[4], float steerAngle,
                          WheelPlacement out[4]);
// The wheel frame as a matrix (the spin left out for the brake support).
Matrix4 WheelMatrix(const WheelPlacement& w, bool withSpin);
// a x b of two column-major matrices.
Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b);

// ---- shared with the traffic and prop drawing ----

// Units as every lit car pass starts them: unit 2 the flat normal map, unit 1 the reflection map,
// unit 0 enabled and active.
void BeginLitCarUnits();
// Units 2 and 1 off, unit 0 on and active, program 0.
void EndLitCarUnits();
// The lighting of one piece: the lights in its model space from car x piece, then car x piece pushed
// on the view and the lighting upload of kind; the caller draws and pops. A Light piece is shaded by
// the build of the Light program that leaves out the lights which cannot reach `models` (the piece's
// models, drawn scaled by `scale`), or by the full program when none are given; GlassNow, GlassAlpha
// and LightNow start at 0 either way.
void BeginLitPiece(const Matrix4& car, const Matrix4& piece, int32_t kind, std::initializer_list<Model*> models = {},
                   float scale = 1.0f);
// Puts the road lamps of `reach` (LightsReachingBox bits) first in lightUniformValues and makes current
// a build of the Light program that leaves out the lamps behind them where it can, and the headlight
// unless it reaches (the full program when the build cannot be made); the caller sends the uniforms.
void UseCarLightBuild(uint32_t reach);
// The features of every build UseCarLightBuild can choose: none, one or all road lamps, each with
// and without the headlight. Returns the count.
constexpr int kCarLightBuildCount = 6;
int CarLightBuildFeatures(uint32_t out[kCarLightBuildCount]);
// force true: every car piece is shaded by the build of `features` until it is called with false
// (for making the builds ahead of the race).
void ForceCarLightBuild(bool force, uint32_t features = 0);
// The same for parts that may stand anywhere (the garage's): every lamp in, the headlight unless it
// stands parked out of reach (outside a race); GlassNow, GlassAlpha and LightNow at 0. Pair it with
// UseFullProgram before the full program's locations are used again.
void UseSceneLightBuild();
// glUniform1fARB unless the location is -1.
void SetCarUniform(int32_t location, float value);
// GlassNow, GlassAlpha and LightNow at 0, as every opaque car piece starts.
void ClearCarPieceUniforms();
// Glass on (after the lighting upload: LightNow 0, RefInt 0.5, GlassNow 1, GlassAlpha 1) or off
// again (GlassNow 0, GlassAlpha 0, RefInt 0).
void SetCarGlassUniforms(bool glass);
