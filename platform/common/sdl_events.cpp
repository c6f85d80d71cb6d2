// SDL events as the game's window messages: keys by Windows virtual-key code, typed characters as
// single-byte codes, focus as activation.
#include "platform/common/common.h"

namespace plat {

// Turns SDL events into the game's own messages, up to kMaxTranslated per event, written to the
// caller's array. TranslateSdlEvent chooses by event type: key events go through
// VirtualKeyFromSdl, where 0 means the game has no such key, and typed text goes through
// CharCodeFromUtf8 one character at a time. Nothing is kept between calls, so each result depends
// on the event alone. An event with no counterpart still yields one message of kind Other, so the
// count returned is at least 1.
int VirtualKeyFromSdl(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 0x41 + static_cast<int>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return 0x30 + static_cast<int>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 0x70 + static_cast<int>(key - SDLK_F1);
    // SDL numbers keypad 1 to 9 in a row but puts keypad 0 after 9, so 0 has its own case in the
    // switch below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 0x61 + static_cast<int>(key - SDLK_KP_1);
    switch (key) {
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    // Left and right modifiers share one code, so the game can't tell the two sides apart.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_SPACE: return 0x20;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    default: return 0;
    }
}

// The lead byte gives the sequence length and the top bits, and each continuation byte adds six
// more. The bytes D0 AF give 0x10, then 0x42F, which maps to 0xDF. A result of 0 with a nonzero
// length means "skip these bytes"; length 0 occurs only at the end of the text.
uint16_t CharCodeFromUtf8(const char* text, int* length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    *length = 0;
    if (!s[0])
        return 0;
    uint32_t cp = 0;
    int n = 1;
    if (s[0] < 0x80) {
        cp = s[0];
    } else if ((s[0] & 0xE0) == 0xC0) {
        cp = s[0] & 0x1Fu;
        n = 2;
    } else if ((s[0] & 0xF0) == 0xE0) {
        cp = s[0] & 0x0Fu;
        n = 3;
    } else if ((s[0] & 0xF8) == 0xF0) {
        cp = s[0] & 0x07u;
        n = 4;
    } else {
        *length = 1;  // a stray continuation byte
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        // The terminating zero fails this test too, so a sequence cut off by the end of the string
        // is never read past it.
        if ((s[i] & 0xC0) != 0x80) {
            *length = i;  // cut short: skip what was read
            return 0;
        }
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    *length = n;
    if (cp < 0x80)
        return static_cast<uint16_t>(cp);
    // These 64 letters keep their Unicode order in the single-byte set and fill 0xC0 to 0xFF; the
    // two letters tested below lie outside that run.
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<uint16_t>(0xC0 + (cp - 0x0410));
    if (cp == 0x0401)
        return 0xA8;
    if (cp == 0x0451)
        return 0xB8;
    return 0;
}

// Most cases fill m and leave the switch to be stored as the single message at the end. Unmodified
// key presses and text write to out themselves and return early, so out needs room for
// kMaxTranslated entries.
int TranslateSdlEvent(const SDL_Event& e, SysEvent* out)
{
    SysEvent m;
    switch (e.type) {
    case SDL_QUIT:
        m.kind = SysEventKind::Quit;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: m.kind = SysEventKind::Close; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: m.kind = SysEventKind::Activate; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        // Minimizing and losing focus both deactivate, so the game can receive Deactivate twice in
        // a row.
        case SDL_WINDOWEVENT_MINIMIZED: m.kind = SysEventKind::Deactivate; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m.kind = SysEventKind::Size;
            m.x = e.window.data1;
            m.y = e.window.data2;
            break;
        default: m.kind = SysEventKind::Other; break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int vk = VirtualKeyFromSdl(e.key.keysym.sym);
        const bool down = e.type == SDL_KEYDOWN;
        // The Alt key counts as its own modifier, so pressing it is a system key whatever the
        // modifier state says.
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == 0x12;
        if (vk == 0) {
            m.kind = SysEventKind::Other;
        } else if (!down) {
            // A release always counts, so no key sticks because Alt was held when it came up.
            m.kind = (vk == 0x12) ? SysEventKind::SysKeyUp : SysEventKind::KeyUp;
            m.key = vk;
        } else if (alt || vk == 0x79) {
            m.kind = SysEventKind::SysKeyDown;
            m.key = vk;
        } else {
            m.kind = SysEventKind::KeyDown;
            m.key = vk;
            out[0] = m;
            // Keys that type a control character also give their character message.
            if (vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B) {
                SysEvent c;
                c.kind = SysEventKind::Char;
                c.ch = static_cast<uint16_t>(vk);
                out[1] = c;
                return 2;
            }
            return 1;
        }
        break;
    }
    case SDL_TEXTINPUT: {
        int count = 0;
        const char* p = e.text.text;
        // Characters without a code take no slot; once eight are stored, the rest of the text is
        // dropped.
        while (*p && count < kMaxTranslated) {
            int len = 0;
            const uint16_t code = CharCodeFromUtf8(p, &len);
            p += len > 0 ? len : 1;
            if (code == 0)
                continue;
            out[count].kind = SysEventKind::Char;
            out[count].ch = code;
            ++count;
        }
        if (count == 0) {
            out[0].kind = SysEventKind::Other;
            return 1;
        }
        return count;
    }
    case SDL_MOUSEMOTION:
        m.kind = SysEventKind::MouseMove;
        m.x = e.motion.x;
        m.y = e.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
            m.kind = e.type == SDL_MOUSEBUTTONDOWN ? SysEventKind::ButtonDown : SysEventKind::ButtonUp;
            m.button = e.button.button == SDL_BUTTON_LEFT ? 0 : 1;
            m.x = e.button.x;
            m.y = e.button.y;
        } else {
            m.kind = SysEventKind::Other;
        }
        break;
    default:
        m.kind = SysEventKind::Other;
        break;
    }
    out[0] = m;
    return 1;
}

}  // namespace plat
