/*
 * Hands each window message to the input side and then to the part of the game that answers it. An
 * installed hook takes the place of the built-in answer for input, closing and GM requests; the
 * other hooks have no fallback. All hooks live in one set, and installing a new set replaces the
 * whole old one.
 */
#include "app/wnd_proc.h"

#include <utility>

#include "app/game_device.h"
#include "app/loading_screen.h"
#include "core/gm_tool_bridge.h"
#include "platform/winmsg.h"
#include "world/input_mgr.h"

namespace {

WndProcHooks g_hooks;

}  // namespace

void SetWndProcHooks(WndProcHooks hooks) { g_hooks = std::move(hooks); }

intptr_t MainWndProc(GameDevice& device, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (g_hooks.input)
        g_hooks.input(message, wParam, lParam);
    else if (g_pInputMgr)
        g_pInputMgr->OnWindowMessage(message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            device.GetWindow().Raise();
            return 0;
        case WM_MOVE:
            if (g_hooks.windowMoved) g_hooks.windowMoved();
            return 0;
        case WM_SIZE: {
            // Maximising or snapping beyond the configured size is undone at
            // once; small changes are left alone.
            const unsigned width = unsigned(lParam) & 0xFFFF;
            // The client size comes as two 16-bit halves: 0x02580320 is 800 wide and 600 high.
            const unsigned height = (unsigned(lParam) >> 16) & 0xFFFF;
            // With a configured width of 800, 900 is still accepted and 901 is undone.
            if (int(width) > device.GetWidth() + kOversizeSlack || int(height) > device.GetHeight() + kOversizeSlack) {
                platform::Window& window = device.GetWindow();
                window.SetClientSize(device.GetWidth(), device.GetHeight());
                window.SetPosition(0, 0);
            }
            return 0;
        }
        case WM_ACTIVATE:
            // Only the low half holds the activation state; the high half tells whether the window
            // is minimised and must not count.
            device.OnActivate((wParam & 0xFFFF) != 0);
            return 0;
        case WM_PAINT:
            if (GetLoadingScreen().IsActive()) device.StepLoadingScreen();
            return 0;
        case WM_CLOSE:
            if (g_hooks.close)
                g_hooks.close();
            else
                device.GetWindow().PostQuitMessage(0);
            return 0;
        case WM_ERASEBKGND:
            // Non-zero tells the window system that the background needs no more erasing.
            return g_hooks.gameDataExists && g_hooks.gameDataExists() ? 1 : 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return 0;  // no Alt menu
        case WM_GMREQUEST:
            if (g_hooks.gmRequest)
                g_hooks.gmRequest(wParam, lParam);
            else
                HandleGmRequest(wParam, lParam);
            return 0;
        case WM_COPYDATA: {
            // lParam points to the sender's block, alive while it is handled.
            const auto* data = reinterpret_cast<const CopyDataStruct*>(lParam);
            if (!data) return 0;
            for (uintptr_t tag : kSsoCopyDataTags)
                if (data->dwData == tag) {
                    if (g_hooks.ssoNotify) g_hooks.ssoNotify(*data);
                    break;
                }
            return 0;
        }
        case WM_TIMER:
            // The timer id is not looked at, so a second timer on this window would call this hook
            // too.
            if (g_hooks.messengerTimer) g_hooks.messengerTimer();
            return 0;
        case WM_START_MESSENGER_TIMER:
            device.GetWindow().SetTimer(kMessengerTimerId, kMessengerTimerMs);
            return 0;
        default:
            return 0;
    }
}

void DispatchWindowMessage(GameDevice& device, const platform::Msg& msg) {
    MainWndProc(device, msg.message, msg.wParam, msg.lParam);
}
