#pragma once
// SIGINT, SIGTERM and SIGHUP (a terminal closed, a desktop logging out) end
// the client at once through its normal teardown and saves, without the quit
// question the close button asks. The handler only notes the signal (it is
// async-signal-safe); every window's pump then hands its owner WM_QUIT once,
// with the signal number in lParam. SDL's own handlers, which turned the
// signals into close requests, stay off.
//
// Threads: install on the main thread; QuitSignal from any thread.
namespace platform {

// Installs the handler (again after someone replaced it); idempotent.
void InstallQuitSignals();
// The first quit signal received, 0 before any.
int QuitSignal();
// Tests: forgets the signal received.
void ResetQuitSignalForTests();

}  // namespace platform
