// The renderer start-up's failures: shader sources that are missing, empty or wrong, missing
// extensions and entry points, an unusable window framebuffer, render targets the driver cannot draw
// into; and what the window's release
// deletes after a full or a half-way start-up.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "assets/texture.h"
#include "render_fixture.h"

namespace {

namespace fs = std::filesystem;

// Allocations made after this call are not counted as leaks, so it has to run before Open() does.
// Without the address sanitizer the body is empty.
void SkipLeakCheckAtExit()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
}

// A fresh working folder whose base/ links to the generated data, with its own copy of the shaders.
class ShaderFolder {
public:
    // If mkdtemp fails, both paths stay empty and the current folder is unchanged; the destructor
    // takes empty paths as nothing to undo.
    ShaderFolder()
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array, not
        // a pointer to a literal.
        char pattern[] = "/tmp/vt_render_XXXXXX";
        if (!mkdtemp(pattern)) return;
        path_ = pattern;
        previous_ = fs::current_path();
        const fs::path base = fs::path(VT_BUILD_DIR) / "base";
        fs::create_directories(path_ / "base");
        // Links are enough for data that is only read. The shaders are copied below instead,
        // because Write and Remove through a link would change the generated data itself.
        for (const auto& entry : fs::directory_iterator(base))
            if (entry.path().filename() != "shaders")
                fs::create_symlink(entry.path(), path_ / "base" / entry.path().filename());
        fs::copy(base / "shaders", path_ / "base" / "shaders");
        // From here a relative path such as base/shaders/LightVS.glsl resolves inside the
        // temporary folder, so a start-up run while this object lives reads the altered copy.
        fs::current_path(path_);
    }
    // The working folder is moved back first, so the process does not stay in a folder being
    // removed. The error_code overloads keep a failure from throwing out of the destructor, and
    // remove_all deletes the links without following them into the generated data.
    ~ShaderFolder()
    {
        std::error_code ignored;
        if (!previous_.empty()) fs::current_path(previous_, ignored);
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // Replaces the whole file. An empty text leaves a file of zero length that can still be
    // opened, a different failure from the absent file that Remove leaves.
    void Write(const char* file, const char* text) const
    {
        std::ofstream(path_ / "base" / "shaders" / file, std::ios::trunc) << text;
    }
    void Remove(const char* file) const { fs::remove(path_ / "base" / "shaders" / file); }

private:
    fs::path path_;
    fs::path previous_;
};

// A fragment shader that compiles but reads a varying no vertex shader writes: only the link fails.
constexpr const char* kUnmatchedVarying =
    "#version 120\nvarying vec3 neverWritten;\nvoid main()\n{\n    gl_FragColor = vec4(neverWritten, 1.0);\n}\n";

