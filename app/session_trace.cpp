/*
 * Writes a text line for each traced message and input event, and saves marker screenshots. All
 * entry points share one Trace, opened from the environment on first use. Begin starts a numbered
 * session; InputTaken only marks a shot as due, and the following FrameDrawn saves it, so the
 * frame must be drawn between the two. Lines are flushed one by one, so they reach the file even
 * if the process ends abruptly.
 */
#include "app/session_trace.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "gfx/screenshot.h"
#include "net/game_recorder.h"

namespace session_trace {

namespace {

constexpr int32_t kKeyReleased = 1;
constexpr uint32_t kF10 = 121;

struct Trace {
    std::FILE* file = nullptr;
    std::string shots;
    int session = 0;
    int marker = 0;
    bool shotDue = false;
    bool opened = false;

    void Open() {
        if (opened) return;
        // Set before the attempt, so a file that cannot be opened is tried and logged once.
        opened = true;
        if (const char* path = std::getenv("YX_SESSION_TRACE")) {
            file = std::fopen(path, "a");
            if (!file) LogError("session trace: cannot open %s", path);
        }
        if (const char* folder = std::getenv("YX_MARKER_SHOTS")) shots = folder;
    }
};

Trace& Get() {
    static Trace trace;
    trace.Open();
    return trace;
}

// Only a recording's or a playback's own events count; a playback's last
// frame still delivers what fell due with its last event.
bool Traced() {
    const CGameRecorder& r = GameRecorder();
    return r.IsRecording() || r.GetMode() == CGameRecorder::kPlayback;
}

// Events that arrive before any Begin open session 1 themselves.
void EnsureSession(Trace& t) {
    if (t.session == 0) Begin();
}

}  // namespace

void Begin() {
    Trace& t = Get();
    ++t.session;
    t.marker = 0;
    t.shotDue = false;
    if (t.file) {
        std::fprintf(t.file, "begin %d\n", t.session);
        std::fflush(t.file);
    }
}

void Dispatched(uint32_t tick, int id, const uint8_t* record, int length) {
    Trace& t = Get();
    if (!t.file || !Traced()) return;
    EnsureSession(t);
    // A null record or a length of 0 or less is summed as no bytes, which gives 00000000.
    const uLong crc = crc32(0L, record, length > 0 && record ? static_cast<uInt>(length) : 0u);
    std::fprintf(t.file, "net %u %d %08lx\n", tick, id, crc);
    std::fflush(t.file);
}

void InputTaken(uint32_t tick, int32_t kind, uint32_t data0, uint32_t data1) {
    Trace& t = Get();
    // What the recording leaves out (a password's keys) is not traced either.
    if ((!t.file && t.shots.empty()) || !Traced()) return;
    if (GameRecorder().IsRecording() && GameRecorder().MasksInput(kind)) return;
    EnsureSession(t);
    if (t.file) {
        std::fprintf(t.file, "in %u %d %u %u\n", tick, kind, data0, data1);
        std::fflush(t.file);
    }
    if (kind == kKeyReleased && data0 == kF10 && !t.shots.empty()) t.shotDue = true;
}

void FrameDrawn(IDisplay* display) {
    Trace& t = Get();
    if (!t.shotDue) return;
    // Cleared first, so several releases before one draw give a single picture.
    t.shotDue = false;
    char name[64];
    // The first shot of session 2 is "/2-0.bmp"; the number advances even if saving fails.
    std::snprintf(name, sizeof name, "/%d-%d.bmp", t.session, t.marker++);
    const std::string path = t.shots + name;
    if (SaveDisplayScreenshot(display, path) == 0) LogMessage("session trace: marker shot %s", path.c_str());
}

}  // namespace session_trace
