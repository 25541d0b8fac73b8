/*
 * Two independent string helpers without shared state: one prints the local time into a caller's
 * buffer, the other turns a path into an identifier.
 */
#include "net/proto/os_util.h"

#include <cctype>
#include <cstdio>

#include "platform/clock.h"

int FormatTimeStamp(char* buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    platform::LocalTime t = platform::GetLocalTime();
    int n = std::snprintf(buffer, size, "%04d-%02d-%02d-%02d-%02d-%02d.%.6d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                          t.millisecond * 1000);
    if (n < 0) return -1;
    // snprintf reports the uncut length: the 26-character stamp in a buffer of 10 returns 9.
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

std::string MakeGuardName(const std::string& path, size_t maxLength) {
    size_t cut = path.find_last_of("\\/");
    std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string out;
    for (char c : base) {
        if (out.size() >= maxLength) break;
        // The cast keeps negative char values out of toupper.
        out.push_back(c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}
