// The stream player, the radio and the live-video window in process, on
// streams a loopback file server of this test serves (an Ogg tune made by
// yxtone, the live clip made by yxclip). Streams play in real time, so
// every wait is bounded and nothing is timed.
#include <gtest/gtest.h>

#include "core/media_player_sink.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/media_player_sink.h"
#include "core/msg_body.h"
#include "core/res_table.h"
#include "features/base/feature_modules.h"
#include "features/items/live_video.h"
#include "features/items/radio.h"
#include "gameapi/ui_event_fire.h"
#include "platform/clock.h"
#include "platform/media_player.h"
#include "tests/features/feature_msg_fixture.h"
#include "tests/features/social/social_test_support.h"
#include "tests/net/world/world_msg_fixture.h"
#include "tests/support/test_support.h"
#include "tools/testserver/http_files.h"
#include "ui/script/script_host.h"

namespace mediatest {

using platform::MediaEvent;
using platform::MediaPlayer;
using platform::MediaState;
using socialtest::ScriptNumber;

// Every wait is for what must come; the bound only ends a hung run (a loaded
// machine may take many seconds to start GStreamer and its stream).
constexpr int kWaitMs = 60000;

// A two-second tune made by the demo's own tone writer.
std::string TwoSecondOgg() {
    // The lambda runs once, on the first call, so the tool starts a single time per test process
    // however many tests ask for the tune. The bytes are read into memory while the temporary
    // folder's object still lives, and later calls need no file.
    static const std::string bytes = [] {
        yxtest::TempDir dir;
        const std::string out = (dir / "two.ogg").string();
        const std::string tool = (yxtest::BuildDir() / "tools/yxtone").string();
        // The single quotes keep the shell from splitting paths that hold spaces.
        const std::string command = "'" + tool + "' ogg '" + out + "' '60:1000 67:1000'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return yxtest::ReadFile(out);
    }();
    return bytes;
}

std::string Clip() {
    static const std::string bytes = yxtest::ReadFile(yxtest::GameDir() / "streams/live/clip.ogg");
    return bytes;
}

// Polls until pred holds for the events so far, or the wait runs out.
template <class Pred>
bool PollUntil(MediaPlayer& p, std::vector<MediaEvent>& seen, Pred pred, int ms = kWaitMs) {
    // Polling comes before the first sleep, so events already waiting are seen without delay. The
    // count adds up the sleeps alone, at most 6000 rounds of 10 ms with the default bound, so the
    // real time can run longer than ms.
    for (int waited = 0; waited < ms; waited += 10) {
        p.Poll(seen);
        if (pred(seen)) return true;
        platform::SleepMs(10);
    }
    return false;
}

// Looks at the last event alone: a Stopped that another state has followed does not count. The
// empty test must come first, as back() on an empty vector is undefined.
bool EndsStopped(const std::vector<MediaEvent>& e) { return !e.empty() && e.back().state == MediaState::Stopped; }

// The states in order, as numbers.
std::vector<int> States(const std::vector<MediaEvent>& e) {
    std::vector<int> out;
    for (const MediaEvent& m : e) out.push_back(static_cast<int>(m.state));
    return out;
}
// Whether want appears in order within got (other states may come between).
bool InOrder(const std::vector<int>& got, const std::vector<int>& want) {
    // A single greedy pass, where i is how much of want has been met. With got 9 6 3 8 1 and want
    // 9 3 8 1, i goes 1, 1, 2, 3, 4 and the answer is true. An empty want holds for any got. The
    // size test guards want[i] once all of it has been met.
    size_t i = 0;
    for (int s : got)
        if (i < want.size() && s == want[i]) ++i;
    return i == want.size();
}
std::string Show(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + " ";
    return s;
}

// Serves the tune over loopback and gives each test its own server, player and event list, since
// gtest builds a new fixture object per test. A failed ASSERT in SetUp keeps the test body from
// running, so the tests may use player without a null check.
class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(TwoSecondOgg().size(), 0u) << "yxtone wrote no tune";
        server.AddFile("/two.ogg", TwoSecondOgg());
        // For a tune of N bytes this content is 3N bytes long while the number passed with it is N
        // / 2, a sixth of the whole and still inside the first tune.
        server.AddFile("/cut.ogg", TwoSecondOgg() + TwoSecondOgg() + TwoSecondOgg(),
                       static_cast<long>(TwoSecondOgg().size() / 2));
        std::string why;
        // Port 0 leaves the choice of port to the system, so test runs side by side do not
        // collide. The real port is read back through server.port(), which is why Url() may be
        // used only after this call.
        ASSERT_TRUE(server.Start("", 0, &why)) << why;
        player = MediaPlayer::Create();
        ASSERT_NE(player, nullptr) << "GStreamer with playbin is needed (scripts/bootstrap.sh installs it)";
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + path;
    }

    // Members are destroyed in reverse order, so the player goes before the server it streams
    // from.
    HttpFileServer server;
    std::unique_ptr<MediaPlayer> player;
    std::vector<MediaEvent> seen;
};

