/*
 * Drives RecordingLineSelector against a fake mixer and then against an ALSA card backed by a
 * state file. The fake's state sits in a TestCard owned by the test, so the test can read the card
 * after the selector has closed its mixer. A selector is opened first, then asked for its
 * microphone or playback source, and only then switched. The tests cover the choice of source, the
 * difference between a multiplexer and a mixer, and the return of the earlier selection at close.
 */
#include "core/recording_line_selector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// The three vectors run in parallel: index i describes one source in each. lineTypes must be as
// long as items, because GetLineType reads it at the position found in items. A default card is a
// multiplexer with no sources.
struct TestCard {
    uint32_t type = platform::kMixerControlMux;
    std::vector<platform::MixerItem> items;
    std::vector<uint32_t> lineTypes;  // by item
    std::vector<bool> values;
    int writes = 0;
};

class TestMixer final : public platform::RecordMixer {
public:
    explicit TestMixer(TestCard* card) : c_(card) {}
    bool GetControl(uint32_t type, uint32_t* id, uint32_t* count) override {
        // A card has one kind of control, so a request for the other kind fails and the selector
        // has to try both.
        if (type != c_->type) return false;
        *id = 42;
        *count = static_cast<uint32_t>(c_->items.size());
        return true;
    }
    bool GetItems(std::vector<platform::MixerItem>* items) override {
        *items = c_->items;
        return true;
    }
    bool GetLineType(uint32_t lineId, uint32_t* type) override {
        for (size_t i = 0; i < c_->items.size(); ++i) {
            if (c_->items[i].lineId == lineId) {
                *type = c_->lineTypes[i];
                return true;
            }
        }
        // An id that no item carries is a failure, and *type stays unwritten.
        return false;
    }
    bool GetValues(std::vector<bool>* v) override {
        *v = c_->values;
        return true;
    }
    bool SetValues(const std::vector<bool>& v) override {
        c_->values = v;
        // Counts calls, not changes, so an unchanged count proves that no write happened at all.
        ++c_->writes;
        return true;
    }

private:
    TestCard* c_;
};

// The factory ignores the device number and keeps a reference to the card, so the card must
// outlive the selector. Each mixer it makes works on that same card.
RecordingLineSelector SelectorFor(TestCard& card) {
    return RecordingLineSelector([&card](int) { return std::make_unique<TestMixer>(&card); });
}

// Line, item 2, starts switched on, so neither the microphone nor the playback source is selected
// at first.
TestCard StandardCard(uint32_t type) {
    TestCard c;
    c.type = type;
    c.items = {{10, "Mic"}, {11, "Stereo Mix"}, {12, "Line"}};
    c.lineTypes = {platform::kMixerSrcMicrophone, platform::kMixerSrcAnalog, platform::kMixerSrcLine};
    c.values = {false, false, true};
    return c;
}

}  // namespace

TEST(RecordingLineSelector, MuxSwitchesOneSourceMixerEach) {
    for (uint32_t type : {platform::kMixerControlMux, platform::kMixerControlMixer}) {
        SCOPED_TRACE(type);
        TestCard card = StandardCard(type);
        card.values = {true, false, false};  // microphone selected
        RecordingLineSelector s = SelectorFor(card);
        ASSERT_TRUE(s.Open(0));
        uint32_t id = 0;
        ASSERT_TRUE(s.SelectMicrophone(&id));
        EXPECT_EQ(id, 42u);
        EXPECT_EQ(s.microphoneItem(), 0u);
        ASSERT_TRUE(s.SelectPlayback(&id));
        EXPECT_EQ(s.playbackItem(), 1u);
        // Starting from {on, off, off}, a multiplexer should end with only item 1 on, a mixer with
        // items 0 and 1 on.
        ASSERT_TRUE(s.SetPlaybackOn(true));
        bool mic = true, playback = false;
        ASSERT_TRUE(s.GetMicrophoneOn(&mic));
        ASSERT_TRUE(s.GetPlaybackOn(&playback));
        EXPECT_TRUE(playback);
        // A multiplexer listens to one source; a mixer leaves the others on.
        EXPECT_EQ(mic, type == platform::kMixerControlMixer);
        EXPECT_EQ(s.controlType(), type);
    }
}

