/*
 * Translates SDL key events into Windows virtual-key codes and scan codes, and works out the
 * control character a key combination types. TranslateKey looks the key up twice: by keycode for
 * what it means in the current layout, and by scancode for where it sits on the board. The meaning
 * decides the virtual code when it has one, and the place supplies the scan code and a fallback.
 * ControlCharForKey works on virtual codes alone, so it can take the result of TranslateKey. Both
 * rest on constant tables and keep no state between calls.
 */
#include "platform/keymap.h"

#include <SDL.h>

#include "platform/winmsg.h"

namespace platform {

namespace {

// One keycode and its virtual code. Several keys may share a code: '=' and '+' both give
// VK_OEM_PLUS, and left and right Ctrl both give VK_CONTROL, the side being added later by
// TranslateKey. Letters and digits have no rows because FromKeycode computes them.
struct KeycodeRow {
    SDL_Keycode key;
    uint32_t vk;
};

// Keys whose virtual code follows the key's meaning (the layout), not its place.
constexpr KeycodeRow kKeycodeTable[] = {
    {SDLK_RETURN, VK_RETURN},        {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_BACKSPACE, VK_BACK},       {SDLK_TAB, VK_TAB},
    {SDLK_SPACE, VK_SPACE},          {SDLK_QUOTE, VK_OEM_7},
    {SDLK_COMMA, VK_OEM_COMMA},      {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},    {SDLK_SLASH, VK_OEM_2},
    {SDLK_SEMICOLON, VK_OEM_1},      {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_PLUS, VK_OEM_PLUS},        {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},      {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_BACKQUOTE, VK_OEM_3},      {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_F1, VK_F1},                {SDLK_F2, VK_F2},
    {SDLK_F3, VK_F3},                {SDLK_F4, VK_F4},
    {SDLK_F5, VK_F5},                {SDLK_F6, VK_F6},
    {SDLK_F7, VK_F7},                {SDLK_F8, VK_F8},
    {SDLK_F9, VK_F9},                {SDLK_F10, VK_F10},
    {SDLK_F11, VK_F11},              {SDLK_F12, VK_F12},
    {SDLK_F13, VK_F13},              {SDLK_F14, VK_F14},
    {SDLK_F15, VK_F15},              {SDLK_F16, VK_F16},
    {SDLK_F17, VK_F17},              {SDLK_F18, VK_F18},
    {SDLK_F19, VK_F19},              {SDLK_F20, VK_F20},
    {SDLK_F21, VK_F21},              {SDLK_F22, VK_F22},
    {SDLK_F23, VK_F23},              {SDLK_F24, VK_F24},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_PAUSE, VK_PAUSE},          {SDLK_INSERT, VK_INSERT},
    {SDLK_HOME, VK_HOME},            {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_DELETE, VK_DELETE},        {SDLK_END, VK_END},
    {SDLK_PAGEDOWN, VK_NEXT},        {SDLK_RIGHT, VK_RIGHT},
    {SDLK_LEFT, VK_LEFT},            {SDLK_DOWN, VK_DOWN},
    {SDLK_UP, VK_UP},                {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_KP_DIVIDE, VK_DIVIDE},     {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_MINUS, VK_SUBTRACT},    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_ENTER, VK_RETURN},      {SDLK_KP_1, VK_NUMPAD1},
    {SDLK_KP_2, VK_NUMPAD2},         {SDLK_KP_3, VK_NUMPAD3},
    {SDLK_KP_4, VK_NUMPAD4},         {SDLK_KP_5, VK_NUMPAD5},
    {SDLK_KP_6, VK_NUMPAD6},         {SDLK_KP_7, VK_NUMPAD7},
    {SDLK_KP_8, VK_NUMPAD8},         {SDLK_KP_9, VK_NUMPAD9},
    {SDLK_KP_0, VK_NUMPAD0},         {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_COMMA, VK_SEPARATOR},   {SDLK_APPLICATION, VK_APPS},
    {SDLK_MENU, VK_APPS},            {SDLK_HELP, VK_HELP},
    {SDLK_SELECT, VK_SELECT},        {SDLK_EXECUTE, VK_EXECUTE},
    {SDLK_CLEAR, VK_CLEAR},          {SDLK_SLEEP, VK_SLEEP},
    {SDLK_LCTRL, VK_CONTROL},        {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LSHIFT, VK_SHIFT},         {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LALT, VK_MENU},            {SDLK_RALT, VK_MENU},
    {SDLK_LGUI, VK_LWIN},            {SDLK_RGUI, VK_RWIN},
    {SDLK_MUTE, VK_VOLUME_MUTE},     {SDLK_VOLUMEUP, VK_VOLUME_UP},
    {SDLK_VOLUMEDOWN, VK_VOLUME_DOWN}, {SDLK_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDLK_AUDIOPREV, VK_MEDIA_PREV_TRACK}, {SDLK_AUDIOSTOP, VK_MEDIA_STOP},
    {SDLK_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE}, {SDLK_AC_BACK, VK_BROWSER_BACK},
    {SDLK_AC_FORWARD, VK_BROWSER_FORWARD}, {SDLK_AC_REFRESH, VK_BROWSER_REFRESH},
    {SDLK_AC_STOP, VK_BROWSER_STOP}, {SDLK_AC_SEARCH, VK_BROWSER_SEARCH},
    {SDLK_AC_BOOKMARKS, VK_BROWSER_FAVORITES}, {SDLK_AC_HOME, VK_BROWSER_HOME},
};

