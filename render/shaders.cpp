// The eight GLSL programs: building them from base/shaders/ and looking up their uniforms.
#include "render/shaders.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/model.h"
#include "assets/scene.h"
#include "platform/platform.h"
#include "render/lights.h"

// Compiles and links the GLSL programs, records where their uniforms live, and swaps leaner builds
// of the four lit programs in and out. A table drives it: each row ties a program name to its
// handle, shader objects and uniform slots, so building, releasing and switching are loops over
// rows. Drawing code reads locations from the shared uniform records, and those records must match
// the current program. So making a lean build current also rewrites that program's record, and the
// full locations, saved once after the build, are put back before the full program is used again.
uint32_t lightProgram = 0;
LightProgramUniforms lightUniforms;
uint32_t blurProgram = 0;
BlurProgramUniforms blurUniforms;
uint32_t hdrProgram = 0;
HdrProgramUniforms hdrUniforms;
uint32_t radialBlurProgram = 0;
RadialBlurProgramUniforms radialBlurUniforms;
uint32_t treesProgram = 0;
TreesProgramUniforms treesUniforms;
uint32_t mapProgram = 0;
MapProgramUniforms mapUniforms;
uint32_t roadBumpProgram = 0;
RoadBumpProgramUniforms roadBumpUniforms;
uint32_t blurSmokeProgram = 0;
BlurProgramUniforms blurSmokeUniforms;

// The array size comes from kShaderEntryPointCount, so a name and the count are changed together:
// too many names do not compile, while a count raised alone leaves a null pointer at the end.
const char* const shaderEntryPointNames[kShaderEntryPointCount] = {
    "glCreateProgramObjectARB", "glCreateShaderObjectARB", "glCompileShaderARB", "glLinkProgramARB",
    "glGetInfoLogARB", "glDeleteObjectARB", "glUseProgramObjectARB", "glShaderSourceARB",
    "glAttachObjectARB", "glGetObjectParameterivARB", "glGetUniformLocationARB", "glUniform4fARB",
    "glUniform3fARB", "glUniform2fARB", "glUniform1fARB", "glUniform1iARB", "glUniformMatrix4fvARB",
};