TEST_F(RendererWindow, ABadShaderSourceFailsTheStartUpWithTheLinkLogShownForALinkFailure)
{
    REQUIRE_DISPLAY();
    struct Case {
        const char* name;
        void (*prepare)(const ShaderFolder&);
        bool linkBox;          // an "Error linking shaders..." box comes before the caller's report
        const char* logWord;   // a word the box's text holds
        // An address, not a value: the handle is a global that Open() changes after the table is
        // built.
        uint32_t* lastBuilt;   // the last program that exists afterwards
    };
    const Case cases[] = {
        {"missing vertex source", [](const ShaderFolder& f) { f.Remove("LightVS.glsl"); }, false, nullptr,
         &lightProgram},
        {"missing fragment source", [](const ShaderFolder& f) { f.Remove("RadialBlurPS.glsl"); }, false, nullptr,
         &radialBlurProgram},
        {"empty source", [](const ShaderFolder& f) { f.Write("TreesVS.glsl", ""); }, true, "error", &treesProgram},
        {"syntax error", [](const ShaderFolder& f) { f.Write("MapPS.glsl", "#version 120\nvoid main() { oops }\n"); },
         true, "syntax error", &mapProgram},
        {"unmatched varying", [](const ShaderFolder& f) { f.Write("BlurSmokePS.glsl", kUnmatchedVarying); }, true,
         "neverWritten", &blurSmokeProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysTestReset();
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        // Made inside the loop, so a round begins with undamaged shaders and the destructor
        // restores the working folder at its end.
        ShaderFolder folder;
        c.prepare(folder);

        EXPECT_FALSE(Open());
        const std::vector<SysRecordedMessage> messages = Messages();
        // An ASSERT, since messages[0] and messages.back() need their entries to exist. A syntax
        // error gives 2, the link box at index 0 and the report at index 1; a missing file gives
        // 1, and back() is that only box.
        ASSERT_EQ(messages.size(), c.linkBox ? 2u : 1u);
        if (c.linkBox) {
            EXPECT_EQ(messages[0].caption, "Error linking shaders...");
            EXPECT_NE(messages[0].text.find(c.logWord), std::string::npos) << messages[0].text;
            EXPECT_LT(messages[0].text.size(), static_cast<size_t>(kShaderLogSize));
        }
        EXPECT_EQ(messages.back().caption, "ERROR");
        EXPECT_EQ(messages.back().text, "Initialization Failed.");
        // The window's release took every program made before the failure.
        EXPECT_EQ(*c.lastBuilt, 0u);
        EXPECT_EQ(lightProgram, 0u);
        EXPECT_EQ(sceneTexture, 0u);
        EXPECT_EQ(mainFramebuffer, 0u);
        EXPECT_FALSE(SysWindowExists());
        SysShutdownVideo();
    }
}

// Extensions and entry points made to look absent, and window framebuffer states forced, through
// the start-up's hooks.
const char* forcedMissing = nullptr;
uint32_t forcedStatus = GL_FRAMEBUFFER_COMPLETE_EXT;

// The returned pointer belongs to the static string and is good until the next call, which assigns
// the list anew.
const char* ExtensionsWithoutForced()
{
    static std::string list;
    list = DefaultRendererHooks().extensionString();
    // Cuts out every occurrence, and ends at once when forcedMissing is null. With
    // EXT_framebuffer_object forced, GL_EXT_framebuffer_object shrinks to GL_ and a search for the
    // name fails. A function name such as glUniform2fARB is not in the list, which then stays as
    // the driver gave it.
    for (size_t at; forcedMissing && (at = list.find(forcedMissing)) != std::string::npos;)
        list.erase(at, std::strlen(forcedMissing));
    return list.c_str();
}

bool EntryPointUnlessForced(const char* name)
{
    return !(forcedMissing && std::strcmp(name, forcedMissing) == 0) && DefaultRendererHooks().entryPointPresent(name);
}

uint32_t ForcedStatus()
{
    return forcedStatus;
}

TEST_F(RendererWindow, MissingDriverSupportEndsTheProcessOrFailsTheStartUpAsEachCaseAsks)
{
    REQUIRE_DISPLAY();
    struct Case {
        const char* missingExtension;
        const char* missingEntryPoint;
        uint32_t status;
        int exitCode;       // -1000: no exit, InitRenderer returns 0
        const char* text;   // the start-up's own box, or null
        bool programsMade;
    };
    // Differs from -1 and 1, the codes the rows expect from an exit, so a start-up that returned
    // cannot be mistaken for one that exited.
    constexpr int kNoExit = -1000;
    const Case cases[] = {
        {"EXT_framebuffer_object", nullptr, GL_FRAMEBUFFER_COMPLETE_EXT, -1,
         "EXT_framebuffer_object extension was not found", false},
        {nullptr, "glCheckFramebufferStatusEXT", GL_FRAMEBUFFER_COMPLETE_EXT, -1,
         "One or more EXT_framebuffer_object functions were not found", false},
        {nullptr, "glGenerateMipmapEXT", GL_FRAMEBUFFER_COMPLETE_EXT, -1,
         "One or more EXT_framebuffer_object functions were not found", false},
        {nullptr, nullptr, GL_FRAMEBUFFER_UNSUPPORTED_EXT, 1, "GL_FRAMEBUFFER_UNSUPPORTED_EXT!", false},
        {nullptr, nullptr, GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, 1, nullptr, false},
        {"GL_ARB_shading_language_100", nullptr, GL_FRAMEBUFFER_COMPLETE_EXT, kNoExit, nullptr, false},
        {"GL_ARB_shader_objects", nullptr, GL_FRAMEBUFFER_COMPLETE_EXT, kNoExit, nullptr, false},
        {nullptr, "glUniform2fARB", GL_FRAMEBUFFER_COMPLETE_EXT, kNoExit, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missingExtension ? c.missingExtension : c.missingEntryPoint ? c.missingEntryPoint : c.text ? c.text : "incomplete");
        SysTestReset();
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        // One variable serves both hooks, because no row names an extension and an entry point
        // together.
        forcedMissing = c.missingExtension ? c.missingExtension : c.missingEntryPoint;
        forcedStatus = c.status;
        rendererHooks.extensionString = ExtensionsWithoutForced;
        rendererHooks.entryPointPresent = EntryPointUnlessForced;
        rendererHooks.framebufferStatus = ForcedStatus;

        int exitCode = kNoExit;
        // Starts as true, so the EXPECT_FALSE below holds only if Open() really returned false.
        bool opened = true;
        try {
            opened = Open();
        } catch (const ProcessExit& exit) {
            exitCode = exit.code;
        }
        EXPECT_EQ(exitCode, c.exitCode);
        const std::vector<SysRecordedMessage> messages = Messages();
        if (c.exitCode != kNoExit) {
            // The process ends inside the start-up: its own box, or none, and nothing after it.
            ASSERT_EQ(messages.size(), c.text ? 1u : 0u);
            if (c.text) {
                EXPECT_EQ(messages[0].caption, "ERROR");
                EXPECT_EQ(messages[0].text, c.text);
                EXPECT_EQ(messages[0].icon, SysIcon::Warning);
            }
        } else {
            EXPECT_FALSE(opened);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "Initialization Failed.");
        }
        EXPECT_EQ(lightProgram, 0u);
        // An exit thrown out of Open() can leave the window open. Closing it here makes the zero
        // checks below cover the release after a half-way start-up.
        if (SysWindowExists())
            CloseGameWindow();
        EXPECT_EQ(sceneTexture, 0u);
        EXPECT_EQ(mainFramebuffer, 0u);
        EXPECT_EQ(framebufferEntryPointsReady, 0);
        SysShutdownVideo();
        // The defaults include the real exit, so the throwing one has to be put back after them;
        // otherwise the next row's exit would end the test program.
        rendererHooks = DefaultRendererHooks();
        rendererHooks.exitProcess = ThrowProcessExit;
    }
    forcedMissing = nullptr;
    forcedStatus = GL_FRAMEBUFFER_COMPLETE_EXT;
}