TEST_F(MediaPlayerTest, ATunePlaysThroughConnectingPlayingEndAndStopped) {
    ASSERT_TRUE(player->Open(Url("/two.ogg")));
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(PollUntil(*player, seen, EndsStopped)) << Show(States(seen));
    // The numbers are the states connecting (9), playing (3), ended (8) and stopped (1). Buffering
    // states may fall anywhere between them depending on the machine, so the test asks for their
    // order and not for an exact list.
    EXPECT_TRUE(InOrder(States(seen), {9, 3, 8, 1})) << Show(States(seen));
    // The empty error text tells a tune that ran to its end from one that failed, as both finish
    // in Stopped.
    EXPECT_TRUE(seen.back().error.empty());
}

// The stream buffers while it prerolls: the pause and play that buffering
// asks for then must never leave it paused once prerolled (it once did about
// one start in five).
TEST_F(MediaPlayerTest, EveryStartReachesPlayingThoughItBuffersWhilePrerolling) {
    // Stopped ends the wait too, so a start that fails is reported at once instead of after the
    // full minute. The check after the wait then tells the two states apart.
    const auto playing = [](const std::vector<MediaEvent>& e) {
        return !e.empty() && (e.back().state == MediaState::Playing || e.back().state == MediaState::Stopped);
    };
    // With a fault in one start of five, a hundred starts would all pass with a chance of 0.8 to
    // the power 100, about 2 in 10 billion.
    for (int i = 0; i < 100; ++i) {
        seen.clear();
        ASSERT_TRUE(player->Open(Url("/two.ogg")));
        ASSERT_TRUE(player->Play());
        ASSERT_TRUE(PollUntil(*player, seen, playing)) << "start " << i << ": " << Show(States(seen));
        EXPECT_EQ(seen.back().state, MediaState::Playing) << "start " << i << ": " << Show(States(seen));
        player->Close();
    }
}

TEST_F(MediaPlayerTest, MissingAndCutStreamsStopWithAnError) {
    for (const char* path : {"/missing.ogg", "/cut.ogg"}) {
        // The same player and list serve both paths, so the Stopped of the first stream must go,
        // or it would end the second wait at once.
        seen.clear();
        ASSERT_TRUE(player->Open(Url(path))) << path;
        player->Play();
        ASSERT_TRUE(PollUntil(*player, seen, EndsStopped)) << path << ": " << Show(States(seen));
        if (std::string(path) == "/missing.ogg") {
            EXPECT_FALSE(seen.back().error.empty()) << path;
            // A stream that was not found must not report playing, even for a moment.
            EXPECT_FALSE(InOrder(States(seen), {3})) << path;
        } else {
            // The cut stream either fails or ends early; it never plays on.
            EXPECT_TRUE(!seen.back().error.empty() || InOrder(States(seen), {8, 1})) << path;
        }
        // One more poll after the end: nothing late may move the player out of Stopped.
        player->Poll(seen);
        EXPECT_EQ(player->state(), MediaState::Stopped) << path;
    }
}

TEST_F(MediaPlayerTest, OnlyHttpAndHttpsAreOpened) {
    const std::string file = (yxtest::BuildDir() / "two.ogg").string();
    for (const std::string& url : {"file://" + file, file, std::string("rtsp://127.0.0.1/x"), std::string("")})
        EXPECT_FALSE(player->Open(url)) << url;
    // All four opens were refused, so there is nothing to play.
    EXPECT_FALSE(player->Play());
    // The scheme is matched without regard to case.
    EXPECT_TRUE(MediaPlayer::IsPlayableUrl("HTTPS://127.0.0.1/a"));
    EXPECT_TRUE(MediaPlayer::IsPlayableUrl(Url("/two.ogg")));
}

