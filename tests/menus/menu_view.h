// The 800 x 600 menu view the front-end pass sets up before its screen blocks, for tests and
// benchmarks that run one block on its own.
#pragma once

#include <epoxy/gl.h>

namespace menus {

inline void EnterMenuView(int windowWidth, int windowHeight)
{
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace menus