// One physical key. The scan byte alone does not identify it: 0x1C is both Enter and keypad Enter,
// and 0x35 both '/' and keypad divide, so scan and extended must be read together.
struct ScancodeRow {
    SDL_Scancode code;
    uint8_t scan;       // set-1 scan code
    bool extended;
    uint32_t vk;        // the key's code on a US board, when the layout gives none
};

// Where each key sits: its PC scan code, and a fallback virtual code for
// layouts whose characters have no virtual code of their own.
constexpr ScancodeRow kScancodeTable[] = {
    {SDL_SCANCODE_A, 0x1E, false, 'A'}, {SDL_SCANCODE_B, 0x30, false, 'B'},
    {SDL_SCANCODE_C, 0x2E, false, 'C'}, {SDL_SCANCODE_D, 0x20, false, 'D'},
    {SDL_SCANCODE_E, 0x12, false, 'E'}, {SDL_SCANCODE_F, 0x21, false, 'F'},
    {SDL_SCANCODE_G, 0x22, false, 'G'}, {SDL_SCANCODE_H, 0x23, false, 'H'},
    {SDL_SCANCODE_I, 0x17, false, 'I'}, {SDL_SCANCODE_J, 0x24, false, 'J'},
    {SDL_SCANCODE_K, 0x25, false, 'K'}, {SDL_SCANCODE_L, 0x26, false, 'L'},
    {SDL_SCANCODE_M, 0x32, false, 'M'}, {SDL_SCANCODE_N, 0x31, false, 'N'},
    {SDL_SCANCODE_O, 0x18, false, 'O'}, {SDL_SCANCODE_P, 0x19, false, 'P'},
    {SDL_SCANCODE_Q, 0x10, false, 'Q'}, {SDL_SCANCODE_R, 0x13, false, 'R'},
    {SDL_SCANCODE_S, 0x1F, false, 'S'}, {SDL_SCANCODE_T, 0x14, false, 'T'},
    {SDL_SCANCODE_U, 0x16, false, 'U'}, {SDL_SCANCODE_V, 0x2F, false, 'V'},
    {SDL_SCANCODE_W, 0x11, false, 'W'}, {SDL_SCANCODE_X, 0x2D, false, 'X'},
    {SDL_SCANCODE_Y, 0x15, false, 'Y'}, {SDL_SCANCODE_Z, 0x2C, false, 'Z'},
    {SDL_SCANCODE_1, 0x02, false, '1'}, {SDL_SCANCODE_2, 0x03, false, '2'},
    {SDL_SCANCODE_3, 0x04, false, '3'}, {SDL_SCANCODE_4, 0x05, false, '4'},
    {SDL_SCANCODE_5, 0x06, false, '5'}, {SDL_SCANCODE_6, 0x07, false, '6'},
    {SDL_SCANCODE_7, 0x08, false, '7'}, {SDL_SCANCODE_8, 0x09, false, '8'},
    {SDL_SCANCODE_9, 0x0A, false, '9'}, {SDL_SCANCODE_0, 0x0B, false, '0'},
    {SDL_SCANCODE_RETURN, 0x1C, false, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, 0x01, false, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false, VK_BACK},
    {SDL_SCANCODE_TAB, 0x0F, false, VK_TAB},
    {SDL_SCANCODE_SPACE, 0x39, false, VK_SPACE},
    {SDL_SCANCODE_MINUS, 0x0C, false, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, 0x0D, false, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, 0x27, false, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, 0x29, false, VK_OEM_3},
    {SDL_SCANCODE_COMMA, 0x33, false, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, 0x34, false, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, 0x35, false, VK_OEM_2},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false, VK_OEM_102},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false, VK_CAPITAL},
    {SDL_SCANCODE_F1, 0x3B, false, VK_F1}, {SDL_SCANCODE_F2, 0x3C, false, VK_F2},
    {SDL_SCANCODE_F3, 0x3D, false, VK_F3}, {SDL_SCANCODE_F4, 0x3E, false, VK_F4},
    {SDL_SCANCODE_F5, 0x3F, false, VK_F5}, {SDL_SCANCODE_F6, 0x40, false, VK_F6},
    {SDL_SCANCODE_F7, 0x41, false, VK_F7}, {SDL_SCANCODE_F8, 0x42, false, VK_F8},
    {SDL_SCANCODE_F9, 0x43, false, VK_F9}, {SDL_SCANCODE_F10, 0x44, false, VK_F10},
    {SDL_SCANCODE_F11, 0x57, false, VK_F11}, {SDL_SCANCODE_F12, 0x58, false, VK_F12},
    {SDL_SCANCODE_F13, 0x64, false, VK_F13}, {SDL_SCANCODE_F14, 0x65, false, VK_F14},
    {SDL_SCANCODE_F15, 0x66, false, VK_F15}, {SDL_SCANCODE_F16, 0x67, false, VK_F16},
    {SDL_SCANCODE_F17, 0x68, false, VK_F17}, {SDL_SCANCODE_F18, 0x69, false, VK_F18},
    {SDL_SCANCODE_F19, 0x6A, false, VK_F19}, {SDL_SCANCODE_F20, 0x6B, false, VK_F20},
    {SDL_SCANCODE_F21, 0x6C, false, VK_F21}, {SDL_SCANCODE_F22, 0x6D, false, VK_F22},
    {SDL_SCANCODE_F23, 0x6E, false, VK_F23}, {SDL_SCANCODE_F24, 0x76, false, VK_F24},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, 0x45, false, VK_PAUSE},
    {SDL_SCANCODE_INSERT, 0x52, true, VK_INSERT},
    {SDL_SCANCODE_HOME, 0x47, true, VK_HOME},
    {SDL_SCANCODE_PAGEUP, 0x49, true, VK_PRIOR},
    {SDL_SCANCODE_DELETE, 0x53, true, VK_DELETE},
    {SDL_SCANCODE_END, 0x4F, true, VK_END},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true, VK_NEXT},
    {SDL_SCANCODE_RIGHT, 0x4D, true, VK_RIGHT},
    {SDL_SCANCODE_LEFT, 0x4B, true, VK_LEFT},
    {SDL_SCANCODE_DOWN, 0x50, true, VK_DOWN},
    {SDL_SCANCODE_UP, 0x48, true, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, VK_RETURN},
    {SDL_SCANCODE_KP_1, 0x4F, false, VK_NUMPAD1}, {SDL_SCANCODE_KP_2, 0x50, false, VK_NUMPAD2},
    {SDL_SCANCODE_KP_3, 0x51, false, VK_NUMPAD3}, {SDL_SCANCODE_KP_4, 0x4B, false, VK_NUMPAD4},
    {SDL_SCANCODE_KP_5, 0x4C, false, VK_NUMPAD5}, {SDL_SCANCODE_KP_6, 0x4D, false, VK_NUMPAD6},
    {SDL_SCANCODE_KP_7, 0x47, false, VK_NUMPAD7}, {SDL_SCANCODE_KP_8, 0x48, false, VK_NUMPAD8},
    {SDL_SCANCODE_KP_9, 0x49, false, VK_NUMPAD9}, {SDL_SCANCODE_KP_0, 0x52, false, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false, VK_DECIMAL},
    {SDL_SCANCODE_APPLICATION, 0x5D, true, VK_APPS},
    {SDL_SCANCODE_LCTRL, 0x1D, false, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, 0x2A, false, VK_SHIFT},
    {SDL_SCANCODE_LALT, 0x38, false, VK_MENU},
    {SDL_SCANCODE_LGUI, 0x5B, true, VK_LWIN},
    {SDL_SCANCODE_RCTRL, 0x1D, true, VK_CONTROL},
    {SDL_SCANCODE_RSHIFT, 0x36, false, VK_SHIFT},
    {SDL_SCANCODE_RALT, 0x38, true, VK_MENU},
    {SDL_SCANCODE_RGUI, 0x5C, true, VK_RWIN},
};

