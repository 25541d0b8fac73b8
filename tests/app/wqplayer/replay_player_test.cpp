// The replay player's panel around a client run: its buttons drive the
// recorder (played here by a fixed-step loop of the game loop's shape), files
// come from the command line, a drop or the dialog, one player runs at a
// time, the file type is registered, and the panel looks as it should.
#include "app/wqplayer/replay_player_wnd.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/frame_clock.h"
#include "app/game_loop.h"
#include "app/wqplayer/replay_path.h"
#include "net/game_recorder.h"
#include "platform/desktop_entry.h"
#include "platform/file_chooser.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "tests/support/logged_test.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#undef STB_IMAGE_IMPLEMENTATION
#undef STB_IMAGE_WRITE_IMPLEMENTATION

#include "tests/support/rgb_golden.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 40;
constexpr uint32_t kFrameMs = 29;

// The recorder's surroundings: a settable tick while recording; while
// playing, the input it hands on and the session's end.
class PlayerHost : public RecorderHost {
public:
    uint32_t tick = 20000;
    int ends = 0;
    int seeds = 0;
    std::vector<uint32_t> inputs;  // data0 of each input handed on
    uint32_t GetTick() override { return tick; }
    int GetConfigValue(const char*) override { return 1; }
    std::vector<uint8_t> AccountBytes() override { return std::vector<uint8_t>(64, 5); }
    std::string AccountName() override { return "4001"; }
    bool ServerNames(std::string&, std::string&, std::string&) override { return false; }
    void ShowSysMsg(const char*) override {}
    void PushInput(int32_t, uint32_t data0, uint32_t) override { inputs.push_back(data0); }
    void BeginSession(const char*) override {}
    void SeedGenerators(uint32_t) override { ++seeds; }
    void EndSession() override { ++ends; }
};

// A replay of kEvents key presses 100 ms apart from 3000 ms on.
std::string MakeReplay(PlayerHost& host) {
    CGameRecorder rec;
    rec.SetHost(&host);
    rec.SetMode(CGameRecorder::kRecording);
    host.tick = 20000;
    rec.StartRecording();
    for (int i = 0; i < kEvents; ++i) {
        rec.AddInputEvent(0, uint32_t(i + 1), 0);
        host.tick += 100;
    }
    const std::vector<uint8_t> bytes = rec.Serialize();
    return std::string(bytes.begin(), bytes.end());
}

class ReplayPlayerTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        ASSERT_TRUE(fs::exists(yxtest::GameDir() / "resbin/wqplayer/105.bmp")) << "the game folder is not built";
        data_ = dir_ / "data";
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        unsetenv(platform::kOpenFileAnswerVariable);
        replay_ = (dir_ / "my replay.wqp").string();
        yxtest::WriteFile(replay_, MakeReplay(host_));
        host_.seeds = 0;
        GameRecorder().SetHost(&host_);
        GameRecorder().SetMode(CGameRecorder::kPlayback);
        startDir_ = platform::GetCurrentDir();
    }
    void TearDown() override {
        platform::SetCurrentDir(startDir_);
        GameRecorder().SetHost(nullptr);
        GameRecorder().SetMode(CGameRecorder::kOff);
        GameRecorder().Clear();
        unsetenv(platform::kOpenFileAnswerVariable);
        LoggedTest::TearDown();
    }

    PlayerOptions Options() {
        PlayerOptions o;
        o.programFolder = yxtest::GameDir().string();
        o.lockPath = (dir_ / "yxwq.lock").string();
        // The game loop's shape with a fixed step: the device's playback
        // clock, the recorder's tick, then the panel as the loop's companion.
        o.runClient = [this] {
            ++runs_;
            frames_ = 0;
            GameRecorder().BeginPlayback();
            PlaybackClock clock;
            const int endsBefore = host_.ends;
            while (host_.ends == endsBefore && frames_ < 100000) {
                clock.Advance(kFrameMs, GameRecorder().GetSpeed(), GameRecorder().IsPaused());
                GameRecorder().Tick(clock.Step());
                ++frames_;
                ticks_.push_back(GameRecorder().clock());
                if (onFrame_) onFrame_(frames_);
                RunLoopCompanion();
            }
            return 0;
        };
        return o;
    }

    // A left click on a panel button through SDL's queue, as the desktop gives it.
    static void Click(CReplayPlayerWnd& player, int id) {
        const PanelRect r = player.ButtonRect(id);
        const uint32_t window = SDL_GetWindowID(static_cast<SDL_Window*>(player.window().NativeHandle()));
        for (int down = 1; down >= 0; --down) {
            SDL_Event ev{};
            ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            ev.button.windowID = window;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            ev.button.clicks = 1;
            ev.button.x = r.x + r.width / 2;
            ev.button.y = r.y + r.height / 2;
            ASSERT_EQ(SDL_PushEvent(&ev), 1);
        }
    }

    // Turns of the panel's loop until a click has asked for a run.
    static void TurnUntilStart(CReplayPlayerWnd& player) {
        for (int i = 0; i < 50 && !player.startPending(); ++i) player.Turn(0);
        ASSERT_TRUE(player.startPending());
    }

    PlayerHost host_;
    fs::path data_;
    std::string replay_;
    std::string startDir_;
    int runs_ = 0;
    int frames_ = 0;
    std::vector<int32_t> ticks_;
    std::function<void(int)> onFrame_;
};

