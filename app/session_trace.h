#pragma once
// What whole-client tests compare between a recorded session and its
// playback, written while a recording or a playback runs:
//  - YX_SESSION_TRACE=<file>: one line per server message dispatched
//    ("net <tick> <id> <crc32 of the decoded record>") and per input event the
//    game takes and the recording keeps ("in <tick> <kind> <data0> <data1>");
//    "begin <n>" opens each recording and each playback of the process.
//  - YX_MARKER_SHOTS=<folder>: every F10 released that the game takes saves
//    the display's picture of that frame as <folder>/<n>-<marker>.bmp.
// Without the variables nothing is written.
#include <cstdint>

class IDisplay;

namespace session_trace {

// A recording or a playback begins (opens a new "begin" block).
void Begin();
void Dispatched(uint32_t tick, int id, const uint8_t* record, int length);
void InputTaken(uint32_t tick, int32_t kind, uint32_t data0, uint32_t data1);
// After the frame is drawn: the marker shot the frame's F10 asked for.
void FrameDrawn(IDisplay* display);

}  // namespace session_trace
