/*
 * Checks the translation from SDL keyboard input to the codes and packed words of Windows
 * messages. TranslateKey turns a key and its place into a virtual key, a scan code and an extended
 * flag; ControlCharForKey then covers the characters that keys make with the modifiers held. The
 * last tests pin the message numbers and the bit layout of the packed parameters, into which such
 * scan codes and flags go. The tests share no state and can run in any order.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/keymap.h"
#include "platform/winmsg.h"

namespace {

// One expected translation. The extended flag is needed because some keys share the other two
// codes: both Enter keys are VK_RETURN with 0x1C, and only the keypad one is extended. The two
// Shift keys differ by scan code instead, 0x2A and 0x36.
struct KeyCase {
    SDL_Keycode key;
    SDL_Scancode scan;
    uint32_t vk;
    // The Windows scan code without its extended prefix, which is kept apart in the flag.
    uint32_t scanCode;
    bool extended;
};

TEST(KeyMap, SdlKeysGiveWindowsCodes) {
    // The optional arguments are left out here, so modifiers come back without their side and the
    // keypad digits count as typed with Num Lock on.
    const KeyCase cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A', 0x1E, false},
        {SDLK_z, SDL_SCANCODE_Z, 'Z', 0x2C, false},
        {SDLK_0, SDL_SCANCODE_0, '0', 0x0B, false},
        {SDLK_9, SDL_SCANCODE_9, '9', 0x0A, false},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
        {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
        {SDLK_F1, SDL_SCANCODE_F1, VK_F1, 0x3B, false},
        {SDLK_F10, SDL_SCANCODE_F10, VK_F10, 0x44, false},
        {SDLK_F12, SDL_SCANCODE_F12, VK_F12, 0x58, false},
        {SDLK_F24, SDL_SCANCODE_F24, VK_F24, 0x76, false},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
        {SDLK_UP, SDL_SCANCODE_UP, VK_UP, 0x48, true},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
        {SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
        {SDLK_END, SDL_SCANCODE_END, VK_END, 0x4F, true},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
        {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
        {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
        {SDLK_PAUSE, SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
        {SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    };
    for (const KeyCase& c : cases) {
        platform::VirtualKey k = platform::TranslateKey(c.key, c.scan);
        EXPECT_EQ(k.vk, c.vk) << SDL_GetKeyName(c.key);
        EXPECT_EQ(k.scanCode, c.scanCode) << SDL_GetKeyName(c.key);
        EXPECT_EQ(k.extended, c.extended) << SDL_GetKeyName(c.key);
    }
}

// The third argument asks for left and right modifier codes, the fourth gives the state of Num
// Lock.
TEST(KeyMap, SidedModifiersAndNumLock) {
    EXPECT_EQ(platform::TranslateKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true).vk, VK_LSHIFT);
    EXPECT_EQ(platform::TranslateKey(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true).vk, VK_RSHIFT);
    EXPECT_EQ(platform::TranslateKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true).vk, VK_LCONTROL);
    EXPECT_EQ(platform::TranslateKey(SDLK_RCTRL, SDL_SCANCODE_RCTRL, true).vk, VK_RCONTROL);
    EXPECT_EQ(platform::TranslateKey(SDLK_LALT, SDL_SCANCODE_LALT, true).vk, VK_LMENU);
    EXPECT_EQ(platform::TranslateKey(SDLK_RALT, SDL_SCANCODE_RALT, true).vk, VK_RMENU);
    // Keypad without Num Lock: the navigation keys, not extended.
    platform::VirtualKey k = platform::TranslateKey(SDLK_KP_4, SDL_SCANCODE_KP_4, false, false);
    EXPECT_EQ(k.vk, VK_LEFT);
    // The real Left arrow gives VK_LEFT with the flag set, so a clear flag is what still tells the
    // keypad key from it.
    EXPECT_FALSE(k.extended);
    EXPECT_EQ(platform::TranslateKey(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, false).vk, VK_DELETE);
    EXPECT_EQ(platform::TranslateKey(SDLK_KP_4, SDL_SCANCODE_KP_4, false, true).vk, VK_NUMPAD4);
}

TEST(KeyMap, LayoutCharactersWithoutCodeFallBackToThePlace) {
    // A German board's 'ö' sits where ';' is on a US board.
    EXPECT_EQ(platform::TranslateKey(0xF6, SDL_SCANCODE_SEMICOLON).vk, VK_OEM_1);
    // An unknown key in an unknown place has no code.
    EXPECT_EQ(platform::TranslateKey(0x12345, SDL_SCANCODE_UNKNOWN).vk, 0u);
}

TEST(KeyMap, ControlCharactersAsWindowsMakesThem) {
    struct Case {
        uint32_t vk;
        bool shift, control, alt;
        uint32_t ch;
    };
    // Control with a letter gives its place in the alphabet: 'C' is 67, less 64 is 3, and Shift
    // makes no difference to 'Z', 26. Control turns Return from 13 into 10 and Backspace from 8
    // into 127. Zero means that the key makes no control character, as for Space, a plain letter,
    // or a letter with Alt held, even together with Control.
    const Case cases[] = {
        {VK_BACK, false, false, false, 8},   {VK_TAB, false, false, false, 9},
        {VK_RETURN, false, false, false, 13}, {VK_ESCAPE, false, false, false, 27},
        {'C', false, true, false, 3},        {'A', false, true, false, 1},
        {'Z', true, true, false, 26},        {VK_RETURN, false, true, false, 10},
        {VK_BACK, false, true, false, 127},  {VK_TAB, false, true, false, 0},
        {'C', false, false, false, 0},       {'C', false, false, true, 0},
        {'C', false, true, true, 0},         {VK_OEM_4, false, true, false, 27},
        {VK_F1, false, true, false, 0},      {VK_SPACE, false, false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ControlCharForKey(c.vk, c.shift, c.control, c.alt), c.ch)
            << "vk " << c.vk << " shift " << c.shift << " ctrl " << c.control << " alt " << c.alt;
    }
}

// These are the fixed Win32 values. Code that compares a message or key with a bare number works
// only while the constants keep them.
TEST(WinMsg, NumbersTheGameDependsOn) {
    EXPECT_EQ(WM_KEYDOWN, 256u);
    EXPECT_EQ(WM_KEYUP, 257u);
    EXPECT_EQ(WM_CHAR, 258u);
    EXPECT_EQ(WM_KEYLAST, 264u);
    EXPECT_EQ(WM_MOUSEMOVE, 512u);
    EXPECT_EQ(WM_LBUTTONDOWN, 513u);
    EXPECT_EQ(WM_LBUTTONUP, 514u);
    EXPECT_EQ(WM_LBUTTONDBLCLK, 515u);
    EXPECT_EQ(WM_RBUTTONDOWN, 516u);
    EXPECT_EQ(WM_RBUTTONUP, 517u);
    EXPECT_EQ(WM_MOUSEWHEEL, 522u);
    // WM_USER is 0x400, the start of the private range, so an offset of 10 gives 0x40A.
    EXPECT_EQ(WM_USER + 10, 0x40Au);
    EXPECT_EQ(WM_IME_CHAR, 0x286u);
    EXPECT_EQ(WM_COPYDATA, 0x4Au);
    EXPECT_EQ(VK_F1, 0x70u);
    EXPECT_EQ(VK_F24, 0x87u);
    EXPECT_EQ(VK_LSHIFT, 0xA0u);
    EXPECT_EQ(VK_RMENU, 0xA5u);
}

TEST(WinMsg, WordPacking) {
    intptr_t lp = MAKELPARAM(100, 200);
    // The first argument goes into the low 16 bits and the second into the high 16, so x is 100
    // and y is 200.
    EXPECT_EQ(lp, intptr_t(200 << 16 | 100));
    EXPECT_EQ(LOWORD(lp), 100);
    EXPECT_EQ(HIWORD(lp), 200);
    // Negative coordinates survive as signed 16-bit values.
    intptr_t neg = MAKELPARAM(-5, -7);
    // -5 becomes 0xFFFB and -7 becomes 0xFFF9, packed as 0xFFF9FFFB. The upper half of a 64-bit
    // value stays clear, so the whole is positive although both parts are negative.
    EXPECT_GT(neg, 0);  // zero-extended, as Windows does
    // The signed readers are needed for coordinates: LOWORD would give 65531 here instead of -5.
    EXPECT_EQ(GET_X_LPARAM(neg), -5);
    EXPECT_EQ(GET_Y_LPARAM(neg), -7);
    // A wheel message carries the key flags low and the signed turn high; -240 is two notches of
    // 120.
    uintptr_t wp = MAKEWPARAM(MK_LBUTTON | MK_CONTROL, -240);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wp), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wp), MK_LBUTTON | MK_CONTROL);
    intptr_t key = MakeKeyLParam(1, 0x1E, false, false, true, true);
    // The repeat count 1 fills the low word and scan code 0x1E sits in bits 16 to 23. The last two
    // arguments set bits 30 and 31, which add 0xC0000000, as for a key being released. The cast
    // drops whatever the wider type holds above 32 bits.
    EXPECT_EQ(uint32_t(key), 0xC01E0001u);
    // The two middle flags set bits 24 and 29, extended and Alt held, which gives 0x21 in the top
    // byte.
    EXPECT_EQ(uint32_t(MakeKeyLParam(1, 0x4B, true, true, false, false)), 0x214B0001u);
}

}  // namespace
