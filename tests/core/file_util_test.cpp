/*
 * Checks text trimming, version numbers, the session log and the file and folder helpers. A
 * version travels as one decimal number, which GetFileVersionCode takes from a text mark inside a
 * file and FormatVersionNumber turns into display text. The disk tests work in temporary folders
 * and mix separators and letter case on purpose, since the helpers take game-style paths.
 */
#include "core/file_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(TrimWhitespace, Cases) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {{"   ", ""}, {" \t a b \r\n", "a b"}, {"x", "x"}, {"", ""}};
    for (const Case& c : cases) {
        char buf[32];
        // Trimming happens in place and returns the new length, so each case is copied into a
        // writable buffer.
        std::strcpy(buf, c.in);
        EXPECT_EQ(TrimWhitespace(buf), static_cast<int>(std::strlen(c.out)));
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(VersionText, Cases) {
    struct Case { int major, minor, build, revision; const char* text; };
    // The build number selects the stage word: 5 gives Alpha5, 150 gives Beta50 and 250 gives
    // Release50. A revision other than 0 is added with three digits, so 7 becomes Build007.
    const Case cases[] = {
        {1, 2, 150, 7, "1.02Beta50Build007"},
        {2, 10, 200, 0, "2.10正式版"},
        {3, 5, 5, 120, "3.05Alpha5Build120"},
        {1, 0, 250, 10, "1.00Release50Build010"},
        {1, 1, 300, 0, "1.01Version300"},
    };
    for (const Case& c : cases) {
        int code = c.major * 100000000 + c.minor * 1000000 + c.build * 1000 + c.revision;
        EXPECT_EQ(FormatVersionNumber(code), c.text);
    }
    // -1 is the code for no version found, and its text is empty.
    EXPECT_EQ(FormatVersionNumber(-1), "");
    EXPECT_EQ(GetFileVersionCode("/etc/hostname"), -1);
    EXPECT_EQ(FormatVersionText("/no/such/file"), "");
    // /proc/self/exe is this test program, which carries the mark 2.3.4.5.
    EXPECT_EQ(GetFileVersionCode("/proc/self/exe"), 2 * 100000000 + 3 * 1000000 + 4 * 1000 + 5);
    EXPECT_NE(BuildInfoText().find("2.03Alpha4Build005"), std::string::npos);
}

TEST(VersionMark, FoundWhereverItStandsAndNeverTheBareKey) {
    using namespace std::string_literals;
    const std::string key = "YXFILEVERSION=";
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // The s suffix keeps the zero bytes inside the literals, and "\x7F" stands apart because the E
    // of ELF would be read as another hex digit. In the last two cases the filler puts the
    // 65536-byte border inside the key or after "2.1"; stopping at that border would lose the mark
    // or read a wrong number. A number may end at a zero byte or at the end of the file.
    const Case cases[] = {
        {"the reader's own search key comes first", "\x7F" "ELF"s + key + "\0pad"s + key + "1.2.150.7\0"s, 102150007},
        {"a damaged mark is passed over", key + "bad\0"s + key + "3.5.5.120"s, 305005120},
        {"a part above 65535", key + "1.65536.0.0\0"s, -1},
        {"digits run on", key + "1.2.3.45x"s, -1},
        {"no mark", "just bytes"s, -1},
        {"across two read blocks", std::string(65536 - 5, 'x') + key + "2.10.200.0\0"s, 210200000},
        {"text across two read blocks", std::string(65536 - key.size() - 3, 'x') + key + "2.10.200.0"s, 210200000},
    };
    yxtest::TempDir dir;
    for (const Case& c : cases) {
        const fs::path p = dir / "prog";
        yxtest::WriteFile(p, c.bytes);
        EXPECT_EQ(GetFileVersionCode(p.string().c_str()), c.code) << c.what;
    }
    // The path given is the file read, not the running program.
    const fs::path other = dir / "other";
    yxtest::WriteFile(other, key + "9.8.7.6");
    EXPECT_EQ(GetFileVersionCode(other.string().c_str()), 908007006);
}

TEST(SessionLog, StartsAnewAboveTenMegabytes) {
    yxtest::TempDir dir;
    // The limit itself is still allowed: a file of exactly kMaxSize bytes is appended to, and one
    // byte more starts a new one.
    for (long long size : {SessionLog::kMaxSize, SessionLog::kMaxSize + 1}) {
        fs::path p = dir / "s.log";
        fs::remove(p);
        {
            std::ofstream f(p, std::ios::binary);
            // Writing a single byte at size - 1 gives the file its full length without writing
            // megabytes.
            f.seekp(size - 1);
            f.put('x');
        }
        {
            // The block ends the session before the file is measured, so the closing line is
            // already in it.
            SessionLog log(p.string().c_str());
            ASSERT_TRUE(log.IsOpen());
            log.Write("line");
        }
        long long after = static_cast<long long>(fs::file_size(p));
        if (size == SessionLog::kMaxSize)
            EXPECT_GT(after, size);
        else
            EXPECT_LT(after, 1000);
        std::string text = yxtest::ReadFile(p);
        // Write puts a prefix ending in ']' before the text and a line feed after it.
        EXPECT_NE(text.find("]line\n"), std::string::npos);
        EXPECT_NE(text.find("开始记录本次LOG!"), std::string::npos);
        EXPECT_NE(text.find("结束记录本次LOG!"), std::string::npos);
    }
}

TEST(FolderTrees, CopyAndDelete) {
    yxtest::TempDir dir;
    yxtest::WriteFile(dir / "src/a.txt", "a");
    yxtest::WriteFile(dir / "src/sub/b.txt", "b");
    yxtest::WriteFile(dir / "src/.hidden", "h");
    // The destination comes first and the source second, as in the other copy and move helpers
    // here.
    ASSERT_TRUE(CopyDirectoryTree((dir.str() + "\\dst").c_str(), (dir.str() + "\\src").c_str()));
    EXPECT_EQ(yxtest::ReadFile(dir / "dst/sub/b.txt"), "b");
    // Names starting with a dot are not copied.
    EXPECT_FALSE(fs::exists(dir / "dst/.hidden"));
    // A read-only file must not stop the deletion of the tree.
    fs::permissions(dir / "dst/a.txt", fs::perms::owner_read);
    EXPECT_EQ(DeleteDirectoryTree((dir.str() + "/dst").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "dst"));
    EXPECT_EQ(DeleteDirectoryTree((dir.str() + "/none").c_str()), -1);
    EXPECT_FALSE(CopyDirectoryTree((dir.str() + "/x").c_str(), (dir.str() + "/none").c_str()));
}

TEST(FileHelpers, CopyReplaceDeleteLength) {
    yxtest::TempDir dir;
    yxtest::WriteFile(dir / "a.txt", "12345");
    EXPECT_EQ(GetFileLength((dir.str() + "/A.TXT").c_str()), 5);
    EXPECT_EQ(GetFileLength((dir.str() + "/none").c_str()), 0);
    // The folders deep and er do not exist yet; the copy creates them.
    ASSERT_TRUE(CopyFileWithDirs((dir.str() + "\\deep\\er\\b.txt").c_str(), (dir.str() + "/a.txt").c_str()));
    EXPECT_EQ(yxtest::ReadFile(dir / "deep/er/b.txt"), "12345");
    yxtest::WriteFile(dir / "c.txt", "new");
    // The target already exists and is overwritten, and the source is gone afterwards.
    ASSERT_TRUE(ReplaceFileByMove((dir.str() + "/deep/er/b.txt").c_str(), (dir.str() + "/c.txt").c_str()));
    EXPECT_EQ(yxtest::ReadFile(dir / "deep/er/b.txt"), "new");
    EXPECT_FALSE(fs::exists(dir / "c.txt"));
    ForceDeleteFile((dir.str() + "/deep/er/b.txt").c_str());
    EXPECT_FALSE(fs::exists(dir / "deep/er/b.txt"));
    // The blank at the end is dropped and does not become part of the folder name.
    MakeDirs((dir.str() + "/m1/m2 ").c_str());
    EXPECT_TRUE(fs::is_directory(dir / "m1/m2"));
    std::ofstream out;
    // Creates the missing folder rec before opening the file in it.
    OpenOutFileWithDirs(out, (dir.str() + "\\rec\\r.rep").c_str(), std::ios::binary);
    EXPECT_TRUE(out.is_open());
}

}  // namespace
