/*
 * Drives a ScriptHost through its whole range: running text and files, reporting errors, binding C
 * functions, calling into scripts, and keeping coroutines alive between frames. Most tests run Lua
 * code that leaves its answer in a global, then read that global back from the host's state. Two
 * outcomes are tracked separately, the log and a pending error that stays until it is taken. Many
 * tests also compare the Lua stack height, because a host that left values behind would grow its
 * stack with every call.
 */
#include "ui/script/script_host.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "tests/support/logged_test.h"
#include "tests/support/test_support.h"

namespace {

// Counts hits by restarting one character after each, so overlapping ones count too: "aa" occurs
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ScriptHostTest : public yxtest::LoggedTest {
protected:
    // Runs a text and returns the global "r" as text ("" when it is no string or number).
    std::string Eval(const std::string& code) {
        // A failed run is reported but does not stop the helper, which then returns whatever r
        // held before. An empty code text runs nothing and so simply reads r.
        EXPECT_EQ(0, host_.DoString(code.c_str())) << code << ": " << host_.LastError();
        lua_State* L = host_.GetLuaState();
        lua_getglobal(L, "r");
        // lua_isstring also accepts numbers, which lua_tostring turns into text. The copy into r
        // is made before the pop, since Lua may free the string once nothing refers to it.
        std::string r = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return r;
    }
    // The test framework builds a new fixture for each test, so globals, pending errors and
    // coroutine ids start afresh.
    ScriptHost host_;
};

TEST_F(ScriptHostTest, OldStyleScriptsRun) {
    // The format case pads to five places: 3.14159 becomes 3.1 and then 003.1. The math case adds
    // 7, 4 and the remainder 1 to get 12. With the table library closed, table.getn indexes a nil
    // value, so the pcall gives false.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        // Vararg functions see their extra arguments in "arg", with its count in n.
        {"local function f(...) return arg.n .. ':' .. arg[2] end r = f(7, 8, 9)", "3:8"},
        {"r = string.format('%05.1f|%s', 3.14159, string.upper('ab'))", "003.1|AB"},
        {"r = ''; for w in string.gfind('a b c', '%a') do r = r .. w end", "abc"},
        {"r = math.floor(7.9) + math.max(1, 4) + math.mod(7, 3)", "12"},
        {"r = string.len('abc') .. string.rep('x', 2) .. string.sub('hello', 2, 3)", "3xxel"},
        {"r = type(coroutine.create) .. type(io.open) .. type(os.time) .. type(debug.traceback)",
         "functionfunctionfunctionfunction"},
        // The table and package libraries stay closed.
        {"r = type(table) .. type(require) .. type(package)", "nilnilnil"},
        {"r = tostring(pcall(function() return table.getn({1}) end))", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Eval(c.code)) << c.code;
}

TEST_F(ScriptHostTest, ErrorIsLoggedOnceAndTakenOnce) {
    const char* bad = "x = = 1";
    EXPECT_EQ(-2, host_.DoString(bad));
    EXPECT_EQ(-2, host_.DoString(bad));
    std::string log = Log();
    // Both runs fail with the same message, yet the log holds it once. The return value still
    // reports each failure.
    EXPECT_EQ(1, CountOf(log, "luaError: [string \"dostring\"]:1:")) << log;
    // Taking the error also clears it, so the second call gives null.
    const char* err = host_.TakeError();
    ASSERT_NE(nullptr, err);
    EXPECT_NE(std::string::npos, std::string(err).find("unexpected symbol"));
    EXPECT_EQ(nullptr, host_.TakeError());
    // The host keeps working after errors, its stack as before.
    int top = lua_gettop(host_.GetLuaState());
    EXPECT_EQ("5", Eval("r = 2 + 3"));
    // A runtime error returns the same -2 as a syntax error and must leave the stack height as it
    // was.
    EXPECT_EQ(-2, host_.DoString("error('boom')"));
    EXPECT_EQ(top, lua_gettop(host_.GetLuaState()));
    // A later success does not clear the pending error.
    EXPECT_EQ(0, host_.DoString("y = 1"));
    ASSERT_NE(nullptr, host_.TakeError());
}

TEST_F(ScriptHostTest, NullTextFailsWithoutLogging) {
    EXPECT_EQ(-2, host_.DoString(nullptr));
    // A null text fails with a pending error like other failures, but writes nothing to the log.
    EXPECT_STREQ("null string when call DoString()", host_.TakeError());
    EXPECT_EQ(std::string::npos, Log().find("null string"));
}

TEST_F(ScriptHostTest, ErrorObjectThatIsNoStringIsReported) {
    // error accepts a value of any type, and a table has no text to report, so a fixed message
    // takes its place.
    EXPECT_EQ(-2, host_.DoString("error({})"));
    EXPECT_STREQ("(error object is not a string)", host_.TakeError());
}

TEST_F(ScriptHostTest, PrecompiledChunksAreRefused) {
    // These are only the first bytes of a Lua 5.1 binary chunk: the escape character, "Lua" and
    // the version byte. The refusal must therefore come from looking at the start of the data,
    // before Lua tries to load it.
    std::string chunk = "\x1bLua\x51";
    EXPECT_EQ(-2, host_.RunChunk(chunk.data(), chunk.size(), "blob"));
    EXPECT_NE(std::string::npos, Log().find("luaError: blob: precompiled chunk refused"));
}

TEST_F(ScriptHostTest, ScriptLoadersRefusePrecompiledChunks) {
    auto good = dir_ / "good.lua";
    auto shebang = dir_ / "shebang.lua";
    auto blob = dir_ / "blob.luac";
    yxtest::WriteFile(good, "return 'file'");
    yxtest::WriteFile(shebang, "#!/bin/lua\nreturn debug.getinfo(1, 'l').currentline");
    yxtest::WriteFile(blob, "\x1bLua\x51");
    // The paths go into globals, so the cases below can use good, shebang and blob by name.
    ASSERT_EQ(0, host_.DoString(("good = '" + good.string() + "' shebang = '" + shebang.string() + "' blob = '" +
                                 blob.string() + "'").c_str()));
    // Every road into the Lua compiler is tried: loadstring, load, loadfile and dofile. load
    // collects pieces until its reader returns nil, so 'return ' and '3' join into one chunk, and
    // a binary chunk handed over in a piece is refused as well. loadstring, load and loadfile
    // answer nil plus a message, while dofile raises an error, hence the pcall around it.
    struct Case {
        const char* code;
        const char* expected;
    } cases[] = {
        {"r = loadstring('return 1 + 1')()", "2"},
        {"local f, e = loadstring(string.dump(function() return 1 end)) r = tostring(f) .. ':' .. e",
         "nil:loadstring: precompiled chunk refused"},
        {"local f, e = loadstring('x = = 1', 'named') r = tostring(f) .. ':' .. e",
         "nil:[string \"named\"]:1: unexpected symbol near '='"},
        {"local parts = {'return ', '3'} local i = 0 "
         "r = load(function() i = i + 1 return parts[i] end)()", "3"},
        {"local d = string.dump(function() end) local once = false "
         "local f, e = load(function() if once then return nil end once = true return d end, 'piece') "
         "r = tostring(f) .. ':' .. e", "nil:piece: precompiled chunk refused"},
        {"r = loadfile(good)()", "file"},
        {"r = dofile(good)", "file"},
        {"r = dofile(shebang)", "2"},
        {"local f, e = loadfile(blob) r = tostring(f)", "nil"},
        {"local ok, e = pcall(dofile, blob) r = tostring(ok) .. tostring(string.find(e, 'refused') ~= nil)",
         "falsetrue"},
        {"local f, e = loadfile(good .. 'x') r = tostring(f) .. tostring(string.find(e, 'cannot open') ~= nil)",
         "niltrue"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Eval(c.code)) << c.code;
    EXPECT_EQ(0, lua_gettop(host_.GetLuaState()));
}

TEST_F(ScriptHostTest, DoFileRunsFilesAndTreatsMissingOnesAsEmpty) {
    // Below, at and above the size the original kept in a fixed buffer.
    for (size_t size : {size_t(0), size_t(4095), size_t(4096), size_t(70000)}) {
        std::string body = "r = 'ok'";
        // The file is filled up with spaces to the exact size, which Lua ignores. A read that cut
        // the text or added stray bytes at a boundary would make the run fail.
        std::string text = body + std::string(size > body.size() ? size - body.size() : 0, ' ');
        auto path = dir_ / ("s" + std::to_string(size) + ".lua");
        yxtest::WriteFile(path, size == 0 ? std::string() : text);
        // Without this reset, the "ok" of the previous size would hide a file that did not run.
        EXPECT_EQ(0, host_.DoString("r = nil"));
        EXPECT_EQ(0, host_.DoFile(path.string().c_str()));
        EXPECT_EQ(size == 0 ? "" : "ok", Eval("")) << size;
    }
    std::string missing = (dir_ / "nothing.lua").string();
    EXPECT_EQ(0, host_.DoFile(missing.c_str()));
    // A missing file leaves no pending error; the log line is the only trace of it.
    EXPECT_EQ(nullptr, host_.TakeError());
    EXPECT_NE(std::string::npos, Log().find(missing + " open error"));
}

TEST_F(ScriptHostTest, DoFileErrorsNameTheFile) {
    auto path = dir_ / "bad.lua";
    yxtest::WriteFile(path, "\n\nlocal = 3\n");
    EXPECT_EQ(-2, host_.DoFile(path.string().c_str()));
    EXPECT_NE(std::string::npos, Log().find("luaError: [string \"" + path.string() + "\"]:3:"));
}

TEST_F(ScriptHostTest, ChunkInsideChunkRunsAnotherFile) {
    auto inner = dir_ / "inner.lua";
    yxtest::WriteFile(inner, "r = (r or '') .. 'inner'");
    lua_State* main = host_.GetLuaState();
    // A lambda converts to a plain C function pointer only when it captures nothing, so it cannot
    // hold the fixture's host and fetches it from Lua.
    host_.RegisterGlobal("RunFile", [](lua_State* L) -> int {
        // The host is reached through an upvalue-free global set by the test.
        lua_getglobal(L, "__host");
        auto* h = static_cast<ScriptHost*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        // The host is entered again here while its outer chunk is still running. The inner result
        // 0 is pushed back to the script, which gives "outer", "inner" and "0" in that order.
        lua_pushnumber(L, h->DoFile(lua_tostring(L, 1)));
        return 1;
    });
    // A light userdata is a bare pointer that Lua neither owns nor frees, so the host must stay
    // alive while scripts can call RunFile.
    lua_pushlightuserdata(main, &host_);
    lua_setglobal(main, "__host");
    std::string code = "r = 'outer'; local x = RunFile('" + inner.string() + "'); r = r .. x";
    EXPECT_EQ("outerinner0", Eval(code));
}

int Add(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}
int Sub(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) - lua_tonumber(L, 2));
    return 1;
}

