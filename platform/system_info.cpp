/*
 * Answers questions about the machine and the running process from Linux's /sys and /proc files,
 * sysconf and getrusage. Each query reads its source afresh and shares no state with the others. A
 * source that can't be read shows as false or as zero values.
 */
#include "platform/system_info.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/fs.h"

namespace platform {

namespace {

// Takes six colon-separated groups of up to two hex digits. Text that doesn't fit leaves out
// untouched, while an all-zero address is written to out and still refused, so out counts only on
// true.
bool ParseMac(const std::string& text, uint8_t out[6]) {
    unsigned v[6];
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) {
        return false;
    }
    bool zero = true;
    for (int i = 0; i < 6; ++i) {
        out[i] = uint8_t(v[i]);
        if (v[i]) zero = false;
    }
    return !zero;
}

}  // namespace

bool GetNetworkCardAddress(uint8_t out[6]) {
    bool ok = false;
    for (const DirEntry& e : ListDir("/sys/class/net", &ok)) {
        if (e.name == "lo") continue;
        std::string text;
        if (!ReadWholeFile("/sys/class/net/" + e.name + "/address", &text)) continue;
        if (ParseMac(text, out)) return true;
    }
    return false;
}

bool GetProcessMemory(ProcessMemory* out) {
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // scaling by page size below.
    std::ifstream in("/proc/self/statm");
    uint64_t pagesVirtual = 0, pagesResident = 0;
    if (!(in >> pagesVirtual >> pagesResident)) return false;
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) page = 4096;
    out->virtualBytes = pagesVirtual * uint64_t(page);
    out->residentBytes = pagesResident * uint64_t(page);
    return true;
}

CpuTime GetProcessCpuTime() {
    rusage ru{};
    CpuTime t;
    if (getrusage(RUSAGE_SELF, &ru) != 0) return t;
    t.userUs = uint64_t(ru.ru_utime.tv_sec) * 1000000u + uint64_t(ru.ru_utime.tv_usec);
    t.systemUs = uint64_t(ru.ru_stime.tv_sec) * 1000000u + uint64_t(ru.ru_stime.tv_usec);
    return t;
}

bool GetSystemCpuTimes(SystemCpuTimes* out) {
    std::ifstream in("/proc/stat");
    std::string cpu;
    // The first line of /proc/stat sums all processors under the bare name "cpu"; the lines for
    // single cores carry a number.
    if (!(in >> cpu) || cpu != "cpu") return false;
    uint64_t v[10] = {};
    int n = 0;
    while (n < 10 && in >> v[n]) ++n;
    if (n < 4) return false;
    SystemCpuTimes t;
    // user nice system idle iowait irq softirq steal (guest time is inside user)
    for (int i = 0; i < n && i < 8; ++i) t.total += v[i];
    // With 100 0 50 800 50 the total is 1000 and idle is 850, the fifth column being I/O wait.
    t.idle = v[3] + (n > 4 ? v[4] : 0);
    *out = t;
    return true;
}

uint64_t TotalPhysicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return 0;
    return uint64_t(pages) * uint64_t(page);
}

}  // namespace platform
