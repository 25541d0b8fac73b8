/*
 * Runs whole GameDevice objects in a temporary program folder and checks what they build, what
 * they fall back to and how the window procedure answers messages. A test usually chooses which
 * display libraries lie in the folder, writes a settings script and constructs the device, whose
 * constructor does the loading, the fallbacks and the first log lines. Results are then read back
 * from process-wide objects such as g_pDisplay, from the log, from the rewritten settings file and
 * from the window's message queue. Clock, hooks, loading screen and fallback flag outlive a single
 * device, so tests and fixture put them back before the next test runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/rec_table.h"
#include "app/display_loader.h"
#include "app/game_device.h"
#include "app/game_loop.h"
#include "app/platform_services.h"
#include "app/loading_screen.h"
#include "app/sound_mgr.h"
#include "app/wnd_proc.h"
#include "gameapi/ui_hook_table.h"
#include "platform/clock.h"
#include "platform/display_modes.h"
#include "platform/process.h"
#include "platform/winmsg.h"
#include "tests/app/display/testdisplay/recording_display.h"
#include "tests/support/test_support.h"
#include "ui/classes/ui_classes.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_glue.h"
#include "ui/widget/ui_loader.h"
#include "world/actor/actor_mgr.h"
#include "world/game_services.h"

namespace {

namespace fs = std::filesystem;

// The script says fonttype 0, so a test that later finds 1 knows that the device changed it. The
// screentype is an index into the screen sizes: the tests below get 800x600 for 0 and 1024x768 for
// 1.
std::string DevConfig(int driver, int screentype) {
    return "\ndevice = \n{\n\tdriver = " + std::to_string(driver) + ",\n\tscreentype = " + std::to_string(screentype) +
           ",\n\tfonttype = 0, \n\tbitdepth = 32,\n\tfullscreen = 0,\n\tcloud = 1,\n\tweather = 1,\n\tfog = 1,\n"
           "\tSetPetNum = 10, \n\tmusic = 50,\n\tsound = 80,\n\tcluster = 0,\n}";
}

// ov_music.bin with the given (id, name) records, written by our table code.
std::string MusicTable(const std::vector<std::pair<int, std::string>>& rows) {
    RecTableHeader h;
    // A record is 20 bytes: a 4-byte id followed by a 16-byte name field.
    RecTableMakeHeader(&h, 20, int(rows.size()));
    std::string bytes(16, '\0');
    h.Write(bytes.data());
    for (const auto& [id, name] : rows) {
        std::string rec(20, '\0');
        // The id is stored lowest byte first, so id 4 becomes 04 00 00 00 on a host of either byte
        // order.
        for (int i = 0; i < 4; ++i) rec[size_t(i)] = char(uint32_t(id) >> (8 * i));
        // As many bytes are replaced as are put in, so the record stays 20 bytes long. "town"
        // fills four bytes and leaves twelve zeros; a name of 16 or more fills the field with no
        // zero at its end.
        rec.replace(4, std::min<size_t>(name.size(), 16), name.substr(0, 16));
        bytes += rec;
    }
    return bytes;
}

// The texts of the log's lines, without their time stamps.
std::vector<std::string> LogTexts(const fs::path& log) {
    std::vector<std::string> out;
    std::istringstream in(yxtest::ReadFile(log));
    for (std::string line; std::getline(in, line);) {
        // The text starts right after the first ']', so a line like "[stamp]delete window" yields
        // "delete window". Lines that do not begin with '[' are dropped.
        const size_t close = line.find(']');
        if (!line.empty() && line[0] == '[' && close != std::string::npos) out.push_back(line.substr(close + 1));
    }
    return out;
}

// A program folder with stand-in display libraries, its settings file and
// the log; the test runs inside it, as the client runs in its own folder.
class GameDeviceTest : public ::testing::Test {
protected:
    // The old folder is remembered in the initializer, before the body changes the working folder.
    // The log is opened last, so lines from the device's constructor and destructor both land in
    // this test's own file.
    GameDeviceTest() : oldDir_(platform::GetCurrentDir()) {
        Put("TestKestrix", "Kestrix.so");
        fs::create_directories(dir.path() / "resbin");
        yxtest::WriteFile(dir / "resbin" / "ov_music.bin", MusicTable({{0, "M001"}, {4, "town"}}));
        // The device reads the client string table before its window.
        fs::create_directories(dir.path() / "res");
        yxtest::WriteFile(dir / "res" / "clientinfo.txt", "error = { quit = \"quit?\", watch = \"Notice\" }\nvalue = { }\n");
        platform::SetCurrentDir(dir.str());
        ClientLog::ResetErrorTexts();
        ClientLog::Open((dir / "yxwq.log").string());
    }
    // This body runs before the members are destroyed, so the log is closed and the process has
    // left the folder by the time dir goes away. The loading screen and the fallback flag are
    // globals and would otherwise carry over into the next test.
    ~GameDeviceTest() override {
        ClientLog::Close();
        platform::SetCurrentDir(oldDir_);
        GetLoadingScreen() = LoadingScreen();
        g_bDisplayFallback = false;
    }
    // The target name decides which driver finds the library: the tests use Kestrix.so for driver
    // 0, Osprix.so for 1 and Merlix.so for 2. Overwriting lets a test replace a library the
    // constructor or an earlier call put there.
    void Put(const char* built, const char* as) {
        fs::copy_file(fs::path(TEST_DISPLAY_LIBS) / (std::string(built) + ".so"), dir.path() / as,
                      fs::copy_options::overwrite_existing);
    }
    // The settings name is relative and is found because the constructor made the temporary folder
    // current. Each call rewrites the file, so changes saved by an earlier device do not reach the
    // next one.
    std::unique_ptr<GameDevice> Make(int driver, int screentype, const char* realver = "1.0.0.1") {
        yxtest::WriteFile(dir / "devconfig.txt", DevConfig(driver, screentype));
        DeviceOptions options;
        options.programFolder = dir.str();
        options.programPath = (dir / "yxwq").string();
        return std::make_unique<GameDevice>("devconfig.txt", realver, 0x02030405u, 7, "127.0.0.1", options);
    }
    yxtest::TempDir dir;
    std::string oldDir_;
};

// The inner block destroys the device before the log is read, so the destruction lines are in the
// file too.
TEST_F(GameDeviceTest, BuildsWindowDisplayAndSoundInOrder) {
    {
        auto device = Make(0, 1);
        ASSERT_TRUE(device->IsReady());
        EXPECT_EQ(g_pGameDevice, device.get());
        // The version number 0x02030405 is shown byte by byte from the highest down, giving
        // 2.3.4.5.
        EXPECT_STREQ(device->GetTitle(), "YxStarwick之Tidewyrm(1.0.0.1)    客户端版本号:2.3.4.5");
        EXPECT_EQ(device->GetWindow().TitleGbk(), device->GetTitle());
        int w = 0, h = 0;
        device->GetWindow().GetClientSize(&w, &h);
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 768);
        ASSERT_NE(g_pDisplay, nullptr);
        EXPECT_EQ(g_pDisplay->GetType(), 0);
        EXPECT_EQ(g_pDisplay->GetWidth(), 1024);  // resolution index 1
        EXPECT_EQ(g_pDisplay->GetPaletteColor(1), 0xFFFED900u);
        EXPECT_EQ(g_pDisplay->GetPaletteColor(28), 0xFF8F60F8u);
        ASSERT_NE(device->GetSoundMgr(), nullptr);
        // The opening music (id 0 of ov_music.bin) was asked for; its file is
        // not in this folder, so nothing plays and no music is current.
        EXPECT_EQ(device->GetSoundMgr()->GetCurrentMusicId(), -1);
        // DevConfig wrote fonttype 0; the device turned it into 1 while starting with driver 0.
        EXPECT_EQ(device->Config().fonttype, 1);
        EXPECT_TRUE(fs::exists(dir / "disp_ogl.txt"));
        EXPECT_GT(GetLoadingScreen().PaintCount(), 0);
        // The shell's boxes read the client string table the device loaded.
        EXPECT_STREQ(GetClientText("watch"), "Notice");
    }
    EXPECT_STREQ(GetClientText("watch"), "Unknown Client Info") << "the table went with the device";
    EXPECT_EQ(g_pGameDevice, nullptr);
    EXPECT_EQ(g_pDisplay, nullptr);
    // The first six lines come from construction and the other six from destruction. The sound
    // manager goes first, and the display goes before the window it draws in.
    const std::vector<std::string> expected = {
        "Init FileMgr succeeded", "InitDispSetting succeeded", "Load config succeeded",
        "CreateImageLib succeeded", "CreateDisplay succeeded", "CreateSoundMgr succeeded",
        "begin gamedevice destruction", "delete soundmgr", "delete imagelib", "delete display",
        "delete window", "delete filemgr",
    };
    // Other log lines are filtered out, so adding one does not break the test, while a missing,
    // repeated or misplaced step does.
    std::vector<std::string> seen;
    for (const auto& t : LogTexts(dir / "yxwq.log"))
        if (std::find(expected.begin(), expected.end(), t) != expected.end()) seen.push_back(t);
    EXPECT_EQ(seen, expected);
    // Exactly one line may name the missing opening track, so it is asked for at start and
    // reported once.
    int opening = 0;
    for (const auto& t : LogTexts(dir / "yxwq.log")) opening += t.find("music/M001.ogg") != std::string::npos;
    EXPECT_EQ(opening, 1);
}

// The pets setting: the stored value as given; the actor manager gets it
// within 0..100, else 10, on each change and (through the services) at start.
TEST_F(GameDeviceTest, ThePetsSettingReachesTheActorManager) {
    auto device = Make(0, 1);
    ASSERT_TRUE(device->IsReady());
    device->SetConfigValue("SetPetNum", 3);  // no manager yet: only stored
    EXPECT_EQ(MakeDeviceGameServices(*device)->PetsInView(), 3);
    // The manager is never handed to the device here, so SetConfigValue has to reach it by itself
    // once it exists.
    ActorMgr actors(nullptr);
    // Both ends of the range are valid: 0 stays 0 and 100 stays 100. 150 and -1 lie outside and
    // turn into 10, not into the nearest end.
    const std::pair<int, int> cases[] = {{2, 2}, {150, 10}, {-1, 10}, {100, 100}, {0, 0}};
    for (auto [value, limit] : cases) {
        device->SetConfigValue("SetPetNum", value);
        // The setting keeps the raw value, for example 150, while the manager's limit is 10. The
        // range check therefore belongs to the way out, not to the store.
        EXPECT_EQ(device->GetConfigValue("SetPetNum"), value);
        EXPECT_EQ(actors.GetPetMaxNumInView(), limit) << value;
        EXPECT_EQ(MakeDeviceGameServices(*device)->PetsInView(), limit) << value;
    }
}

TEST_F(GameDeviceTest, OpenGlThatWillNotStartFallsBackTo2DAndSavesDriverZero) {
    // This library loads but its Init reports failure, unlike the missing library tested further
    // down.
    Put("TestOsprixNoInit", "Osprix.so");
    // The reason comes from the client string table, read before the display.
    yxtest::WriteFile(dir / "res" / "clientinfo.txt", "error = { no3d = \"no 3D here\" }\nvalue = { }\n");
    auto device = Make(1, 0);
    ASSERT_TRUE(device->IsReady());
    EXPECT_NE(yxtest::ReadFile(dir / "yxwq.log").find("no3d: no 3D here"), std::string::npos);
    EXPECT_EQ(g_pDisplay->GetType(), 0);
    // The fallback changes the setting in memory as well, so the SaveConfig call below writes
    // driver 0 and the next start goes straight to 2D.
    EXPECT_EQ(device->GetConfigValue("driver"), 0);
    EXPECT_TRUE(g_bDisplayFallback);
    EXPECT_FALSE(device->restart());  // the fallback is no settings change
    ASSERT_TRUE(device->SaveConfig("devconfig.txt"));
    EXPECT_NE(yxtest::ReadFile(dir / "devconfig.txt").find("\tdriver = 0,"), std::string::npos);
    EXPECT_NE(yxtest::ReadFile(dir / "devconfig.txt").find("\tfonttype = 1, "), std::string::npos);
}

TEST_F(GameDeviceTest, AFontListBothDisplaysRefuseFallsBackTo2DWithThePixelFonts) {
    // Eight TrueType fonts: OpenGL refuses the list, and so does the real 2D
    // library; the fall-back then starts it with the pixel fonts.
    const fs::path built = yxtest::GameDir() / "Kestrix.so";
    const fs::path font = yxtest::GameDir() / "resbin" / "wqy-microhei-mono.ttf";
    ASSERT_TRUE(fs::exists(built) && fs::exists(font)) << yxtest::GameDir();
    fs::copy_file(built, dir.path() / "Kestrix.so", fs::copy_options::overwrite_existing);
    fs::copy_file(font, dir.path() / "resbin" / "wqy-microhei-mono.ttf");
    std::string list = "fontlist = {\n";
    for (int i = 0; i < 8; ++i)
        list += "\t{ font_path = \"./resbin/\", font_name = \"wqy-microhei-mono.ttf\", font_size_w = 12, "
                "font_size_h = 12, render_type = 0 },\n";
    yxtest::WriteFile(dir / "resbin" / "fontlist.cfg", list + "}\n");
    // OpenGL fails at Init here, so the device has to pass through two failures: the change to 2D,
    // then the retry with the pixel fonts.
    Put("TestOsprixNoInit", "Osprix.so");
    yxtest::WriteFile(dir / "res" / "clientinfo.txt", "error = { no3d = \"no 3D here\" }\nvalue = { }\n");
    auto device = Make(1, 0);
    ASSERT_TRUE(device->IsReady());
    const std::string log = yxtest::ReadFile(dir / "yxwq.log");
    EXPECT_NE(log.find("no3d: no 3D here"), std::string::npos) << log;
    EXPECT_NE(log.find("CreateDisplay failed: trying again with the pixel fonts"), std::string::npos) << log;
    EXPECT_EQ(g_pDisplay->GetType(), 0);
    EXPECT_TRUE(g_bDisplayFallback);
    // Make wrote fonttype 0 and the test never calls SaveConfig, so the device itself must have
    // saved the new value during construction.
    EXPECT_NE(yxtest::ReadFile(dir / "devconfig.txt").find("\tfonttype = 1, "), std::string::npos);
}

// Here loading the library fails, before there is a display to start; the outcome must be the same
// as for a failing Init.
TEST_F(GameDeviceTest, MissingOpenGlLibraryFallsBackTo2D) {
    auto device = Make(1, 0);  // no Osprix.so in the folder
    ASSERT_TRUE(device->IsReady());
    EXPECT_EQ(g_pDisplay->GetType(), 0);
    EXPECT_TRUE(g_bDisplayFallback);
}

TEST_F(GameDeviceTest, TheDirect3DShapedLibraryThatWillNotStartEndsTheProgram) {
    // Only OpenGL falls back to 2D.
    Put("TestMerlixNoInit", "Merlix.so");
    // EXPECT_EXIT runs the constructor in a child process, so the exit with code 1 does not end
    // the test run. The text is matched against what the child wrote to stderr.
    EXPECT_EXIT(Make(2, 0), ::testing::ExitedWithCode(1), "CreateKestrix failed");
    // The refusing library was loaded only in the child process, so this process loads the
    // replaced file for the first time.
    Put("TestMerlix", "Merlix.so");
    auto device = Make(2, 0);
    EXPECT_EQ(g_pDisplay->GetType(), 2);
    EXPECT_FALSE(g_bDisplayFallback);
}

TEST_F(GameDeviceTest, WorkingOpenGlIsKept) {
    Put("TestOsprix", "Osprix.so");
    auto device = Make(1, 0);
    EXPECT_EQ(g_pDisplay->GetType(), 1);
    EXPECT_FALSE(g_bDisplayFallback);
    EXPECT_EQ(g_pDisplay->GetWidth(), 800);
}

TEST_F(GameDeviceTest, MissingDisplayLibraryEndsTheProgram) {
    // The fixture's constructor put this library there; Merlix.so was never copied, so both
    // drivers below find nothing to load.
    fs::remove(dir / "Kestrix.so");
    EXPECT_EXIT(Make(0, 0), ::testing::ExitedWithCode(1), "CreateKestrix failed");
    EXPECT_EXIT(Make(2, 0), ::testing::ExitedWithCode(1), "CreateMerlix failed");
}

TEST_F(GameDeviceTest, SettingsScriptThatFailsEndsTheProgram) {
    DeviceOptions options;
    options.programFolder = dir.str();
    // The script breaks off in the middle of a table, so it cannot be parsed and no setting is
    // read from it.
    yxtest::WriteFile(dir / "broken.txt", "device = {{{ driver = ");
    EXPECT_EXIT(GameDevice("broken.txt", "", 0, 0, "", options), ::testing::ExitedWithCode(1), "Load config failed");
}

TEST_F(GameDeviceTest, ScreenLargerThanTheDesktopFallsBackForTheNextStart) {
    int deskW = 0, deskH = 0;
    // The test needs a desktop too small for screen index 3, so it is skipped where the desktop is
    // at least 1600 by 900.
    ASSERT_TRUE(platform::GetDesktopSize(&deskW, &deskH));
    if (deskW >= 1600 && deskH >= 900) GTEST_SKIP() << "desktop " << deskW << "x" << deskH << " holds every screen";
    auto device = Make(0, 3);
    ASSERT_TRUE(device->IsReady());
    // The constructor itself wrote index 0 over the 3 that Make had stored.
    EXPECT_NE(yxtest::ReadFile(dir / "devconfig.txt").find("\tscreentype = 0,"), std::string::npos);
    // The device still counts as ready, but a WM_QUIT waits in its queue: this run ends and the
    // smaller size takes effect at the next start.
    platform::Msg msg;
    bool quit = false;
    while (device->GetWindow().PeekMessage(msg)) quit |= msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
}

TEST_F(GameDeviceTest, FrameTimeAfterAStallIsCapped) {
    // The clock is declared outside the block, so the device is destroyed while it is still
    // installed. It is uninstalled before it goes out of scope, which leaves no pointer to a dead
    // object.
    platform::ManualClock clock;
    platform::SetClock(&clock);
    {
        auto device = Make(0, 0);
        // The time spent on construction must not count as the first frame, so the measurement
        // starts afresh here.
        device->ResetClock();
        clock.AdvanceMs(16);
        device->Tick();
        EXPECT_EQ(device->GetFrameTime(), 16u);
        clock.AdvanceMs(2000);
        device->Tick();
        // A gap of 2000 ms is reported as 500, while GetTick still follows the real clock, so only
        // the step is capped and no time is lost from the tick.
        EXPECT_EQ(device->GetFrameTime(), 500u);
        EXPECT_EQ(device->GetTick(), platform::NowMs());
    }
    platform::SetClock(nullptr);
}

TEST_F(GameDeviceTest, DriverAndScreenChangesAskForARestart) {
    auto device = Make(0, 0);
    // Storing the value that is already set is no change, so no restart is asked for.
    device->SetConfigValue("screentype", 0);
    EXPECT_FALSE(device->restart());
    device->SetConfigValue("music", 20);
    EXPECT_FALSE(device->restart());
    device->SetConfigValue("screentype", 2);
    EXPECT_TRUE(device->restart());
    EXPECT_EQ(device->GetWidth(), 800);  // the size follows at the next start
}

TEST_F(GameDeviceTest, WindowProcedureMessages) {
    auto device = Make(0, 0);
    platform::Window& window = device->GetWindow();

    MainWndProc(*device, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(device->active());
    MainWndProc(*device, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_TRUE(device->active());

    // Growing past the configured size by more than 100 pixels is undone.
    window.SetClientSize(1000, 700);
    // WM_SIZE carries the height in the upper 16 bits of lParam and the width in the lower 16.
    MainWndProc(*device, WM_SIZE, SIZE_MAXIMIZED, intptr_t(700 << 16 | 1000));
    int w = 0, h = 0;
    window.GetClientSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    window.SetClientSize(850, 650);
    MainWndProc(*device, WM_SIZE, SIZE_RESTORED, intptr_t(650 << 16 | 850));
    window.GetClientSize(&w, &h);
    EXPECT_EQ(w, 850);  // small changes stay

    // Alt+F4 arrives as a system key; the procedure answers 0 itself instead of letting it close
    // the window.
    EXPECT_EQ(MainWndProc(*device, WM_SYSKEYDOWN, VK_F4, 0), 0);

    // Closing asks through the hook and keeps the window.
    int asked = 0;
    std::vector<uint32_t> seen;
    // The hooks capture local variables by reference, so they must be replaced before this test
    // returns.
    WndProcHooks hooks;
    hooks.close = [&] { ++asked; };
    hooks.input = [&](uint32_t m, uintptr_t, intptr_t) { seen.push_back(m); };
    SetWndProcHooks(hooks);
    MainWndProc(*device, WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 1);
    // The input hook sees the close message as well, not only the close hook.
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_CLOSE}));
    platform::Msg msg;
    bool quit = false;
    while (window.PeekMessage(msg)) quit |= msg.message == WM_QUIT;
    EXPECT_FALSE(quit);

    // Without a game to ask, closing ends the loop.
    SetWndProcHooks(WndProcHooks());
    MainWndProc(*device, WM_CLOSE, 0, 0);
    while (window.PeekMessage(msg)) quit |= msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
}

// The window's text input follows the keyboard in and out of the page's
// fields: on in a field (a password box too: it types through it), off once
// the player clicks where no field is or on a button, so an input method
// open in the field closes with it.
TEST_F(GameDeviceTest, TheTextInputFollowsTheFieldHoldingTheKeyboard) {
    auto device = Make(0, 0);
    platform::Window& window = device->GetWindow();
    ASSERT_TRUE(window.IsOpen());
    // Rectangles are x, y, width and height, so the fields cover y 10 to 30, 40 to 60 and 70 to
    // 90, and the button y 100 to 120.
    yxtest::WriteFile(dir / "root.lua", R"(UI = { AllScreen = { }, children = {
        main = { type = "SCREEN", rect = {0, 0, 800, 600}, children = {
          name = { type = "EDIT", rect = {10, 10, 200, 20} },
          other = { type = "EDIT", rect = {10, 40, 200, 20} },
          pwd = { type = "EDIT", rect = {10, 70, 200, 20}, editmethod = 0x2F },
          ok = { type = "BUTTON", rect = {10, 100, 80, 20} },
        } } } }
)");
    yxtest::WriteFile(dir / "uires.lua", "UI_ROOT_FILE = '" + (dir / "root.lua").string() + "'\nUI_ROOT_NAME = 'UI'\n");
    ScriptHost host;
    RecordingDisplay display;
    // The classes are registered before loading, since the script names its widgets by type.
    RegisterUiClasses();
    ASSERT_TRUE(LoadUi((dir / "uires.lua").string().c_str(), 800, 600, &host, &display));
    RegisterUiHooks();
    ShowScreen("main");
    // The clicks build on each other, so the order matters: the password box is entered with text
    // input off and must turn it on, and "other" is entered from a field where it is already on.
    // The button takes the keyboard but ends text input, and a click on bare screen gives the
    // focus to UI.main.
    struct Case {
        int x, y;
        const char* focus;
        bool textInput;
    } cases[] = {
        {50, 20, "UI.main.name", true},  {400, 300, "UI.main", false}, {50, 80, "UI.main.pwd", true},
        {50, 50, "UI.main.other", true}, {50, 20, "UI.main.name", true}, {40, 110, "UI.main.ok", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        // A mouse position packs y above x: the click at 50, 20 is 20 * 65536 + 50 = 1310770.
        const intptr_t at = static_cast<intptr_t>(c.y) << 16 | c.x;
        UiRootInput(WM_LBUTTONDOWN, 1, at);
        UiRootInput(WM_LBUTTONUP, 0, at);
        EXPECT_EQ(GetUiFocus(), FindUiWidget(c.focus));
        EXPECT_EQ(window.IsTextInputActive(), c.textInput);
    }
    // The UI refers to the host and the display, which are locals, so it is taken down before they
    // go out of scope.
    DestroyUi();
    ClearUiHooks();
}

// The single-sign-on notices, the messenger bridge's timer and the window
// having moved reach their hooks; other WM_COPYDATA tags and a null block
// are passed by.
TEST_F(GameDeviceTest, WindowProcedureNoticesAndTimer) {
    auto device = Make(0, 0);
    platform::Window& window = device->GetWindow();
    std::vector<uintptr_t> sso;
    int timers = 0, moves = 0;
    WndProcHooks hooks;
    hooks.ssoNotify = [&](const CopyDataStruct& d) { sso.push_back(d.dwData); };
    hooks.messengerTimer = [&] { ++timers; };
    hooks.windowMoved = [&] { ++moves; };
    SetWndProcHooks(hooks);

    struct Case { uintptr_t tag; bool notice; };
    // The tags are not one closed range: 0x1983 and 0x1985 lie between accepted ones and must be
    // ignored.
    const Case cases[] = {{0x1980, true}, {0x1981, true}, {0x1982, true}, {0x1983, false}, {0x1984, true},
                          {0x1985, false}, {0x1986, true}, {0x1987, false}, {0, false}};
    for (const Case& c : cases) {
        const char payload[] = "ticket";
        // The block lives on the stack and is reached through lParam, so the hook may use it only
        // during the call; this one keeps just the tag.
        CopyDataStruct data{c.tag, sizeof payload, payload};
        const size_t before = sso.size();
        EXPECT_EQ(MainWndProc(*device, WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&data)), 0);
        EXPECT_EQ(sso.size(), before + (c.notice ? 1 : 0)) << std::hex << c.tag;
    }
    MainWndProc(*device, WM_COPYDATA, 0, 0);
    MainWndProc(*device, WM_MOVE, 0, 0);
    EXPECT_EQ(moves, 1);

    // 0x40A starts the messenger timer: WM_TIMER every 500 ms, which the
    // procedure hands to the bridge.
    platform::ManualClock clock;
    platform::SetClock(&clock);
    platform::Msg msg;
    // Messages left over from making the window are thrown away, so that the loops below count
    // only what the timer causes.
    while (window.PeekMessage(msg)) {
    }
    MainWndProc(*device, WM_START_MESSENGER_TIMER, 0, 0);
    // One millisecond short of the period, nothing may be due yet.
    clock.AdvanceMs(499);
    bool timer = false;
    while (window.PeekMessage(msg)) timer |= msg.message == WM_TIMER;
    EXPECT_FALSE(timer);
    // The clock now reads 999, 1499 and 1999 ms after the timer's start, so each round makes
    // exactly one WM_TIMER due.
    for (int round = 0; round < 3; ++round) {
        clock.AdvanceMs(500);
        int seen = 0;
        while (window.PeekMessage(msg))
            if (msg.message == WM_TIMER) {
                ++seen;
                EXPECT_EQ(msg.wParam, kMessengerTimerId);
                MainWndProc(*device, msg.message, msg.wParam, msg.lParam);
            }
        EXPECT_EQ(seen, 1) << "round " << round;
    }
    EXPECT_EQ(timers, 3);
    // A true result shows that the timer was still running after three rounds, so it repeats
    // rather than firing once.
    EXPECT_TRUE(window.KillTimer(kMessengerTimerId));
    // The device outlives the clock here, since the clock was declared later, so the clock must be
    // uninstalled before the function ends.
    platform::SetClock(nullptr);
    SetWndProcHooks(WndProcHooks());
}

TEST_F(GameDeviceTest, PaintAfterTheLoadingScreenEndedPaintsNothing) {
    auto device = Make(0, 0);
    // Construction has already painted the loading screen, so the test compares with this count
    // and not with zero.
    const int before = GetLoadingScreen().PaintCount();
    MainWndProc(*device, WM_PAINT, 0, 0);
    EXPECT_EQ(GetLoadingScreen().PaintCount(), before + 1);
    device->EndLoadingScreen();
    MainWndProc(*device, WM_PAINT, 0, 0);
    EXPECT_EQ(GetLoadingScreen().PaintCount(), before + 1);
}

TEST_F(GameDeviceTest, MissingMusicIsLoggedOnceAndTheGameGoesOn) {
    {
        auto device = Make(0, 0);
        // The second request for track 4 comes after one for track 0, so remembering only the last
        // missing track would not be enough to keep the log to one line.
        device->GetSoundMgr()->PlayMusic(4, 1, 0);
        device->GetSoundMgr()->PlayMusic(0, 1, 0);
        device->GetSoundMgr()->PlayMusic(4, 1, 0);
        EXPECT_EQ(device->GetSoundMgr()->PlaySound(3, 1, 1.0f), -1);
        EXPECT_EQ(device->GetSoundMgr()->PlaySound(3, 1, 1.0f), -1);
        device->Tick();
    }
    int music = 0, effect = 0;
    for (const auto& t : LogTexts(dir / "yxwq.log")) {
        music += t.find("music/town.ogg") != std::string::npos;
        effect += t.find("sound effect 3") != std::string::npos;
    }
    EXPECT_EQ(music, 1);
    EXPECT_EQ(effect, 1);
}

}  // namespace
