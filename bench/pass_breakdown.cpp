// Where the race frame's and the garage frame's time goes, pass by pass: the frame as a player sees
// it (the test driver driving, the shipped settings or every effect), with the driver's queue
// finished at every change of render target, copy, blit and world or car program, so each stretch
// of work between two of them is timed on its own (wall and process CPU). The stretches are named by
// the target drawn into and the program in use, and summed per frame. The finishes take away the
// overlap between passes, so the sum is above an unmarked frame's time. Run from the build folder:
// LP_NUM_THREADS=1 ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_pass_breakdown
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame_common.h"
#include "render/shaders.h"

namespace {

using frames::Seconds;

// The stretch being timed and the sums of the ones before.
struct Marks {
    bool on = false;
    GLuint framebuffer = 0, colour = 0, program = 0;
    std::string what;   // a copy or blit names its own stretch
    double wall0 = 0.0, cpu0 = 0.0;
    std::map<std::string, std::pair<double, double>> sums;   // name: wall, cpu
    std::vector<std::string> order;
    std::map<GLuint, GLuint> attached;   // framebuffer: its colour texture
};
Marks marks;

decltype(epoxy_glBindFramebufferEXT) realBindFramebuffer;
decltype(epoxy_glFramebufferTexture2DEXT) realFramebufferTexture;
decltype(epoxy_glUseProgram) realUseProgram;
decltype(epoxy_glUseProgramObjectARB) realUseProgramObject;
decltype(epoxy_glBlitFramebufferEXT) realBlit;
decltype(epoxy_glCopyImageSubData) realCopyImage;

std::string TargetName(GLuint framebuffer, GLuint colour)
{
    if (framebuffer == 0) return "window";
    if (framebuffer == msaaFramebuffer && msaaFramebuffer != 0) return "msaa";
    const std::pair<uint32_t, const char*> names[] = {
        {sceneTexture, "scene"},           {transparentTexture, "transparent"}, {compositeTexture, "composite"},
        {smokeTexture, "smoke"},           {postTextureA, "postA"},             {postTextureB, "postB"},
        {postDownsampleTexture, "postDown"}, {reflectionTexture, "reflection"},
    };
    for (const auto& [name, label] : names)
        if (name == colour) return label;
    return "fbo" + std::to_string(colour);
}

std::string ProgramName(GLuint program)
{
    if (program == 0) return "fixed";
    const std::pair<uint32_t, const char*> names[] = {
        {lightProgram, "light"}, {mapProgram, "map"},   {treesProgram, "trees"},
        {roadBumpProgram, "road"}, {blurProgram, "blur"}, {hdrProgram, "hdr"},
        {radialBlurProgram, "radial"}, {blurSmokeProgram, "smoke-blur"},
    };
    for (const auto& [name, label] : names)
        if (name == program) return label;
    return "lean";
}

// Ends the stretch under way (its work finished) and starts the next.
void Mark(const std::string& next)
{
    if (!marks.on) return;
    glFinish();
    const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const std::string name =
        marks.what.empty() ? TargetName(marks.framebuffer, marks.colour) + " / " + ProgramName(marks.program) : marks.what;
    auto [it, fresh] = marks.sums.try_emplace(name, 0.0, 0.0);
    if (fresh) marks.order.push_back(name);
    it->second.first += wall - marks.wall0;
    it->second.second += cpu - marks.cpu0;
    marks.what = next;
    marks.wall0 = Seconds(CLOCK_MONOTONIC);
    marks.cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Should anything put another entry point in a hooked pointer, take it as the real one and hook again.
template <class F>
void Rehook(F& pointer, F& real, F hook)
{
    if (pointer != hook) {
        real = pointer;
        pointer = hook;
    }
}

void GLAPIENTRY BindFramebuffer(GLenum target, GLuint framebuffer)
{
    if (target != GL_READ_FRAMEBUFFER_EXT && framebuffer != marks.framebuffer) {
        Mark("");
        marks.framebuffer = framebuffer;
        marks.colour = marks.attached[framebuffer];
    }
    realBindFramebuffer(target, framebuffer);
    Rehook(epoxy_glBindFramebufferEXT, realBindFramebuffer, BindFramebuffer);
}

void GLAPIENTRY FramebufferTexture(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    if (target != GL_READ_FRAMEBUFFER_EXT && attachment == GL_COLOR_ATTACHMENT0_EXT && texture != marks.colour) {
        Mark("");
        marks.colour = texture;
    }
    if (target != GL_READ_FRAMEBUFFER_EXT && attachment == GL_COLOR_ATTACHMENT0_EXT)
        marks.attached[marks.framebuffer] = texture;
    realFramebufferTexture(target, attachment, textarget, texture, level);
    Rehook(epoxy_glFramebufferTexture2DEXT, realFramebufferTexture, FramebufferTexture);
}

// Lean builds of a program count as the program of their layer.
void MarkProgram(GLuint program)
{
    const bool named = ProgramName(program) != "lean";
    if (named && program != marks.program) {
        Mark("");
        marks.program = program;
    }
}

void GLAPIENTRY UseProgram(GLuint program)
{
    MarkProgram(program);
    realUseProgram(program);
    Rehook(epoxy_glUseProgram, realUseProgram, UseProgram);
}

// The car passes and every lean build make their programs current by the older entry point.
void GLAPIENTRY UseProgramObject(GLhandleARB program)
{
    MarkProgram(GLuint(program));
    realUseProgramObject(program);
    Rehook(epoxy_glUseProgramObjectARB, realUseProgramObject, UseProgramObject);
}

void GLAPIENTRY Blit(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield mask,
                     GLenum filter)
{
    Mark("blit into " + TargetName(marks.framebuffer, marks.colour));
    realBlit(a, b, c, d, e, f, g, h, mask, filter);
    Rehook(epoxy_glBlitFramebufferEXT, realBlit, Blit);
    Mark("");
}

void GLAPIENTRY CopyImage(GLuint src, GLenum st, GLint sl, GLint sx, GLint sy, GLint sz, GLuint dst, GLenum dt,
                          GLint dl, GLint dx, GLint dy, GLint dz, GLsizei w, GLsizei h, GLsizei d)
{
    Mark("copy " + TargetName(mainFramebuffer, src) + " -> " + TargetName(mainFramebuffer, dst));
    realCopyImage(src, st, sl, sx, sy, sz, dst, dt, dl, dx, dy, dz, w, h, d);
    Rehook(epoxy_glCopyImageSubData, realCopyImage, CopyImage);
    Mark("");
}

void Hook()
{
    static bool done = false;
    if (done) return;
    done = true;
    // epoxy's pointers start as resolvers, which call on through the pointer once it is resolved:
    // a call of each that changes nothing (or fails) resolves them before they are hooked.
    GLint framebuffer = 0, program = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebuffer));
    glUseProgram(GLuint(program));
    glUseProgramObjectARB(GLhandleARB(program));
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    glBlitFramebufferEXT(0, 0, 0, 0, 0, 0, 0, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glCopyImageSubData(0, GL_TEXTURE_2D, 0, 0, 0, 0, 0, GL_TEXTURE_2D, 0, 0, 0, 0, 0, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebuffer));
    while (glGetError() != GL_NO_ERROR) {
    }
    realBindFramebuffer = epoxy_glBindFramebufferEXT;
    realFramebufferTexture = epoxy_glFramebufferTexture2DEXT;
    realUseProgram = epoxy_glUseProgram;
    realUseProgramObject = epoxy_glUseProgramObjectARB;
    realBlit = epoxy_glBlitFramebufferEXT;
    realCopyImage = epoxy_glCopyImageSubData;
    epoxy_glBindFramebufferEXT = BindFramebuffer;
    epoxy_glFramebufferTexture2DEXT = FramebufferTexture;
    epoxy_glUseProgram = UseProgram;
    epoxy_glUseProgramObjectARB = UseProgramObject;
    epoxy_glBlitFramebufferEXT = Blit;
    epoxy_glCopyImageSubData = CopyImage;
}

