#pragma once
// The main window's procedure. The input manager sees every message first;
// the procedure itself only handles activation, closing, sizing, the
// start-up painting, the single-sign-on notices, the messenger timer and the
// GM tool's requests. Game-side answers (the quit question, replay playback,
// the GM tool, the single sign-on, the messenger bridge) are installed from
// above through the hooks; a hook left empty does nothing.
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
    // WM_COPYDATA with one of the single-sign-on tags (kSsoCopyDataTags).
    std::function<void(const CopyDataStruct& data)> ssoNotify;
    // The messenger bridge: its timer (WM_TIMER) and the window having moved
    // (WM_MOVE), so an attached messenger window can follow.
    std::function<void()> messengerTimer;
    std::function<void()> windowMoved;
};

constexpr uint32_t WM_GMREQUEST = 0x7400;
// Starts the messenger bridge's timer; the client itself never sends it.
constexpr uint32_t WM_START_MESSENGER_TIMER = WM_USER + 10;
constexpr uintptr_t kMessengerTimerId = 1;
constexpr uint32_t kMessengerTimerMs = 500;
// Sizing beyond the configured client size by more than this is undone.
constexpr int kOversizeSlack = 100;
// The tags of the single-sign-on notices that arrive as WM_COPYDATA.
constexpr uintptr_t kSsoCopyDataTags[] = {0x1980, 0x1981, 0x1982, 0x1984, 0x1986};

void SetWndProcHooks(WndProcHooks hooks);
// Handles one message; returns what the window procedure answers.
intptr_t MainWndProc(GameDevice& device, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Handles one message taken from the queue by the game loop.
void DispatchWindowMessage(GameDevice& device, const platform::Msg& msg);
