#pragma once
// Small shared services of the game data's unit: a bounded formatted copy, a
// byte fill, a file opener with an fopen-like mode, and the server clock.
#include <cstdint>
#include <string>

class FileObject;

// Formats into a 4096-byte work buffer (at most 4095 characters), then copies
// it into buffer (size bytes, always terminated when size > 0). Returns the
// copied length, or -1 when the text did not fit (it is then cut).
int FormatViaShlwapi(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Fills count bytes with the low byte of value; nothing for null or count <= 0.
void FillBytes(void* buffer, int value, int count);
// 'r' gives access 1, 'w' 2, both 3; a 't' adds 4.
int GameFileAccess(const char* mode);
// Opens through the file manager with that access; null when it does not open.
FileObject* OpenGameFile(const char* path, const char* mode);
// A whole game file read as text: every CR LF becomes LF, as a text-mode read
// gives it. False (out empty) when the file cannot be read.
bool ReadGameTextFile(const char* path, std::string& out);
// Drops the CR of each CR LF pair in place.
void DropCarriageReturns(std::string& text);

class ServerClock {
public:
    // The device tick split into seconds and microseconds plus the offsets.
    void GetTime(uint32_t tickMs, int32_t& seconds, int32_t& microseconds) const;
    static void Normalize(int32_t& seconds, int32_t& microseconds);
    // Adds a signed correction in ms to the offsets (0 changes nothing); the
    // seconds offset stays within +-kMaxOffsetSeconds.
    void Adjust(int32_t ms);
    // Large enough for a server time (seconds since 1970, up to 2037) taken
    // at map entry, small enough that the device tick's seconds still add.
    static constexpr int32_t kMaxOffsetSeconds = 0x7F800000;
    // Marks the clock started at the device tick (before entering the world).
    void Start(uint32_t tickMs);
    // The server's time at map entry: while the clock is marked started, the
    // mark is cleared and the offsets become the server time less the start.
    void SetServerTime(int32_t seconds, int32_t microseconds);

    uint8_t synced = 0;
    int32_t startSeconds = 0;
    int32_t startMicroseconds = 0;
    int32_t offsetSeconds = 0;
    int32_t offsetMicroseconds = 0;
};
ServerClock& GetServerClock();
