/*
 * Checks the file layer that lets paths in Windows style, with backslashes and any letter case,
 * reach files on a case-sensitive file system. The fixture builds a small tree with mixed-case
 * names for each test; the tests then ask for it in other spellings. Files are often created or
 * read through the standard library or test helpers, bypassing the platform calls, so that the two
 * views can be compared. The last test handles path strings alone and needs no tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/fs.h"
#include "tests/support/test_support.h"

namespace {

class FsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "ResBin" / "Sub");
        yxtest::WriteFile(dir / "ResBin" / "ov_Music.bin", "music");
        yxtest::WriteFile(dir / "ResBin" / "Sub" / "Data.TXT", "data");
        // Kept as a plain string so tests can append either kind of separator, which a filesystem
        // path join would not show.
        root = dir.str();
    }
    yxtest::TempDir dir;
    std::string root;
};

TEST_F(FsTest, ResolvesAnySpellingToTheOneFile) {
    const std::string want = root + "/ResBin/ov_Music.bin";
    const char* spellings[] = {
        "resbin\\ov_music.bin", "RESBIN/OV_MUSIC.BIN", "resbin/ov_music.bin",
        "ResBin/ov_Music.bin",  "resbin\\\\OV_music.bin", "RESBIN/Sub/../ov_music.BIN",
        "./resbin/./ov_music.bin",
    };
    for (const char* s : spellings) {
        std::string out;
        EXPECT_TRUE(platform::ResolvePath(root + "/" + s, &out)) << s;
        // The resolved path may still hold "." or ".." parts, so it is flattened before the
        // comparison.
        std::string canonical = std::filesystem::weakly_canonical(out).string();
        EXPECT_EQ(canonical, want) << s;
        // 5 is the length of "music", which shows that FileSize resolves the spelling itself.
        EXPECT_EQ(platform::FileSize(root + "/" + s), 5) << s;
    }
    EXPECT_EQ(platform::ResolvePath(root + "\\RESBIN\\SUB\\data.txt"), root + "/ResBin/Sub/Data.TXT");
}

TEST_F(FsTest, MissingPartsKeepTheResolvedPrefix) {
    std::string out;
    EXPECT_FALSE(platform::ResolvePath(root + "/RESBIN/missing/File.bin", &out));
    // The part that exists gets its real spelling, RESBIN to ResBin, and the rest stays as asked,
    // so the path can serve for creating a new file.
    EXPECT_EQ(out, root + "/ResBin/missing/File.bin");
    EXPECT_FALSE(platform::PathExists(root + "/resbin/nothing.bin"));
    // Missing files give -1, which keeps them apart from empty files of size 0.
    EXPECT_EQ(platform::FileSize(root + "/resbin/nothing.bin"), -1);
    // ".." leaves the folder: what lies above must exist in that spelling.
    EXPECT_FALSE(platform::ResolvePath(root + "/resbin/../../no_such_folder_here/x", &out));
    EXPECT_FALSE(platform::PathExists(""));
}

TEST_F(FsTest, NewFilesAreFoundAfterTheFolderWasCached) {
    // This failed lookup comes first on purpose: the file is then added and later removed behind
    // the platform layer's back, and an outdated folder listing would give the wrong answer both
    // times.
    EXPECT_FALSE(platform::PathExists(root + "/resbin/NEW.bin"));
    yxtest::WriteFile(dir / "ResBin" / "new.bin", "x");
    EXPECT_TRUE(platform::PathExists(root + "/resbin/NEW.bin"));
    std::filesystem::remove(dir / "ResBin" / "new.bin");
    EXPECT_FALSE(platform::PathExists(root + "/resbin/NEW.bin"));
}

TEST_F(FsTest, GbkTrailBytesAreNotFolded) {
    // 0xC4 0x41 and 0xC4 0x61 are two different characters, not one in two cases.
    std::string upper = std::string("\xC4\x41") + ".txt";
    std::string lower = std::string("\xC4\x61") + ".txt";
    yxtest::WriteFile(dir / upper, "u");
    // The exact name is found, so the miss below is due to the changed trail byte alone.
    EXPECT_TRUE(platform::PathExists(root + "/" + upper));
    EXPECT_FALSE(platform::PathExists(root + "/" + lower));
}

TEST_F(FsTest, ListMoveCopyDeleteAndAttributes) {
    bool ok = false;
    auto entries = platform::ListDir(root + "/RESBIN", &ok);
    ASSERT_TRUE(ok);
    // Must stop on a wrong count, as the entries are indexed next.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Sub");
    EXPECT_TRUE(entries[0].isDir);
    EXPECT_EQ(entries[1].name, "ov_Music.bin");
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_GT(entries[1].mtime, 0);
    // ok is still true from the first listing, so the call has to set it to false itself.
    platform::ListDir(root + "/none", &ok);
    EXPECT_FALSE(ok);

    yxtest::WriteFile(dir / "target.bin", "old");
    // The target exists as target.bin and is named as TARGET.bin: the move must replace that file,
    // not add a second one in the other spelling.
    ASSERT_TRUE(platform::MoveFile(root + "/resbin/OV_MUSIC.bin", root + "/TARGET.bin"));
    EXPECT_EQ(yxtest::ReadFile(dir / "target.bin"), "music");
    EXPECT_FALSE(platform::PathExists(root + "/resbin/ov_music.bin"));

    ASSERT_TRUE(platform::CopyFile(root + "/target.bin", root + "/copy.bin"));
    // Takes away write permission, so that the owner's write bit checked below can only come from
    // SetNormalAttributes.
    chmod((dir / "copy.bin").c_str(), 0444);
    EXPECT_TRUE(platform::SetNormalAttributes(root + "/COPY.bin"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "copy.bin").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_TRUE(platform::DeleteFile(root + "/Copy.BIN"));
    // The second delete fails because the first one really removed the file.
    EXPECT_FALSE(platform::DeleteFile(root + "/copy.bin"));

    ASSERT_TRUE(platform::MakeDirs(root + "\\a\\b\\c"));
    EXPECT_TRUE(platform::IsDirectory(root + "/A/B/C"));
    // The folder still holds b and c, so this needs a recursive removal.
    EXPECT_TRUE(platform::RemoveTree(root + "/a"));
    EXPECT_FALSE(platform::IsDirectory(root + "/a"));
}

TEST_F(FsTest, AtomicWriteReplacesWholeFile) {
    const std::string path = root + "/atomic.txt";
    ASSERT_TRUE(platform::WriteFileAtomic(path, "first"));
    ASSERT_TRUE(platform::WriteFileAtomic(path, "second"));
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
    EXPECT_EQ(bytes, "second");
    // The two entries are ResBin from SetUp and atomic.txt.
    EXPECT_EQ(platform::ListDir(root).size(), 2u);  // no temporary left behind
    // Missing parent folders are not created; the write fails.
    EXPECT_FALSE(platform::WriteFileAtomic(root + "/no/such/folder/x", "y"));
}

TEST(FsPaths, NormaliseAndTemp) {
    // A run of separators of either kind becomes a single slash.
    EXPECT_EQ(platform::NormalizeSeparators("a\\\\b//c\\d"), "a/b/c/d");
    // A GBK character whose trail byte is 0x5C keeps it ("\xD5\x5C" is one character).
    EXPECT_EQ(platform::NormalizeSeparators("map\\\xD5\x5C\\a"), "map/\xD5\x5C/a");
    // The first 0x5C belongs to the character begun by 0xD5; the two after it are real separators
    // and collapse into one slash.
    EXPECT_EQ(platform::NormalizeSeparators("\xD5\x5C\x5C\x5C"), "\xD5\x5C/");
    std::string t1 = platform::MakeTempPath("yx");
    std::string t2 = platform::MakeTempPath("yx");
    // The same prefix twice must still give two names, or two users of temporary files would
    // collide.
    EXPECT_NE(t1, t2);
    // rfind with start 0 can match only at the beginning, so this tests that the path starts with
    // the temporary folder.
    EXPECT_EQ(t1.rfind(platform::TempFolder(), 0), 0u);
}

}  // namespace