// Returns a pointer into the constant table, valid for the whole run, or null for a key without a
// row, which the caller has to check.
const ScancodeRow* FindScancode(int32_t code) {
    for (const ScancodeRow& row : kScancodeTable) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// The virtual code for what the key means in the layout, or 0 when it has none, which tells
// TranslateKey to fall back on the key's place. Virtual codes of letters are the upper-case ASCII
// values while SDL reports lower case, so 'a' (97) becomes 'A' (65); digits are the same number in
// both.
uint32_t FromKeycode(int32_t key) {
    if (key >= 'a' && key <= 'z') return uint32_t(key - 'a' + 'A');
    if (key >= '0' && key <= '9') return uint32_t(key);
    for (const KeycodeRow& row : kKeycodeTable) {
        if (row.key == key) return row.vk;
    }
    return 0;
}

// With Num Lock off the keypad digits are the navigation keys (not extended).
uint32_t KeypadNavigation(uint32_t vk) {
    // Only the virtual code changes here; the scan code and the extended flag stay those of the
    // keypad key. Keypad 7 thus becomes VK_HOME with scan 0x47 not extended, while the separate
    // Home key has 0x47 extended, and a receiver can still tell them apart. Divide, multiply,
    // plus, minus and every non-keypad code pass through unchanged.
    switch (vk) {
        case VK_NUMPAD0: return VK_INSERT;
        case VK_NUMPAD1: return VK_END;
        case VK_NUMPAD2: return VK_DOWN;
        case VK_NUMPAD3: return VK_NEXT;
        case VK_NUMPAD4: return VK_LEFT;
        case VK_NUMPAD5: return VK_CLEAR;
        case VK_NUMPAD6: return VK_RIGHT;
        case VK_NUMPAD7: return VK_HOME;
        case VK_NUMPAD8: return VK_UP;
        case VK_NUMPAD9: return VK_PRIOR;
        case VK_DECIMAL: return VK_DELETE;
        default: return vk;
    }
}

}  // namespace

