#include "app/client_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "core/log.h"
#include "app/game_loop.h"
#include "app/launcher_channel.h"
#include "net/launch_mode.h"
#include "core/crash_report.h"
#include "core/update_config.h"
#include "platform/clock.h"
#include "platform/crash_handler.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The game loop the client run drives in these tests: it only reports a result.
int g_loopResult = 0;
int g_loopRuns = 0;
int FakeLoop() {
    ++g_loopRuns;
    return g_loopResult;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Waits (in real time: the updater is a real process) for a file to appear;
// a loaded machine may take long to start a shell, so the limit is generous.
bool WaitForFile(const fs::path& p) {
    for (int i = 0; i < 6000 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(p);
}

// A clock whose sleeps are free and which tells the launcher's side of the
// hand-off block that it is ready after a number of them.
class LauncherClock : public platform::ManualClock {
public:
    int readyAfter = -1;  // never
    int sleeps = 0;
    void SleepMs(uint32_t ms) override {
        ManualClock::SleepMs(ms);
        if (++sleeps == readyAfter) GetLauncherChannel().SetState(kLauncherStateReady);
    }
};

// Runs each case in a folder of its own, on a manual clock so the
// replacement's 600 ms waits cost nothing.
class ClientRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_.path());
        platform::SetClock(&clock_);
        ClientLog::Open("client.log");
    }
    void TearDown() override {
        // A client run installs the crash handler; the tests' own reporting comes back.
        platform::UninstallCrashHandler();
        ClientLog::Close();
        platform::SetClock(nullptr);
        fs::current_path(old_);
    }
    static void Program(const std::string& path, const char* version) {
        yxtest::WriteFile(path, std::string("\x7F" "ELF....") + (version ? std::string("YXFILEVERSION=") + version : "") +
                                    std::string("\0tail", 5));
    }
    yxtest::TempDir dir_;
    fs::path old_;
    LauncherClock clock_;
};

TEST_F(ClientRunTest, MissingUpdateConfigEndsWithMinusOneAndLogs) {
    EXPECT_EQ(ClientMain(""), -1);
    EXPECT_NE(yxtest::ReadFile("client.log").find("]Failed to load update.cfg"), std::string::npos);
}

TEST_F(ClientRunTest, VersionMarkGivesTheTwoWords) {
    Program("a", "1.2.3.4");
    uint32_t least = 0, most = 0;
    ASSERT_TRUE(GetFileVersionPair("a", &least, &most));
    EXPECT_EQ(most, 0x00010002u);
    EXPECT_EQ(least, 0x00030004u);
    Program("b", nullptr);
    EXPECT_FALSE(GetFileVersionPair("b", &least, &most));
    EXPECT_FALSE(GetFileVersionPair("missing", &least, &most));
}

TEST_F(ClientRunTest, WaitingUpdaterCopyIsMovedOnlyWhenNewer) {
    struct Case { const char* waiting; const char* installed; bool moved; };
    const Case cases[] = {
        {"2.0.0.0", "1.9.9.9", true},
        {"1.0.0.2", "1.0.0.1", true},
        {"1.0.0.1", "1.0.0.1", false},
        {"1.0.0.0", "1.0.0.1", false},
        {nullptr, "1.0.0.1", false},   // unreadable version
        {"2.0.0.0", nullptr, false},   // launcher file without a version
    };
    for (const Case& c : cases) {
        fs::remove_all("tallorerror");
        Program("Updrift.exe.new", c.waiting);
        Program("tallorerror/launcher.exe", c.installed);
        std::string waitingBytes = yxtest::ReadFile("Updrift.exe.new");
        std::string installedBytes = yxtest::ReadFile("tallorerror/launcher.exe");
        EXPECT_TRUE(ReplaceUpdater());
        EXPECT_FALSE(fs::exists("Updrift.exe.new"));
        EXPECT_EQ(yxtest::ReadFile("tallorerror/launcher.exe"), c.moved ? waitingBytes : installedBytes)
            << (c.waiting ? c.waiting : "-") << " over " << (c.installed ? c.installed : "-");
    }
}