namespace {

// Row i belongs to shaderPrograms[i], which points at it; [0] is the vertex and [1] the fragment
// shader. A 0 means nothing to delete, which lets a half-finished build be released.
uint32_t programShaders[kShaderProgramCount][2] = {};

constexpr const char* kLinkErrorCaption = "Error linking shaders...";

// One slot: the name as the GLSL source spells it and the address of the field that takes its
// location. The two spellings can differ, as with refInt and "RefInt", so renaming a field must
// leave the string alone.
#define VT_UNIFORM(record, field, name) {name, &record.field}

// A uniform's position in its table is also its index in fullLocations and in
// LeanBuild::locations. With 23 entries this is the longest table, and it has to stay within
// kMaxUniformSlots.
const ShaderUniformSlot kLightSlots[] = {
    VT_UNIFORM(lightUniforms, lightColorGlobal, "lightColorGlobal"),
    VT_UNIFORM(lightUniforms, lightColorLocal, "lightColorLocal"),
    VT_UNIFORM(lightUniforms, lightOri, "lightOri"),
    VT_UNIFORM(lightUniforms, light5Ori, "light5Ori"),
    VT_UNIFORM(lightUniforms, lightPos, "lightPos"),
    VT_UNIFORM(lightUniforms, light2Pos, "light2Pos"),
    VT_UNIFORM(lightUniforms, light3Pos, "light3Pos"),
    VT_UNIFORM(lightUniforms, light4Pos, "light4Pos"),
    VT_UNIFORM(lightUniforms, light5Pos, "light5Pos"),
    VT_UNIFORM(lightUniforms, light6Pos, "light6Pos"),
    VT_UNIFORM(lightUniforms, matAmbient, "matAmbient"),
    VT_UNIFORM(lightUniforms, matDiffuse, "matDiffuse"),
    VT_UNIFORM(lightUniforms, matSpecular, "matSpecular"),
    VT_UNIFORM(lightUniforms, emissive, "emissive"),
    VT_UNIFORM(lightUniforms, shininess, "shininess"),
    VT_UNIFORM(lightUniforms, cameraPos, "cameraPos"),
    VT_UNIFORM(lightUniforms, decal, "decal"),
    VT_UNIFORM(lightUniforms, decal2, "decal2"),
    VT_UNIFORM(lightUniforms, decal3, "decal3"),
    VT_UNIFORM(lightUniforms, refInt, "RefInt"),
    VT_UNIFORM(lightUniforms, glassNow, "GlassNow"),
    VT_UNIFORM(lightUniforms, glassAlpha, "GlassAlpha"),
    VT_UNIFORM(lightUniforms, lightNow, "LightNow"),
};
const ShaderUniformSlot kBlurSlots[] = {
    VT_UNIFORM(blurUniforms, texOffset, "texOffset"),
    VT_UNIFORM(blurUniforms, intensity, "intensity"),
    VT_UNIFORM(blurUniforms, decal, "decal"),
};
const ShaderUniformSlot kHdrSlots[] = {
    VT_UNIFORM(hdrUniforms, exposure, "exposure"),
    VT_UNIFORM(hdrUniforms, gamma, "gamma"),
    VT_UNIFORM(hdrUniforms, decal, "decal"),
    VT_UNIFORM(hdrUniforms, decal2, "decal2"),
};
const ShaderUniformSlot kRadialBlurSlots[] = {
    VT_UNIFORM(radialBlurUniforms, decal, "decal"),
    VT_UNIFORM(radialBlurUniforms, texSize, "TexSize"),
    VT_UNIFORM(radialBlurUniforms, speed, "Speed"),
};
const ShaderUniformSlot kTreesSlots[] = {
    VT_UNIFORM(treesUniforms, lightColorLocal, "lightColorLocal"),
    VT_UNIFORM(treesUniforms, lightPos, "lightPos"),
    VT_UNIFORM(treesUniforms, light2Pos, "light2Pos"),
    VT_UNIFORM(treesUniforms, light3Pos, "light3Pos"),
    VT_UNIFORM(treesUniforms, light4Pos, "light4Pos"),
    VT_UNIFORM(treesUniforms, light5Pos, "light5Pos"),
    VT_UNIFORM(treesUniforms, light6Pos, "light6Pos"),
    VT_UNIFORM(treesUniforms, matAmbient, "matAmbient"),
    VT_UNIFORM(treesUniforms, matDiffuse, "matDiffuse"),
    VT_UNIFORM(treesUniforms, emissive, "emissive"),
    VT_UNIFORM(treesUniforms, shininess, "shininess"),
    VT_UNIFORM(treesUniforms, decal, "decal"),
    VT_UNIFORM(treesUniforms, t0, "T0"),
    VT_UNIFORM(treesUniforms, t1, "T1"),
    VT_UNIFORM(treesUniforms, cameraPos, "cameraPos"),
};
// The order differs from kLightSlots (LightNow comes third here, last there), so a saved location
// array fits the program it was looked up for and no other.
const ShaderUniformSlot kMapSlots[] = {
    VT_UNIFORM(mapUniforms, lightColorGlobal, "lightColorGlobal"),
    VT_UNIFORM(mapUniforms, lightColorLocal, "lightColorLocal"),
    VT_UNIFORM(mapUniforms, lightNow, "LightNow"),
    VT_UNIFORM(mapUniforms, lightOri, "lightOri"),
    VT_UNIFORM(mapUniforms, light5Ori, "light5Ori"),
    VT_UNIFORM(mapUniforms, lightPos, "lightPos"),
    VT_UNIFORM(mapUniforms, light2Pos, "light2Pos"),
    VT_UNIFORM(mapUniforms, light3Pos, "light3Pos"),
    VT_UNIFORM(mapUniforms, light4Pos, "light4Pos"),
    VT_UNIFORM(mapUniforms, light5Pos, "light5Pos"),
    VT_UNIFORM(mapUniforms, light6Pos, "light6Pos"),
    VT_UNIFORM(mapUniforms, t0, "T0"),
    VT_UNIFORM(mapUniforms, t1, "T1"),
    VT_UNIFORM(mapUniforms, cameraPos, "cameraPos"),
    VT_UNIFORM(mapUniforms, matAmbient, "matAmbient"),
    VT_UNIFORM(mapUniforms, matDiffuse, "matDiffuse"),
    VT_UNIFORM(mapUniforms, matSpecular, "matSpecular"),
    VT_UNIFORM(mapUniforms, emissive, "emissive"),
    VT_UNIFORM(mapUniforms, shininess, "shininess"),
    VT_UNIFORM(mapUniforms, cameraOri, "cameraOri"),
    VT_UNIFORM(mapUniforms, decal, "decal"),
};
const ShaderUniformSlot kRoadBumpSlots[] = {
    VT_UNIFORM(roadBumpUniforms, lightColorGlobal, "lightColorGlobal"),
    VT_UNIFORM(roadBumpUniforms, lightColorLocal, "lightColorLocal"),
    VT_UNIFORM(roadBumpUniforms, lightOri, "lightOri"),
    VT_UNIFORM(roadBumpUniforms, light5Ori, "light5Ori"),
    VT_UNIFORM(roadBumpUniforms, lightPos, "lightPos"),
    VT_UNIFORM(roadBumpUniforms, light2Pos, "light2Pos"),
    VT_UNIFORM(roadBumpUniforms, light3Pos, "light3Pos"),
    VT_UNIFORM(roadBumpUniforms, light4Pos, "light4Pos"),
    VT_UNIFORM(roadBumpUniforms, light5Pos, "light5Pos"),
    VT_UNIFORM(roadBumpUniforms, light6Pos, "light6Pos"),
    VT_UNIFORM(roadBumpUniforms, matAmbient, "matAmbient"),
    VT_UNIFORM(roadBumpUniforms, matDiffuse, "matDiffuse"),
    VT_UNIFORM(roadBumpUniforms, matSpecular, "matSpecular"),
    VT_UNIFORM(roadBumpUniforms, emissive, "emissive"),
    VT_UNIFORM(roadBumpUniforms, shininess, "shininess"),
    VT_UNIFORM(roadBumpUniforms, cameraPos, "cameraPos"),
    VT_UNIFORM(roadBumpUniforms, cameraOri, "cameraOri"),
    VT_UNIFORM(roadBumpUniforms, decal, "decal"),
    VT_UNIFORM(roadBumpUniforms, normalMap, "normalMap"),
};
// The same names as kBlurSlots but a record of its own, because linking assigns locations
// separately for each program.
const ShaderUniformSlot kBlurSmokeSlots[] = {
    VT_UNIFORM(blurSmokeUniforms, texOffset, "texOffset"),
    VT_UNIFORM(blurSmokeUniforms, intensity, "intensity"),
    VT_UNIFORM(blurSmokeUniforms, decal, "decal"),
};

#undef VT_UNIFORM

// Takes the array by reference so that its length is part of the type; a plain pointer would not
// compile instead of giving a wrong count.
template <size_t N>
constexpr int CountOf(const ShaderUniformSlot (&)[N])
{
    return static_cast<int>(N);
}

// The info log of a program or shader object, appended on a line of its own to `out`, which stays
// below kShaderLogSize bytes.
void AppendInfoLog(GLhandleARB object, std::string& out)
{
    // With 100 bytes already in `out`, room is 3994; a newline and 3994 characters then bring it
    // to 4095, still below 4096. The subtraction is unsigned and wraps when `out` is nearly full,
    // so room must not be used before the test that follows.
    const size_t room = kShaderLogSize - 2 - out.size();  // a separating newline and the terminator
    if (out.size() + 2 >= static_cast<size_t>(kShaderLogSize))
        return;
    char log[kShaderLogSize] = {};
    GLsizei length = 0;
    glGetInfoLogARB(object, static_cast<GLsizei>(room + 1), &length, log);
    if (length <= 0)
        return;
    if (!out.empty() && out.back() != '\n')
        out.push_back('\n');
    // Takes the shorter of the reported length and the actual string, so a driver that counts the
    // terminator does not put a zero byte into the text.
    out.append(log, std::min(static_cast<size_t>(length), std::strlen(log)));
}

// The source with `defines` put in after its #version line (which must stay the first).
std::string WithDefines(const char* text, const std::string& defines)
{
    // "#version 120\nvoid main..." becomes the version line, the defines, then "void main...". A
    // version line without a newline gets one first, or the defines would run on from it; a source
    // that does not begin with #version gets them at the very front.
    std::string source = text;
    size_t at = 0;
    if (source.rfind("#version", 0) == 0) {
        if (source.find('\n') == std::string::npos) source.push_back('\n');
        at = source.find('\n') + 1;
    }
    source.insert(at, defines);
    return source;
}

// Reads, compiles and attaches one shader, with `defines` put in after its #version line; false when
// its file does not open.
bool AttachShader(uint32_t program, GLenum kind, const std::string& path, uint32_t& shader,
                  const std::string& defines = std::string())
{
    // `shader` is written only once the file has been read, so after a failed open it keeps its 0
    // and the release code skips it.
    std::unique_ptr<char[]> text = ReadTextFile(path.c_str());
    if (!text)
        return false;
    shader = glCreateShaderObjectARB(kind);
    // Kept in a local because `source` points into it until glShaderSourceARB has copied the text;
    // both buffers may go when the function returns.
    const std::string withDefines = defines.empty() ? std::string() : WithDefines(text.get(), defines);
    const GLcharARB* source = defines.empty() ? text.get() : withDefines.c_str();
    glShaderSourceARB(shader, 1, &source, nullptr);
    glCompileShaderARB(shader);
    // A shader that does not compile shows up as a failed link, with its log under the program's.
    GLint compiled = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    glAttachObjectARB(program, shader);
    return true;
}

// Builds one row of the table and fills its uniform record. Each object is stored in the row as
// soon as it exists, before anything later can fail, so ReleaseShaderPrograms finds it after a
// false return.
bool BuildProgram(const ShaderProgramInfo& info)
{
    const uint32_t program = glCreateProgramObjectARB();
    *info.handle = program;
    const std::string stem = std::string("base/shaders/") + info.name;
    if (!AttachShader(program, GL_VERTEX_SHADER_ARB, stem + "VS.glsl", info.shaders[0]))
        return false;
    if (!AttachShader(program, GL_FRAGMENT_SHADER_ARB, stem + "PS.glsl", info.shaders[1]))
        return false;
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked == 0) {
        std::string log;
        // The program's log comes first and the two shader logs after it, sharing one size limit:
        // a long link log can crowd out the later ones.
        AppendInfoLog(program, log);
        AppendInfoLog(info.shaders[0], log);
        AppendInfoLog(info.shaders[1], log);
        SysMessageBox(kLinkErrorCaption, log.c_str(), SysIcon::Information);
        return false;
    }
    // Locations exist only after a successful link, so this cannot move up. A uniform the linker
    // dropped gives -1, and GL ignores values sent there.
    for (int i = 0; i < info.uniformCount; ++i)
        *info.uniforms[i].location = glGetUniformLocationARB(program, info.uniforms[i].name);
    return true;
}

