// One X client connection kept open for the whole run, sending key, button and pointer events
// through XTEST. Each event reaches the server when the call returns: no process is started per
// event, so a release follows its press by the time the driver decides, not by how long a new
// process takes to start on a busy machine.
#pragma once

#include <string>

namespace journey {

class XTestInput {
public:
    XTestInput() = default;
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;
    ~XTestInput();

    // Connects to $DISPLAY; false, with the reason, when there is no display or it lacks XTEST.
    bool Open(std::string* error);
    // A key by its X keysym name ("Return", "Left", "a"); false when the server has no key for it.
    bool Key(const std::string& keysym, bool down);
    void Button(int button, bool down);
    void MoveTo(int x, int y);

private:
    void* display_ = nullptr;   // Display*, kept out of this header so X's macros stay in one file
};

}  // namespace journey