TEST(RecordingLineSelector, FindsSources) {
    struct Case {
        const char* what;
        std::vector<platform::MixerItem> items;
        std::vector<uint32_t> types;
        uint32_t mic, playback;
    };
    using namespace platform;
    // The last two numbers are item positions, not line ids. In the "several analog" case, items 0
    // and 1 are both analog with line ids 9 and 4; 4 is smaller, so playback is position 1, while
    // the microphone is found by its name at position 2.
    const Case cases[] = {
        {"typed", {{1, "a"}, {2, "b"}, {3, "c"}}, {kMixerSrcLine, kMixerSrcMicrophone, kMixerSrcWaveOut}, 1, 2},
        {"names only", {{1, "Aux"}, {2, "Microphone"}, {3, "Wave"}}, {0, 0, 0}, 1, 2},
        {"several analog: smallest line id", {{9, "x"}, {4, "y"}, {6, "Microphone"}},
         {kMixerSrcAnalog, kMixerSrcAnalog, 0}, 2, 1},
        {"aux by type before any other", {{1, "m"}, {2, "cd"}, {3, "aux"}},
         {kMixerSrcMicrophone, kMixerSrcCompactDisc, kMixerSrcAuxiliary}, 0, 2},
        {"any non-microphone source last", {{1, "m"}, {2, "cd"}}, {kMixerSrcMicrophone, kMixerSrcCompactDisc}, 0, 1},
        {"no microphone at all", {{1, "cd"}}, {kMixerSrcCompactDisc}, kNoMixerItem, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCard card;
        card.items = c.items;
        card.lineTypes = c.types;
        card.values.assign(c.items.size(), false);
        RecordingLineSelector s = SelectorFor(card);
        ASSERT_TRUE(s.Open(0));
        uint32_t id;
        // Selecting fails exactly when no microphone is expected; microphoneItem then reads
        // kNoMixerItem. Playback is found in every case, even with a CD source alone.
        EXPECT_EQ(s.SelectMicrophone(&id), c.mic != kNoMixerItem);
        EXPECT_EQ(s.microphoneItem(), c.mic);
        EXPECT_TRUE(s.SelectPlayback(&id));
        EXPECT_EQ(s.playbackItem(), c.playback);
    }
}

TEST(RecordingLineSelector, CloseRestoresThePreviousSource) {
    TestCard card = StandardCard(platform::kMixerControlMux);  // Line selected
    {
        RecordingLineSelector s = SelectorFor(card);
        ASSERT_TRUE(s.Open(0));
        uint32_t id;
        ASSERT_TRUE(s.SelectMicrophone(&id));
        ASSERT_TRUE(s.SetMicrophoneOn(id, true));
        EXPECT_EQ(card.values, (std::vector<bool>{true, false, false}));
        s.Close();
        EXPECT_EQ(card.values, (std::vector<bool>{false, false, true}));
        const int writes = card.writes;
        s.Close();  // closed already: nothing more
        EXPECT_EQ(card.writes, writes);
    }
    // Nothing opened, or no control: every call fails without touching the card.
    RecordingLineSelector none([](int) { return nullptr; });
    // The factory returned null, so Open fails and the calls after it must fail without a mixer to
    // ask.
    EXPECT_FALSE(none.Open(3));
    uint32_t id;
    bool v;
    EXPECT_FALSE(none.SelectMicrophone(&id));
    EXPECT_FALSE(none.SetPlaybackOn(true));
    EXPECT_FALSE(none.GetMicrophoneOn(&v));
    TestCard empty;
    RecordingLineSelector s = SelectorFor(empty);
    // The default card answers as a multiplexer with zero items, so Open succeeds and the failure
    // only shows when a source is selected.
    ASSERT_TRUE(s.Open(0));
    EXPECT_FALSE(s.SelectMicrophone(&id));  // no control of either kind
}

TEST(RecordingLineSelector, OverTheAlsaTestCard) {
    // The same rules through the ALSA adapter and a card of ours (see tests/platform).
    ASSERT_TRUE(std::filesystem::exists(YX_ALSA_TEST_PLUGIN)) << YX_ALSA_TEST_PLUGIN;
    yxtest::TempDir dir;
    const std::string state = (dir / "state").string();
    // The first character of the state file is the position of the selected source; the checks
    // below read only that character.
    yxtest::WriteFile(state, "2 0 0\n");  // Line selected
    // Two ALSA definitions: a control type loaded from the test plugin, and the card yxcard of
    // that type with its state file.
    const std::string config = std::string("ctl_type.yxtest { lib \"") + YX_ALSA_TEST_PLUGIN + "\" }\n" +
                               "ctl.yxcard { type yxtest layout \"mux\" state \"" + state + "\" }\n";
    {
        // config is captured by reference and must live as long as the selector can open a mixer.
        RecordingLineSelector s([&config](int) { return platform::OpenAlsaRecordMixer("yxcard", config); });
        ASSERT_TRUE(s.Open(0));
        uint32_t id;
        ASSERT_TRUE(s.SelectMicrophone(&id));
        ASSERT_TRUE(s.SetMicrophoneOn(id, true));
        EXPECT_EQ(yxtest::ReadFile(state).substr(0, 1), "0");  // Mic is item 0 of the card
        ASSERT_TRUE(s.SelectPlayback(&id));
        ASSERT_TRUE(s.SetPlaybackOn(true));
        EXPECT_EQ(yxtest::ReadFile(state).substr(0, 1), "1");  // Stereo Mix
        bool mic = true;
        ASSERT_TRUE(s.GetMicrophoneOn(&mic));
        EXPECT_FALSE(mic);
    }
    // Close was not called: leaving the block destroyed the selector, and that alone must bring
    // back the first selection.
    EXPECT_EQ(yxtest::ReadFile(state).substr(0, 1), "2");  // Line back on at close
}
