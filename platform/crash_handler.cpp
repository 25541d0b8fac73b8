#include "platform/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackSize = 256 * 1024;  // room for the callback, also under sanitizers

std::atomic<CrashCallback> g_callback{nullptr};
std::atomic<void*> g_context{nullptr};
std::atomic<bool> g_reporting{false};
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
bool g_installed = false;
thread_local bool t_hasAltStack = false;
thread_local void* t_altStack = nullptr;  // ours to free; null for a stack set up elsewhere
thread_local uintptr_t t_stackLow = 0;   // lowest address of the thread's stack, when known
thread_local uintptr_t t_stackHigh = 0;

// The stack of the thread that takes the fault, from the process limits for
// the main thread; a fault within a guard distance below it is an overflow.
void RememberStack() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        t_stackLow = reinterpret_cast<uintptr_t>(addr);
        t_stackHigh = t_stackLow + size;
    }
    pthread_attr_destroy(&attr);
}

void Handler(int sig, siginfo_t* info, void* uc) {
    if (!g_reporting.exchange(true)) {
        CrashInfo ci;
        ci.signal = sig;
        ci.code = info ? info->si_code : 0;
        ci.faultAddress = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
        ci.threadId = CurrentThreadId();
        ci.stackLow = t_stackLow;
        ci.stackHigh = t_stackHigh;
#if defined(__x86_64__)
        if (uc) {
            const ucontext_t* ctx = static_cast<const ucontext_t*>(uc);
            ci.instruction = uintptr_t(ctx->uc_mcontext.gregs[REG_RIP]);
            ci.stackPointer = uintptr_t(ctx->uc_mcontext.gregs[REG_RSP]);
        }
#else
        (void)uc;
#endif
        if (sig == SIGSEGV && t_stackLow != 0 && ci.faultAddress < t_stackLow &&
            ci.faultAddress + 1024 * 1024 >= t_stackLow) {
            ci.stackOverflow = true;
        }
        CrashCallback cb = g_callback.load();
        if (cb) cb(ci, g_context.load());
    }
    // End as the signal would have without us: the handler that was there
    // before (a sanitizer's, say) or the default action takes it next.
    bool restored = false;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        if (kSignals[i] != sig) continue;
        const struct sigaction& prev = g_previous[i];
        bool usable = (prev.sa_flags & SA_SIGINFO) ? prev.sa_sigaction != nullptr
                                                   : (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN);
        if (usable && sigaction(sig, &prev, nullptr) == 0) restored = true;
    }
    if (!restored) signal(sig, SIG_DFL);
    // A fault comes back by itself when the instruction runs again; a signal
    // that was sent (abort, kill) is sent once more.
    bool fault = info && info->si_code > 0 && sig != SIGABRT;
    if (!fault) raise(sig);
}

}  // namespace

bool PrepareCrashStack() {
    RememberStack();
    if (t_hasAltStack) return true;
    // The stack lives until ReleaseCrashStack, or as long as the thread
    // when that is never called (the main thread).
    void* mem = std::malloc(kAltStackSize);
    if (!mem) return false;
    stack_t ss{};
    ss.ss_sp = mem;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        std::free(mem);
        return false;
    }
    t_hasAltStack = true;
    t_altStack = mem;
    return true;
}

void ReleaseCrashStack() {
    if (!t_altStack) return;
    // Switched off first: no signal may land on memory that is being freed.
    stack_t ss{};
    ss.ss_flags = SS_DISABLE;
    if (sigaltstack(&ss, nullptr) != 0) return;
    std::free(t_altStack);
    t_altStack = nullptr;
    t_hasAltStack = false;
}

bool InstallCrashHandler(CrashCallback callback, void* context) {
    g_callback.store(callback);
    g_context.store(context);
    g_reporting.store(false);
    if (!PrepareCrashStack()) return false;
    bool ok = true;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = Handler;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        if (sigaction(kSignals[i], &sa, g_installed ? nullptr : &g_previous[i]) != 0) ok = false;
    }
    g_installed = true;
    return ok;
}

void UninstallCrashHandler() {
    if (!g_installed) return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
    g_callback.store(nullptr);
    g_context.store(nullptr);
}

int CurrentThreadId() { return int(syscall(SYS_gettid)); }

bool SpawnAndWait(const char* path, char* const argv[], int timeoutMs) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execve(path, argv, environ);
        _exit(127);
    }
    // Poll the child: waitpid with WNOHANG and short sleeps are both safe here.
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) != 127;
        if (r < 0 && errno != EINTR) return false;
        if (waited >= timeoutMs) return false;
        timespec ts{0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

void WriteText(int fd, const char* text) {
    if (!text) return;
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(fd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

int OpenCrashFile(const char* path) {
    if (!path) return -1;
    return open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
}

void CloseCrashFile(int fd) {
    if (fd >= 0) close(fd);
}

bool RewriteCrashFile(int fd, const void* data, size_t size) {
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, p + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return ftruncate(fd, off_t(size)) == 0 && fsync(fd) == 0;
}

void FormatHex(uintptr_t v, char* out) {
    static const char kDigits[] = "0123456789abcdef";
    char tmp[16];
    int n = 0;
    do {
        tmp[n++] = kDigits[v & 0xF];
        v >>= 4;
    } while (v != 0 && n < 16);
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < n; ++i) out[2 + i] = tmp[n - 1 - i];
    out[2 + n] = 0;
}

}  // namespace platform