// A leaner build of a lit program (see UseLeanBuild) and its uniform locations, in slot order.
constexpr int kMaxUniformSlots = 32;
// A build is identified by program and features together. The locations start at 0, which can be a
// real location, so they may be applied only when usable is set.
struct LeanBuild {
    int program = -1;             // index into shaderPrograms
    uint32_t features = 0;
    uint32_t handle = 0;
    uint32_t shaders[2] = {};
    bool usable = false;
    int32_t locations[kMaxUniformSlots] = {};
};
std::vector<LeanBuild> leanBuilds;
// The full programs' locations, by program and slot. They are kept apart because the uniform
// records get overwritten whenever a lean build is made current.
int32_t fullLocations[kShaderProgramCount][kMaxUniformSlots] = {};

// The numbers are rows of shaderPrograms, so reordering that table means changing them too. A kind
// that is not one of the lit programs gives -1, which callers check before indexing.
int ProgramIndexOfKind(int32_t kind)
{
    switch (kind) {
    case ProgramKindLight: return 0;
    case ProgramKindTrees: return 4;
    case ProgramKindMap: return 5;
    case ProgramKindRoadBump: return 6;
    default: return -1;
    }
}

// LAMPS receives the mask itself, the others 0 or 1. Features 95 (15 + 16 + 64) give LAMPS 15,
// HEADLIGHT 1, SPECULAR 1 and 0 for MOON, SUN and SHEEN. The longest text is 101 characters,
// within the buffer; a new define needs that checked again.
std::string FeatureDefines(uint32_t features)
{
    char text[160];
    std::snprintf(text, sizeof text, "#define LAMPS %u\n#define HEADLIGHT %d\n#define MOON %d\n#define SPECULAR %d\n"
                  "#define SUN %d\n#define SHEEN %d\n",
                  features & kLitLampMask, (features & kLitHeadlight) ? 1 : 0,
                  (features & kLitMoon) ? 1 : 0, (features & kLitSpecular) ? 1 : 0, (features & kLitSun) ? 1 : 0,
                  (features & kLitSheen) ? 1 : 0);
    return text;
}

