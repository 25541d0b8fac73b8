/*
 * Gives the message numbers, flags and key codes of the Windows API as typed compile-time
 * constants, with small functions that pack and unpack message words. A message is a number plus
 * wParam and lParam: the MAKE helpers join two 16-bit halves into such a word, and the GET_
 * helpers take it apart again, restoring the sign of coordinates and wheel deltas. There is no
 * state and no order of calls. The names are global and match macros of windows.h, so including
 * that header first would turn these declarations into syntax errors.
 */
#pragma once
// Window message numbers, mouse-key flags and virtual-key codes with their
// Windows values. Replay files, accelerators, key names and the test agent
// carry these numbers, so they must never change.
#include <cstdint>

// ---- window messages ----
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
// On Windows the high word of wParam is nonzero for a minimised window, so compare LOWORD(wParam)
// with the WA_ codes, not the whole wParam.
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_MOUSEACTIVATE = 0x0021;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr uint32_t WM_COPYDATA = 0x004A;
inline constexpr uint32_t WM_INPUTLANGCHANGEREQUEST = 0x0050;
inline constexpr uint32_t WM_INPUTLANGCHANGE = 0x0051;
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;
// A range marker that shares its value with WM_KEYDOWN, so a switch cannot have both as case
// labels. The range up to WM_KEYLAST leaves out the WM_IME_ messages, which start at 0x010D.
inline constexpr uint32_t WM_KEYFIRST = 0x0100;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_DEADCHAR = 0x0103;
// On Windows a key pressed while Alt is held, and F10, come as the SYS variants; a handler for
// WM_KEYDOWN alone misses them.
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_SYSDEADCHAR = 0x0107;
inline constexpr uint32_t WM_KEYLAST = 0x0108;
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_IME_KEYLAST = 0x010F;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
// Down, up and double-click follow one another for each button, so left, right and middle start at
// 0x0201, 0x0204 and 0x0207. The X buttons break the step of three and start at 0x020B, because
// the wheel has 0x020A.
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// wParam holds two things: the signed delta in the high word and the MK_ flags in the low word.
// GET_WHEEL_DELTA_WPARAM and GET_KEYSTATE_WPARAM separate them.
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
// Both extra buttons share these messages; on Windows the high word of wParam tells which one, 1
// or 2.
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
inline constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
// Range tests up to here do not cover WM_MOUSEHOVER and WM_MOUSELEAVE, which lie at 0x02A1 and
// 0x02A3.
inline constexpr uint32_t WM_MOUSELAST = 0x020E;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_MOVING = 0x0216;
inline constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_IME_SETCONTEXT = 0x0281;
inline constexpr uint32_t WM_IME_NOTIFY = 0x0282;
inline constexpr uint32_t WM_IME_CONTROL = 0x0283;
inline constexpr uint32_t WM_IME_COMPOSITIONFULL = 0x0284;
inline constexpr uint32_t WM_IME_SELECT = 0x0285;
// With the GBK bytes C4 E3, wParam is 0xC4E3: HIBYTE gives the lead byte and LOBYTE the trail
// byte.
inline constexpr uint32_t WM_IME_CHAR = 0x0286;
inline constexpr uint32_t WM_IME_REQUEST = 0x0288;
inline constexpr uint32_t WM_IME_KEYDOWN = 0x0290;
inline constexpr uint32_t WM_IME_KEYUP = 0x0291;
inline constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_CLEAR = 0x0303;
inline constexpr uint32_t WM_UNDO = 0x0304;
// Out of numeric order here: 0x0233 follows WM_EXITSIZEMOVE.
inline constexpr uint32_t WM_DROPFILES = 0x0233;
inline constexpr uint32_t WM_HOTKEY = 0x0312;
// By Windows convention 0x0400 to 0x7FFF belongs to the window class and 0x8000 to 0xBFFF to the
// application, so private messages are written as offsets, such as WM_USER + 1 = 0x0401.
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// WM_SIZE wParam
inline constexpr uint32_t SIZE_RESTORED = 0;
// On Windows a minimised window reports a client size of 0 x 0, so look at this code before sizing
// buffers from lParam.
inline constexpr uint32_t SIZE_MINIMIZED = 1;
inline constexpr uint32_t SIZE_MAXIMIZED = 2;
// WM_ACTIVATE low word of wParam
inline constexpr uint32_t WA_INACTIVE = 0;
inline constexpr uint32_t WA_ACTIVE = 1;
// Also means active: test for activation with != WA_INACTIVE, since == WA_ACTIVE misses a window
// activated by a click.
inline constexpr uint32_t WA_CLICKACTIVE = 2;