void StartMarks()
{
    glFinish();
    marks.what = "";
    marks.on = true;
    marks.wall0 = Seconds(CLOCK_MONOTONIC);
    marks.cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
}

void ClearMarks()
{
    marks.sums.clear();
    marks.order.clear();
}

void Report(const char* title, int frames)
{
    double wall = 0.0, cpu = 0.0;
    std::printf("\n%s: per frame over %d frames (wall ms, process CPU ms)\n", title, frames);
    for (const std::string& name : marks.order) {
        const auto& [w, c] = marks.sums[name];
        wall += w;
        cpu += c;
        std::printf("  %-34s %7.2f %7.2f\n", name.c_str(), 1e3 * w / frames, 1e3 * c / frames);
    }
    std::printf("  %-34s %7.2f %7.2f\n", "sum", 1e3 * wall / frames, 1e3 * cpu / frames);
    std::fflush(stdout);
}

// range(0): race; range(1): 0 the shipped settings, 1 every effect.
void BM_RacePasses(benchmark::State& state)
{
    if (!frames::StartOrSkip(state)) return;
    Hook();
    const bool everyEffect = state.range(1) != 0;
    const auto race = frames::StartDrivenRace(static_cast<int>(state.range(0)), everyEffect);
    if (!race) {
        state.SkipWithError("race load");
        return;
    }
    int frames = 0;
    ClearMarks();
    for (auto _ : state) {
        race->Step();
        StartMarks();
        RenderRaceFrame();
        SysSwapBuffers();
        Mark("");
        marks.on = false;
        frames++;
        frames::CopiesOfTheDrawnFrame(race->copies);
    }
    Report(everyEffect ? "race, every effect" : "race, shipped settings", frames);
    frames::EndDrivenRace();
}

// range(0): the front-end screen whose view the camera glides to.
void BM_GaragePasses(benchmark::State& state)
{
    if (!frames::StartOrSkip(state)) return;
    Hook();
    frames::ShowScreenGarage(static_cast<int32_t>(state.range(0)));
    const auto frame = [] {
        frames::GarageFrame();
        SysSwapBuffers();
    };
    for (int i = 0; i < 60; i++) frame();
    int frames = 0;
    ClearMarks();
    for (auto _ : state) {
        StartMarks();
        frame();
        Mark("");
        marks.on = false;
        frames++;
    }
    Report("garage", frames);
    currentScreen = requestedScreen = ScreenMainMenu;
}

}  // namespace

BENCHMARK(BM_RacePasses)->ArgNames({"race", "every"})->Args({1, 0})->Args({1, 1})->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaragePasses)->ArgName("screen")->Arg(10)->Arg(5)->Iterations(20)->Unit(benchmark::kMillisecond);