TEST_F(ScriptHostTest, RegisterGlobalBindsAndReplaces) {
    host_.RegisterGlobal("Calc", Add);
    EXPECT_EQ("5", Eval("r = Calc(2, 3)"));
    // Registering a name again replaces the function, so the same call goes from 2 + 3 to 2 - 3.
    host_.RegisterGlobal("Calc", Sub);
    EXPECT_EQ("-1", Eval("r = Calc(2, 3)"));
    // A name registered without a function can still be called: it returns no values and logs that
    // it is not bound, so the script does not fail.
    host_.RegisterGlobal("Later");
    EXPECT_EQ("0", Eval("r = select('#', Later(1))"));
    EXPECT_NE(std::string::npos, Log().find("script function Later is not bound"));
}

TEST_F(ScriptHostTest, CallsIntoScript) {
    // G shows whether an object was passed, and F shows that the table arrives as self. N is a
    // plain number, used where a table or function would be expected.
    ASSERT_EQ(0, host_.DoString("function G(o) return o and 41 or 7 end "
                                "T = {k = 3, F = function(self, o) return self.k * 2 + (o and 0.9 or 0) end} "
                                "function Bad() error('bad') end N = 5 "
                                "function S() return 'text' end"));
    lua_State* L = host_.GetLuaState();
    int top = lua_gettop(L);
    // Only the address of this int is handed to the script, where any non-nil value counts as
    // true.
    int object = 0;
    EXPECT_TRUE(host_.IsGlobalFunction("G"));
    EXPECT_FALSE(host_.IsGlobalFunction("N"));
    EXPECT_FALSE(host_.IsGlobalFunction("missing"));
    EXPECT_TRUE(host_.IsTableFunction("T", "F"));
    EXPECT_FALSE(host_.IsTableFunction("T", "k"));
    EXPECT_FALSE(host_.IsTableFunction("N", "F"));
    EXPECT_EQ(7, host_.CallGlobalFunction("G", nullptr));
    EXPECT_EQ(41, host_.CallGlobalFunction("G", &object));
    EXPECT_EQ(6, host_.CallTableFunction("T", "F", nullptr));
    // With an object F returns 3 * 2 + 0.9, or 6.9, and the int result drops the fraction.
    EXPECT_EQ(6, host_.CallTableFunction("T", "F", &object));  // 6.9 truncates
    // Calling through something that is no table, or into a field that is no function, gives 0, as
    // does a string result. A caller cannot tell these from a script that returned 0, so the Is
    // functions exist to ask beforehand.
    EXPECT_EQ(0, host_.CallTableFunction("N", "F", nullptr));
    EXPECT_EQ(0, host_.CallTableFunction("T", "k", nullptr));
    EXPECT_EQ(0, host_.CallGlobalFunction("S", nullptr));
    // A failing call is logged and gives 0; the process goes on.
    EXPECT_EQ(0, host_.CallGlobalFunction("Bad", nullptr));
    EXPECT_NE(std::string::npos, Log().find("luaError: [string \"dostring\"]:1: bad"));
    EXPECT_EQ(top, lua_gettop(L));
}

