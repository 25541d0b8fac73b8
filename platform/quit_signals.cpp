/*
 * Keeps the first quit signal in one lock-free atomic, which the handler fills and QuitSignal
 * reads.
 */
#include "platform/quit_signals.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler stores without a lock");

void OnQuitSignal(int sig) {
    // The exchange succeeds only while the stored value is 0, so SIGINT followed by SIGTERM still
    // reads as SIGINT.
    int none = 0;
    g_signal.compare_exchange_strong(none, sig);
}

}  // namespace

void InstallQuitSignals() {
    for (int sig : kQuitSignals) {
        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

int QuitSignal() { return g_signal.load(); }

void ResetQuitSignalForTests() { g_signal.store(0); }

}  // namespace platform
