// The renderer's eight GLSL programs: their handles, their uniform locations and the build that
// makes them. Process lifetime: built by InitRenderer, deleted by ReleaseRendererObjects.
// Main thread only, with the main context current.
#pragma once

#include <cstdint>

constexpr int kShaderProgramCount = 8;
constexpr int kShaderLogSize = 4096;  // bytes of the link log shown on a failed link

// Uniform locations of each program, in the order they are looked up; -1 = the program has no such
// uniform (or it has not been built), so a value sent there is ignored.
struct LightProgramUniforms {
    int32_t lightColorGlobal = -1, lightColorLocal = -1, lightOri = -1, light5Ori = -1;
    int32_t lightPos = -1, light2Pos = -1, light3Pos = -1, light4Pos = -1, light5Pos = -1, light6Pos = -1;
    int32_t matAmbient = -1, matDiffuse = -1, matSpecular = -1, emissive = -1, shininess = -1;
    int32_t cameraPos = -1, decal = -1, decal2 = -1, decal3 = -1;
    int32_t refInt = -1, glassNow = -1, glassAlpha = -1, lightNow = -1;
};
struct BlurProgramUniforms {  // Blur and BlurSmoke
    int32_t texOffset = -1, intensity = -1, decal = -1;
};
struct HdrProgramUniforms {
    int32_t exposure = -1, gamma = -1, decal = -1, decal2 = -1;
};
struct RadialBlurProgramUniforms {
    int32_t decal = -1, texSize = -1, speed = -1;
};
struct TreesProgramUniforms {
    int32_t lightColorLocal = -1;
    int32_t lightPos = -1, light2Pos = -1, light3Pos = -1, light4Pos = -1, light5Pos = -1, light6Pos = -1;
    int32_t matAmbient = -1, matDiffuse = -1, emissive = -1, shininess = -1;
    int32_t decal = -1, t0 = -1, t1 = -1, cameraPos = -1;
};
struct MapProgramUniforms {
    int32_t lightColorGlobal = -1, lightColorLocal = -1, lightNow = -1, lightOri = -1, light5Ori = -1;
    int32_t lightPos = -1, light2Pos = -1, light3Pos = -1, light4Pos = -1, light5Pos = -1, light6Pos = -1;
    int32_t t0 = -1, t1 = -1, cameraPos = -1;
    int32_t matAmbient = -1, matDiffuse = -1, matSpecular = -1, emissive = -1, shininess = -1;
    int32_t cameraOri = -1, decal = -1;
};
struct RoadBumpProgramUniforms {
    int32_t lightColorGlobal = -1, lightColorLocal = -1, lightOri = -1, light5Ori = -1;
    int32_t lightPos = -1, light2Pos = -1, light3Pos = -1, light4Pos = -1, light5Pos = -1, light6Pos = -1;
    int32_t matAmbient = -1, matDiffuse = -1, matSpecular = -1, emissive = -1, shininess = -1;
    int32_t cameraPos = -1, cameraOri = -1, decal = -1, normalMap = -1;
};

// Program handles (GL names, 0 = none) and their location records.
extern uint32_t lightProgram;
extern LightProgramUniforms lightUniforms;
extern uint32_t blurProgram;
extern BlurProgramUniforms blurUniforms;
extern uint32_t hdrProgram;
extern HdrProgramUniforms hdrUniforms;
extern uint32_t radialBlurProgram;
extern RadialBlurProgramUniforms radialBlurUniforms;
extern uint32_t treesProgram;
extern TreesProgramUniforms treesUniforms;
extern uint32_t mapProgram;
extern MapProgramUniforms mapUniforms;
extern uint32_t roadBumpProgram;
extern RoadBumpProgramUniforms roadBumpUniforms;
extern uint32_t blurSmokeProgram;
extern BlurProgramUniforms blurSmokeUniforms;

// One uniform of a program: its name in the sources and where its location is kept.
struct ShaderUniformSlot {
    const char* name;
    int32_t* location;
};
// One program: its name (the files are "base/shaders/<name>VS.glsl" and "<name>PS.glsl"), its
// handle, its two shader objects and its uniforms in lookup order.
struct ShaderProgramInfo {
    const char* name;
    uint32_t* handle;
    uint32_t* shaders;  // [0] vertex, [1] fragment; 0 = none
    const ShaderUniformSlot* uniforms;
    int uniformCount;
};
// The eight programs in build order: Light, Blur, HDR, RadialBlur, Trees, Map, RoadBump, BlurSmoke.
extern const ShaderProgramInfo shaderPrograms[kShaderProgramCount];

// The shader-object entry points in the order they are checked.
constexpr int kShaderEntryPointCount = 17;
extern const char* const shaderEntryPointNames[kShaderEntryPointCount];

// Builds the eight programs in order and looks up their uniforms. Returns false at the first source
// that does not open (no message) or program that does not link (its log in a box captioned
// "Error linking shaders..."); what was made so far is kept for ReleaseShaderPrograms.
bool BuildShaderPrograms();

// Deletes every program and shader object that exists (leaner builds included) and puts all
// locations back to -1.
void ReleaseShaderPrograms();

// What a leaner build of a lit program takes in: the road lamps (bit i for lamp i + 1) in the low
// bits, and the headlight, the moon, the specular term, the sun and the trees' sheen. A draw that
// some lights cannot reach, or whose uniforms make a term zero, is shaded the same by a build without
// them, for less work per pixel.
constexpr uint32_t kLitLampMask = 15;
constexpr uint32_t kLitHeadlight = 16, kLitMoon = 32, kLitSpecular = 64, kLitSun = 128, kLitSheen = 256;
constexpr uint32_t kLitEverything = kLitLampMask | kLitHeadlight | kLitMoon | kLitSpecular | kLitSun | kLitSheen;

// Makes current the build of the lit program of `kind` (a ProgramKind) with only `features` (made on first use, kept until ReleaseShaderPrograms) and points that
// program's location record at the build's uniforms; the caller sends every uniform again. False
// when the build cannot be made: the full program is current then, with its own locations.
bool UseLeanBuild(int32_t kind, uint32_t features);
// Points the location records of the lit programs back at the full programs (call before a full
// program is made current again).
void UseFullPrograms();
// Makes the full lit program of `kind` current, with its own locations.
void UseFullProgram(int32_t kind);
// Leaner builds made so far: of every lit program, or of the lit program of `kind` (a ProgramKind).
int LeanBuildCount(int32_t kind = -1);
