#include "app/client_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/log.h"
#include "app/launcher_channel.h"
#include "platform/clock.h"
#include "platform/shared_memory.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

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
    platform::ManualClock clock_;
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

}  // namespace