TEST_F(ScriptHostTest, CoroutinesResumeAcrossFrames) {
    // What a coroutine yields decides its fate: a string keeps it for the next frame, while the
    // number 1 releases it. The line that sets ticks to -100 must therefore never run.
    ASSERT_EQ(0, host_.DoString(
                     "ticks = 0 "
                     "function Wait() for i = 1, 3 do ticks = ticks + 1; coroutine.yield('more') end "
                     "  coroutine.yield(1) ticks = -100 end "
                     "function Once() ticks = ticks + 1000 end "
                     "function Fail() coroutine.yield('x') error('late') end "
                     "function Args(a, b, c, d) sum = a + b + c + d coroutine.yield('y') end"));
    // Starting already runs the body up to its first yield, so ticks is 1 before any resume.
    int a = host_.StartGlobalCoroutine("Wait", nullptr);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, host_.GetCoroutineCount());
    EXPECT_EQ("1", Eval("r = ticks"));
    // A body that returns at once is released at once.
    int b = host_.StartGlobalCoroutine("Once", nullptr);
    EXPECT_EQ(1, b);
    EXPECT_EQ(-1, host_.FindCoroutine(b));
    EXPECT_EQ(1, host_.GetCoroutineCount());
    int c = host_.StartGlobalCoroutine("Fail", nullptr);
    // The four numbers arrive as separate arguments, and 1 + 2 + 3 + 4.5 gives 10.5.
    int d = host_.StartGlobalCoroutineWithNumbers("Args", 1, 2, 3, 4.5);
    EXPECT_EQ("10.5", Eval("r = sum"));
    EXPECT_EQ(3, host_.GetCoroutineCount());
    // FindCoroutine turns an id into a slot in the pool, or -1 when it is gone. Ids keep counting
    // up while slots are reused: c has id 2 but sits in slot 1.
    EXPECT_EQ(0, host_.FindCoroutine(a));
    EXPECT_EQ(1, host_.FindCoroutine(c));  // reuses the slot Once left
    EXPECT_EQ(2, host_.FindCoroutine(d));

    host_.ResumeCoroutines();
    // One tick at the start, 1000 from Once and one from this resume make 1002. Each call resumes
    // a live coroutine once.
    EXPECT_EQ("1002", Eval("r = ticks"));
    EXPECT_EQ(-1, host_.FindCoroutine(c));  // failed on its second resume, logged, host goes on
    EXPECT_NE(std::string::npos, Log().find("luaError: [string \"dostring\"]:1: late"));
    EXPECT_EQ(-1, host_.FindCoroutine(d));  // returned
    EXPECT_EQ(1, host_.GetCoroutineCount());
    host_.ResumeCoroutines();
    EXPECT_EQ("1003", Eval("r = ticks"));
    EXPECT_EQ(0, host_.FindCoroutine(a));
    host_.ResumeCoroutines();  // yields 1: released before it runs on
    EXPECT_EQ(-1, host_.FindCoroutine(a));
    // One more round shows that the released body is not resumed: ticks stays at 1003.
    host_.ResumeCoroutines();
    EXPECT_EQ("1003", Eval("r = ticks"));
    EXPECT_EQ(0, host_.GetCoroutineCount());
}

