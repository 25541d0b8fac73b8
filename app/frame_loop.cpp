#include "app/game_loop.h"

#include "core/log.h"
#include "platform/clock.h"
#include "platform/winmsg.h"

uint32_t FrameSleepMs(uint32_t elapsedMs, bool windowActive) {
    if (elapsedMs < kFramePeriodMs) return kFramePeriodMs - elapsedMs;
    // A long frame still yields, longer while the window is in the background.
    return windowActive ? kLongFrameSleepActiveMs : kLongFrameSleepInactiveMs;
}

int RunFrameLoop(GameLoopHost& host) {
    platform::Msg msg{};
    for (;;) {
        // Every waiting message is handled before the next frame.
        if (host.PeekMessage(msg)) {
            if (msg.message == WM_QUIT) {
                // lParam names the quit signal that ended the client without asking.
                if (msg.lParam != 0) LogMessage("quit signal %d: the client ends", static_cast<int>(msg.lParam));
                return kLoopQuit;
            }
            host.DispatchMessage(msg);
            continue;
        }
        if (host.RestartRequested()) return kLoopRestart;
        if (host.HandBackRequested()) return kLoopHandBack;

        uint32_t start = platform::NowMs();
        host.RunFrame();
        uint32_t elapsed = platform::NowMs() - start;
        platform::SleepMs(FrameSleepMs(elapsed, host.WindowActive()));
    }
}
