/*
 * Covers where script files are read from: packages first, then the disk, with a separate road
 * that uses the disk alone. Each package test writes a package into the test directory and
 * constructs a FileMgr over it. The host and the loaders are never handed that manager; they find
 * it through its global instance, so it must outlive the reads. The last test runs with no manager
 * at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/file_mgr.h"
#include "core/log.h"
#include "core/package.h"
#include "tests/support/logged_test.h"
#include "tests/support/test_support.h"
#include "ui/script/script_host.h"
#include "ui/script/script_value.h"

namespace {

class GameFileTest : public yxtest::LoggedTest {
protected:
    // Writes the name and content pairs into script.pak in the test directory and returns its
    // path. Finish has to succeed before a FileMgr opens the package.
    std::string Pack(const std::vector<std::pair<std::string, std::string>>& files) {
        std::string path = (dir_ / "script.pak").string();
        PackageWriter w;
        EXPECT_TRUE(w.Open(path.c_str()));
        for (auto& [name, bytes] : files) EXPECT_TRUE(PackageAddFile(&w, name, bytes));
        EXPECT_TRUE(w.Finish());
        return path;
    }
};

TEST_F(GameFileTest, ScriptsComeFromPackagesBeforeTheDisk) {
    std::string pak = Pack({{"res\\uires\\ui.lua", "where = 'package'"}, {"res\\empty.lua", ""}});
    yxtest::WriteFile(dir_ / "disk.lua", "where = 'disk'");
    FileMgr mgr(std::vector<std::string>{pak});
    ScriptHost host;
    // Any case and either separator finds the package entry.
    ASSERT_EQ(0, host.DoFile("RES/UIRES/UI.lua"));
    ScriptString where("where");
    where.ReadGlobal(host);
    EXPECT_EQ("package", where.GetString());
    ASSERT_EQ(0, host.DoFile((dir_ / "disk.lua").string().c_str()));
    where.ReadGlobal(host);
    // The path exists only in the package, so the disk road finds nothing. A missing file still
    // gives 0, which is why the return value alone proves little and the global has to be checked.
    EXPECT_EQ("disk", where.GetString());
    // The disk road passes the packages by.
    EXPECT_EQ(0, host.DoDiskFile("res/uires/ui.lua"));
    ASSERT_EQ(0, host.DoDiskFile((dir_ / "disk.lua").string().c_str()));
    // Overwriting the global first shows that the next DoDiskFile really runs the file again,
    // since "disk" was already there.
    EXPECT_EQ(0, host.DoString("where = 'reset'"));
    ASSERT_EQ(0, host.DoDiskFile((dir_ / "disk.lua").string().c_str()));
    where.ReadGlobal(host);
    EXPECT_EQ("disk", where.GetString());
    std::string text = "x";
    // An empty entry is a success with empty text, unlike a missing one, which gives false and a
    // log line.
    EXPECT_TRUE(ReadGameFile("res\\empty.lua", text));
    EXPECT_EQ("", text);
    EXPECT_FALSE(ReadGameFile("res\\none.lua", text));
    EXPECT_NE(std::string::npos, Log().find("res\\none.lua open error"));
    // Every pooled file object is free again.
    for (int i = 0; i < FileMgr::kPoolSize; ++i) EXPECT_TRUE(mgr.PackPoolObject(i).IsFree());
}

TEST_F(GameFileTest, LoadScriptGlobalReadsThroughTheFileManager) {
    std::string pak = Pack({{"cfg\\conf.lua", "conf = {size = 4}"}});
    FileMgr mgr(std::vector<std::string>{pak});
    ScriptTable conf("conf");
    ASSERT_TRUE(LoadScriptGlobal("cfg/conf.lua", &conf));
    EXPECT_EQ(4, conf.GetIntOf("size"));
}

TEST_F(GameFileTest, WithoutAFileManagerTheDiskServes) {
    // This holds only if the managers of earlier tests cleared the instance when they were
    // destroyed.
    ASSERT_EQ(nullptr, FileMgr::Instance());
    yxtest::WriteFile(dir_ / "a.lua", std::string("ab\0c", 4));
    std::string text;
    ASSERT_TRUE(ReadGameFile((dir_ / "a.lua").string().c_str(), text));
    // All four bytes arrive, including the zero byte and the one behind it.
    EXPECT_EQ(std::string("ab\0c", 4), text);
    EXPECT_FALSE(ReadGameFile(nullptr, text));
    EXPECT_FALSE(ReadGameFile((dir_ / "none.lua").string().c_str(), text));
}

}  // namespace
