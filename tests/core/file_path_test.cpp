/*
 * Checks the functions that split, hash and normalize game paths, and the disk helpers that accept
 * such paths. Both '\' and '/' separate folders, and a two-byte GBK character is stepped over
 * whole, so a trail byte equal to '\' does not split a name. Some functions come in a string form
 * and a buffer form, and these differ in places, as the extension cases show.
 */
#include "core/file_path.h"

#include <gtest/gtest.h>

#include "core/disk_path.h"
#include "tests/support/test_support.h"

namespace {

TEST(PathFunctions, Cases) {
    struct Case { const char* path; const char* name; const char* title; const char* dir; const char* ext; };
    const Case cases[] = {
        {"a\\b/c.txt", "c.txt", "c", "a\\b/", ".txt"},
        {"c.tar.gz", "c.tar.gz", "c.tar", "", ".gz"},
        {"dir.v2\\file", "file", "file", "dir.v2\\", ".v2\\file"},
        {"noext", "noext", "noext", "", ""},
        // 0xD5 0x5C is one GBK character: its trail byte is no separator.
        {"map\\\xD5\x5C.gsm", "\xD5\x5C.gsm", "\xD5\x5C", "map\\", ".gsm"},
        {"\xD5\x5C", "\xD5\x5C", "\xD5\x5C", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPathFileName(std::string(c.path)), c.name) << c.path;
        EXPECT_EQ(GetPathTitle(std::string(c.path)), c.title) << c.path;
        EXPECT_EQ(GetPathDir(std::string(c.path)), c.dir) << c.path;
        // The extension runs from the last '.' of the whole path, even one in a folder name:
        // "dir.v2\file" gives ".v2\file".
        EXPECT_EQ(GetPathExt(std::string(c.path)), c.ext) << c.path;
        char buf[64];
        GetPathFileName(buf, sizeof buf, c.path);
        EXPECT_STREQ(buf, c.name);
        GetPathDir(buf, sizeof buf, c.path);
        EXPECT_STREQ(buf, c.dir);
    }
    EXPECT_EQ(GetPathDirOrDot("file.txt"), ".\\");
    EXPECT_EQ(GetPathDirOrDot("a/file.txt"), "a/");
    EXPECT_EQ(PathNameOffset("ab\\cd"), 3);
    EXPECT_EQ(PathNameOffset("abcd"), 0);
    char buf[8];
    GetPathTitle(buf, sizeof buf, "dir.v2\\file");  // the last '.' stands before the name
    EXPECT_STREQ(buf, "");
    // The buffer form leaves the dot out; the string form above keeps it.
    GetPathExt(buf, sizeof buf, "x.lua");
    EXPECT_STREQ(buf, "lua");
    // The size includes the terminator, so 4 leaves room for three characters.
    GetPathFileName(buf, 4, "a\\longname");
    EXPECT_STREQ(buf, "lon");
}

TEST(PathFunctions, HashIgnoresCase) {
    EXPECT_EQ(PathHashNoCase("Res\\A.lua"), PathHashNoCase("res\\a.lua"));
    EXPECT_EQ(PathHashNoCase("ab"), static_cast<uint32_t>('a' + ('b' << 8)));
    EXPECT_EQ(PathHashNoCase("\xFF"), 0xFFFFFFFFu);  // bytes count as signed
    // Each byte is added at shift 0, 8, 16 or 24 in turn, so the fifth one, 'e', lands on shift 0
    // again.
    EXPECT_EQ(PathHashNoCase("abcde"), static_cast<uint32_t>('a' + ('b' << 8) + ('c' << 16) + ('d' << 24) + 'e'));
}

TEST(PathFunctions, PackageKeys) {
    EXPECT_EQ(NormalizePackagePath("RES/UIRES\\Main.LUA"), "res\\uires\\main.lua");
    // The ".\" stays in the key; only case and separators are changed.
    EXPECT_EQ(NormalizePackagePath(".\\a"), ".\\a");
    // A trail byte in 'A'..'Z' stays as it is; the lead byte is no letter.
    EXPECT_EQ(NormalizePackagePath("\x81\x41Z"), "\x81\x41z");
    EXPECT_EQ(ToSlashPath("a\\\xD5\x5C\\b"), "a/\xD5\x5C/b");
}

TEST(PathFunctions, CreatePathDirsAndExists) {
    yxtest::TempDir dir;
    // The last part counts as a file name, so only Shots and 2024 are created.
    std::string file = dir.str() + "\\Shots\\2024\\a.jpg";
    CreatePathDirs(file.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Shots/2024"));
    EXPECT_TRUE(DiskPathExists((dir.str() + "/SHOTS").c_str()));
    EXPECT_FALSE(DiskPathExists((dir.str() + "/nope").c_str()));
    EXPECT_FALSE(DiskPathExists(""));
}

}  // namespace
