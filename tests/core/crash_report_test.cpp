/*
 * Tests the crash report from two sides. The first two tests fill the block in this process and
 * read it back through ReadCrashBlock; both work on the one block that CrashReportBlock returns,
 * so each creates it anew first. The last test starts crash_child, lets it die of a real fault,
 * and then checks the two files left in its folder: the block in crashinfo.bin and the readable
 * crash.txt.
 */
#include "core/crash_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "tests/core/core_test_util.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::string s = yxtest::ReadFile(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The child's exit status, from a shell that execs it.
int RunChild(const fs::path& folder, const char* mode, const std::string& user) {
    fs::path child = yxtest::BuildDir() / "tests" / "core" / "crash_child";
    // The sanitizer must not take the fault first: the client's handler runs,
    // then the signal ends the child.
    std::string cmd = "cd " + coretest::Q(folder) +
                      " && exec env ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:detect_leaks=0 " + coretest::Q(child) +
                      " " + coretest::Q(folder) + " " + mode + " " + user + " >/dev/null 2>&1";
    // Because the shell execs, the status is that of the child itself and a fatal signal shows up
    // in WIFSIGNALED. A shell that stayed in between would report it as an ordinary exit code, 128
    // + 11 = 139.
    return std::system(cmd.c_str());
}

}  // namespace

TEST(CrashReport, BlockFromRegistration) {
    ASSERT_TRUE(CreateCrashReportBlock("YxWq", "YxStarwick", "/game/yxwq", "yxwq.exe", 2, 3, 4005, true, true, 2052, 0,
                                       0));
    // 80 characters are more than the name field holds; the reader below gives back the first 59.
    SetCrashReportUser(77, std::string(80, 'u').c_str());
    const std::vector<uint8_t>& b = CrashReportBlock();
    CrashBlockView v;
    ASSERT_TRUE(ReadCrashBlock(b, &v));
    EXPECT_EQ(v.size, b.size());
    EXPECT_EQ(v.major, 2);
    EXPECT_EQ(v.minor, 3);
    EXPECT_EQ(v.build, 4005u);
    EXPECT_EQ(v.userId, 77);
    EXPECT_EQ(v.userName, std::string(59, 'u'));
    EXPECT_EQ(v.strings[0], "YxWq");
    EXPECT_EQ(v.strings[1], "YxStarwick");
    EXPECT_EQ(v.strings[2], "/game/yxwq");
    EXPECT_EQ(v.strings[3], "yxwq.exe");
    EXPECT_FALSE(v.strings[4].empty());
    EXPECT_EQ(bytes::LoadLe32(b.data() + crashblock::kModuleOffset), 1u);
    EXPECT_EQ(bytes::LoadLe32(b.data() + crashblock::kLanguage), 2052u);
    EXPECT_EQ(b[crashblock::kFlag1], 1);
    EXPECT_EQ(b[crashblock::kFlag2], 1);
    // GBK names are stored as UTF-16.
    SetCrashReportUser(78, "玩家");
    ASSERT_TRUE(ReadCrashBlock(CrashReportBlock(), &v));
    // The reader returns the name as UTF-8, three bytes for each of the two characters.
    EXPECT_EQ(v.userName, "\xE7\x8E\xA9\xE5\xAE\xB6");
    // An empty name keeps the one before.
    SetCrashReportUser(79, "");
    ASSERT_TRUE(ReadCrashBlock(CrashReportBlock(), &v));
    // The id is taken even when the empty name is ignored.
    EXPECT_EQ(v.userId, 79);
    EXPECT_EQ(v.userName, "\xE7\x8E\xA9\xE5\xAE\xB6");
}

TEST(CrashReport, ReaderRefusesDamagedBlocks) {
    CreateCrashReportBlock("a", "b", "c", "d", 1, 2, 3, true, true, 2052, 0, 0);
    // A copy, so the damage below does not touch the shared block.
    std::vector<uint8_t> b = CrashReportBlock();
    CrashBlockView v;
    std::vector<uint8_t> shortBlock(b.begin(), b.begin() + 100);
    EXPECT_FALSE(ReadCrashBlock(shortBlock, &v));
    std::vector<uint8_t> badOffset = b;
    // The first string's offset now points far past the end of the block.
    bytes::StoreLe32(badOffset.data() + crashblock::kStringOffsets, 0xFFFFFF);
    EXPECT_FALSE(ReadCrashBlock(badOffset, &v));
    std::vector<uint8_t> badSize = b;
    // The size stored in the block must equal the byte count exactly, so one byte too many is
    // enough for a refusal.
    badSize.push_back(0);
    EXPECT_FALSE(ReadCrashBlock(badSize, &v));
}

TEST(CrashReport, CrashingChildrenLeaveReports) {
    const fs::path crashwen = yxtest::GameDir() / "crashwen";
    ASSERT_TRUE(fs::exists(crashwen)) << crashwen;
    ASSERT_TRUE(fs::exists(yxtest::BuildDir() / "tests" / "core" / "crash_child"));
    struct Case {
        const char* mode;
        bool overflow;
    };
    for (const Case& c : {Case{"null", false}, Case{"overflow", true}}) {
        SCOPED_TRACE(c.mode);
        yxtest::TempDir dir;
        // A fresh folder for each case: files left by the first crash cannot satisfy the checks of
        // the second.
        fs::copy_file(crashwen, dir / "crashwen");
        const std::string user(80, 'p');
        int rc = RunChild(dir.path(), c.mode, user);
        // An ordinary exit, such as the child's 2 for missing arguments or 3 for a failed
        // registration, stops the test here.
        ASSERT_TRUE(WIFSIGNALED(rc)) << rc;
        EXPECT_EQ(WTERMSIG(rc), SIGSEGV);
        CrashBlockView v;
        ASSERT_TRUE(ReadCrashBlock(ReadBytes(dir / "crashinfo.bin"), &v));
        EXPECT_EQ(v.signal, SIGSEGV);
        EXPECT_EQ(v.major, 2);
        EXPECT_EQ(v.minor, 3);
        // The child registers 0x02030405: major 2, minor 3, and build 4 * 1000 + 5 = 4005.
        EXPECT_EQ(v.build, 4005u);
        EXPECT_EQ(v.userId, 4321);
        EXPECT_EQ(v.userName, std::string(59, 'p'));
        EXPECT_EQ(v.stackOverflow, c.overflow);
        if (!c.overflow) {
            EXPECT_EQ(v.faultAddress, 0u);
        }
        if (c.overflow) {
            // On Linux the main thread's id equals the process id, so a different id means another
            // thread faulted.
            EXPECT_NE(v.faultThread, v.processId);  // a worker thread
            // The stack grows downwards, so its limit is the lower address.
            EXPECT_LT(v.stackLimit, v.stackBase);
        }
        // The reporter ran and placed the fault in the child's program.
        std::string report = yxtest::ReadFile(dir / "crash.txt");
        EXPECT_NE(report.find("version: 2.3.4005"), std::string::npos) << report;
        EXPECT_NE(report.find("signal: 11"), std::string::npos) << report;
        EXPECT_NE(report.find("crash_child+0x"), std::string::npos) << report;
    }
}
