// The picture check for renderer changes: draws a fixed set of frames deterministically (fixed frame
// clock and seeds, single thread) and writes each as a PNG, or compares two such folders and reports,
// per frame, the share of pixels that differ by more than 2/255 in any channel and the largest
// difference. Race 1 at the grid, after a scripted drive with traffic (default settings, every effect,
// the bumper view), and the garage at the views of screens 10 and 5. Run from the build folder:
//   ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1024x768x24" ./bench/bench_picture_check write DIR
//   ./bench/bench_picture_check compare BEFORE_DIR AFTER_DIR
// The compare exits with 1 when a frame is missing or more than 0.5 % of its pixels differ.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame_common.h"

namespace {

const char* const kFrameNames[] = {"race1_grid", "race1_drive", "race1_every_effect", "race1_bumper",
                                   "garage_screen10", "garage_screen5"};

bool Shoot(const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name + ".png";
    const bool ok = scene::WritePng(scene::ReadWindow(), path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

// Draws the step just taken once more with other settings; the worker is not run.
void RedrawSameStep()
{
    RenderRaceFrame();
    renderStepToggle.store(renderStepToggle.load() ^ 1u);
}

bool WriteRaceFrames(const std::string& folder)
{
    bool ok = true;
    frames::UsePictureSettings(false);
    races::RaceSetup setup;
    setup.race = 1;
    setup.traffic = 2;
    setup.seed = 3;
    setup.sound = false;
    cameraMode = 0;
    if (!races::LoadAndStartRace(setup)) return false;
    SysMakeCurrent(mainRc);
    PrepareRaceFrames();
    for (int i = 0; i < 8; i++) scene::StepAndDraw();
    ok &= Shoot(folder, "race1_grid");

    // Through the countdown without frames, then three seconds of driving with them.
    auto run = std::make_unique<races::RaceRun>();
    run->RunUntil(12.0f, [] { return !raceCountdown.load(); });
    races::FrameCopies copies = run->copies;
    const auto frame = [&] {
        run->driver.Drive(copies);
        SysTestAdvanceClock(races::frameMs);
        RunWorkerPass();
        RenderRaceFrame();
        frames::CopiesOfTheDrawnFrame(copies);
    };
    for (int i = 0; i < 90; i++) frame();
    ok &= Shoot(folder, "race1_drive");
    frames::UsePictureSettings(true);
    RedrawSameStep();
    ok &= Shoot(folder, "race1_every_effect");
    frames::UsePictureSettings(false);
    cameraMode = 1;
    frame();
    frame();
    ok &= Shoot(folder, "race1_bumper");
    cameraMode = 0;
    races::TestDriver::Press(false, false, false, false);
    scene::UnloadRace();
    return ok;
}

bool WriteGarageFrames(const std::string& folder)
{
    bool ok = true;
    frames::UsePictureSettings(false);
    for (const int32_t screen : {10, 5}) {
        currentScreen = requestedScreen = screen;
        const GaragePreset view = GaragePresetFor(screen);
        garagePitch = std::clamp(view.pitch, 5.0f, 23.0f);
        garageYaw = view.yaw;
        garageZoom = view.zoom;
        garagePitchVelocity = garageYawVelocity = 0.0f;
        garageSwayClock = 0.0f;
        animationClock = 1.0f;
        clickLatch = 0;
        carSwitchFade = 1.0f;   // the camera stays where it is put
        dt100 = 0.0f;
        SetViewportAndProjection(scene::kWidth, scene::kHeight);
        RenderGarageScene();
        frames::ShowGarageComposite();
        ok &= Shoot(folder, screen == 10 ? "garage_screen10" : "garage_screen5");
    }
    currentScreen = requestedScreen = ScreenMainMenu;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Reading back the PNG files this tool writes: RGB, 8 bits, filter 0, stored deflate blocks.

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> file;
    uint8_t buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) file.insert(file.end(), buf, buf + n);
    std::fclose(f);
    if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return false;
    std::vector<uint8_t> z;
    width = height = 0;
    for (size_t pos = 8; pos + 12 <= file.size();) {
        const uint32_t length = Be32(&file[pos]);
        if (pos + 12 + length > file.size()) return false;
        const uint8_t* type = &file[pos + 4];
        const uint8_t* body = &file[pos + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            width = static_cast<int>(Be32(body));
            height = static_cast<int>(Be32(body + 4));
            if (body[8] != 8 || body[9] != 2) return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            z.insert(z.end(), body, body + length);
        }
        pos += 12 + length;
    }
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || z.size() < 2) return false;
    std::vector<uint8_t> raw;
    for (size_t pos = 2; pos + 5 <= z.size();) {
        const uint8_t head = z[pos];
        if ((head & 6) != 0) return false;   // only stored blocks
        const size_t n = z[pos + 1] | z[pos + 2] << 8;
        if (pos + 5 + n > z.size()) return false;
        raw.insert(raw.end(), z.begin() + pos + 5, z.begin() + pos + 5 + n);
        pos += 5 + n;
        if (head & 1) break;
    }
    const size_t row = 3 * static_cast<size_t>(width) + 1;
    if (raw.size() != row * height) return false;
    rgb.clear();
    for (int y = 0; y < height; y++) {
        if (raw[y * row] != 0) return false;
        rgb.insert(rgb.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
    }
    return true;
}

int Compare(const std::string& before, const std::string& after)
{
    int status = 0;
    std::printf("%-20s %12s %8s\n", "frame", "over 2/255", "largest");
    for (const char* name : kFrameNames) {
        int w0, h0, w1, h1;
        std::vector<uint8_t> a, b;
        if (!ReadPng(before + "/" + name + ".png", w0, h0, a) || !ReadPng(after + "/" + name + ".png", w1, h1, b) ||
            w0 != w1 || h0 != h1) {
            std::printf("%-20s missing or of another size\n", name);
            status = 1;
            continue;
        }
        size_t over = 0;
        int largest = 0;
        for (size_t i = 0; i < a.size(); i += 3) {
            int d = 0;
            for (int c = 0; c < 3; c++) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
            largest = std::max(largest, d);
            if (d > 2) over++;
        }
        const double share = 100.0 * over / (a.size() / 3);
        std::printf("%-20s %11.3f%% %8d\n", name, share, largest);
        if (share > 0.5) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) return Compare(argv[2], argv[3]);
    if (argc != 3 || std::strcmp(argv[1], "write") != 0) {
        std::fprintf(stderr, "usage: %s write DIR | compare BEFORE_DIR AFTER_DIR\n", argv[0]);
        return 2;
    }
    if (!frames::StartGame()) {
        std::fprintf(stderr, "%s\n", scene::StartSceneGame().error.c_str());
        return 1;
    }
    const std::string folder = argv[2];
    const bool ok = WriteRaceFrames(folder) && WriteGarageFrames(folder);
    return ok ? 0 : 1;
}
