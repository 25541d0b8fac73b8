/*
 * Holds the hook table and the key-state source as global state shared by all widgets. HasUiHook
 * makes the range and emptiness test that CallUiHook relies on before it indexes the table.
 */
#include "ui/widget/ui_hooks.h"

#include <utility>

#include "core/log.h"

namespace {
UiHookProc g_hooks[kUiHookCount];
UiKeyState* g_keyState = nullptr;
}  // namespace

void SetUiHook(int index, UiHookProc proc) {
    if (index < 0 || index >= kUiHookCount) {
        LogError("UI hook slot %d is outside 0..%d: not set", index, kUiHookCount - 1);
        return;
    }
    g_hooks[index] = std::move(proc);
}

void ClearUiHooks() {
    for (auto& h : g_hooks) h = nullptr;
}

bool HasUiHook(int index) { return index >= 0 && index < kUiHookCount && g_hooks[index]; }

int CallUiHook(int index, void* record, WIDGET* widget) {
    if (!HasUiHook(index)) return 0;
    // Copy first: a hook may replace itself while it runs.
    UiHookProc proc = g_hooks[index];
    return proc(record, widget);
}

void SetUiKeyState(UiKeyState* source) { g_keyState = source; }

// Bit 0x8000 is the sign bit of the int16_t result; widening to int keeps it set, so the mask
// works on negative values.
bool UiKeyHeld(int vk) { return g_keyState && (g_keyState->GetKeyState(vk) & 0x8000) != 0; }

bool UiAsyncKeyHeld(int vk) { return g_keyState && (g_keyState->GetAsyncKeyState(vk) & 0x8000) != 0; }
