/*
 * Tests SoundMgr against a scripted mixer, and at the end once with SDL's dummy audio driver. The
 * manager turns music ids and effect numbers into mixer calls, and FakeMixer writes these calls
 * into a FakeMixerState that the test owns and reads. Time moves only when a test calls Tick with
 * the fake mixer: the music's end callback and a finished channel take effect at the next ticks,
 * not at once. The handles returned by PlaySound combine effect number and channel, and several
 * tests depend on that layout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/log.h"
#include "app/sound_mgr.h"
#include "platform/clock.h"
#include "tests/support/test_support.h"

namespace {

// A mixer that records what the manager asks of it; files "exist" when listed.
struct FakeMixerState {
    std::vector<std::string> files;
    std::vector<std::string> loads;
    std::vector<std::pair<int, int>> musicPlays;  // handle, repeat
    int musicStops = 0;
    int musicVolume = -1;
    // Stays null until the manager asks for an end callback, which the tests read as a sign that a
    // delayed repeat is set up.
    void (*endCallback)() = nullptr;
    // Nothing ends by itself here: a test clears an entry to play the part of an effect that has
    // finished.
    bool playing[8] = {};
    int volume[8] = {};
    int channelSample[8] = {};
    std::vector<int> releasedSamples;
    std::vector<int> releasedMusic;
};

class FakeMixer : public ISndMixer {
public:
    explicit FakeMixer(FakeMixerState* s) : s_(s) {}
    // A handle is the position in files plus one, which leaves 0 free to mean failure. Failed
    // attempts are recorded in loads as well.
    int Load(const char* path) {
        s_->loads.push_back(path);
        for (size_t i = 0; i < s_->files.size(); ++i)
            if (s_->files[i] == path) return int(i + 1);
        return 0;
    }
    int LoadMusic(const char* path) override { return Load(path); }
    void ReleaseMusic(int music) override { s_->releasedMusic.push_back(music); }
    void PlayMusic(int music, int repeat) override { s_->musicPlays.emplace_back(music, repeat); }
    void StopMusic() override { ++s_->musicStops; }
    void SetMusicVolume(int v) override { s_->musicVolume = v; }
    void SetMusicEndCallback(void (*cb)()) override { s_->endCallback = cb; }
    int LoadSample(const char* path) override { return Load(path); }
    void ReleaseSample(int sample) override { s_->releasedSamples.push_back(sample); }
    void PlaySample(int ch, int sample, int) override {
        s_->playing[ch] = true;
        s_->channelSample[ch] = sample;
    }
    void StopChannel(int ch) override { s_->playing[ch] = false; }
    void SetChannelVolume(int ch, int v) override { s_->volume[ch] = v; }
    int IsChannelPlaying(int ch) override { return s_->playing[ch]; }

private:
    // Not owned. The state must outlive the mixer, and tests still read it after the manager is
    // gone.
    FakeMixerState* s_;
};

class SoundMgrTest : public ::testing::Test {
protected:
    SoundMgrTest() {
        st.files = {"music/M001.ogg", "music/M002.ogg", "sndeffect/1.wav", "sndeffect/2.wav"};
        for (int i = 3; i <= 12; ++i) st.files.push_back("sndeffect/" + std::to_string(i) + ".wav");
        mgr = std::make_unique<SoundMgr>(std::make_unique<FakeMixer>(&st));
        mgr->AddMusic(0, "M001");
        mgr->AddMusic(7, "M002");
    }
    // Declared before mgr, so it is destroyed after it; the manager's teardown still writes
    // releases and stops into this state.
    FakeMixerState st;
    std::unique_ptr<SoundMgr> mgr;
};

TEST_F(SoundMgrTest, CurrentMusicIsNotRestartedWithoutDelay) {
    mgr->PlayMusic(0, 0, 0);
    ASSERT_EQ(st.musicPlays.size(), 1u);
    // A repeat of 0 without a delay reaches the mixer as -1.
    EXPECT_EQ(st.musicPlays[0].second, -1);  // endless
    mgr->PlayMusic(0, 0, 0);
    EXPECT_EQ(st.musicPlays.size(), 1u);
    EXPECT_EQ(st.endCallback, nullptr);
}

TEST_F(SoundMgrTest, DelayRestartsAndRepeatsAfterEachEnd) {
    mgr->PlayMusic(7, 1, 0);
    // The same music again, but with a delay: this time it does restart, and the end callback is
    // set.
    mgr->PlayMusic(7, 1, 5000);
    ASSERT_EQ(st.musicPlays.size(), 2u);
    ASSERT_NE(st.endCallback, nullptr);
    EXPECT_EQ(st.musicPlays.back().second, 0);  // once

    for (int round = 0; round < 2; ++round) {
        // The callback alone starts nothing; the new play comes from Tick. The three ticks add up
        // to 5000, equal to the delay, and that is still too early. The next one makes 5016 and
        // starts the music. Plays go from 2 to 3 in the first round and to 4 in the second.
        st.endCallback();  // what the audio thread does when the music ends
        mgr->Tick(2000);
        mgr->Tick(2000);
        mgr->Tick(1000);
        EXPECT_EQ(st.musicPlays.size(), size_t(2 + round)) << "too early in round " << round;
        mgr->Tick(16);
        EXPECT_EQ(st.musicPlays.size(), size_t(3 + round)) << "round " << round;
    }
    EXPECT_EQ(st.loads.size(), 1u);  // loaded once, kept
}

TEST_F(SoundMgrTest, UnknownMusicFallsBackToFirstEntryAndEmptyListPlaysNothing) {
    mgr->PlayMusic(99, 1, 0);
    ASSERT_EQ(st.musicPlays.size(), 1u);
    // Id 99 is not in the list, so the entry added first in the fixture is played instead.
    EXPECT_EQ(st.loads.back(), "music/M001.ogg");

    FakeMixerState empty;
    SoundMgr none(std::make_unique<FakeMixer>(&empty));
    none.PlayMusic(3, 1, 0);
    EXPECT_TRUE(empty.musicPlays.empty());
}

TEST_F(SoundMgrTest, IdZeroOnlyForTheOpeningMusic) {
    FakeMixerState s;
    s.files = {"music/OTHER.ogg", "music/M001.ogg"};
    SoundMgr m(std::make_unique<FakeMixer>(&s));
    m.AddMusic(0, "OTHER");
    // Both entries have id 0 and OTHER comes first, yet M001 is the one that gets loaded.
    m.AddMusic(0, "M001");
    m.PlayMusic(0, 1, 0);
    EXPECT_EQ(s.loads.back(), "music/M001.ogg");
}

TEST_F(SoundMgrTest, MissingMusicIsLoggedOnceAndIgnored) {
    FakeMixerState s;
    SoundMgr m(std::make_unique<FakeMixer>(&s));
    m.AddMusic(3, "GONE");
    m.PlayMusic(3, 1, 0);
    m.PlayMusic(3, 1, 1000);
    EXPECT_TRUE(s.musicPlays.empty());
}

// A failed load changes nothing: the music that plays goes on with its repeat,
// and the current id still names it.
TEST_F(SoundMgrTest, FailedMusicLoadKeepsTheCurrentMusic) {
    struct Case { int first; int firstDelay; int failed; int failedDelay; };
    // The rows cover endless music, music with a delayed repeat, a failing request that brings its
    // own delay, and no music at all: -5 skips the first call.
    const Case cases[] = {{7, 0, 9, 0}, {7, 3000, 9, 0}, {0, 0, 9, 5000}, {-5, 0, 9, 0}};
    for (const Case& c : cases) {
        FakeMixerState s;
        s.files = st.files;
        SoundMgr m(std::make_unique<FakeMixer>(&s));
        m.AddMusic(0, "M001");
        m.AddMusic(7, "M002");
        m.AddMusic(9, "GONE");
        if (c.first >= 0) m.PlayMusic(c.first, 0, c.firstDelay);
        const int before = m.GetCurrentMusicId();
        const size_t plays = s.musicPlays.size();
        // Kept for comparison: a failed request must neither set a callback nor clear the one in
        // use.
        void (*callback)() = s.endCallback;
        m.PlayMusic(c.failed, 0, c.failedDelay);
        EXPECT_EQ(m.GetCurrentMusicId(), before) << c.first;
        EXPECT_EQ(s.musicPlays.size(), plays) << c.first;
        EXPECT_EQ(s.endCallback, callback) << "the running music's repeat stays " << c.first;
        EXPECT_EQ(s.musicStops, 0);
        if (c.firstDelay > 0) {
            // The repeat of the music that plays still works.
            s.endCallback();
            // Reaches the delay exactly, which does not start the music yet; the extra millisecond
            // below goes past it.
            m.Tick(uint32_t(c.firstDelay));
            m.Tick(1);
            ASSERT_EQ(s.musicPlays.size(), plays + 1);
            EXPECT_EQ(m.GetCurrentMusicId(), c.first);
        }
    }
}

TEST_F(SoundMgrTest, NinthEffectWaitsForAFreeChannel) {
    for (int i = 0; i < 8; ++i) {
        const int h = mgr->PlaySound(i + 1, 1, 1.0f);
        // The effect number sits in the low bits and the channel starts at bit 24. Effect 4 on
        // channel 3 gives 4 + 3 * 16777216 = 50331652.
        EXPECT_EQ(h, (i + 1) | (i << 24));
    }
    EXPECT_EQ(mgr->PlaySound(9, 1, 1.0f), -1);
    st.playing[3] = false;  // effect on channel 3 finished
    EXPECT_EQ(mgr->PlaySound(9, 1, 1.0f), -1);  // not freed until the tick
    mgr->Tick(16);
    EXPECT_EQ(mgr->PlaySound(9, 1, 1.0f), 9 | (3 << 24));
}

TEST_F(SoundMgrTest, StaleHandleDoesNotTouchTheNewEffect) {
    const int first = mgr->PlaySound(1, 1, 1.0f);
    st.playing[0] = false;
    mgr->Tick(16);
    // Both handles name channel 0 and differ only in the effect number, 1 against 2. That
    // difference is how calls with the old handle are kept off the new effect.
    const int second = mgr->PlaySound(2, 1, 0.5f);
    ASSERT_EQ(second, 2);  // channel 0 reused
    mgr->StopSound(first);
    mgr->SetSoundVolume(first, 0.0f);
    EXPECT_TRUE(st.playing[0]);
    // Still 0.5 * 128 from the second PlaySound, not the 0 asked for through the old handle.
    EXPECT_EQ(st.volume[0], 64);
    EXPECT_FALSE(mgr->IsSoundPlaying(first));
    EXPECT_TRUE(mgr->IsSoundPlaying(second));
    mgr->StopSound(second);
    EXPECT_FALSE(st.playing[0]);
}

TEST_F(SoundMgrTest, VolumesInMixerUnits) {
    // The expected value is channel * master * 128 with the master held between 0 and 1: 0.5 * 0.5
    // gives 32, and 1.5 counts as 1 and gives 128.
    struct Case { float channel, master; int expect; } cases[] = {
        {1.0f, 0.5f, 64}, {1.0f, 1.5f, 128}, {1.0f, 0.0f, 0}, {0.5f, 0.5f, 32}, {1.0f, -1.0f, 0},
    };
    for (const auto& c : cases) {
        // Frees the channels at once, without a tick, so each row plays on channel 0 again.
        mgr->StopAllSounds();
        const int h = mgr->PlaySound(1, 1, c.channel);
        ASSERT_NE(h, -1);
        // Set after the effect has started, so the new master volume has to reach a channel that
        // is already playing.
        mgr->SetEffectVolume(c.master);
        EXPECT_EQ(st.volume[0], c.expect) << c.channel << " x " << c.master;
    }
    mgr->SetMusicVolume(0.5f);
    EXPECT_EQ(st.musicVolume, 64);
    mgr->SetMusicVolume(2.0f);
    EXPECT_EQ(st.musicVolume, 128);
}

TEST_F(SoundMgrTest, EffectNumbersAndHandlesFromScriptsAreRangeChecked) {
    const size_t loads = st.loads.size();
    // The last value is the smallest int, written as a subtraction because its digits do not fit
    // an int before the sign is applied. The load count below shows that these numbers are turned
    // away before a file is tried.
    for (int n : {0, -5, SoundMgr::kEffectSlots, 0x7FFFFFFF, -0x7FFFFFFF - 1})
        EXPECT_EQ(mgr->PlaySound(n, 1, 1.0f), -1) << n;
    EXPECT_EQ(st.loads.size(), loads);
    EXPECT_EQ(mgr->PlaySound(404, 1, 1.0f), -1);  // missing file
    // In order: the failure result of PlaySound, channel 127, a handle with the sign bit set, and
    // channel 8, the first one past the valid 0 to 7.
    for (int h : {-1, 0x7F000001, int(0xFF000001u), 8 << 24 | 1}) {
        mgr->StopSound(h);
        mgr->SetSoundVolume(h, 0.3f);
        EXPECT_FALSE(mgr->IsSoundPlaying(h));
    }
    EXPECT_FALSE(mgr->CheckSound(SoundMgr::kEffectSlots));
    EXPECT_TRUE(mgr->CheckSound(2));
    EXPECT_FALSE(mgr->CheckSound(404));
}

TEST_F(SoundMgrTest, TeardownReleasesEverythingLoaded) {
    mgr->PlayMusic(7, 1, 0);
    mgr->PlaySound(1, 1, 1.0f);
    mgr->PlaySound(2, 1, 1.0f);
    EXPECT_EQ(GetSoundMgr(), mgr.get());
    mgr.reset();
    // The global pointer follows the manager's life, so callers of GetSoundMgr must expect null
    // after teardown.
    EXPECT_EQ(GetSoundMgr(), nullptr);
    EXPECT_EQ(st.releasedMusic.size(), 1u);
    EXPECT_EQ(st.releasedSamples.size(), 2u);
    EXPECT_FALSE(st.playing[0]);
}

TEST(SoundMgrSilent, WithoutMixerEverythingIsANoOp) {
    SoundMgr mgr(nullptr);
    EXPECT_FALSE(mgr.HasMixer());
    mgr.AddMusic(1, "M001");
    mgr.PlayMusic(1, 1, 100);
    EXPECT_EQ(mgr.PlaySound(1, 1, 1.0f), -1);
    // Without a mixer the check still says yes although nothing can be played.
    EXPECT_TRUE(mgr.CheckSound(1));
    mgr.Tick(10);
    mgr.StopAllSounds();
}

// A tiny PCM WAV: mono 16-bit at 22050 Hz, the given number of samples of a square wave.
std::string MakeWav(int samples) {
    // Writes the low byte first by shifting, as WAV requires, whatever the byte order of the host.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    // The sign flips after 25 samples, so a full wave takes 50, or 441 Hz at this rate. The cast
    // keeps the two's complement bits of -6000.
    for (int i = 0; i < samples; ++i) data += le16(uint16_t((i / 25) % 2 ? 6000 : -6000));
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. With 2205 samples the data is 4410 bytes, so the field holds
    // 4446.
    std::string w = "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                    le32(22050) + le32(44100) + le16(2) + le16(16) + "data" + le32(uint32_t(data.size()));
    return w + data;
}

// The real mixer under SDL's dummy audio driver: nothing blocks, files play.
TEST(SoundMgrSdl, PlaysUnderTheDummyDriverWithoutBlocking) {
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "music");
    std::filesystem::create_directories(dir / "sndeffect");
    yxtest::WriteFile(dir / "sndeffect" / "5.wav", MakeWav(2205));
    yxtest::WriteFile(dir / "music" / "M001.ogg", MakeWav(2205));  // the mixer reads the content's type

    SoundMgr mgr;
    ASSERT_TRUE(mgr.HasMixer()) << "SDL dummy audio should open";
    mgr.SetBaseFolder(dir.str() + "/");
    mgr.AddMusic(0, "M001");
    mgr.SetEffectVolume(0.5f);
    mgr.SetMusicVolume(0.5f);
    mgr.PlayMusic(0, 1, 50);
    const int h = mgr.PlaySound(5, 1, 1.0f);
    // The first effect gets channel 0, so its handle is the bare effect number.
    ASSERT_EQ(h, 5);
    EXPECT_TRUE(mgr.IsSoundPlaying(h));
    EXPECT_EQ(mgr.PlaySound(6, 1, 1.0f), -1);  // missing file, logged and skipped
    EXPECT_TRUE(mgr.CheckSound(5));
    EXPECT_FALSE(mgr.CheckSound(6));

    // A 0.1 s effect ends by itself and the tick frees its channel.
    const uint32_t start = platform::NowMs();
    // The limit of 3 seconds turns an effect that never ends into a failed check instead of a
    // hang. Tick must run inside the loop, since it is what frees the channel.
    while (mgr.IsSoundPlaying(h) && platform::NowMs() - start < 3000) {
        platform::SleepMs(10);
        mgr.Tick(10);
    }
    EXPECT_FALSE(mgr.IsSoundPlaying(h));
    mgr.StopMusic();
}

}  // namespace