TEST_F(ScriptHostTest, CoroutineThatYieldsAStringLivesOn) {
    ASSERT_EQ(0, host_.DoString("n = 0 function Loop() while true do n = n + 1 coroutine.yield('s') end end"));
    int id = host_.StartGlobalCoroutine("Loop", nullptr);
    for (int i = 0; i < 50; ++i) host_.ResumeCoroutines();
    // The start runs the first pass and the 50 resumes run one each, which makes 51.
    EXPECT_EQ("51", Eval("r = n"));
    EXPECT_NE(-1, host_.FindCoroutine(id));
    // The host's stack does not grow with the coroutines it keeps.
    EXPECT_EQ(0, lua_gettop(host_.GetLuaState()));
}

TEST_F(ScriptHostTest, CoroutineStartersOfEveryKind) {
    ASSERT_EQ(0, host_.DoString("Obj = {name = 'obj'} function Obj.Run(self, o) got = self.name .. type(o) end"));
    int object = 0;
    host_.StartTableCoroutine("Obj", "Run", &object);
    // The table itself comes in as self, giving "obj", and the object pointer arrives as a
    // userdata.
    EXPECT_EQ("objuserdata", Eval("r = got"));
    // A table that is not there: the start fails, is logged, the host goes on.
    host_.StartTableCoroutine("Nobody", "Run", nullptr);
    EXPECT_EQ(0, host_.GetCoroutineCount());
    auto file = dir_ / "co.lua";
    yxtest::WriteFile(file, "fileco = 1 coroutine.yield('w') fileco = 2");
    host_.StartFileCoroutine(file.string().c_str());
    EXPECT_EQ("1", Eval("r = fileco"));
    host_.ResumeCoroutines();
    // The second part of the file runs on the resume, and the coroutine is done when the file
    // ends.
    EXPECT_EQ("2", Eval("r = fileco"));
    host_.StartTextCoroutine("textco = 'yes'");
    EXPECT_EQ("yes", Eval("r = textco"));
    host_.StartTextCoroutine("this is not lua");
    // Text that does not compile leaves a pending error and takes no place in the pool, as the
    // count of 0 shows.
    EXPECT_NE(nullptr, host_.TakeError());
    EXPECT_EQ(0, host_.GetCoroutineCount());
}