TEST_F(ClientRunTest, WaitingCopyWithoutLauncherIsDeleted) {
    Program("Updrift.exe.new", "9.0.0.0");
    EXPECT_TRUE(ReplaceUpdater());
    EXPECT_FALSE(fs::exists("Updrift.exe.new"));
    EXPECT_FALSE(fs::exists("tallorerror/launcher.exe"));
    EXPECT_TRUE(ReplaceUpdater());  // nothing waiting: nothing to do
}

TEST_F(ClientRunTest, LauncherSwitchWithStaleBlockEndsWithMinusOne) {
    yxtest::WriteFile("update.cfg", "ver=1.0.0.1\n");
    clock_.AdvanceMs(50000);
    // The launcher's last refresh was 10 s ago: too old.
    platform::SharedMemory block;
    ASSERT_TRUE(block.Open(kLauncherBlockName, 2198));
    uint32_t stamp = platform::NowMs() - 10000;
    std::memcpy(static_cast<uint8_t*>(block.data()) + 426, &stamp, 4);
    EXPECT_EQ(ClientMain(std::string("x ") + kSwitchLauncher), -1);
    EXPECT_EQ(GetLauncherChannel().GetState(), 1u);  // the client marked the block taken
    GetLauncherChannel().Close();
    block.Close();
    platform::SharedMemory::Remove(kLauncherBlockName);
}

// Result 1 (display driver or screen type changed): the updater is started
// with "/u pass", by the client run and by the direct loop alike; a missing
// updater is logged and nothing is started.
TEST_F(ClientRunTest, RestartStartsTheUpdater) {
    yxtest::WriteFile("update.cfg", "ver=1.0.0.1\n");
    Program("tallorerror/launcher.exe", "1.0.0.1");  // a launcher: no switch runs the loop directly
    struct Case { const char* commandLine; bool updaterPresent; int startClients; };
    const Case cases[] = {{"x -play", true, 1}, {"x", true, 0}, {"x -play", false, 1}, {"x", false, 0}};
    g_loopResult = kLoopRestart;
    for (const Case& c : cases) {
        fs::remove("Updrift");
        fs::remove("updater-ran.txt");
        if (c.updaterPresent) {
            // Written aside and renamed, so the file never shows up half written.
            yxtest::WriteFile("Updrift", "#!/bin/sh\necho \"$@\" > updater-ran.tmp && mv updater-ran.tmp updater-ran.txt\n");
            fs::permissions("Updrift", fs::perms::owner_all);
        }
        const std::string before = yxtest::ReadFile("client.log");
        EXPECT_EQ(ClientMain(c.commandLine, FakeLoop), 1) << c.commandLine;
        const std::string added = yxtest::ReadFile("client.log").substr(before.size());
        EXPECT_EQ(Count(added, "]Start Client"), c.startClients) << c.commandLine;
        if (c.updaterPresent) {
            ASSERT_TRUE(WaitForFile("updater-ran.txt")) << c.commandLine;
            EXPECT_EQ(yxtest::ReadFile("updater-ran.txt"), "/u pass\n");
            EXPECT_EQ(Count(added, "cannot start"), 0);
        } else {
            EXPECT_EQ(Count(added, "]cannot start Updrift.exe /u pass"), 1) << added;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(fs::exists("updater-ran.txt"));
        }
    }
}

