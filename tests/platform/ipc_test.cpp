#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/lock_file.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "tests/support/test_support.h"

namespace {

// The process id keeps two runs on one machine from meeting in the same named block.
std::string UniqueName(const char* tag) {
    return std::string("YxTest_") + tag + "_" + std::to_string(platform::ProcessId());
}

TEST(SharedMemory, TwoOpensSeeTheSameBytes) {
    const std::string name = UniqueName("Local\\Block");
    platform::SharedMemory a, b;
    ASSERT_TRUE(a.Open(name, 2198)) << a.Error();
    EXPECT_TRUE(a.created());
    ASSERT_TRUE(b.Open(name, 2198)) << b.Error();
    EXPECT_FALSE(b.created());
    auto* pa = static_cast<unsigned char*>(a.data());
    auto* pb = static_cast<unsigned char*>(b.data());
    EXPECT_EQ(pa[2197], 0);  // a new block is zeroed
    // Nine bytes are the eight characters and the terminator, which the string comparison through
    // the other view needs.
    std::memcpy(pa + 446, "hand-off", 9);
    EXPECT_STREQ(reinterpret_cast<char*>(pb + 446), "hand-off");
    // Closing one view must leave the other mapped and its bytes intact.
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_STREQ(reinterpret_cast<char*>(pb + 446), "hand-off");
    EXPECT_TRUE(platform::SharedMemory::Remove(name));
}

TEST(SharedMemory, SmallerExistingBlockIsGrownAndModesHold) {
    const std::string name = UniqueName("grow");
    platform::SharedMemory small, big, excl, missing;
    ASSERT_TRUE(small.Open(name, 100));
    ASSERT_TRUE(big.Open(name, 4096));
    static_cast<char*>(big.data())[4095] = 7;  // must not fault
    EXPECT_EQ(static_cast<char*>(big.data())[4095], 7);
    // CreateNew fails because the name exists, although 10 bytes would fit in the grown block.
    EXPECT_FALSE(excl.Open(name, 10, platform::SharedMemory::Mode::CreateNew));
    EXPECT_FALSE(missing.Open(UniqueName("absent"), 10, platform::SharedMemory::Mode::OpenExisting));
    EXPECT_FALSE(missing.Open("", 10));
    EXPECT_TRUE(platform::SharedMemory::Remove(name));
    // Both kinds of slash inside the name become underscores, and one leading slash is added.
    EXPECT_EQ(platform::SharedMemory::PosixName("Local\\a/b"), "/Local_a_b");
}

TEST(LockFile, SecondHolderIsRefused) {
    yxtest::TempDir dir;
    const std::string path = (dir / "instance.lock").string();
    platform::LockFile first, second;
    ASSERT_TRUE(first.Acquire(path)) << first.Error();
    EXPECT_FALSE(second.Acquire(path));
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_TRUE(second.Acquire(path));
    platform::LockFile nowhere;
    EXPECT_FALSE(nowhere.Acquire((dir / "no" / "such.lock").string()));
}

TEST(Process, CommandLinesSplitAsWindowsDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"Updrift.exe /u zoneupdate", {"Updrift.exe", "/u", "zoneupdate"}},
        {"  a   b  ", {"a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -s", {"C:\\Program Files\\x.exe", "-s"}},
        {"a\\\\b c\\d", {"a\\\\b", "c\\d"}},
        {"\"a\\\"b\" c", {"a\"b", "c"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\" e", {"", "e"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, MissingProgramReturnsFalse) {
    EXPECT_FALSE(platform::RunProgram("no_such_program_yx.exe /u zoneupdate"));
    EXPECT_FALSE(platform::RunProgram("tallorerror\\launcher.exe"));
    EXPECT_FALSE(platform::RunProgram(""));
    EXPECT_FALSE(platform::RunProgram("   "));
}

TEST(Process, RunsExeNameAsTheLinuxProgramWithoutWaiting) {
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "Tools");
    const auto script = dir / "Tools" / "Helper";
    const auto out = dir / "out.txt";
    // The script writes to a temporary name and renames it, so the output file is complete as soon
    // as it exists.
    yxtest::WriteFile(script, "#!/bin/sh\necho \"$1|$2\" > \"$3.tmp\" && mv \"$3.tmp\" \"$3\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Backslashes, wrong letter case and the .exe ending must all still lead to Tools/Helper.
    std::string line = dir.str() + "\\tools\\HELPER.exe /u \"two words\" \"" + out.string() + "\"";
    ASSERT_TRUE(platform::RunProgram(line));
    // RunProgram does not wait for the script, so poll for up to 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
        struct timespec ts{0, 10 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    EXPECT_EQ(yxtest::ReadFile(out), "/u|two words\n");
    // A file that is not executable is not a program.
    yxtest::WriteFile(dir / "plain.exe", "text");
    EXPECT_FALSE(platform::RunProgram(dir.str() + "/plain.exe"));
}

TEST(Process, OwnPlaceAndWorkingFolder) {
    EXPECT_GT(platform::ProcessId(), 0);
    std::string exe = platform::ProgramPath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(std::filesystem::exists(exe));
    EXPECT_EQ(platform::ProgramFolder(), std::filesystem::path(exe).parent_path().string());
    EXPECT_EQ(platform::ProgramFileName(), "platform_tests");
    EXPECT_FALSE(platform::OpenUrl(""));
    yxtest::TempDir dir;
    std::filesystem::create_directories(dir / "Game");
    std::string before = platform::GetCurrentDir();
    ASSERT_TRUE(platform::SetCurrentDir(dir.str() + "\\GAME"));
    // canonical resolves symbolic links in the temporary path, as the system does when it reports
    // the working folder.
    EXPECT_EQ(std::filesystem::path(platform::GetCurrentDir()), std::filesystem::canonical(dir / "Game"));
    EXPECT_FALSE(platform::SetCurrentDir(dir.str() + "/none"));
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_TRUE(platform::SetCurrentDir(before));
}

}  // namespace