// ---- mouse-key flags in the wParam of mouse messages ----
inline constexpr uint32_t MK_LBUTTON = 0x0001;
// These are bits and combine: a left click with Ctrl held carries 0x0001 | 0x0008 = 0x0009. Alt
// has no flag here.
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;
inline constexpr uint32_t MK_XBUTTON1 = 0x0020;
inline constexpr uint32_t MK_XBUTTON2 = 0x0040;
// Signed on purpose of the arithmetic: -240 / WHEEL_DELTA is -2 notches, while an unsigned divisor
// would turn it into 35791392.
inline constexpr int WHEEL_DELTA = 120;

// ---- virtual-key codes ----
inline constexpr uint32_t VK_LBUTTON = 0x01;
inline constexpr uint32_t VK_RBUTTON = 0x02;
inline constexpr uint32_t VK_CANCEL = 0x03;
// Key codes are not MK_ flags, although the left and right buttons have equal values in both sets:
// 0x04 is the middle button here but MK_SHIFT there.
inline constexpr uint32_t VK_MBUTTON = 0x04;
inline constexpr uint32_t VK_XBUTTON1 = 0x05;
inline constexpr uint32_t VK_XBUTTON2 = 0x06;
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_CLEAR = 0x0C;
// The main and the number-pad Enter share this code; on Windows the extended bit (24) of lParam
// marks the pad's key.
inline constexpr uint32_t VK_RETURN = 0x0D;
// The side-neutral codes, which Windows puts in key messages; the sided codes start at VK_LSHIFT.
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
// Windows' name for the Alt key.
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_KANA = 0x15;
// Same code as VK_KANA, as VK_HANJA is the same as VK_KANJI; the keyboard language decides the
// meaning, and a switch can list just one name of a pair.
inline constexpr uint32_t VK_HANGUL = 0x15;
inline constexpr uint32_t VK_JUNJA = 0x17;
inline constexpr uint32_t VK_FINAL = 0x18;
inline constexpr uint32_t VK_HANJA = 0x19;
inline constexpr uint32_t VK_KANJI = 0x19;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_CONVERT = 0x1C;
inline constexpr uint32_t VK_NONCONVERT = 0x1D;
inline constexpr uint32_t VK_ACCEPT = 0x1E;
inline constexpr uint32_t VK_MODECHANGE = 0x1F;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;  // Page Up
inline constexpr uint32_t VK_NEXT = 0x22;   // Page Down
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_SELECT = 0x29;
inline constexpr uint32_t VK_PRINT = 0x2A;
inline constexpr uint32_t VK_EXECUTE = 0x2B;
// The Print Screen key; VK_PRINT is a different key.
inline constexpr uint32_t VK_SNAPSHOT = 0x2C;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_HELP = 0x2F;
// Digits and letters are their upper-case ASCII codes.
inline constexpr uint32_t VK_0 = '0', VK_1 = '1', VK_2 = '2', VK_3 = '3', VK_4 = '4';
inline constexpr uint32_t VK_5 = '5', VK_6 = '6', VK_7 = '7', VK_8 = '8', VK_9 = '9';
// Lower-case characters are not letter codes: 'a' is 0x61, which is VK_NUMPAD1, and 'p' is 0x70,
// which is VK_F1.
inline constexpr uint32_t VK_A = 'A', VK_B = 'B', VK_C = 'C', VK_D = 'D', VK_E = 'E', VK_F = 'F';
inline constexpr uint32_t VK_G = 'G', VK_H = 'H', VK_I = 'I', VK_J = 'J', VK_K = 'K', VK_L = 'L';
inline constexpr uint32_t VK_M = 'M', VK_N = 'N', VK_O = 'O', VK_P = 'P', VK_Q = 'Q', VK_R = 'R';
inline constexpr uint32_t VK_S = 'S', VK_T = 'T', VK_U = 'U', VK_V = 'V', VK_W = 'W', VK_X = 'X';
inline constexpr uint32_t VK_Y = 'Y', VK_Z = 'Z';
inline constexpr uint32_t VK_LWIN = 0x5B;
inline constexpr uint32_t VK_RWIN = 0x5C;
inline constexpr uint32_t VK_APPS = 0x5D;
inline constexpr uint32_t VK_SLEEP = 0x5F;
// The pad digits are consecutive, so code - VK_NUMPAD0 is the digit: 0x67 - 0x60 = 7. They differ
// from the top-row codes VK_0 to VK_9.
inline constexpr uint32_t VK_NUMPAD0 = 0x60;
inline constexpr uint32_t VK_NUMPAD1 = 0x61;
inline constexpr uint32_t VK_NUMPAD2 = 0x62;
inline constexpr uint32_t VK_NUMPAD3 = 0x63;
inline constexpr uint32_t VK_NUMPAD4 = 0x64;
inline constexpr uint32_t VK_NUMPAD5 = 0x65;
inline constexpr uint32_t VK_NUMPAD6 = 0x66;
inline constexpr uint32_t VK_NUMPAD7 = 0x67;
inline constexpr uint32_t VK_NUMPAD8 = 0x68;
inline constexpr uint32_t VK_NUMPAD9 = 0x69;
inline constexpr uint32_t VK_MULTIPLY = 0x6A;
inline constexpr uint32_t VK_ADD = 0x6B;
inline constexpr uint32_t VK_SEPARATOR = 0x6C;
inline constexpr uint32_t VK_SUBTRACT = 0x6D;
inline constexpr uint32_t VK_DECIMAL = 0x6E;
inline constexpr uint32_t VK_DIVIDE = 0x6F;
// Consecutive up to VK_F24, so Fn is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B.
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F2 = 0x71;
inline constexpr uint32_t VK_F3 = 0x72;
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F5 = 0x74;
inline constexpr uint32_t VK_F6 = 0x75;
inline constexpr uint32_t VK_F7 = 0x76;
inline constexpr uint32_t VK_F8 = 0x77;
inline constexpr uint32_t VK_F9 = 0x78;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_F11 = 0x7A;
inline constexpr uint32_t VK_F12 = 0x7B;
inline constexpr uint32_t VK_F13 = 0x7C;
inline constexpr uint32_t VK_F14 = 0x7D;
inline constexpr uint32_t VK_F15 = 0x7E;
inline constexpr uint32_t VK_F16 = 0x7F;
inline constexpr uint32_t VK_F17 = 0x80;
inline constexpr uint32_t VK_F18 = 0x81;
inline constexpr uint32_t VK_F19 = 0x82;
inline constexpr uint32_t VK_F20 = 0x83;
inline constexpr uint32_t VK_F21 = 0x84;
inline constexpr uint32_t VK_F22 = 0x85;
inline constexpr uint32_t VK_F23 = 0x86;
inline constexpr uint32_t VK_F24 = 0x87;
inline constexpr uint32_t VK_NUMLOCK = 0x90;
inline constexpr uint32_t VK_SCROLL = 0x91;
// Left and right pairs in the order of VK_SHIFT, VK_CONTROL, VK_MENU: the left code is 0xA0 + 2 *
// (code - 0x10), so VK_CONTROL gives 0xA2.
inline constexpr uint32_t VK_LSHIFT = 0xA0;
inline constexpr uint32_t VK_RSHIFT = 0xA1;
inline constexpr uint32_t VK_LCONTROL = 0xA2;
inline constexpr uint32_t VK_RCONTROL = 0xA3;
inline constexpr uint32_t VK_LMENU = 0xA4;
inline constexpr uint32_t VK_RMENU = 0xA5;
inline constexpr uint32_t VK_BROWSER_BACK = 0xA6;
inline constexpr uint32_t VK_BROWSER_FORWARD = 0xA7;
inline constexpr uint32_t VK_BROWSER_REFRESH = 0xA8;
inline constexpr uint32_t VK_BROWSER_STOP = 0xA9;
inline constexpr uint32_t VK_BROWSER_SEARCH = 0xAA;
inline constexpr uint32_t VK_BROWSER_FAVORITES = 0xAB;
inline constexpr uint32_t VK_BROWSER_HOME = 0xAC;
inline constexpr uint32_t VK_VOLUME_MUTE = 0xAD;
inline constexpr uint32_t VK_VOLUME_DOWN = 0xAE;
inline constexpr uint32_t VK_VOLUME_UP = 0xAF;
inline constexpr uint32_t VK_MEDIA_NEXT_TRACK = 0xB0;
inline constexpr uint32_t VK_MEDIA_PREV_TRACK = 0xB1;
inline constexpr uint32_t VK_MEDIA_STOP = 0xB2;
inline constexpr uint32_t VK_MEDIA_PLAY_PAUSE = 0xB3;
// The characters noted beside the OEM codes are those of a US keyboard; other layouts can put
// different ones on these keys, so take typed text from WM_CHAR.
inline constexpr uint32_t VK_OEM_1 = 0xBA;       // ;:
inline constexpr uint32_t VK_OEM_PLUS = 0xBB;    // =+
inline constexpr uint32_t VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr uint32_t VK_OEM_MINUS = 0xBD;   // -_
inline constexpr uint32_t VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr uint32_t VK_OEM_2 = 0xBF;       // /?
inline constexpr uint32_t VK_OEM_3 = 0xC0;       // `~
inline constexpr uint32_t VK_OEM_4 = 0xDB;       // [{
inline constexpr uint32_t VK_OEM_5 = 0xDC;       // \|
inline constexpr uint32_t VK_OEM_6 = 0xDD;       // ]}
inline constexpr uint32_t VK_OEM_7 = 0xDE;       // '"
inline constexpr uint32_t VK_OEM_8 = 0xDF;
inline constexpr uint32_t VK_OEM_102 = 0xE2;     // the extra key of 102-key boards
inline constexpr uint32_t VK_PROCESSKEY = 0xE5;  // key taken by the input method
inline constexpr uint32_t VK_PACKET = 0xE7;
inline constexpr uint32_t VK_ATTN = 0xF6;
inline constexpr uint32_t VK_OEM_CLEAR = 0xFE;

