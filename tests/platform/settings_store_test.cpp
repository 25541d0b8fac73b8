/*
 * Checks a store of named strings and numbers that is kept in a text file. Each change is written
 * out at once, so a second store opened on the same path shows what really reached the disk.
 * Damaged lines go to the diagnostic sink while the readable ones are still loaded, and a failed
 * write leaves the value in memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/settings_store.h"
#include "tests/support/test_support.h"

namespace {

TEST(SettingsStore, RoundTripWithCaseInsensitiveNames) {
    yxtest::TempDir dir;
    const std::string path = (dir / "registry.cfg").string();
    {
        platform::SettingsStore store(path);
        EXPECT_EQ(store.Count(), 0u);
        EXPECT_TRUE(store.SetString("Software\\Game\\LastServer", "区一"));
        EXPECT_TRUE(store.SetInt("Software\\Game\\Width", 1024));
        // The name contains the separator and the value a line break and a backslash, so all three
        // must be escaped to survive the line-based file.
        EXPECT_TRUE(store.SetString("odd=key", "line1\nline2\\end"));
        EXPECT_TRUE(store.SetInt("Negative", -5));
    }
    platform::SettingsStore again(path);
    EXPECT_EQ(again.GetString("software\\game\\lastserver"), "区一");
    EXPECT_EQ(again.GetInt("SOFTWARE\\GAME\\WIDTH"), 1024);
    EXPECT_EQ(again.GetString("odd=key"), "line1\nline2\\end");
    EXPECT_EQ(again.GetInt("negative", 0), -5);
    EXPECT_EQ(again.GetInt("missing", 42), 42);
    EXPECT_EQ(again.GetString("missing", "dflt"), "dflt");
    EXPECT_TRUE(again.Remove("NEGATIVE"));
    EXPECT_FALSE(again.Remove("negative"));
    platform::SettingsStore third(path);
    EXPECT_FALSE(third.Has("Negative"));
    // Four values were stored and one removed; the removal must have reached the file.
    EXPECT_EQ(third.Count(), 3u);
}

std::vector<std::string> g_reported;
// The sink is a plain function that cannot carry state, hence the list at file level, which the
// test clears first.
void Capture(const char* text) { g_reported.push_back(text); }

TEST(SettingsStore, DamagedFileKeepsItsGoodLines) {
    g_reported.clear();
    platform::SetDiagnosticSink(Capture);
    yxtest::TempDir dir;
    const std::string path = (dir / "registry.cfg").string();
    yxtest::WriteFile(path,
                      "good=1\r\n"
                      "no separator here\n"
                      "=empty name\n"
                      "bad\\escape=x\\q\n"
                      "# a comment\n"
                      "\n"
                      "number=12abc\n"
                      "huge=99999999999999\n"
                      "last=ok");
    platform::SettingsStore store;
    EXPECT_FALSE(store.Load(path));  // damaged lines reported
    // The sink is taken off before the assertions, so that a failing one cannot leave it installed
    // for later tests.
    platform::SetDiagnosticSink(nullptr);
    ASSERT_EQ(g_reported.size(), 3u);
    EXPECT_NE(g_reported[0].find("damaged line 2"), std::string::npos) << g_reported[0];
    EXPECT_NE(g_reported[2].find("damaged line 4"), std::string::npos) << g_reported[2];
    EXPECT_EQ(store.GetInt("good"), 1);
    EXPECT_EQ(store.GetString("last"), "ok");
    EXPECT_EQ(store.GetInt("number", -1), -1);  // not a whole number
    EXPECT_EQ(store.GetInt("huge", -1), -1);    // out of range
    // good, number, huge and last: a value that is no valid number still counts as a stored
    // string.
    EXPECT_EQ(store.Count(), 4u);
    // Writing again produces a clean file.
    EXPECT_TRUE(store.SetInt("good", 2));
    platform::SettingsStore clean;
    EXPECT_TRUE(clean.Load(path));
    EXPECT_EQ(clean.GetInt("good"), 2);
}

TEST(SettingsStore, MissingFileIsEmptyAndUnwritableFolderFails) {
    yxtest::TempDir dir;
    platform::SettingsStore store((dir / "none.cfg").string());
    EXPECT_EQ(store.Count(), 0u);
    platform::SettingsStore bad((dir / "no" / "folder.cfg").string());
    // The parent folder does not exist, so the file cannot be written and the call reports it.
    EXPECT_FALSE(bad.SetInt("a", 1));
    EXPECT_EQ(bad.GetInt("a"), 1);  // still held in memory
}

}  // namespace
