/*
 * Turns key, button and pointer calls into XTEST requests on one X connection. Open must succeed
 * before any of the senders is called, because they use display_ without checking it. The
 * destructor closes the connection if one was kept.
 */
#include "xtest_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace journey {

namespace {

Display* AsDisplay(void* d) { return static_cast<Display*>(d); }

}  // namespace

XTestInput::~XTestInput()
{
    if (display_) XCloseDisplay(AsDisplay(display_));
}

bool XTestInput::Open(std::string* error)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        *error = "cannot connect to the X display";
        return false;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
        // display_ is not set yet, so the destructor would not close this connection.
        XCloseDisplay(d);
        *error = "the X display has no XTEST extension";
        return false;
    }
    display_ = d;
    return true;
}

// Each event is followed by a round trip: the server has taken it when the call returns.
bool XTestInput::Key(const std::string& keysym, bool down)
{
    Display* d = AsDisplay(display_);
    const KeySym sym = XStringToKeysym(keysym.c_str());
    // The keycode names a physical key, so "a" and "A" give the same one and no Shift is added.
    // Zero means that no key carries the symbol.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
    return true;
}

void XTestInput::Button(int button, bool down)
{
    Display* d = AsDisplay(display_);
    XTestFakeButtonEvent(d, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(d, False);
}

void XTestInput::MoveTo(int x, int y)
{
    Display* d = AsDisplay(display_);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);   // -1: the screen the pointer is on
    XSync(d, False);
}

}  // namespace journey
