// The recorded input as a test script: which events become lines, their
// exact text, markers numbered across exports, and a script that loads in
// Lua and makes the same calls whatever was typed.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "net/game_recorder.h"
#include "net/proto/net_link.h"
#include "tests/support/logged_test.h"

namespace {

class ScriptHost : public RecorderHost {
public:
    uint32_t tick = 10000;
    std::string dir;
    uint32_t GetTick() override { return tick; }
    std::string ProgramDir() override { return dir + "/"; }
    void LocalTime(int out[6]) override {
        const int t[6] = {2026, 1, 2, 3, 4, 5};
        std::copy(t, t + 6, out);
    }
    void ShowSysMsg(const char*) override {}
};

// Runs the script with a stub M that writes each call as one line; the calls
// joined by "|", or the Lua error.
std::string LuaCalls(const std::string& script) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string out;
    if (luaL_dostring(L, "out = {} stick = 'S' M = setmetatable({}, {__index = function(_, name)"
                         " return function(...) local a = {name} for _, v in ipairs({...}) do"
                         " a[#a + 1] = type(v) == 'string' and string.format('%q', v) or tostring(v) end"
                         " out[#out + 1] = table.concat(a, ' ') end end})") != 0 ||
        luaL_dostring(L, script.c_str()) != 0 || luaL_dostring(L, "return table.concat(out, '|')") != 0)
        out = std::string("lua error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    else
        out = lua_tostring(L, -1);
    lua_close(L);
    return out;
}

class RecorderExportTest : public yxtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        host.dir = dir_.str();
        rec.SetHost(&host);
        rec.SetMode(CGameRecorder::kRecording);
        rec.StartRecording();
    }
    void In(int kind, uint32_t d0, uint32_t d1 = 0) {
        rec.AddInputEvent(kind, d0, d1);
        host.tick += 10;
    }
    static uint32_t At(int x, int y) { return uint32_t(x) | (uint32_t(y) << 16); }
    std::string Export() {
        rec.EndRecording();
        EXPECT_TRUE(rec.ExportInputMacro());
        return yxtest::ReadFile(rec.filePath() + ".spt");
    }
    ScriptHost host;
    CGameRecorder rec;
};

TEST_F(RecorderExportTest, ChosenEventsGiveTheScriptLines) {
    In(10, 0, At(100, 200));  // 3000
    In(4, 0, At(101, 200));   // pointer move: never in the script
    In(10, 0, At(300, 40));   // the double click's first click
    In(11, 0, At(300, 40));
    In(12, 0);                // button up
    In(10, 0, At(300, 40));   // the second release's click
    In(14, 0, At(5, 6));      // right double: replaces this click
    In(15, 0, At(5, 6));
    In(14, 0, At(5, 6));
    In(0, 'A');               // key down
    In(1, 'A');               // letters reach the script as characters
    In(16, 'a');
    In(16, 'b');
    In(1, 13);
    In(7, 120);               // wheel
    In(1, 121);               // F10: a marker
    In(16, '"');
    In(16, 0xD6);             // 中, typed as its two bytes
    In(16, 0xD0);
    In(16, '\\');
    const std::string script = Export();
    EXPECT_EQ(script,
              "M.MouseLeftClick(100, 200, 3000, stick)\n"
              "M.MouseLeftDClick(300, 40, 3030, stick)\n"
              "M.MouseRightDClick(5, 6, 3070, stick)\n"
              "M.CharClick(\"a\")\n"
              "M.CharClick(\"b\")\n"
              "M.KeyClick(13, 3130, stick)\n"
              "--{{{标记ID:0 请在此处输入消息判断脚本, 强制时间同步如不需要删除该脚本即可\n"
              "M.SleepTo(3150, stick)\n"
              "--}}}标记ID:0 结束\n"
              "M.CharClick(\"\\\"\")\n"
              "M.CharClick(\"\\214\")\n"
              "M.CharClick(\"\\208\")\n"
              "M.CharClick(\"\\\\\")\n");
    // The tester's tool runs it as Lua: the same calls, the character bytes
    // as they were typed.
    EXPECT_EQ(LuaCalls(script),
              "MouseLeftClick 100 200 3000 \"S\"|MouseLeftDClick 300 40 3030 \"S\"|MouseRightDClick 5 6 3070 \"S\"|"
              "CharClick \"a\"|CharClick \"b\"|KeyClick 13 3130 \"S\"|SleepTo 3150 \"S\"|CharClick \"\\\"\"|"
              "CharClick \"\xD6\"|CharClick \"\xD0\"|CharClick \"\\\\\"");
}

TEST_F(RecorderExportTest, ADoubleClickWithoutItsReleaseEndsTheScan) {
    In(10, 0, At(1, 1));
    In(11, 0, At(1, 1));
    In(16, 'x');  // skipped: the scan looks for the release click and ends
    EXPECT_EQ(Export(), "M.MouseLeftDClick(1, 1, 3010, stick)\n");
}

TEST_F(RecorderExportTest, NoScriptedInputGivesAnEmptyScript) {
    In(4, 0, At(1, 1));  // moves, key downs, wheel turns and buttons never show
    In(0, 65);
    In(7, 120);
    In(8, 0);
    EXPECT_EQ(Export(), "");
}

TEST_F(RecorderExportTest, ASecondExportNumbersItsMarkersOn) {
    In(1, 121);
    EXPECT_NE(Export().find("标记ID:0 "), std::string::npos);
    EXPECT_TRUE(rec.ExportInputMacro());
    const std::string text = yxtest::ReadFile(rec.filePath() + ".spt");
    // The same block, numbered on.
    EXPECT_EQ(text,
              "--{{{标记ID:1 请在此处输入消息判断脚本, 强制时间同步如不需要删除该脚本即可\n"
              "M.SleepTo(3000, stick)\n"
              "--}}}标记ID:1 结束\n");
}

TEST_F(RecorderExportTest, TheScriptLoadsAndMakesTheRecordedCalls) {
    In(10, 0, At(7, 8));
    for (int c : {int('"'), int('\\'), int('\''), int(']'), 0xD6, 0x5C, int('\n'), int('9')}) In(16, uint32_t(c));
    In(1, 121);
    EXPECT_EQ(LuaCalls(Export()),
              "MouseLeftClick 7 8 3000 \"S\"|CharClick \"\\\"\"|CharClick \"\\\\\"|CharClick \"'\"|CharClick \"]\"|"
              "CharClick \"\xD6\"|CharClick \"\\\\\"|CharClick \"\\\n\"|CharClick \"9\"|SleepTo 3090 \"S\"");
}

}  // namespace
