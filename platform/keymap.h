#pragma once
// Translation of SDL key identities into Windows virtual-key codes and PC
// scan codes. Plain integers, so callers need no SDL header.
//
// Threads: any thread (pure functions).
#include <cstdint>

namespace platform {

struct VirtualKey {
    uint32_t vk = 0;          // 0: no Windows equivalent
    uint32_t scanCode = 0;    // set-1 scan code (lParam bits 16-23)
    bool extended = false;    // lParam bit 24 (right Ctrl/Alt, arrows, keypad Enter ...)
};

// sdlKeycode is an SDL_Keycode, sdlScancode an SDL_Scancode. With sided, the
// modifier keys give VK_LSHIFT/VK_RSHIFT ... instead of VK_SHIFT/VK_CONTROL/VK_MENU.
// With numLock false the keypad digits give the navigation keys, as Windows does.
VirtualKey TranslateKey(int32_t sdlKeycode, int32_t sdlScancode, bool sided = false, bool numLock = true);

// The character Windows makes for a control key (Backspace 8, Tab 9, Enter 13,
// Esc 27, Ctrl+letter 1..26, Ctrl+Enter 10, Ctrl+Backspace 127), 0 for none.
uint32_t ControlCharForKey(uint32_t vk, bool shift, bool control, bool alt);

}  // namespace platform
