#pragma once
// The main window's procedure. The input manager sees every message first;
// the procedure itself only handles activation, closing, sizing and the
// start-up painting. Game-side answers (the quit question, replay playback,
// the GM tool) are installed from above through the hooks.
#include <cstdint>
#include <functional>

#include "platform/window.h"

class GameDevice;

struct WndProcHooks {
    // Sees every message before the procedure; its answer is ignored.
    std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)> input;
    // WM_CLOSE: ask the player (the window never closes by itself). Without
    // a hook the game ends.
    std::function<void()> close;
    // Requests of the GM tool (message 0x7400).
    std::function<void(uintptr_t wParam, intptr_t lParam)> gmRequest;
    // WM_ERASEBKGND is answered once the game data exists.
    std::function<bool()> gameDataExists;
};

constexpr uint32_t WM_GMREQUEST = 0x7400;

void SetWndProcHooks(WndProcHooks hooks);
// Handles one message; returns what the window procedure answers.
intptr_t MainWndProc(GameDevice& device, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Handles one message taken from the queue by the game loop.
void DispatchWindowMessage(GameDevice& device, const platform::Msg& msg);