// Makes a lean build; one that does not link is kept as unusable (no message: the full program stands in).
LeanBuild MakeLeanBuild(int index, uint32_t features)
{
    const ShaderProgramInfo& info = shaderPrograms[index];
    LeanBuild v;
    v.program = index;
    v.features = features;
    v.handle = glCreateProgramObjectARB();
    const std::string stem = std::string("base/shaders/") + info.name;
    const std::string defines = FeatureDefines(features);
    // Only the fragment shader gets the defines; the vertex shader is compiled from the same text
    // as the full program's. On an early return v still carries the objects made so far, so
    // ReleaseLeanBuilds can delete them.
    if (!AttachShader(v.handle, GL_VERTEX_SHADER_ARB, stem + "VS.glsl", v.shaders[0]) ||
        !AttachShader(v.handle, GL_FRAGMENT_SHADER_ARB, stem + "PS.glsl", v.shaders[1], defines))
        return v;
    glLinkProgramARB(v.handle);
    GLint linked = 0;
    glGetObjectParameterivARB(v.handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked == 0 || info.uniformCount > kMaxUniformSlots)
        return v;
    for (int i = 0; i < info.uniformCount; ++i)
        v.locations[i] = glGetUniformLocationARB(v.handle, info.uniforms[i].name);
    v.usable = true;
    return v;
}

