#pragma once
// Facts about the machine and the process.
//
// Threads: any thread.
#include <cstdint>
#include <string>

namespace platform {

// The first non-loopback network card's hardware address (cards sorted by
// name, all-zero addresses skipped). False when there is none.
bool GetNetworkCardAddress(uint8_t out[6]);

struct ProcessMemory {
    uint64_t virtualBytes = 0;
    uint64_t residentBytes = 0;
};
bool GetProcessMemory(ProcessMemory* out);

struct CpuTime {
    uint64_t userUs = 0;
    uint64_t systemUs = 0;
};
// CPU time the process has used so far.
CpuTime GetProcessCpuTime();

// The whole machine's CPU time since boot, in clock ticks (/proc/stat):
// idle (idle and I/O wait) and the total of all states.
struct SystemCpuTimes {
    uint64_t idle = 0;
    uint64_t total = 0;
};
bool GetSystemCpuTimes(SystemCpuTimes* out);
// Installed physical memory in bytes; 0 when unknown.
uint64_t TotalPhysicalMemory();

}  // namespace platform