TEST_F(MediaPlayerTest, StopWhileConnectingEndsStoppedAndQuiet) {
    ASSERT_TRUE(player->Open(Url("/two.ogg")));
    ASSERT_TRUE(player->Play());
    // Stop comes before any poll, while the start is still under way. The single poll after it
    // must already bring Stopped; there is no waiting loop here.
    player->Stop();
    player->Poll(seen);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().state, MediaState::Stopped);
    seen.clear();
    // About 300 ms of polling, time for leftovers of the abandoned start to show up if they were
    // still delivered.
    for (int i = 0; i < 30; ++i) {
        player->Poll(seen);
        platform::SleepMs(10);
    }
    EXPECT_TRUE(seen.empty()) << Show(States(seen));
}

TEST_F(MediaPlayerTest, ManyOpenAndCloseCyclesLeaveNothingBehind) {
    for (int i = 0; i < 100; ++i) {
        // Odd rounds ask for 330 by 270 video and even rounds pass no size. Together with the play
        // in every third round, all four mixes of video and play come up within the first four
        // rounds.
        ASSERT_TRUE(player->Open(Url("/two.ogg"), i % 2 ? 330 : 0, i % 2 ? 270 : 0));
        if (i % 3 == 0) player->Play();
        player->Poll(seen);
        player->Close();
    }
    EXPECT_FALSE(player->IsOpen());
}

TEST_F(MediaPlayerTest, VolumeIsClamped) {
    for (auto [in, out] : std::vector<std::pair<int, int>>{{150, 100}, {-5, 0}, {40, 40}}) {
        player->SetVolume(in);
        EXPECT_EQ(player->volume(), out) << in;
    }
}

// ---- the radio -------------------------------------------------------------

// A 364-byte programme record.
std::vector<uint8_t> Programme(int id, const std::string& name, const std::string& url, const std::string& days,
                               const std::string& time) {
    // The record starts zero-filled, so a text shorter than its field ends in a zero byte. Lengths
    // are not checked here: callers must pass texts that fit, and days must hold seven characters,
    // Sunday first.
    std::vector<uint8_t> r(radio::kRecordSize);
    r[0] = static_cast<uint8_t>(id);
    std::copy(name.begin(), name.end(), r.begin() + radio::kNameAt);
    std::copy(url.begin(), url.end(), r.begin() + radio::kUrlAt);
    // The day bytes are stored as 1 or 0, not as the characters of the string.
    for (int d = 0; d < 7; ++d) r[static_cast<size_t>(radio::kDaysAt + d)] = days[static_cast<size_t>(d)] == '1';
    std::copy(time.begin(), time.end(), r.begin() + radio::kTimeAt);
    return r;
}

// Puts the radio and the live window into the feature test world, so that tests can call them by
// script and read back what they log and send to the UI.
class RadioTest : public featuretest::FeatureMsgTest {
protected:
    void SetUp() override {
        FeatureMsgTest::SetUp();
        InstallModules({&radio, &live});
        host = data_->scriptHost();
    }
    void Build(const std::vector<std::vector<uint8_t>>& records) {
        // The radio is handed bare pointers, so store keeps the bytes alive after the call. The
        // next Build replaces store, and pointers into the earlier records must not be used after
        // that.
        store = records;
        std::vector<const uint8_t*> p;
        for (const auto& r : store) p.push_back(r.data());
        radio.BuildChannels(p);
    }
    // The member has the same name as the namespace, yet radio::kTimeAt still works: a name before
    // :: is looked up among namespaces and types only.
    CRadioPlayer radio;
    CLiveVideoWnd live;
    ScriptHost* host = nullptr;
    std::vector<std::vector<uint8_t>> store;
};

