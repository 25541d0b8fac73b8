/*
 * Small helpers for bounded formatting, game files and server time. Text files are read whole and
 * their line ends reduced to a bare newline. The clock turns local ticks into server time by
 * adding an offset: Start records the local time, the first SetServerTime after it derives the
 * offset, and Adjust then shifts it.
 */
#include "world/game_util.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file_mgr.h"

int FormatViaShlwapi(char* buffer, int size, const char* format, ...) {
    if (!buffer || size <= 0 || !format) return -1;
    char work[4096] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(work, sizeof work, format, args);
    va_end(args);
    // The copy keeps the old contract of a count or -1 when cut, but unlike the
    // old fallback it always ends the text inside the buffer.
    const int len = static_cast<int>(std::strlen(work));
    // Equal length is cut too, since the terminator needs a byte: "hello" with size 5 leaves
    // "hell" and returns -1.
    if (len >= size) {
        std::memcpy(buffer, work, static_cast<size_t>(size - 1));
        buffer[size - 1] = '\0';
        return -1;
    }
    std::memcpy(buffer, work, static_cast<size_t>(len) + 1);
    return len;
}

void FillBytes(void* buffer, int value, int count) {
    // A negative count would turn into a huge size_t in the memset.
    if (!buffer || count <= 0) return;
    std::memset(buffer, value & 0xFF, static_cast<size_t>(count));
}

// Letters combine as bits, so "rt" gives 1 + 4 = 5; others are ignored, and a null mode gives 0.
int GameFileAccess(const char* mode) {
    if (!mode) return 0;
    int access = 0;
    if (std::strchr(mode, 'r')) access |= 1;
    if (std::strchr(mode, 'w')) access |= 2;
    if (std::strchr(mode, 't')) access |= 4;
    return access;
}

FileObject* OpenGameFile(const char* path, const char* mode) {
    FileMgr* mgr = FileMgr::Instance();
    return mgr && path ? mgr->Open(path, GameFileAccess(mode)) : nullptr;
}

// Compacts in place: the write index never passes the read index, so the look-ahead sees unchanged
// text. A '\r' without a '\n' right after it stays.
void DropCarriageReturns(std::string& text) {
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        text[out++] = text[i];
    }
    text.resize(out);
}

bool ReadGameTextFile(const char* path, std::string& out) {
    out.clear();
    std::vector<uint8_t> bytes;
    if (!path || !ReadGameFileBytes(path, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    DropCarriageReturns(out);
    return true;
}

void ServerClock::GetTime(uint32_t tickMs, int32_t& seconds, int32_t& microseconds) const {
    seconds = static_cast<int32_t>(tickMs / 1000) + offsetSeconds;
    microseconds = static_cast<int32_t>(tickMs % 1000) * 1000 + offsetMicroseconds;
    Normalize(seconds, microseconds);
}

void ServerClock::Adjust(int32_t ms) {
    if (ms == 0) return;
    // The server's corrections add up: the offset stops at kMaxOffsetSeconds
    // (34 years) instead of wrapping.
    int64_t seconds = int64_t{offsetSeconds} + ms / 1000;
    // Division and remainder both truncate toward zero, so -1500 ms splits into -1 s and -500000
    // µs.
    const int64_t microseconds = int64_t{offsetMicroseconds} + (ms % 1000) * 1000;
    seconds += microseconds / 1000000;
    offsetSeconds = static_cast<int32_t>(std::clamp<int64_t>(seconds, -kMaxOffsetSeconds, kMaxOffsetSeconds));
    offsetMicroseconds = static_cast<int32_t>(microseconds % 1000000);
    Normalize(offsetSeconds, offsetMicroseconds);
}

void ServerClock::SetServerTime(int32_t seconds, int32_t microseconds) {
    // A nonzero synced means that a server time is still awaited; later ones are ignored until
    // Start runs again.
    if (!synced) return;
    synced = 0;
    // With a start at 5 s and a server time of 105 s the offset is 100 s, so tick 7500 reads as
    // 107 s and 500000 µs.
    int64_t s = int64_t{seconds} - startSeconds;
    const int64_t us = int64_t{microseconds} - startMicroseconds;
    s += us / 1000000;
    offsetSeconds = static_cast<int32_t>(std::clamp<int64_t>(s, -kMaxOffsetSeconds, kMaxOffsetSeconds));
    offsetMicroseconds = static_cast<int32_t>(us % 1000000);
    Normalize(offsetSeconds, offsetMicroseconds);
}

void ServerClock::Start(uint32_t tickMs) {
    synced = 1;
    startSeconds = static_cast<int32_t>(tickMs / 1000);
    startMicroseconds = static_cast<int32_t>(tickMs % 1000) * 1000;
}

// Carries whole seconds over, then gives both parts the same sign: (2, -300000) becomes (1,
// 700000). With zero seconds the microseconds may stay negative.
void ServerClock::Normalize(int32_t& seconds, int32_t& microseconds) {
    if (microseconds > 999999 || microseconds < -999999) {
        seconds += microseconds / 1000000;
        microseconds %= 1000000;
    }
    while (microseconds < 0 && seconds > 0) {
        microseconds += 1000000;
        --seconds;
    }
    while (microseconds > 0 && seconds < 0) {
        microseconds -= 1000000;
        ++seconds;
    }
}

ServerClock& GetServerClock() {
    static ServerClock clock;
    return clock;
}
