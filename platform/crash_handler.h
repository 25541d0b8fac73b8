#pragma once
// The last word of a crashing process: a handler for the fatal signals that
// runs on a stack of its own (so a stack overflow is caught too), hands the
// fault to a callback once, and then lets the signal end the process as it
// would have: through the handler installed before (a sanitizer's report, for
// instance) or the default action. The callback runs in a signal handler: it may only use
// async-signal-safe calls, such as the helpers below.
//
// Threads: install and remove on the main thread; the callback may run on
// whichever thread crashed.
#include <cstddef>
#include <cstdint>

namespace platform {

struct CrashInfo {
    int signal = 0;                // SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT
    int code = 0;                  // si_code
    uintptr_t faultAddress = 0;    // the address touched (memory faults)
    uintptr_t instruction = 0;     // the faulting instruction, 0 when unknown
    uintptr_t stackPointer = 0;    // at the fault, 0 when unknown
    int threadId = 0;
    bool stackOverflow = false;    // the fault lies just beyond the thread's stack
    uintptr_t stackLow = 0;        // the faulting thread's stack, when known
    uintptr_t stackHigh = 0;
};

using CrashCallback = void (*)(const CrashInfo& info, void* context);

// Installs the handler for the calling process (replacing an earlier one).
// Every thread that may overflow its stack needs PrepareCrashStack: threads
// started through platform/thread.h have it.
bool InstallCrashHandler(CrashCallback callback, void* context);
void UninstallCrashHandler();
// Gives the calling thread the alternate stack the handler runs on
// (InstallCrashHandler does this for its own thread).
bool PrepareCrashStack();
// Gives back the calling thread's alternate stack (a thread about to end).
void ReleaseCrashStack();

// ---- async-signal-safe helpers for the callback ----
int CurrentThreadId();
// Starts a program with its arguments (argv ends with nullptr) and waits up
// to timeoutMs for it to end. False when it could not start or did not end.
bool SpawnAndWait(const char* path, char* const argv[], int timeoutMs);
// Writes the text to a file descriptor (2: stderr).
void WriteText(int fd, const char* text);
// Opens (creating it, keeping its bytes) a file the callback can write at a
// crash, when nothing may be allocated or looked up. -1 on failure.
int OpenCrashFile(const char* path);
void CloseCrashFile(int fd);
// Replaces the file's contents with the bytes (async-signal-safe).
bool RewriteCrashFile(int fd, const void* data, size_t size);
// Formats v in hexadecimal ("0x..."), into out of at least 19 bytes.
void FormatHex(uintptr_t v, char* out);

}  // namespace platform