// ---- word packing helpers ----
inline constexpr uint16_t LOWORD(uint64_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
// Takes bits 16-31 and drops anything above them. The result is unsigned, so a packed -5 reads as
// 65531; use the GET_ helpers for coordinates.
inline constexpr uint16_t HIWORD(uint64_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline constexpr uint8_t LOBYTE(uint64_t v) { return static_cast<uint8_t>(v & 0xFF); }
// Bits 8-15, not the top byte of a wider value.
inline constexpr uint8_t HIBYTE(uint64_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }
// Packs two 16-bit values (low first) into a 32-bit message word.
inline constexpr uint32_t MAKELONG(uint32_t low, uint32_t high) {
    // The mask on low keeps the sign bits of a negative value out of the high half: low -5 and
    // high 10 give 0x000AFFFB.
    return (low & 0xFFFFu) | ((high & 0xFFFFu) << 16);
}
// Halves outside -32768 to 32767 do not survive the round trip through GET_X_LPARAM: 70000 comes
// back as 4464.
inline constexpr intptr_t MAKELPARAM(int low, int high) {
    // With a 64-bit intptr_t the point (-1, -1) becomes 4294967295, so comparing the result with
    // -1 fails.
    return static_cast<intptr_t>(MAKELONG(uint32_t(low), uint32_t(high)));  // zero-extended, as on Windows
}
// Ctrl with one wheel notch towards the user is MAKEWPARAM(MK_CONTROL, -120) = 0xFF880008.
inline constexpr uintptr_t MAKEWPARAM(int low, int high) {
    return static_cast<uintptr_t>(MAKELONG(uint32_t(low), uint32_t(high)));
}
// Signed coordinates of a mouse message's lParam (negative outside the client area).
inline constexpr int GET_X_LPARAM(intptr_t lp) { return static_cast<int16_t>(lp & 0xFFFF); }
// The cast to int16_t brings the sign back: 0xFFFB becomes -5.
inline constexpr int GET_Y_LPARAM(intptr_t lp) { return static_cast<int16_t>((lp >> 16) & 0xFFFF); }
// Signed wheel delta (multiples of WHEEL_DELTA, positive away from the user).
inline constexpr int GET_WHEEL_DELTA_WPARAM(uintptr_t wp) { return static_cast<int16_t>((wp >> 16) & 0xFFFF); }
inline constexpr uint32_t GET_KEYSTATE_WPARAM(uintptr_t wp) { return static_cast<uint32_t>(wp & 0xFFFF); }

// Key-message lParam: repeat count in bits 0-15, scan code in 16-23, extended
// key in 24, Alt held in 29, previous key state in 30, transition (release) in 31.
inline constexpr intptr_t MakeKeyLParam(uint32_t repeat, uint32_t scanCode, bool extended, bool altDown,
                                        bool wasDown, bool releasing) {
    // First press of right Ctrl (scan code 0x1D, extended, repeat 1) gives 0x011D0001; its
    // release, with wasDown and releasing set, gives 0xC11D0001. A scan code is cut to 8 bits, so
    // an E0 prefix has to be passed as the extended flag.
    uint32_t v = (repeat & 0xFFFFu) | ((scanCode & 0xFFu) << 16) | (extended ? 1u << 24 : 0u) |
                 (altDown ? 1u << 29 : 0u) | (wasDown ? 1u << 30 : 0u) | (releasing ? 1u << 31 : 0u);
    // On 64-bit a release is therefore positive: test bit 31, not lParam < 0.
    return static_cast<intptr_t>(v);  // zero-extended
}

// What a WM_COPYDATA message's lParam points to: a tag and a block of bytes.
struct CopyDataStruct {
    uintptr_t dwData = 0;
    uint32_t cbData = 0;
    // Borrowed, as the struct frees nothing; copy whatever must outlive the handling of the
    // message.
    const void* lpData = nullptr;
};