// On a French board the key in the US Q position has keycode 'a', so the result is virtual code
// 'A' with scan code 0x10: meaning from the layout, place from the board. With sided set, Shift,
// Ctrl and Alt come back as their left or right codes, otherwise as the general ones. A key found
// in neither table has vk 0.
VirtualKey TranslateKey(int32_t sdlKeycode, int32_t sdlScancode, bool sided, bool numLock) {
    VirtualKey out;
    const ScancodeRow* place = FindScancode(sdlScancode);
    // A place that has no row leaves scanCode and extended at the values VirtualKey starts with.
    if (place) {
        out.scanCode = place->scan;
        out.extended = place->extended;
    }
    out.vk = FromKeycode(sdlKeycode);
    // Covers layouts whose unshifted character has no row. The French key in the US 1 position
    // reports '&', FromKeycode gives 0, and the place supplies '1'.
    if (out.vk == 0 && place) out.vk = place->vk;
    // This runs after the fallback so that a keypad code is mapped whichever table it came from.
    if (!numLock) out.vk = KeypadNavigation(out.vk);
    if (sided) {
        // The side is taken from the scancode, since the keycode table has merged both sides and
        // the extended flag does not help for Shift: right Shift (0x36) is not extended. Any other
        // place counts as left, so a Caps Lock key that the layout turns into Ctrl gives
        // VK_LCONTROL.
        bool right = sdlScancode == SDL_SCANCODE_RSHIFT || sdlScancode == SDL_SCANCODE_RCTRL ||
                     sdlScancode == SDL_SCANCODE_RALT;
        if (out.vk == VK_SHIFT) out.vk = right ? VK_RSHIFT : VK_LSHIFT;
        if (out.vk == VK_CONTROL) out.vk = right ? VK_RCONTROL : VK_LCONTROL;
        if (out.vk == VK_MENU) out.vk = right ? VK_RMENU : VK_LMENU;
    }
    return out;
}