TEST_F(ScriptHostTest, PoolGrowsPastItsReserveAndReusesSlots) {
    // The second yield gives 0, which releases a coroutine just as 1 does, so a single resume
    // empties the pool.
    ASSERT_EQ(0, host_.DoString("function W() coroutine.yield('a') coroutine.yield(0) end"));
    for (int i = 0; i < 300; ++i) host_.StartGlobalCoroutine("W", nullptr);
    EXPECT_EQ(300, host_.GetCoroutineCount());
    EXPECT_EQ(300u, host_.GetCoroutinePoolSize());
    host_.ResumeCoroutines();
    EXPECT_EQ(0, host_.GetCoroutineCount());
    // The next id is 300 because ids 0 to 299 were used, yet it lands in slot 0. Reusing slots
    // keeps the pool at 300 entries.
    EXPECT_EQ(300, host_.StartGlobalCoroutine("W", nullptr));
    EXPECT_EQ(0, host_.FindCoroutine(300));
    EXPECT_EQ(300u, host_.GetCoroutinePoolSize());
}

TEST(ScriptHostTopType, TypeCodes) {
    ScriptHost host;
    lua_State* L = host.GetLuaState();
    // The string '12' stays a string although Lua would also accept it as a number. Tables split
    // in two: {5} gives 3, while {x = 1} and {[2] = 1} give 4, so an integer key alone is not
    // enough. Booleans and coroutines have no code of their own and give -1.
    struct Case {
        const char* expr;
        int type;
    } cases[] = {
        {"nil", 0}, {"1.5", 1}, {"'12'", 2}, {"'x'", 2}, {"{5}", 3}, {"{x = 1}", 4},
        {"{[2] = 1}", 4}, {"print", 5}, {"true", -1}, {"coroutine.create(function() end)", -1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, host.DoString((std::string("v = ") + c.expr).c_str()));
        lua_getglobal(L, "v");
        EXPECT_EQ(c.type, ScriptHost::GetTopType(L)) << c.expr;
        // The type check must leave the value in place, including for tables, where looking inside
        // needs extra stack slots.
        EXPECT_EQ(1, lua_gettop(L));
        lua_pop(L, 1);
    }
}