// The lamp models drive three of the Light program's uniforms themselves.
void FollowLightLocations()
{
    lampUniforms.lightNow = lightUniforms.lightNow;
    lampUniforms.refInt = lightUniforms.refInt;
    lampUniforms.glassAlpha = lightUniforms.glassAlpha;
}

// Rewrites the program's uniform record from an array in slot order. It does not make any program
// current; the callers that need that do it themselves.
void ApplyLocations(int index, const int32_t* locations)
{
    const ShaderProgramInfo& info = shaderPrograms[index];
    for (int i = 0; i < info.uniformCount && i < kMaxUniformSlots; ++i)
        *info.uniforms[i].location = locations[i];
    if (info.handle == &lightProgram) FollowLightLocations();
}

// Unusable builds are walked as well, since they may own a program and shaders. Shaders are
// detached first because GL puts off deleting a shader while it is attached. Clearing the list
// means a later request compiles afresh.
void ReleaseLeanBuilds()
{
    for (LeanBuild& v : leanBuilds) {
        for (uint32_t& shader : v.shaders) {
            if (shader == 0) continue;
            if (v.handle != 0) glDetachObjectARB(v.handle, shader);
            glDeleteObjectARB(shader);
            shader = 0;
        }
        if (v.handle != 0) glDeleteObjectARB(v.handle);
    }
    leanBuilds.clear();
}

// Puts -1 everywhere, so uniforms sent while no program is built are ignored instead of landing in
// an old location.
void ResetLocations()
{
    for (const ShaderProgramInfo& info : shaderPrograms)
        for (int i = 0; i < info.uniformCount; ++i)
            *info.uniforms[i].location = -1;
    lampUniforms = LampUniformLocations{};
}

}  // namespace

// The row order is relied on by ProgramIndexOfKind and must match the programShaders index in each
// row. The functions above reach the table through its extern declaration in the header.
const ShaderProgramInfo shaderPrograms[kShaderProgramCount] = {
    {"Light", &lightProgram, programShaders[0], kLightSlots, CountOf(kLightSlots)},
    {"Blur", &blurProgram, programShaders[1], kBlurSlots, CountOf(kBlurSlots)},
    {"HDR", &hdrProgram, programShaders[2], kHdrSlots, CountOf(kHdrSlots)},
    {"RadialBlur", &radialBlurProgram, programShaders[3], kRadialBlurSlots, CountOf(kRadialBlurSlots)},
    {"Trees", &treesProgram, programShaders[4], kTreesSlots, CountOf(kTreesSlots)},
    {"Map", &mapProgram, programShaders[5], kMapSlots, CountOf(kMapSlots)},
    {"RoadBump", &roadBumpProgram, programShaders[6], kRoadBumpSlots, CountOf(kRoadBumpSlots)},
    {"BlurSmoke", &blurSmokeProgram, programShaders[7], kBlurSmokeSlots, CountOf(kBlurSmokeSlots)},
};