// The ASCII control character for a key press, or 0 when the combination types none. The vk must
// be a general code such as 'A' or VK_RETURN. Shift matters only for the two characters at the end
// that need it, so Ctrl+Shift+C gives 3 just as Ctrl+C does.
uint32_t ControlCharForKey(uint32_t vk, bool shift, bool control, bool alt) {
    if (alt && !control) return 0;  // Alt combinations are system keys
    if (alt && control) return 0;   // AltGr text comes through text input
    // These four keys are handled before the Ctrl test because they type a control character on
    // their own. Ctrl changes Backspace from 8 to 127 (DEL) and Enter from 13 (CR) to 10 (LF),
    // silences Tab, and makes no difference to Escape.
    switch (vk) {
        case VK_BACK: return control ? 127 : 8;
        case VK_TAB: return control ? 0 : 9;
        case VK_RETURN: return control ? 10 : 13;
        case VK_ESCAPE: return 27;
        default: break;
    }
    // From here on a key types a control character only together with Ctrl; its ordinary text is
    // not reported here.
    if (!control) return 0;
    // Ctrl+A gives 1, Ctrl+C (67 - 65 + 1) gives 3 and Ctrl+Z gives 26.
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    // The values carry on after Z in ASCII order, each being the character's code less 64: '[' is
    // 91 and gives 27, '_' is 95 and gives 31. '^' and '_' are the shifted characters of 6 and
    // minus on a US board, so without Shift those keys give 0.
    switch (vk) {
        case VK_OEM_4: return 27;                  // Ctrl+[
        case VK_OEM_5: return 28;                  // Ctrl+backslash
        case VK_OEM_6: return 29;                  // Ctrl+]
        case '6': return shift ? 30 : 0;           // Ctrl+^
        case VK_OEM_MINUS: return shift ? 31 : 0;  // Ctrl+_
        default: return 0;
    }
}

}  // namespace platform
