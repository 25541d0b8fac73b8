/*
 * Makes a process fault in several ways and checks what the installed crash handler reports and
 * how the process ends. EXPECT_EXIT runs each faulting block in a child process and matches the
 * child's standard error against a pattern, so the handler and the crash never touch the test
 * runner itself. Report is the shared callback: its text on descriptor 2 is what the patterns look
 * for, and its context may carry the path of a marker file that outlives the child.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <string>

#include "platform/crash_handler.h"
#include "tests/support/test_support.h"

namespace {

// Runs while the process is crashing, so it uses a stack buffer and direct writes instead of
// streams or the heap. The longest number, "0x" with 16 digits and the end mark, takes 19 of the
// 20 bytes.
void Report(const platform::CrashInfo& info, void* context) {
    char hex[20];
    platform::WriteText(2, "crash handled: signal ");
    platform::FormatHex(uintptr_t(info.signal), hex);
    platform::WriteText(2, hex);
    platform::WriteText(2, info.stackOverflow ? " overflow" : " fault");
    platform::WriteText(2, " at ");
    platform::FormatHex(info.faultAddress, hex);
    platform::WriteText(2, hex);
    platform::WriteText(2, "\n");
    // The reporter program runs and is waited for.
    const char* marker = static_cast<const char*>(context);
    if (marker) {
        char* argv[] = {const_cast<char*>("touch"), const_cast<char*>(marker), nullptr};
        // The text "reporter done" appears only if the program could be started and waited for
        // with success, so the pattern in the memory fault test proves both.
        if (platform::SpawnAndWait("/usr/bin/touch", argv, 5000)) platform::WriteText(2, "reporter done\n");
    }
}

// Address 16 lies in the first page, which is normally unmapped, so the write faults and the
// report says 0x10. Being volatile, the value is unknown to the compiler.
volatile uintptr_t g_badAddress = 16;
// A limit the stack cannot reach: 2^30 frames of at least 1024 bytes would need 1 TiB.
volatile int g_depthLimit = 1 << 30;

__attribute__((noinline)) void WriteThrough(uintptr_t address) { *reinterpret_cast<volatile int*>(address) = 1; }

// Recursion the compiler cannot turn into a loop; it ends only on the guard page.
__attribute__((noinline)) int Deep(int n) {
    volatile char pad[1024];
    pad[0] = char(n);
    if (n >= g_depthLimit) return pad[0];
    // The addition after the call keeps each frame in use, so this is no tail call.
    return Deep(n + 1) + pad[0];
}

// After our report the fault goes on to the handler that was there before:
// the default action, or a sanitizer that reports and exits.
bool EndedByFault(int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

TEST(CrashHandlerDeathTest, MemoryFaultIsReportedThenEndsTheProcess) {
    yxtest::TempDir dir;
    static std::string marker;
    // Set before the child is started, so the child's handler and the check in the parent use the
    // same path.
    marker = (dir / "reported").string();
    EXPECT_EXIT(
        {
            platform::InstallCrashHandler(Report, const_cast<char*>(marker.c_str()));
            WriteThrough(g_badAddress);
        },
        EndedByFault, "crash handled: signal 0xb fault at 0x10\nreporter done");
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(CrashHandlerDeathTest, AbortIsReported) {
    EXPECT_EXIT(
        {
            platform::InstallCrashHandler(Report, nullptr);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "crash handled: signal 0x6");
}

TEST(CrashHandlerDeathTest, StackOverflowIsCaughtOnItsOwnStack) {
    // The overflowed stack has no room left for a signal handler's frame, so a report can appear
    // only if the handler runs on a separate stack.
    EXPECT_EXIT(
        {
            platform::InstallCrashHandler(Report, nullptr);
            Deep(0);
        },
        EndedByFault, "crash handled: signal 0xb overflow");
}

TEST(CrashHandler, HexFormatting) {
    char out[20];
    platform::FormatHex(0, out);
    EXPECT_STREQ(out, "0x0");
    platform::FormatHex(0xDEADBEEF, out);
    EXPECT_STREQ(out, "0xdeadbeef");
    platform::FormatHex(~uintptr_t(0), out);
    EXPECT_STREQ(out, "0xffffffffffffffff");
    EXPECT_GT(platform::CurrentThreadId(), 0);
    char* argv[] = {const_cast<char*>("none"), nullptr};
    EXPECT_FALSE(platform::SpawnAndWait("/nonexistent/program", argv, 1000));
}

}  // namespace