// Result 2 (zone update): the client waits for the launcher to get ready,
// polling 100 times 600 ms apart, and confirms; a launcher that never gets
// ready leaves the client's box. Without the hand-off block nothing happens.
TEST_F(ClientRunTest, HandBackPollsTheLauncher) {
    struct Case { bool block; int readyAfter; bool box; uint32_t finalState; uint64_t sleptMs; };
    const Case cases[] = {
        {true, 0, false, kLauncherStateReleased, 0},     // ready at the first poll
        {true, 5, false, kLauncherStateReleased, 5 * 600},
        {true, 100, false, kLauncherStateReleased, 100 * 600},  // ready just after the last wait
        {true, -1, true, kLauncherStateTaken, 100 * 600},
        {false, -1, false, 0, 0},
    };
    g_loopResult = kLoopHandBack;
    for (const Case& c : cases) {
        platform::SharedMemory::Remove(kLauncherBlockName);
        if (c.block) {
            ASSERT_TRUE(GetLauncherChannel().Open(kLauncherBlockVersion, kLauncherBlockName));
            GetLauncherChannel().SetState(c.readyAfter == 0 ? kLauncherStateReady : kLauncherStateTaken);
        }
        clock_.readyAfter = c.readyAfter;
        clock_.sleeps = 0;
        const uint64_t sleptBefore = clock_.slept();
        const int boxes = platform::MessageBoxCount();
        EXPECT_EQ(RunClient(FakeLoop), kLoopHandBack);
        EXPECT_EQ(clock_.slept() - sleptBefore, c.sleptMs) << c.readyAfter;
        EXPECT_EQ(GetLauncherChannel().GetState(), c.finalState) << c.readyAfter;
        EXPECT_EQ(platform::MessageBoxCount(), boxes + (c.box ? 1 : 0)) << c.readyAfter;
        if (c.box) {
            EXPECT_STREQ(platform::LastMessageBox(),
                         "YxStarwick|客户端无法正常连接到Updrift，请重新启动客户端！");
        }
        GetLauncherChannel().Close();
    }
    platform::SharedMemory::Remove(kLauncherBlockName);
}

// A newer updater copy that cannot be moved (here: the launcher's folder
// lies on another file system, so every move fails) is tried 100 times,
// 600 ms apart; then the box asks the player to rename it and the program
// ends with -1.
TEST_F(ClientRunTest, ReplacementThatKeepsFailingEndsWithTheBox) {
    const fs::path elsewhere = fs::path("/dev/shm") / ("yx-launcher-" + std::to_string(platform::ProcessId()));
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    struct stat here {}, there {};
    ASSERT_EQ(::stat(".", &here), 0);
    ASSERT_EQ(::stat(elsewhere.c_str(), &there), 0);
    ASSERT_NE(here.st_dev, there.st_dev) << "the fixture needs /dev/shm on a file system of its own";
    fs::create_directory_symlink(elsewhere, "tallorerror");
    Program("tallorerror/launcher.exe", "1.0.0.1");
    Program("Updrift.exe.new", "2.0.0.0");
    yxtest::WriteFile("update.cfg", "ver=1.0.0.1\n");
    const int boxes = platform::MessageBoxCount();
    const uint64_t sleptBefore = clock_.slept();
    g_loopRuns = 0;
    EXPECT_EQ(ClientMain("x", FakeLoop), -1);
    EXPECT_EQ(clock_.slept() - sleptBefore, uint64_t(kReplaceTries) * kReplaceWaitMs);
    EXPECT_EQ(platform::MessageBoxCount(), boxes + 1);
    EXPECT_STREQ(platform::LastMessageBox(),
                 "YxStarwick|更新过程出现问题！\n\n请手工将文件[Updrift.exe.new]改名为[Updrift.exe]，再启动客户端!");
    EXPECT_TRUE(fs::exists("Updrift.exe.new"));
    EXPECT_EQ(g_loopRuns, 0) << "the game does not run";
    fs::remove_all(elsewhere);
}

