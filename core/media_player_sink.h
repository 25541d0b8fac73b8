#pragma once
// The receiver of the media player control's events for the in-game radio.
// Only the play-state change does something: it goes to the radio module.
#include <cstdint>
#include <vector>

// One dispatch argument: the integer and the floating member of the variant.
struct SinkArg {
    int32_t intValue = 0;
    double doubleValue = 0;
};
// Dispatch parameters: the arguments last-first (the first argument has the
// highest index) and the number of named arguments.
struct SinkParams {
    std::vector<SinkArg> args;
    int namedArgs = 0;
};

constexpr int32_t kSinkOk = 0;
constexpr int32_t kSinkPointerError = static_cast<int32_t>(0x80004003u);    // E_POINTER
constexpr int32_t kSinkNoNamedArgs = static_cast<int32_t>(0x80020007u);     // DISP_E_NONAMEDARGS
constexpr int32_t kSinkBadParamCount = static_cast<int32_t>(0x8002000Eu);   // DISP_E_BADPARAMCOUNT
constexpr int kDispidPlayStateChange = 5101;

// The radio module (installed by it); without it a play state is logged once.
class IRadioPlayer {
public:
    virtual ~IRadioPlayer() = default;
    virtual void OnPlayStateChange(int state) = 0;
};
void SetRadioPlayer(IRadioPlayer* radio);

// An event's argument shapes: 'i' 32-bit, 'w' 16-bit, 'd' double, 'v' any value.
struct SinkEvent {
    int dispid;
    const char* args;
};
const SinkEvent* MediaPlayerEvents(int* count);

class MediaPlayerEventSink {
public:
    int32_t Invoke(int dispid, const SinkParams* params);
    void OnPlayStateChange(int state);
    int LastDispid() const { return last_; }  // the last event method called, 0 for none

private:
    int last_ = 0;
};
