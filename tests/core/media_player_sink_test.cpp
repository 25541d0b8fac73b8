/*
 * Feeds event numbers and arguments to the media player sink and checks its result code, the last
 * event it remembers and what reaches the registered radio player. The radio is shared by all
 * sinks through SetRadioPlayer, so one recorder sees every case. The event table is then checked
 * for size, distinct ids and its two ends.
 */
#include "core/media_player_sink.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {
class RecordingRadio final : public IRadioPlayer {
public:
    void OnPlayStateChange(int state) override { states.push_back(state); }
    std::vector<int> states;
};
}  // namespace

TEST(MediaPlayerSink, Dispatch) {
    RecordingRadio radio;
    SetRadioPlayer(&radio);
    MediaPlayerEventSink sink;
    struct Case {
        int dispid;
        SinkParams params;
        int32_t result;
        int lastDispid;
    };
    const Case cases[] = {
        {5101, {{{3, 0}}, 0}, kSinkOk, 5101},
        {5001, {{{7, 0}}, 0}, kSinkOk, 5001},
        {5202, {{{0, 2.5}, {0, 1.5}}, 0}, kSinkOk, 5202},
        {9999, {{}, 0}, kSinkOk, 0},                         // unknown: ignored
        {5101, {{{3, 0}}, 1}, kSinkNoNamedArgs, 0},          // named arguments refused
        {5202, {{{0, 1.0}}, 0}, kSinkBadParamCount, 0},      // too few: nothing read
    };
    for (const Case& c : cases) {
        // A fresh sink per case keeps an earlier event from showing up in LastDispid.
        MediaPlayerEventSink s;
        EXPECT_EQ(s.Invoke(c.dispid, &c.params), c.result) << c.dispid;
        EXPECT_EQ(s.LastDispid(), c.lastDispid) << c.dispid;
    }
    // The refused 5101 call with a named argument must not add a second 3.
    EXPECT_EQ(radio.states, (std::vector<int>{3}));
    EXPECT_EQ(sink.Invoke(5101, nullptr), kSinkPointerError);
    // The first argument of several is the highest index.
    SinkParams two{{{11, 0}, {22, 0}}, 0};
    sink.Invoke(5101, &two);
    EXPECT_EQ(radio.states.back(), 22);
    // Unregister before radio goes out of scope, or the global pointer would dangle.
    SetRadioPlayer(nullptr);

    int count = 0;
    const SinkEvent* events = MediaPlayerEvents(&count);
    ASSERT_EQ(count, 45);
    std::set<int> ids;
    for (int i = 0; i < count; ++i) ids.insert(events[i].dispid);
    // The set drops duplicates, so 45 here means no id repeats.
    EXPECT_EQ(ids.size(), 45u);
    EXPECT_EQ(events[0].dispid, 5001);
    EXPECT_EQ(events[44].dispid, 6512);
}
