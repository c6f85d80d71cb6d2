// The game started as the shell starts it on the generated base/ (window, both contexts, sound set,
// the worker's start-up load, the garage scene), and read-back of screen-size textures.
#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/scene.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "platform/platform.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "../support/renderer_game.h"

namespace garage {

constexpr int kWidth = testgame::kWidth, kHeight = testgame::kHeight;

struct GarageGame {
    bool ok = false;
    std::string error;
    int32_t samples = 0;   // the multisample count the start-up made its buffers with
};

inline GarageGame& StartGarageGame()
{
    static GarageGame state = [] {
        GarageGame g;
        if (!std::filesystem::exists("base/garage/garage.sbm")) {
            g.error = "no generated base/";
            return g;
        }
        // The multisample buffers exist; a test picks its path with msaaSamples.
        if (!testgame::StartRendererGame("garage", 4, ScreenGarage, &g.error)) return g;
        g.samples = msaaSamples;
        msaaSamples = 0;   // the single-sample layers unless a test asks for the others
        g.ok = startupLoading.load() == 0 && garageModel != nullptr && carBodyModels[0] != nullptr;
        if (!g.ok) g.error = "garage scene";
        return g;
    }();
    return state;
}

#define REQUIRE_GARAGE_GAME()                             \
    do {                                                  \
        const ::garage::GarageGame& game = ::garage::StartGarageGame();    \
        if (!game.ok) GTEST_SKIP() << game.error;         \
    } while (0)

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
    // Mean brightness over x0..x1, y0..y1 (ends exclusive).
    double Brightness(int x0, int y0, int x1, int y1) const
    {
        double sum = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) sum += At(x, y)[0] + At(x, y)[1] + At(x, y)[2];
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }
    // Mean absolute difference from another picture over a box.
    double Difference(const Picture& o, int x0, int y0, int x1, int y1) const
    {
        double sum = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                for (int c = 0; c < 3; c++) sum += std::abs(At(x, y)[c] - o.At(x, y)[c]);
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }
};

inline Picture ReadRectangle(uint32_t texture, int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, texture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return p;
}

}  // namespace garage