TEST_F(RadioTest, ChannelsStartWhereTheIdChangesAndNeverAtChannelThree) {
    struct Case {
        std::vector<int> ids;
        std::vector<int> channels;
    };
    // An id that comes back opens a new channel, so 1 2 1 gives three. Rows of id 3 open none and
    // do not split their neighbours either: 1 3 1 gives a single channel 1, and 3 3 gives nothing.
    const Case cases[] = {
        {{1, 2, 1}, {1, 2, 1}},
        {{1, 3, 1}, {1}},
        {{3, 3}, {}},
        {{1, 1, 2, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> records;
        for (int id : c.ids) records.push_back(Programme(id, "ch" + std::to_string(id), "a.ogg", "1111111", "x"));
        Build(records);
        std::vector<int> got;
        for (const RadioChannel& ch : radio.channels()) got.push_back(ch.id);
        EXPECT_EQ(got, c.channels) << Show(c.ids);
    }
}

TEST_F(RadioTest, ThePlaybillTakesTheWeekdaysRowsSortedUnlessThereIsOne) {
    // The ids 1 1 2 1 make three channels. The Sunday rows stand as 20:00 then 08:00, so the right
    // order below can come only from sorting.
    Build({Programme(1, "A", "a.ogg", "1000000", "20:00"), Programme(1, "A", "a.ogg", "1100000", "08:00"),
           Programme(2, "B", "b.ogg", "0100000", "23:00"), Programme(1, "A", "a.ogg", "0100000", "09:00")});
    radio.LoadPlaybillForDay(0, 0);  // Sunday: 20:00 and 08:00, sorted
    ASSERT_EQ(radio.GetPlaybillCount(), 2);
    EXPECT_EQ(MsgBody::FieldText(radio.GetPlaybillEntry(0) + radio::kTimeAt, 64), "08:00");
    // Two rows are loaded, so index 2 is one past the end and gives null.
    EXPECT_EQ(radio.GetPlaybillEntry(2), nullptr);
    // The 09:00 row stands after the channel-2 row and so begins the third channel, yet it counts
    // here: rows are picked by the channel's id, not by their place in the list.
    radio.LoadPlaybillForDay(0, 1);  // Monday: 08:00 and 09:00 (the channel-2 row is not its)
    EXPECT_EQ(radio.GetPlaybillCount(), 2);
    radio.LoadPlaybillForDay(1, 1);
    ASSERT_EQ(radio.GetPlaybillCount(), 1);
    // There is no channel 5. The row loaded just before must be gone too, so the count falls from
    // 1 to 0.
    radio.LoadPlaybillForDay(5, 1);
    EXPECT_EQ(radio.GetPlaybillCount(), 0);
}

TEST_F(RadioTest, ThePlaybillDayIsTheUtcWeekdayWhateverTheZone) {
    // Every weekday has its own time text; the one chosen is today's by UTC.
    std::vector<std::vector<uint8_t>> rows;
    for (int d = 0; d < 7; ++d) {
        std::string days = "0000000";
        days[static_cast<size_t>(d)] = '1';
        rows.push_back(Programme(1, "A", "a.ogg", days, "day" + std::to_string(d)));
    }
    Build(rows);
    const char* old = std::getenv("TZ");
    // setenv may invalidate the pointer getenv gave, so the text is copied first. Afterwards old
    // is used only to tell whether TZ was set at all.
    const std::string saved = old ? old : "";
    // Kiritimati is 14 hours ahead of UTC and Etc/GMT+12, whose sign runs backwards, is 12 hours
    // behind. They lie 26 hours apart and so never share a weekday, which means at least one of
    // them differs from UTC whenever the test runs.
    for (const char* zone : {"Pacific/Kiritimati", "Etc/GMT+12", "UTC"}) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ value.
        tzset();
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        radio.LoadPlaybill(0);
        ASSERT_EQ(radio.GetPlaybillCount(), 1) << zone;
        EXPECT_EQ(MsgBody::FieldText(radio.GetPlaybillEntry(0) + radio::kTimeAt, 64), "day" + std::to_string(utc.tm_wday))
            << zone;
    }
    // TZ belongs to the whole process, so later tests need it back. An unset TZ is removed again,
    // since an empty one is not the same thing.
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST_F(RadioTest, EachStateGivesItsTextAndPlayingFlag) {
    Build({Programme(1, "星河", "a.ogg", "1111111", "x")});
    struct Case {
        int state;
        int current;
        const char* text;
        int playing;
    };
    // No channel is current here (the stream test plays one): playing
    // keeps the text it had.
    const Case cases[] = {
        {1, -1, "请选择频道", 0},         {2, -1, "暂停", 0},
        {3, -1, "暂停", 1},               {6, -1, "正在缓冲...", 0},
        {7, -1, "正在缓冲...", 0},        {8, -1, "", 0},
        {9, -1, "正在连接服务器...", 0},  {10, -1, "准备播放...", 0},
        {11, -1, "正在重新连接...", 0},   {0, -1, "未定义的Windows Media Player状态.", 0},
    };
    // Each state comes as the media player's event 5101 through its sink.
    MediaPlayerEventSink sink;
    // The order of the rows matters: state 3 shows the pause text only because state 2 ran just
    // before it and playing changes no text while no channel is current.
    for (const Case& c : cases) {
        events.uiEvents.clear();
        SinkParams params;
        params.args.push_back({c.state, 0.0});
        ASSERT_EQ(sink.Invoke(kDispidPlayStateChange, &params), kSinkOk);
        ASSERT_EQ(events.uiEvents.size(), 2u) << c.state;
        EXPECT_EQ(events.uiEvents[0].index, 139);
        // The text event carries the quoted text, a comma and its length in bytes, not characters.
        // The text comes first and the playing flag second.
        EXPECT_EQ(events.uiEvents[0].text, "'" + std::string(c.text) + "'," + std::to_string(std::string(c.text).size()))
            << c.state;
        EXPECT_EQ(events.uiEvents[1].index, 140);
        EXPECT_EQ(events.uiEvents[1].text, std::to_string(c.playing)) << c.state;
    }
}

TEST_F(RadioTest, WithoutAPlayerPlayAndStopOnlyShowTheRefusal) {
    radio.SetPlayer(nullptr);
    Build({Programme(1, "A", "a.ogg", "1111111", "x")});
    const std::string refusal = "您的Windows Media Player版本过低, 请下载更高版本的Windows Media Player来收听!";
    for (const char* call : {"YxBroadcastPlay(0)", "YxBroadcastStop()"}) {
        events.lines.clear();
        ASSERT_EQ(host->DoString(call), 0);
        EXPECT_EQ(LastLine(), refusal) << call;
        // One line per call: the refusal must replace the usual connecting or disconnected
        // message, not come on top of it.
        EXPECT_EQ(events.lines.size(), 1u) << call;
    }
    EXPECT_EQ(radio.current(), -1);
}

TEST_F(RadioTest, VolumeAndEqualizerNames) {
    // Values outside 0 to 100 are pulled to the nearer end, and those inside are kept.
    for (auto [call, v] : std::vector<std::pair<const char*, int>>{
             {"YxBroadcastChangeVoice(150)", 100}, {"YxBroadcastChangeVoice(-5)", 0}, {"YxBroadcastChangeVoice(35)", 35}}) {
        ASSERT_EQ(host->DoString(call), 0);
        EXPECT_EQ(radio.volume(), v) << call;
    }
    ASSERT_EQ(host->DoString("YxBroadcastShowEqualizer(2)"), 0);
    EXPECT_TRUE(hub.IsRadioEqualizerShown());
    ASSERT_EQ(host->DoString("YxBroadcastShowEqualizer(0)"), 0);
    EXPECT_FALSE(hub.IsRadioEqualizerShown());
}

TEST_F(RadioTest, AChannelPlaysFromTheServerAndStops) {
    HttpFileServer server;
    server.AddFile("/radio/ch1.ogg", TwoSecondOgg());
    std::string why;
    ASSERT_TRUE(server.Start("", 0, &why)) << why;
    radio.SetPlayer(MediaPlayer::Create());
    ASSERT_TRUE(radio.ready());
    // The first record's ch1.ogg is joined to this base and becomes /radio/ch1.ogg, the path
    // served above, so the base needs its closing slash. The second record holds a full address.
    radio.SetBaseAddress("http://127.0.0.1:" + std::to_string(server.port()) + "/radio/");
    Build({Programme(1, "星河", "ch1.ogg", "1111111", "x"), Programme(2, "B", "http://127.0.0.1:1/none.ogg", "1111111", "y")});
    ASSERT_EQ(host->DoString("YxBroadcastPlay(0)"), 0);
    EXPECT_EQ(LastLine(), "请稍等！正在开启Yx电台...");
    // Looks through all events since the last clear, as the flag may be followed by others before
    // the loop checks.
    auto playing = [&] {
        for (const worldtest::UiEvent& f : events.uiEvents)
            if (f.index == 140 && f.text == "1") return true;
        return false;
    };
    // Tick carries the player's events on to the UI, so without it the flag would not arrive
    // however long the test slept.
    for (int waited = 0; waited < kWaitMs && !playing(); waited += 10) {
        radio.Tick(10);
        platform::SleepMs(10);
    }
    ASSERT_TRUE(playing());
    EXPECT_STREQ(radio.stateText(), "您当前正在收听的是: 星河");
    events.uiEvents.clear();
    ASSERT_EQ(host->DoString("YxBroadcastStop()"), 0);
    EXPECT_EQ(LastLine(), "已断开Yx电台连接！");
    // The log line comes with the script call itself, but the stopped state is checked only after
    // a Tick has passed it on.
    radio.Tick(10);
    ASSERT_GE(events.uiEvents.size(), 2u);
    // The last two events are the text and then the flag. The length 10 for five characters shows
    // that the text takes two bytes a character.
    EXPECT_EQ(events.uiEvents[events.uiEvents.size() - 2].text, "'请选择频道',10");
    EXPECT_EQ(events.uiEvents.back().text, "0");
    // A dead address: the error is logged and the state goes back to stopped.
    events.uiEvents.clear();
    ASSERT_EQ(host->DoString("YxBroadcastPlay(1)"), 0);
    for (int waited = 0; waited < kWaitMs && radio.player()->state() != MediaState::Stopped; waited += 10) {
        radio.Tick(10);
        platform::SleepMs(10);
    }
    // The loop watches the player's own state, so one more Tick makes sure the radio has passed
    // the last change on.
    radio.Tick(10);
    EXPECT_EQ(radio.player()->state(), MediaState::Stopped);
    ASSERT_FALSE(events.uiEvents.empty());
    EXPECT_EQ(events.uiEvents.back().text, "0");
}

// ---- live video --------------------------------------------------------------

TEST_F(RadioTest, LiveVideoWithoutAnAddressFailsEachTimeAndLeavesNothing) {
    live.SetAddress("");
    // The second round proves that the first failure left no half-open window behind: it must give
    // the same line and the same single event.
    for (int i = 0; i < 2; ++i) {
        events.uiEvents.clear();
        events.lines.clear();
        ASSERT_EQ(host->DoString("InitYxLive(100, 100)"), 0);
        EXPECT_EQ(LastLine(), "Yx视频打开失败, 请下载并安装Yx直播后再打开!") << i;
        ASSERT_EQ(events.uiEvents.size(), 1u) << i;
        EXPECT_EQ(events.uiEvents[0].index, 146);
        EXPECT_EQ(events.uiEvents[0].text, "0");
        EXPECT_FALSE(live.IsOpen());
    }
    ASSERT_EQ(host->DoString("SetYxLivePos(5, 6)"), 0);
    EXPECT_FALSE(live.IsOpen());
    // Moving a window that is not open is ignored, and the failed opens left no position either.
    EXPECT_EQ(live.x(), 0);
}

TEST_F(RadioTest, LiveVideoShowsTheClipsFramesAndTogglesClosed) {
    ASSERT_FALSE(Clip().empty()) << "the game folder has no streams/live/clip.ogg";
    HttpFileServer server;
    server.AddFile("/live/clip.ogg", Clip());
    std::string why;
    ASSERT_TRUE(server.Start("", 0, &why)) << why;
    live.SetAddress("http://127.0.0.1:" + std::to_string(server.port()) + "/live/clip.ogg");
    ASSERT_EQ(host->DoString("InitYxLive(100, 120)"), 0);
    ASSERT_TRUE(live.IsOpen());
    // Frames are counted as Tick takes them from the player, so the loop has to tick and not just
    // sleep.
    for (int waited = 0; waited < kWaitMs && live.frames() == 0; waited += 10) {
        live.Tick(10);
        platform::SleepMs(10);
    }
    ASSERT_GT(live.frames(), 0u);
    const uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(live.player()->LatestFrame(pixels, w, h));
    // This is the size of the live picture as the player delivers it.
    EXPECT_EQ(w, 330);
    EXPECT_EQ(h, 270);
    ASSERT_EQ(host->DoString("SetYxLivePos(7, 8)"), 0);
    EXPECT_EQ(live.x(), 7);
    EXPECT_EQ(live.y(), 8);
    ASSERT_EQ(host->DoString("QuitYxLive()"), 0);
    EXPECT_FALSE(live.IsOpen());
}

TEST_F(RadioTest, ADeadPortsErrorClosesTheWindowAndTheNextCallOpensAgain) {
    live.SetAddress("http://127.0.0.1:1/live/clip.ogg");
    ASSERT_EQ(host->DoString("InitYxLive(0, 0)"), 0);
    // The call itself succeeds, because the refused connection is noticed later, while ticking.
    ASSERT_TRUE(live.IsOpen());
    for (int waited = 0; waited < kWaitMs && live.IsOpen(); waited += 10) {
        live.Tick(10);
        platform::SleepMs(10);
    }
    EXPECT_FALSE(live.IsOpen());
    events.uiEvents.clear();
    ASSERT_EQ(host->DoString("InitYxLive(0, 0)"), 0);
    EXPECT_TRUE(live.IsOpen());
    // An open that gets under way sends no UI event, unlike the open without an address, which
    // sends event 146.
    EXPECT_TRUE(events.uiEvents.empty());
    live.Close();
}

}  // namespace mediatest
