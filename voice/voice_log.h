#pragma once
// The voice module's own trace log, separate from the client log. It starts
// closed and writes nothing until someone opens it (YX_VOICE_LOG names a file
// for a voice session, a component tool may open it too). Keys and
// signatures are dumped only here, never to the client log or stdout.
//
// Threads: any thread; each line (and each dump) is written whole under one lock.
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "core/log.h"

class VoiceLog {
public:
    VoiceLog() = default;
    VoiceLog(const char* path, bool append) { Open(path, append); }
    virtual ~VoiceLog();
    VoiceLog(const VoiceLog&) = delete;
    VoiceLog& operator=(const VoiceLog&) = delete;

    // Closes an open file first; "a+" with append, else "w+"; writes the start
    // banner. True when the file is open.
    bool Open(const char* path, bool append);
    // 1 after the end banner and closing, 0 when nothing was open.
    int Close();
    bool IsOpen();
    // One time-stamped line (at most 511 characters, the message cut to fit);
    // 1 when written, 0 when closed.
    int Write(const char* format, ...) YX_PRINTF(2, 3);
    // The caption as a line, then the values 16 to a line; 1 when written.
    int DumpBytes(const char* caption, const void* bytes, int count);
    int DumpShorts(const char* caption, const int16_t* values, int count);
    int DumpFloats(const char* caption, const float* values, int count);

private:
    void Banner(const char* words);
    void LineLocked(const char* message);
    template <class F>
    int Dump(const char* caption, int count, F value);

    uint8_t enabled_ = 1;
    std::FILE* file_ = nullptr;
    std::mutex lock_;
};

// The module's one log.
VoiceLog& TheVoiceLog();
// The environment variable naming the file a voice session opens.
inline constexpr const char* kVoiceLogEnv = "YX_VOICE_LOG";
// Opens the module's log for appending when YX_VOICE_LOG names a file and it
// is not open yet.
void OpenVoiceLogFromEnvironment();

#define VLOG(...) TheVoiceLog().Write(__VA_ARGS__)

// A component's trace line into the module's log (the writer the module
// hands to the component libraries); 1 when written.
int VoiceComponentLine(const char* line);