// Resetting first leaves -1 in the records of programs not reached when one fails.
bool BuildShaderPrograms()
{
    ResetLocations();
    for (const ShaderProgramInfo& info : shaderPrograms)
        if (!BuildProgram(info))
            return false;
    // Copied here, while the records still hold what the full programs were linked with; after the
    // first lean build is used they may not.
    for (int p = 0; p < kShaderProgramCount; ++p)
        for (int i = 0; i < shaderPrograms[p].uniformCount && i < kMaxUniformSlots; ++i)
            fullLocations[p][i] = *shaderPrograms[p].uniforms[i].location;
    FollowLightLocations();
    return true;
}

// Also works after a build that stopped halfway, as zero handles and shaders are skipped, and a
// second call finds nothing to delete.
void ReleaseShaderPrograms()
{
    ReleaseLeanBuilds();
    for (const ShaderProgramInfo& info : shaderPrograms) {
        for (int s = 0; s < 2; ++s) {
            if (info.shaders[s] != 0) {
                if (*info.handle != 0)
                    glDetachObjectARB(*info.handle, info.shaders[s]);
                glDeleteObjectARB(info.shaders[s]);
                info.shaders[s] = 0;
            }
        }
        if (*info.handle != 0) {
            glDeleteObjectARB(*info.handle);
            *info.handle = 0;
        }
    }
    ResetLocations();
}

// Looks for a build with exactly these features and compiles one on the first request, so that
// call can be slow. For a kind that is not lit, or a full program that was never built, it returns
// false and leaves the current program as it was.
bool UseLeanBuild(int32_t kind, uint32_t features)
{
    const int index = ProgramIndexOfKind(kind);
    if (index < 0 || *shaderPrograms[index].handle == 0)
        return false;
    auto found = std::find_if(leanBuilds.begin(), leanBuilds.end(),
                              [&](const LeanBuild& v) { return v.program == index && v.features == features; });
    if (found == leanBuilds.end()) {
        // Failed builds are stored too, so the same request does not read and compile the files
        // again. push_back may move the vector's storage, so the iterator is taken anew.
        leanBuilds.push_back(MakeLeanBuild(index, features));
        found = leanBuilds.end() - 1;
    }
    if (!found->usable) {
        // The record may still hold another lean build's locations, so it is reset along with the
        // program.
        ApplyLocations(index, fullLocations[index]);
        glUseProgramObjectARB(*shaderPrograms[index].handle);
        return false;
    }
    glUseProgramObjectARB(found->handle);
    ApplyLocations(index, found->locations);
    return true;
}

// Changes the records only; the caller still has to make a program current. Programs without a
// handle are skipped: their fullLocations may never have been filled, and a 0 from there would
// replace the harmless -1.
void UseFullPrograms()
{
    for (const int32_t kind : {ProgramKindLight, ProgramKindTrees, ProgramKindMap, ProgramKindRoadBump})
        if (const int index = ProgramIndexOfKind(kind); index >= 0 && *shaderPrograms[index].handle != 0)
            ApplyLocations(index, fullLocations[index]);
}

// Unlike UseFullPrograms this restores a single record and also makes its program current. It does
// nothing for a kind that is not lit or a program not built.
void UseFullProgram(int32_t kind)
{
    const int index = ProgramIndexOfKind(kind);
    if (index < 0 || *shaderPrograms[index].handle == 0)
        return;
    ApplyLocations(index, fullLocations[index]);
    glUseProgramObjectARB(*shaderPrograms[index].handle);
}

// Counts builds that failed to link as well. A kind that is not lit becomes index -1, which no
// stored build has, so the result is 0.
int LeanBuildCount(int32_t kind)
{
    if (kind < 0) return static_cast<int>(leanBuilds.size());
    const int index = ProgramIndexOfKind(kind);
    return static_cast<int>(std::count_if(leanBuilds.begin(), leanBuilds.end(),
                                          [index](const LeanBuild& v) { return v.program == index; }));
}
