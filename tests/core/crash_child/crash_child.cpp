// A program that registers the crash report and then crashes as asked:
//   crash_child <folder> null|overflow <user name>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/crash_report.h"
#include "platform/crash_handler.h"
#include "platform/thread.h"

namespace {

volatile int* volatile g_null = nullptr;

volatile int g_limit = -1;  // never reached: the stack runs out first

__attribute__((noinline)) int Recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth == g_limit) return 0;
    return Recurse(depth + 1) + pad[0];
}

// The fault itself, not the sanitizer's report of it, is what is tested.
__attribute__((noinline, no_sanitize("undefined"))) void WriteNull() { *g_null = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    if (!RegisterCrashReport(0x02030405u, argv[1])) return 3;
    SetCrashReportUser(4321, argv[3]);
    if (std::strcmp(argv[2], "null") == 0) {
        WriteNull();
    } else if (std::strcmp(argv[2], "overflow") == 0) {
        // Started as every thread of the client is: the crash stack comes with it.
        std::thread t = platform::StartThread([] { std::printf("%d\n", Recurse(0)); });
        t.join();
    }
    return 0;
}