// A driver that cannot draw into some kind of render target, shown through the status hook: the
// target attached to the bound framebuffer object is refused by its internal format or its name.
GLint refusedFormat = 0;
// Points at the renderer's handle because the texture's name is not known until the start-up makes
// it; the hook reads the handle when it is called.
const uint32_t* refusedTarget = nullptr;

// Returns the name of the texture on colour attachment 0 and stores its internal format. Gives 0
// and leaves format untouched if the window's framebuffer is bound or the attachment is not a
// texture.
GLint AttachedColour(GLint* format)
{
    GLint bound = 0, name = 0, type = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    if (bound == 0) return 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    if (type != GL_TEXTURE) return 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    *format = 0;
    // The texture's target is not known, so both are tried. Binding a rectangle texture to
    // GL_TEXTURE_2D, or the reverse, raises an error and keeps the old binding, so the format read
    // after it would belong to another texture.
    for (GLenum target : {GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_2D}) {
        glBindTexture(target, name);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, format);
        glBindTexture(target, 0);
        // glGetError both detects the mismatch and clears it, so the renderer does not find an
        // error that this probe caused.
        if (glGetError() == GL_NO_ERROR && *format != 0) break;
    }
    return name;
}

// A zero refusedFormat and a null refusedTarget refuse nothing. With refusedTarget at
// smokeTexture, checks made while other textures are attached get the driver's own answer; one
// made with the smoke texture attached gets GL_FRAMEBUFFER_UNSUPPORTED_EXT.
uint32_t StatusRefusingTargets()
{
    GLint format = 0;
    const GLint name = AttachedColour(&format);
    if (name != 0 && ((refusedFormat != 0 && format == refusedFormat) ||
                      (refusedTarget && static_cast<uint32_t>(name) == *refusedTarget)))
        return GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    return DefaultRendererHooks().framebufferStatus();
}