TEST(ScriptHostTableHelpers, BuildAndReadNestedTables) {
    ScriptHost host;
    lua_State* L = host.GetLuaState();
    lua_newtable(L);  // the value below must stay untouched
    lua_newtable(L);
    // The index -1 means the table as the caller sees it. Pushing a key or value moves the top, so
    // the helpers have to correct a relative index themselves.
    LuaSetFieldInt(L, "x", 5, -1);
    LuaSetFieldNumber(L, "f", 2.5, -1);
    LuaSetFieldString(L, "s", "text", -1);
    LuaSetFieldBool(L, "b", 0x100, -1);  // only the low byte counts
    LuaSetFieldBool(L, "c", 0x101, -1);
    LuaSetFieldFunction(L, "fn", Add, -1);
    LuaBeginTableNamed(L, "list");
    LuaSetIndexString(L, 1, "one", -1);
    LuaSetIndexNumber(L, 2, 2, -1);
    LuaBeginTableAt(L, 3);
    LuaSetFieldInt(L, "deep", 9, -1);
    // Beginning a nested table leaves its key and the new table above the parent. The parent is
    // then at -3, where the finished table is stored and both entries are popped.
    LuaEndTable(L, -3);
    LuaEndTable(L, -3);
    // Only the untouched table and the one being built remain, so every begin was matched by an
    // end.
    EXPECT_EQ(2, lua_gettop(L));
    EXPECT_EQ(5, LuaGetFieldInt(L, "x", -1));
    EXPECT_EQ(2, LuaGetFieldInt(L, "f", -1));
    // Text that is no number reads as 0, and 2.5 above reads as 2. Read as strings, a number
    // becomes its text and a table gives an empty string.
    EXPECT_EQ(0, LuaGetFieldInt(L, "s", -1));
    char buf[8];
    LuaGetFieldString(L, "s", buf, sizeof buf, -1);
    EXPECT_STREQ("text", buf);
    LuaGetFieldString(L, "x", buf, sizeof buf, -1);
    EXPECT_STREQ("5", buf);
    LuaGetFieldString(L, "list", buf, sizeof buf, -1);
    EXPECT_STREQ("", buf);
    // Three bytes leave room for two characters and the closing zero, so "text" is cut to "te".
    char small[3];
    LuaGetFieldString(L, "s", small, sizeof small, -1);
    EXPECT_STREQ("te", small);  // bounded and terminated
    lua_setglobal(L, "t");
    EXPECT_EQ(1, lua_gettop(L));
    lua_pop(L, 1);
    ASSERT_EQ(0, host.DoString("r = tostring(t.b) .. tostring(t.c) .. t.fn(1, 2) .. t.list[1] .. t.list[2] .. "
                               "t.list[3].deep"));
    lua_getglobal(L, "r");
    // The pieces are false for 0x100, true for 0x101, 1 + 2 from Add, then "one", 2 and the nested
    // 9.
    EXPECT_STREQ("falsetrue3one29", lua_tostring(L, -1));
    lua_pop(L, 1);
    // Absolute indices and the globals pseudo-index are not shifted.
    lua_newtable(L);
    // The stack was emptied above, so the new table is at absolute index 1.
    LuaSetFieldInt(L, "y", 4, 1);
    LuaSetFieldInt(L, "G", 8, LUA_GLOBALSINDEX);
    EXPECT_EQ(4, LuaGetFieldInt(L, "y", 1));
    EXPECT_EQ(8, LuaGetFieldInt(L, "G", LUA_GLOBALSINDEX));
}

}  // namespace