TEST(ReplayPath, ArgumentsJoinAndBecomeAbsoluteAgainstTheStartingFolder) {
    struct Case {
        std::vector<const char*> args;
        const char* start;
        const char* want;
    } cases[] = {
        {{"wqplayer"}, "/home/p", ""},
        {{"wqplayer", "rec/a.wqp"}, "/home/p", "/home/p/rec/a.wqp"},
        {{"wqplayer", "my", "replay.wqp"}, "/home/p/", "/home/p/my replay.wqp"},
        {{"wqplayer", "/abs/b.wqp"}, "/home/p", "/abs/b.wqp"},
        {{"wqplayer", "../c.wqp"}, "/home/p", "/home/p/../c.wqp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplayPathFromArgs(int(c.args.size()), c.args.data(), c.start), c.want) << c.args.back();
}

TEST_F(ReplayPlayerTest, AFileOnTheCommandLinePlaysAtOnceAndEveryEventArrives) {
    CReplayPlayerWnd player(Options());
    player.SetFilePath(replay_);
    ASSERT_TRUE(player.OnInitDialog());
    EXPECT_TRUE(player.loaded());
    EXPECT_EQ(player.running(), 1);
    EXPECT_EQ(player.FileTitle(), "my replay.wqp");
    EXPECT_TRUE(player.Turn(0));
    EXPECT_EQ(runs_, 1);
    ASSERT_EQ(host_.inputs.size(), size_t(kEvents));
    EXPECT_EQ(host_.inputs.front(), 1u);
    EXPECT_EQ(host_.inputs.back(), uint32_t(kEvents));
    // The end reached the panel: no run, the replay still loaded.
    EXPECT_EQ(player.running(), 0);
    EXPECT_TRUE(player.loaded());
    EXPECT_FALSE(GameRecorder().IsPlaying());
    // Seeded as the playback began and again where the recording's time line
    // starts.
    EXPECT_EQ(host_.seeds, 2);
}

TEST_F(ReplayPlayerTest, SpeedTwoTakesHalfThePlaybackFrames) {
    CReplayPlayerWnd player(Options());
    player.SetFilePath(replay_);
    ASSERT_TRUE(player.OnInitDialog());
    player.Turn(0);
    const int atSpeedOne = frames_;
    // Last event at 6900 ms: about 238 frames of 29 ms.
    EXPECT_NEAR(atSpeedOne, 6900 / int(kFrameMs), 2);

    onFrame_ = [&](int frame) {
        if (frame == 1) Click(player, CReplayPlayerWnd::kFaster);
    };
    Click(player, CReplayPlayerWnd::kPlay);
    TurnUntilStart(player);
    player.Turn(0);  // the run
    EXPECT_EQ(runs_, 2);
    EXPECT_NEAR(double(frames_), atSpeedOne / 2.0, atSpeedOne * 0.03);
    EXPECT_EQ(host_.inputs.size(), size_t(2 * kEvents));
    // Without a playback the speed buttons change nothing.
    player.OnCommand(CReplayPlayerWnd::kSlower);
    EXPECT_EQ(GameRecorder().GetSpeed(), 2);
}

TEST_F(ReplayPlayerTest, PauseHoldsThePlaybackClockUntilPlay) {
    CReplayPlayerWnd player(Options());
    player.SetFilePath(replay_);
    ASSERT_TRUE(player.OnInitDialog());
    size_t inputsAtPause = 0;
    onFrame_ = [&](int frame) {
        if (frame == 40) Click(player, CReplayPlayerWnd::kPause);
        if (frame == 41) inputsAtPause = host_.inputs.size();
        if (frame == 61) Click(player, CReplayPlayerWnd::kPlay);
    };
    player.Turn(0);
    ASSERT_GT(ticks_.size(), 70u);
    // Paused from frame 41 (the click is handled after frame 40's tick) for
    // 20 frames: the tick stands, no input plays.
    for (int f = 41; f <= 61; ++f) EXPECT_EQ(ticks_[size_t(f - 1)], ticks_[39]) << "frame " << f;
    EXPECT_GT(ticks_[61], ticks_[60]);
    EXPECT_EQ(host_.inputs.size(), size_t(kEvents));
    EXPECT_LT(inputsAtPause, size_t(kEvents));
    // Playing on costs the 20 frames the pause held.
    EXPECT_NEAR(frames_, 6900 / int(kFrameMs) + 21, 2);
}

TEST_F(ReplayPlayerTest, StopThenPlayStartsOver) {
    CReplayPlayerWnd player(Options());
    player.SetFilePath(replay_);
    ASSERT_TRUE(player.OnInitDialog());
    onFrame_ = [&](int frame) {
        if (frame == 150) Click(player, CReplayPlayerWnd::kStop);
    };
    player.Turn(0);
    EXPECT_EQ(frames_, 151);  // ended at the next frame's tick
    const size_t played = host_.inputs.size();
    EXPECT_GT(played, 0u);
    EXPECT_LT(played, size_t(kEvents));
    EXPECT_EQ(player.running(), 0);

    onFrame_ = nullptr;
    Click(player, CReplayPlayerWnd::kPlay);
    TurnUntilStart(player);
    player.Turn(0);
    EXPECT_EQ(runs_, 2);
    ASSERT_EQ(host_.inputs.size(), played + kEvents);
    EXPECT_EQ(host_.inputs[played], 1u);  // from the first event again
}

TEST_F(ReplayPlayerTest, ASecondPlayerIsRefused) {
    CReplayPlayerWnd first(Options());
    ASSERT_TRUE(first.AcquireInstance());
    CReplayPlayerWnd second(Options());
    const int boxes = platform::MessageBoxCount();
    EXPECT_FALSE(second.AcquireInstance());
    EXPECT_EQ(platform::MessageBoxCount(), boxes + 1);
    EXPECT_STREQ(platform::LastMessageBox(), "YxStarwick录像播放器|不允许同时打开多个录像播放器!");
    // Run refuses before it makes anything: no mode change, no file type.
    GameRecorder().SetMode(CGameRecorder::kOff);
    second.Run(replay_);
    EXPECT_EQ(GameRecorder().GetMode(), CGameRecorder::kOff);
    EXPECT_FALSE(fs::exists(data_ / "applications"));
}

TEST_F(ReplayPlayerTest, DroppedAndChosenFilesLoadAndARunningPlaybackRefusesTheDialog) {
    CReplayPlayerWnd player(Options());
    ASSERT_TRUE(player.OnInitDialog());
    EXPECT_FALSE(player.loaded());

    // Two files dropped: the first loads and plays.
    const uint32_t window = SDL_GetWindowID(static_cast<SDL_Window*>(player.window().NativeHandle()));
    for (const char* f : {replay_.c_str(), "/nonexistent/second.wqp"}) {
        SDL_Event ev{};
        ev.type = SDL_DROPFILE;
        ev.drop.windowID = window;
        ev.drop.file = SDL_strdup(f);
        ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    TurnUntilStart(player);
    EXPECT_TRUE(player.loaded());
    EXPECT_EQ(player.filePath(), replay_);

    // The open button while it runs: the refusal, and no dialog.
    setenv(platform::kOpenFileAnswerVariable, replay_.c_str(), 1);
    onFrame_ = [&](int frame) {
        if (frame == 5) player.OnCommand(CReplayPlayerWnd::kOpen);
    };
    const int boxes = platform::MessageBoxCount();
    player.Turn(0);
    EXPECT_EQ(platform::MessageBoxCount(), boxes + 1);
    EXPECT_STREQ(platform::LastMessageBox(), "《YxStarwick》录像播放器|请先停止当前播放的录像再打开文件!");

    // Idle, the dialog's answer loads and plays.
    onFrame_ = nullptr;
    player.OnCommand(CReplayPlayerWnd::kOpen);
    EXPECT_TRUE(player.startPending());
    player.Turn(0);
    EXPECT_EQ(runs_, 2);

    // A file that is no replay: the message, nothing loaded, nothing plays.
    const std::string bad = (dir_ / "bad.wqp").string();
    yxtest::WriteFile(bad, "not a replay");
    setenv(platform::kOpenFileAnswerVariable, bad.c_str(), 1);
    player.OnCommand(CReplayPlayerWnd::kOpen);
    EXPECT_FALSE(player.loaded());
    EXPECT_FALSE(player.startPending());
    EXPECT_STREQ(platform::LastMessageBox(),
                 "《YxStarwick》录像播放器|读取录像文件失败, 请检查文件或重新打开一个文件!");
    // Cancelled: nothing happens.
    setenv(platform::kOpenFileAnswerVariable, "", 1);
    player.OnCommand(CReplayPlayerWnd::kOpen);
    EXPECT_FALSE(player.startPending());
}

TEST_F(ReplayPlayerTest, TheFileTypeIsRegisteredOnceAndAFailureIsShown) {
    {
        CReplayPlayerWnd player(Options());
        ASSERT_TRUE(player.OnInitDialog());
    }
    const fs::path desktop = data_ / "applications/wqplayer-wqp.desktop";
    const fs::path mime = data_ / "mime/packages/wqplayer-wqp.xml";
    ASSERT_TRUE(fs::exists(desktop));
    ASSERT_TRUE(fs::exists(mime));
    const std::string entry = yxtest::ReadFile(desktop);
    EXPECT_NE(entry.find("MimeType=application/x-wqplayer-replay;\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"" + platform::ProgramPath() + "\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("/resbin/record.ico\n"), std::string::npos);
    EXPECT_NE(yxtest::ReadFile(mime).find("<glob pattern=\"*.wqp\"/>"), std::string::npos);

    // A second start writes nothing: the files are the same ones.
    struct stat before {};
    ASSERT_EQ(stat(desktop.c_str(), &before), 0);
    {
        CReplayPlayerWnd player(Options());
        ASSERT_TRUE(player.OnInitDialog());
    }
    struct stat after {};
    ASSERT_EQ(stat(desktop.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A data folder that cannot be made: the box, and the panel opens all the same.
    yxtest::WriteFile(dir_ / "blocked", "a file where the folder should be");
    setenv("XDG_DATA_HOME", (dir_ / "blocked/data").c_str(), 1);
    const int boxes = platform::MessageBoxCount();
    CReplayPlayerWnd player(Options());
    EXPECT_TRUE(player.OnInitDialog());
    EXPECT_EQ(platform::MessageBoxCount(), boxes + 1);
    EXPECT_STREQ(platform::LastMessageBox(), "注册失败|注册*.wqp文件类型失败!");
    EXPECT_TRUE(player.window().IsOpen());
}

TEST(DesktopEntry, ExecQuotesThePathAndBothFilesSayTheType) {
    platform::FileTypeEntry e;
    e.mimeType = "application/x-wqplayer-replay";
    e.glob = "*.wqp";
    e.comment = "Replays & more";
    e.name = "wqplayer-wqp";
    e.appName = "Player";
    e.program = "/opt/my game/wq\"player";
    e.icon = "/opt/my game/resbin/record.ico";
    const std::string entry = platform::DesktopEntryText(e);
    EXPECT_NE(entry.find("Exec=\"/opt/my game/wq\\\\\"player\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(platform::MimePackageText(e).find("<comment>Replays &amp; more</comment>"), std::string::npos);
}

TEST_F(ReplayPlayerTest, ClosingAsksAndEndsAPlaybackFirst) {
    CReplayPlayerWnd player(Options());
    player.SetFilePath(replay_);
    ASSERT_TRUE(player.OnInitDialog());
    onFrame_ = [&](int frame) {
        if (frame == 30) Click(player, CReplayPlayerWnd::kClose);
    };
    EXPECT_FALSE(player.Turn(0));  // the close ended the panel
    EXPECT_EQ(frames_, 31);
    EXPECT_TRUE(player.ended());
    EXPECT_FALSE(player.loaded());
    EXPECT_STREQ(platform::LastMessageBox(), "《YxStarwick》录像播放器|你确定要退出YxStarwick录像播放器吗?");
}

// The panel as painted: background, the eight button faces and the file
// title, against the golden picture (YX_UPDATE_GOLDEN=1 rewrites it).
void ExpectPanelGolden(const std::string& name, std::vector<uint32_t>& frame) {
    yxtest::ExpectRgbGolden(yxtest::SourceDir() / "tests/app/wqplayer/golden" / (name + ".png"), name,
                            yxtest::RgbBytes(frame), CReplayPlayerWnd::kWidth, CReplayPlayerWnd::kHeight);
}

TEST_F(ReplayPlayerTest, ThePanelMatchesItsGoldenPictures) {
    CReplayPlayerWnd player(Options());
    ASSERT_TRUE(player.OnInitDialog());
    player.SetFilePath("/somewhere/record/2026_12_12/15_30_00.wqp");
    std::vector<uint32_t> frame;
    player.ComposeFrame(frame);
    ExpectPanelGolden("panel", frame);

    // The pointer over the pause button: its hover face and its tool tip.
    const PanelRect r = player.ButtonRect(CReplayPlayerWnd::kPause);
    player.Dispatch(platform::Msg{WM_MOUSEMOVE, 0, MAKELPARAM(r.x + 4, r.y + 4), 0});
    player.ComposeFrame(frame);
    ExpectPanelGolden("panel_pause_hover", frame);
    EXPECT_EQ(player.Button(CReplayPlayerWnd::kPause)->PaintFace(), CMyButton::Face::Hover);
    EXPECT_EQ(player.Button(CReplayPlayerWnd::kPause)->tooltip(), "暂停");
}

TEST_F(ReplayPlayerTest, ThePanelsShapeIsBitmap106sBlack) {
    PlayerSkin skin;
    skin.SetFolder(yxtest::GameDir().string());
    const std::vector<uint8_t> inside = skin.ShapeMask(CReplayPlayerWnd::kWidth, CReplayPlayerWnd::kHeight);
    ASSERT_EQ(inside.size(), size_t(CReplayPlayerWnd::kWidth) * CReplayPlayerWnd::kHeight);
    EXPECT_EQ(inside[0], 0);  // the rounded corner is outside
    EXPECT_EQ(inside[size_t(44) * CReplayPlayerWnd::kWidth + 186], 1);
    // Every point but a button drags; the buttons click.
    CReplayPlayerWnd player(Options());
    ASSERT_TRUE(player.OnInitDialog());
    int x = 0, y = 0;
    player.window().GetPosition(&x, &y);
    EXPECT_EQ(x, CReplayPlayerWnd::kLeft);
    EXPECT_EQ(y, CReplayPlayerWnd::kTop);
    int w = 0, h = 0;
    player.window().GetClientSize(&w, &h);
    EXPECT_EQ(w, CReplayPlayerWnd::kWidth);
    EXPECT_EQ(h, CReplayPlayerWnd::kHeight);
}

}  // namespace
