/*
 * Receives media player events by id and checks them against a table. Invoke rejects missing
 * parameters, named arguments and too few arguments, then records the id; a play-state change goes
 * on to the radio object behind g_radio. Ids outside the table are answered with success and not
 * recorded.
 */
#include "core/media_player_sink.h"

#include <cstring>

#include "core/log.h"

namespace {

// In the order of the event table.
constexpr SinkEvent kEvents[] = {
    {5001, "i"},  {5101, "i"},  {5102, "i"},  {5002, ""},   {5301, "vv"}, {5403, ""},   {5401, "i"},
    {5402, "w"},  {5501, ""},   {5601, "vvv"}, {5201, "i"}, {5202, "dd"}, {5203, "i"},  {5204, "i"},
    {5701, "i"},  {5801, "vv"}, {5804, "i"},  {5805, "i"},  {5802, "i"},  {5803, "i"},  {5806, "i"},
    {5807, ""},   {5808, "vv"}, {5809, "vv"}, {5820, "vvv"}, {5810, ""},  {5811, "i"},  {5812, "i"},
    {5818, "vw"}, {5819, "vw"}, {5821, "i"},  {5823, "i"},  {5822, "i"},  {6501, ""},   {6502, ""},
    {6503, ""},   {6504, ""},   {6505, "wvvv"}, {6506, "vvvv"}, {6507, "ww"}, {6508, "w"}, {6509, "ww"},
    {6510, "vvvv"}, {6511, "vvvv"}, {6512, "vvvv"},
};

class NoRadio final : public IRadioPlayer {
public:
    void OnPlayStateChange(int state) override {
        if (logged_) return;
        logged_ = true;
        LogMessage("Radio player not available (play state %d)", state);
    }

private:
    bool logged_ = false;
};

NoRadio g_noRadio;
IRadioPlayer* g_radio = &g_noRadio;

}  // namespace

// Null restores the default, so g_radio can be called unchecked. The radio is not owned and must
// stay alive while installed.
void SetRadioPlayer(IRadioPlayer* radio) { g_radio = radio ? radio : &g_noRadio; }

const SinkEvent* MediaPlayerEvents(int* count) {
    if (count) *count = static_cast<int>(sizeof(kEvents) / sizeof(kEvents[0]));
    return kEvents;
}

int32_t MediaPlayerEventSink::Invoke(int dispid, const SinkParams* params) {
    if (!params) return kSinkPointerError;
    if (params->namedArgs != 0) return kSinkNoNamedArgs;
    for (const SinkEvent& e : kEvents) {
        if (e.dispid != dispid) continue;
        // One letter stands for one argument: "wvvv" needs four. Extra arguments are accepted.
        const size_t need = std::strlen(e.args);
        // The control decides how many arguments it sends; too few must not be read past.
        if (params->args.size() < need) return kSinkBadParamCount;
        // Set after the count check, so a rejected event leaves the previous id in place.
        last_ = dispid;
        // The table row for 5101 is "i", so at least one argument exists here and size() - 1
        // cannot wrap.
        if (dispid == kDispidPlayStateChange) {
            // The first argument is the last entry.
            OnPlayStateChange(params->args[params->args.size() - 1].intValue);
        }
        return kSinkOk;
    }
    return kSinkOk;  // unknown events are ignored
}

void MediaPlayerEventSink::OnPlayStateChange(int state) { g_radio->OnPlayStateChange(state); }