GLint PostFormat()
{
    GLint format = 0;
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, postTextureA);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    return format;
}

// Losing half-float support, by a hidden extension or a refused status, must still open the game,
// with GL_RGBA8 post textures and no box. Refusing a target that has no fallback must exit with
// code 1 after one box.
TEST_F(RendererWindow, PostTargetsFallBackToEightBitsAndOtherTargetsThatCannotBeDrawnEndTheStartUp)
{
    REQUIRE_DISPLAY();
    struct Case {
        const char* name;
        const char* missingExtension;
        GLint refusedFormat;
        const uint32_t* refusedTarget;
        bool opens;
        GLint postFormat;
    } cases[] = {
        {"half-float targets drawn", nullptr, 0, nullptr, true, GL_RGBA16F_ARB},
        {"no float textures", "GL_ARB_texture_float", 0, nullptr, true, GL_RGBA8},
        {"no half-float pixels", "GL_ARB_half_float_pixel", 0, nullptr, true, GL_RGBA8},
        {"half-float targets refused", nullptr, GL_RGBA16F_ARB, nullptr, true, GL_RGBA8},
        {"scene target refused", nullptr, 0, &sceneTexture, false, 0},
        {"smoke target refused", nullptr, 0, &smokeTexture, false, 0},
        {"reflection target refused", nullptr, 0, &reflectionTexture, false, 0},
        {"every 8-bit target refused", nullptr, GL_RGBA8, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysTestReset();
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        forcedMissing = c.missingExtension;
        refusedFormat = c.refusedFormat;
        refusedTarget = c.refusedTarget;
        rendererHooks.extensionString = ExtensionsWithoutForced;
        rendererHooks.framebufferStatus = StatusRefusingTargets;
        int exitCode = 0;
        bool opened = false;
        try {
            opened = Open();
        } catch (const ProcessExit& exit) {
            exitCode = exit.code;
        }
        if (c.opens) {
            // PostFormat needs a live context and a texture that was made, so the test stops here
            // if the start-up failed.
            ASSERT_TRUE(opened);
            EXPECT_EQ(PostFormat(), c.postFormat);
            EXPECT_EQ(SysTestMessageCount(), 0);
        } else {
            EXPECT_EQ(exitCode, 1);
            ASSERT_EQ(SysTestMessageCount(), 1);
            EXPECT_EQ(SysTestMessage(0).caption, "ERROR");
            EXPECT_EQ(SysTestMessage(0).text, "The graphics driver cannot draw into the game's render targets.");
        }
        if (SysWindowExists()) CloseGameWindow();
        SysShutdownVideo();
        rendererHooks = DefaultRendererHooks();
        rendererHooks.exitProcess = ThrowProcessExit;
    }
    forcedMissing = nullptr;
    refusedFormat = 0;
    refusedTarget = nullptr;
}

// The real exit: the process ends with status 255 (-1) right after the box.
TEST_F(RendererWindow, AMissingFramebufferExtensionEndsTheProcessWithMinusOne)
{
    REQUIRE_DISPLAY();
    // The threadsafe style starts the test program again for the child and runs this test from its
    // beginning there, so the hook settings below are made in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    forcedMissing = "EXT_framebuffer_object";
    // The whole default set replaces the throwing exit, so this time the process really ends. The
    // extension hook goes in afterwards, or this assignment would wipe it out.
    rendererHooks = DefaultRendererHooks();
    rendererHooks.extensionString = ExtensionsWithoutForced;
    // The window is still open when the process ends: the leak checker would report what it holds.
    EXPECT_EXIT((SkipLeakCheckAtExit(), Open()), ::testing::ExitedWithCode(255), "");
    forcedMissing = nullptr;
}

// Every object the start-up made, by the query that tells whether its name still exists.
struct MadeObjects {
    // Names are copied out of the renderer's globals, because a release sets those to 0 and the
    // test still needs the old names to ask GL about. programs holds program and shader names
    // together.
    std::vector<GLuint> textures, framebuffers, renderbuffers, programs;
    static MadeObjects Collect()
    {
        MadeObjects made;
        for (uint32_t n : {sceneTexture, transparentTexture, compositeTexture, smokeTexture, postTextureA,
                           postTextureB, postDownsampleTexture, routeMapTexture, reflectionTexture, freezeFrameTexture})
            made.textures.push_back(n);
        for (int i = 0; i < kCarPaintSlots; ++i) {
            made.textures.push_back(carPaintTextures[i]);
            made.textures.push_back(carPaintTextures2[i]);
        }
        for (GLuint n : menuBmpTextures) made.textures.push_back(n);
        made.framebuffers = {mainFramebuffer, msaaFramebuffer};
        made.renderbuffers = {sceneDepthBuffer, reflectionDepthBuffer, msaaColorBuffer, msaaDepthBuffer};
        for (const ShaderProgramInfo& info : shaderPrograms) {
            made.programs.push_back(*info.handle);
            made.programs.push_back(info.shaders[0]);
            made.programs.push_back(info.shaders[1]);
        }
        return made;
    }
};

TEST_F(RendererWindow, ReleaseDeletesEveryObjectOnceAndTheWindowsCloseRunsIt)
{
    REQUIRE_DISPLAY();
    // Set before Open() so that the multisample framebuffer and its buffers are made; a name of 0
    // would fail the glIs checks below.
    antiAliasSamples = 4;
    ASSERT_TRUE(Open());
    const MadeObjects made = MadeObjects::Collect();
    for (GLuint n : made.framebuffers) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, n);  // a name is an object once bound
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    for (GLuint n : made.textures) EXPECT_TRUE(glIsTexture(n)) << n;
    for (GLuint n : made.framebuffers) EXPECT_TRUE(glIsFramebufferEXT(n)) << n;
    for (GLuint n : made.renderbuffers) EXPECT_TRUE(glIsRenderbufferEXT(n)) << n;
    for (GLuint n : made.programs) EXPECT_TRUE(glIsProgram(n) || glIsShader(n)) << n;

    // Called directly while the window is open: the context is still current, so GL can be asked
    // whether the old names are gone.
    ReleaseRendererObjects();
    for (GLuint n : made.textures) EXPECT_FALSE(glIsTexture(n)) << n;
    for (GLuint n : made.framebuffers) EXPECT_FALSE(glIsFramebufferEXT(n)) << n;
    for (GLuint n : made.renderbuffers) EXPECT_FALSE(glIsRenderbufferEXT(n)) << n;
    for (GLuint n : made.programs) EXPECT_FALSE(glIsProgram(n) || glIsShader(n)) << n;
    // -1 is the location GL ignores, so an upload through this table after the release sets
    // nothing.
    EXPECT_EQ(lightUniforms.lightPos, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Names freed by the release may be handed out again; a second release must leave them alone.
    GLuint reused = 0;
    // GL may give back a name that was just deleted. The bind turns it into a texture object, so
    // glIsTexture can tell whether the second release deleted it. It survives because the first
    // release set the handles to 0.
    glGenTextures(1, &reused);
    glBindTexture(GL_TEXTURE_2D, reused);
    ReleaseRendererObjects();
    EXPECT_TRUE(glIsTexture(reused));
    glDeleteTextures(1, &reused);

    // The window's own close releases a fresh start-up's objects too.
    CloseGameWindow();
    SysShutdownVideo();
    ASSERT_TRUE(Open());
    // Checked to be non-zero first, so that the zeros after the close show a release and not a
    // start-up that made nothing.
    EXPECT_NE(sceneTexture, 0u);
    EXPECT_NE(lightProgram, 0u);
    CloseGameWindow();
    EXPECT_EQ(sceneTexture, 0u);
    EXPECT_EQ(carPaintTextures2[3], 0u);
    EXPECT_EQ(msaaFramebuffer, 0u);
    EXPECT_EQ(msaaColorBuffer, 0u);
    EXPECT_EQ(lightProgram, 0u);
    EXPECT_EQ(blurSmokeProgram, 0u);
    EXPECT_EQ(menuBmpTextures[0], 0u);
    EXPECT_EQ(SysTestMessageCount(), 0);
}

}  // namespace