// The test switch sets the network client's start mode 1 and always takes
// the client run; without a switch a present launcher means the direct loop.
// The zone update the player agreed to: the launcher's block gets the text,
// the record and state 1, and the updater starts for the zone; without the
// updater the caller is told (and ends nothing).
TEST_F(ClientRunTest, ZoneUpdateHandsTheBlockToTheUpdater) {
    uint8_t record[LauncherChannel::kRecordSize];
    for (size_t i = 0; i < sizeof record; ++i) record[i] = static_cast<uint8_t>(i * 7);
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "updater" : "no updater");
        platform::SharedMemory::Remove(kLauncherBlockName);
        fs::remove("Updrift");
        fs::remove("updater-ran.txt");
        if (present) {
            yxtest::WriteFile("Updrift", "#!/bin/sh\necho \"$@\" > updater-ran.tmp && mv updater-ran.tmp updater-ran.txt\n");
            fs::permissions("Updrift", fs::perms::owner_all);
        }
        const std::string before = yxtest::ReadFile("client.log");
        EXPECT_EQ(HandOffZoneUpdate("127.0.0.1:7000 4001", record), present);
        LauncherChannel& channel = GetLauncherChannel();
        ASSERT_TRUE(channel.IsOpen());
        EXPECT_STREQ(channel.GetText(), "127.0.0.1:7000 4001");
        EXPECT_EQ(std::memcmp(channel.GetRecord(), record, sizeof record), 0);
        EXPECT_EQ(channel.GetState(), kLauncherStateTaken);
        const std::string added = yxtest::ReadFile("client.log").substr(before.size());
        if (present) {
            ASSERT_TRUE(WaitForFile("updater-ran.txt"));
            EXPECT_EQ(yxtest::ReadFile("updater-ran.txt"), "/u zoneupdate\n");
        } else {
            EXPECT_EQ(Count(added, "]cannot start Updrift.exe /u zoneupdate"), 1) << added;
        }
        channel.Close();
    }
    platform::SharedMemory::Remove(kLauncherBlockName);
}

// Every client run (the replay player's too, which starts none of the
// program's entry) registers the crash report, with the program's version
// word, in the folder it runs in.
TEST_F(ClientRunTest, TheClientRunRegistersTheCrashReport) {
    g_UpdateConfig.version = 0x02030405u;
    g_loopResult = kLoopQuit;
    EXPECT_EQ(RunClient(FakeLoop), kLoopQuit);
    EXPECT_EQ(fs::path(CrashReportFilePath()), dir_.path() / "crashinfo.bin");
    CrashBlockView block;
    ASSERT_TRUE(ReadCrashBlock(CrashReportBlock(), &block));
    EXPECT_EQ(block.major, 2);
    EXPECT_EQ(block.minor, 3);
    g_UpdateConfig = UpdateConfig{};
}

TEST_F(ClientRunTest, TestZoneSwitchChoosesTheClientRun) {
    yxtest::WriteFile("update.cfg", "ver=1.0.0.1\n");
    struct Case { const char* commandLine; bool launcher; unsigned mode; int startClients; };
    const Case cases[] = {
        {"yxwq -testzone", false, 1, 1},
        {"yxwq -testzone", true, 1, 1},
        {"yxwq -play -testzone", true, 1, 1},
        {"yxwq -play", true, 0, 1},
        {"yxwq", true, 0, 0},
        {"yxwq", false, 0, 1},
    };
    g_loopResult = kLoopQuit;
    for (const Case& c : cases) {
        SetLaunchMode(0);
        fs::remove_all("tallorerror");
        if (c.launcher) Program("tallorerror/launcher.exe", "1.0.0.1");
        g_loopRuns = 0;
        const std::string before = yxtest::ReadFile("client.log");
        EXPECT_EQ(ClientMain(c.commandLine, FakeLoop), kLoopQuit) << c.commandLine;
        EXPECT_EQ(g_loopRuns, 1) << c.commandLine;
        EXPECT_EQ(GetLaunchMode(), c.mode) << c.commandLine;
        const std::string added = yxtest::ReadFile("client.log").substr(before.size());
        EXPECT_EQ(Count(added, "]Start Client"), c.startClients) << c.commandLine;
    }
    SetLaunchMode(0);
}

}  // namespace
