/*
 * Runs Lua snippets in a script host and checks how globals become trees of script values, how
 * those trees answer lookups and how they are written back. The usual path is to run code, build a
 * value with the name of a global, call ReadGlobal, then look at Failed() and the accessors. The
 * host lives as long as one test, so globals set by an earlier snippet remain for the later ones.
 * A final stack height of 0 shows that reads and writes pop what they push. The last test needs no
 * fixture, since the load functions take a file or text directly.
 */
#include "ui/script/script_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "tests/support/test_support.h"

namespace {

class ScriptValueTest : public ::testing::Test {
protected:
    // ASSERT_EQ only leaves this helper, so after a script error the test is marked as failed but
    // its body goes on.
    void Run(const std::string& code) { ASSERT_EQ(0, host_.DoString(code.c_str())) << host_.LastError(); }
    // First() rewinds the walk kept inside the table, so a table can be listed again after an
    // earlier walk.
    std::vector<std::string> Names(ScriptTable& t) {
        std::vector<std::string> out;
        t.First();
        std::string name;
        const ScriptValue* node = nullptr;
        while (t.Next(name, node)) out.push_back(name);
        return out;
    }
    int Top() { return lua_gettop(host_.GetLuaState()); }
    ScriptHost host_;
};

// Type 1 marks a number node. The check comes before the cast because a static_cast to the wrong
// node type would be undefined.
const ScriptNumber* AsNumber(const ScriptValue* v) {
    return v && v->GetType() == 1 ? static_cast<const ScriptNumber*>(v) : nullptr;
}

TEST_F(ScriptValueTest, MixedTablesReadAsListOrTable) {
    // Table a has an item at [1] and reads as a list that leaves out x without failing. Table b
    // starts at [2], so its keys become names, and the key 1.5 in c is cut to the name 1.
    Run("a = {5, 6, x = 1} b = {x = 1, [2] = 7} c = {[1.5] = 'h'}");
    ScriptList a("a");
    a.ReadGlobal(host_);
    EXPECT_FALSE(a.Failed());
    ASSERT_EQ(2, a.GetCount());
    EXPECT_EQ(5, AsNumber(a.GetAt(0))->GetInt());
    EXPECT_EQ(6, AsNumber(a.GetAt(1))->GetInt());
    // GetAt counts from 0 while Lua counts from 1, so a list of two ends at index 1. Indexes past
    // either end give null.
    EXPECT_EQ(nullptr, a.GetAt(2));
    EXPECT_EQ(nullptr, a.GetAt(-1));

    ScriptTable b("b");
    b.ReadGlobal(host_);
    EXPECT_FALSE(b.Failed());
    EXPECT_EQ((std::vector<std::string>{"2", "x"}), Names(b));

    ScriptTable c("c");
    c.ReadGlobal(host_);
    EXPECT_EQ((std::vector<std::string>{"1"}), Names(c));
    EXPECT_EQ(0, Top());
}

TEST_F(ScriptValueTest, NamesWalkInByteOrder) {
    // Nine keys give eight names. The order compares the names as unsigned bytes, not as numbers:
    // 10 comes before 2, capitals before small letters, and the byte 0x80, written \128 in Lua,
    // comes last instead of sorting as a negative char.
    Run("t = {btn = 1, Btn = 2, [10] = 3, [2] = 4, [-3] = 5, [2.7] = 6, ['\\128'] = 7, ab = 8, a = 9}");
    ScriptTable t("t");
    t.ReadGlobal(host_);
    // [2] and [2.7] share the name 2: one of them is kept.
    EXPECT_EQ((std::vector<std::string>{"-3", "10", "2", "Btn", "a", "ab", "btn", "\x80"}), Names(t));
}

TEST_F(ScriptValueTest, FailuresAreMarkedAndTheWalkKeepsWhatItRead) {
    struct Case {
        const char* code;
        bool failed;
        int count;
    } cases[] = {
        {"v = {1, true, 3}", true, 2},           // list: a boolean is skipped
        {"v = {1, print, 3}", true, 3},          // list: a function is a nil item
        {"v = {x = print, y = 1}", false, 2},    // table: a function is a nil child
        {"v = {x = true, y = 1}", true, 1},      // table: a boolean is skipped
        {"v = {[true] = 1}", true, 0},           // a boolean key ends the walk
        {"v = {x = {1, {2, true}}}", true, 1},   // a failed child fails its parents
    };
    for (const Case& c : cases) {
        Run(c.code);
        lua_getglobal(host_.GetLuaState(), "v");
        // Type 3 means the table reads as a list, and the other cases here read as tables. The
        // type is taken from the live Lua value, which is popped again so that the reads below
        // start on a clean stack.
        int type = ScriptHost::GetTopType(host_.GetLuaState());
        lua_pop(host_.GetLuaState(), 1);
        if (type == 3) {
            ScriptList v("v");
            v.ReadGlobal(host_);
            EXPECT_EQ(c.failed, v.Failed()) << c.code;
            EXPECT_EQ(c.count, v.GetCount()) << c.code;
        } else {
            ScriptTable v("v");
            v.ReadGlobal(host_);
            EXPECT_EQ(c.failed, v.Failed()) << c.code;
            EXPECT_EQ(c.count, v.GetCount()) << c.code;
        }
    }
    Run("v = {1, true, 3}");
    ScriptList list("v");
    list.ReadGlobal(host_);
    // A skipped item leaves no gap: with true dropped from {1, true, 3}, the 3 moves up to index
    // 1.
    EXPECT_EQ(3, AsNumber(list.GetAt(1))->GetInt());
    EXPECT_EQ(0, Top());
}

TEST_F(ScriptValueTest, CyclesAndDepthEndTheWalk) {
    // Three ways to recurse: a table that holds itself directly and through a child, a chain of
    // 5000 nested tables, and a list whose first item is itself.
    Run("t = {a = 1} t.self = t t.sub = {back = t, v = 2} "
        "deep = {} local x = deep for i = 1, 5000 do x.n = {} x = x.n end x.leaf = 1 "
        "l = {} l[1] = l");
    ScriptTable t("t");
    t.ReadGlobal(host_);
    EXPECT_TRUE(t.Failed());
    // The reference back to a table still being read is dropped and marks the failure, while its
    // siblings sub and a are kept.
    EXPECT_EQ(nullptr, t.Get("self"));
    ASSERT_NE(nullptr, t.Get("sub"));
    EXPECT_EQ(2, static_cast<const ScriptTable*>(t.Get("sub"))->GetIntOf("v"));
    EXPECT_EQ(1, t.GetIntOf("a"));

    ScriptTable deep("deep");
    deep.ReadGlobal(host_);
    EXPECT_TRUE(deep.Failed());
    int depth = 0;
    // Follows n from table to table until the child is missing or is not a table (type 4). The
    // root counts as one, so a walk that stops at kMaxDepth levels below it gives kMaxDepth + 1.
    for (const ScriptValue* n = &deep; n && n->GetType() == 4; n = static_cast<const ScriptTable*>(n)->Get("n"))
        ++depth;
    EXPECT_EQ(ScriptValue::kMaxDepth + 1, depth);

    ScriptList l("l");
    l.ReadGlobal(host_);
    EXPECT_TRUE(l.Failed());
    EXPECT_EQ(0, l.GetCount());
    EXPECT_EQ(0, Top());
}

TEST_F(ScriptValueTest, ScalarsReadAsLuaConvertsThem) {
    Run("d = '12' w = 'abc' n = 7.5 b = true");
    // The second constructor argument is the value held until a read succeeds. The text '12'
    // converts and replaces the 3, while 'abc' fails and leaves the 3 in place.
    ScriptNumber fromDigits("d", 3);
    fromDigits.ReadGlobal(host_);
    EXPECT_FALSE(fromDigits.Failed());
    EXPECT_EQ(12, fromDigits.GetInt());
    ScriptNumber fromWord("w", 3);
    fromWord.ReadGlobal(host_);
    EXPECT_TRUE(fromWord.Failed());
    EXPECT_EQ(3, fromWord.GetInt());
    ScriptString fromNumber("n", "old");
    fromNumber.ReadGlobal(host_);
    EXPECT_EQ("7.5", fromNumber.GetString());
    // Lua turns numbers into strings but not booleans, so this read fails and the old text stays.
    ScriptString fromBool("b", "old");
    fromBool.ReadGlobal(host_);
    EXPECT_TRUE(fromBool.Failed());
    EXPECT_EQ("old", fromBool.GetString());
    ScriptNumber missing("nothing", 4);
    missing.ReadGlobal(host_);
    EXPECT_TRUE(missing.Failed());
    EXPECT_EQ(4, missing.GetInt());
    ScriptTable missingTable("nothing");
    missingTable.ReadGlobal(host_);
    EXPECT_TRUE(missingTable.Failed());
    // The global n stays a number after being read as text.
    lua_getglobal(host_.GetLuaState(), "n");
    // lua_tolstring rewrites a number as a string in its stack slot, so this checks that the
    // conversion did not reach the global itself.
    EXPECT_EQ(LUA_TNUMBER, lua_type(host_.GetLuaState(), -1));
    lua_pop(host_.GetLuaState(), 1);
}

TEST_F(ScriptValueTest, NumbersBeyondInt32Wrap) {
    // Script numbers are cut like TruncToInt32: -2147483649 is one below INT32_MIN and wraps to
    // 2147483647, while NaN, the infinities and 1e300 give 0.
    struct Case {
        const char* expr;
        int32_t expected;
    } cases[] = {
        {"2.9", 2}, {"-2.9", -2}, {"2147483647", 2147483647}, {"2147483648", INT32_MIN},
        {"4294967295", -1}, {"4294967296", 0}, {"-2147483649", 2147483647}, {"0/0", 0},
        {"1/0", 0}, {"-1/0", 0}, {"1e300", 0}, {"-0", 0}, {"0xFFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        Run(std::string("v = ") + c.expr);
        ScriptNumber n("v");
        n.ReadGlobal(host_);
        EXPECT_EQ(c.expected, n.GetInt()) << c.expr;
        (void)n.GetFloat();
    }
    Run("v = 1e300");
    ScriptNumber big("v");
    big.ReadGlobal(host_);
    EXPECT_TRUE(std::isinf(big.GetFloat()));
}

TEST_F(ScriptValueTest, ListAccessorsAreChecked) {
    Run("c3 = {10, 20, 30} c4 = {10, 20, 30, 40} c5 = {10, 20, 30, 40, 50} wide = {266, -1, 0} "
        "short = {7} mixed = {1, 'two', '3', {4}, 5.9}");
    // Items are red, green, blue and then alpha, each cut to its low byte: 266 is 0x10A and gives
    // 0x0A, and -1 gives 0xFF. Missing colours are 0. Alpha comes from the list only when it has
    // exactly four items, so c4 gives 0x28 (40) while c3 and c5 are opaque.
    struct Case {
        const char* name;
        uint32_t color;
    } colors[] = {
        {"c3", 0xFF0A141E}, {"c4", 0x280A141E}, {"c5", 0xFF0A141E}, {"wide", 0xFF0AFF00}, {"short", 0xFF070000},
    };
    for (const Case& c : colors) {
        ScriptList l(c.name);
        l.ReadGlobal(host_);
        EXPECT_EQ(c.color, l.GetColor()) << c.name;
    }
    ScriptList s("short");
    s.ReadGlobal(host_);
    // Starting from -1 shows that the accessors write 0 for items the list does not have, instead
    // of leaving the variable alone.
    int a = -1, b = -1, c = -1, d = -1;
    s.GetIntPair(a, b);
    EXPECT_EQ(7, a);
    EXPECT_EQ(0, b);
    s.GetQuad(a, b, c, d);
    EXPECT_EQ(0, d);

    ScriptList m("mixed");
    m.ReadGlobal(host_);
    ASSERT_EQ(5, m.GetCount());
    int ints[8] = {};
    EXPECT_EQ(5, m.GetInts(ints, 8));
    // Each item keeps its position even when it is no number: 'two' and {4} give 0, the text '3'
    // gives 3 and 5.9 is cut to 5.
    EXPECT_EQ((std::vector<int>{1, 0, 3, 0, 5}), std::vector<int>(ints, ints + 5));
    // The result is the number of items written, limited by the room given; a null target writes
    // nothing and gives 0.
    EXPECT_EQ(2, m.GetInts(ints, 2));
    EXPECT_EQ(0, m.GetInts(nullptr, 5));
    std::string texts[5];
    EXPECT_EQ(5, m.GetStrings(texts, 5));
    EXPECT_EQ("1", texts[0]);
    EXPECT_EQ("two", texts[1]);
    EXPECT_EQ("", texts[3]);
    EXPECT_EQ("5.9", texts[4]);
    float floats[5];
    EXPECT_EQ(5, m.GetFloats(floats, 5));
    EXPECT_FLOAT_EQ(5.9f, floats[4]);
    EXPECT_FLOAT_EQ(3.0f, floats[2]);
}

TEST_F(ScriptValueTest, TableLookupsOfTheWrongKindGiveDefaults) {
    Run("t = {n = 5, s = 'text', d = '0x10', sub = {1}, f = print}");
    ScriptTable t("t");
    t.ReadGlobal(host_);
    EXPECT_EQ(5, t.GetIntOf("n"));
    // Text that Lua can read as a number counts as one, hexadecimal included. Other text and
    // tables give the default, which is 0 unless the caller passes another.
    EXPECT_EQ(16, t.GetIntOf("d"));
    EXPECT_EQ(0, t.GetIntOf("s"));
    EXPECT_EQ(0, t.GetIntOf("sub"));
    EXPECT_EQ(9, t.GetIntOf("missing", 9));
    EXPECT_EQ("text", t.GetStringOf("s"));
    EXPECT_EQ("5", t.GetStringOf("n"));
    EXPECT_EQ("", t.GetStringOf("sub"));
    EXPECT_EQ("", t.GetStringOf("f"));
    // The function is kept as a nil child of type 5, so Get finds a node here, while a missing
    // name gives null.
    EXPECT_EQ(5, t.Get("f")->GetType());
}

TEST_F(ScriptValueTest, ReadScriptPath) {
    Run("UI = {children = {gameui = {x = 3, children = {}}, n = 4}}");
    lua_State* L = host_.GetLuaState();
    lua_pushnumber(L, 99);  // something already on the stack stays
    auto node = ReadScriptPath(host_, "UI.children.gameui");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("UI.children.gameui", node->GetName());
    EXPECT_EQ(4, node->GetType());
    EXPECT_EQ(3, static_cast<ScriptTable*>(node.get())->GetIntOf("x"));
    EXPECT_EQ(1, Top());
    // Each path breaks differently: a step through the number n, a missing middle or last part, an
    // unknown global, an empty path and an empty part. The height stays at 1 because a path given
    // up halfway still pops what it pushed.
    for (const char* p : {"UI.children.n.x", "UI.nothing.gameui", "UI.children.none", "Nothing", "", "UI..x"}) {
        EXPECT_EQ(nullptr, ReadScriptPath(host_, p)) << p;
        EXPECT_EQ(1, Top()) << p;
    }
    auto n = ReadScriptPath(host_, "UI.children.n");
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(4, static_cast<ScriptNumber*>(n.get())->GetInt());
    EXPECT_EQ(1, Top());
}

TEST_F(ScriptValueTest, WriteGlobalFollowsTheExistingGlobal) {
    Run("n = 1 s = 'a' t = {keep = 1, over = 1} l = {9, 9, 9} f = 5");
    ScriptNumber n("n", 42);
    n.WriteGlobal(host_);
    EXPECT_FALSE(n.Failed());
    // A write needs a global of a matching kind: a number does not replace a string, and a name
    // that does not exist is not created.
    ScriptNumber nf("s", 42);
    nf.WriteGlobal(host_);
    EXPECT_TRUE(nf.Failed());
    ScriptString s("s", "new");
    s.WriteGlobal(host_);
    ScriptString sm("missing", "x");
    sm.WriteGlobal(host_);
    EXPECT_TRUE(sm.Failed());

    // A table is merged into the existing one: over is replaced, keep stays because it is not
    // named here, and text, sub and list are added.
    ScriptTable t("t");
    t.Set(std::make_unique<ScriptNumber>("over", 2));
    t.Set(std::make_unique<ScriptString>("text", "yes"));
    auto sub = std::make_unique<ScriptTable>("sub");
    sub->Set(std::make_unique<ScriptNumber>("deep", 7));
    t.Set(std::move(sub));
    auto inner = std::make_unique<ScriptList>("list");
    inner->Append(std::make_unique<ScriptNumber>(nullptr, 1));
    t.Set(std::move(inner));
    t.Set(std::make_unique<ScriptNil>("fn"));
    t.WriteGlobal(host_);
    EXPECT_FALSE(t.Failed());

    ScriptList l("l");
    l.Append(std::make_unique<ScriptString>(nullptr, "a"));
    // A nil item leaves its slot alone, so l[2] is still 9, and so is l[3], which lies past the
    // end of the written list.
    l.Append(std::make_unique<ScriptNil>(nullptr));
    l.WriteGlobal(host_);
    EXPECT_FALSE(l.Failed());
    ScriptList lf("f");
    lf.WriteGlobal(host_);
    EXPECT_TRUE(lf.Failed());

    // Joins the final state into one string. In order it holds 42, new, 1, 2, yes, 7, 1, nil, then
    // a, 9, 9 for the list, and the 5 that the failed list write left in f.
    Run("r = n .. s .. t.keep .. t.over .. t.text .. t.sub.deep .. t.list[1] .. tostring(t.fn) .. "
        "l[1] .. l[2] .. l[3] .. f");
    ScriptString r("r");
    r.ReadGlobal(host_);
    EXPECT_EQ("42new12yes71nila995", r.GetString());
    EXPECT_EQ(0, Top());
}

TEST_F(ScriptValueTest, ReadThenWriteRoundTrips) {
    Run("cfg = {a = 1, b = 'two', c = {x = 3, y = {4, 5}}}");
    ScriptTable cfg("cfg");
    cfg.ReadGlobal(host_);
    ASSERT_FALSE(cfg.Failed());
    // The global is emptied, not removed, because WriteGlobal fails on a missing name; what is
    // read later can then only come from the cfg object.
    Run("cfg = {}");
    cfg.WriteGlobal(host_);
    ScriptTable again("cfg");
    again.ReadGlobal(host_);
    EXPECT_EQ(1, again.GetIntOf("a"));
    EXPECT_EQ("two", again.GetStringOf("b"));
    auto y = ReadScriptPath(host_, "cfg.c.y");
    ASSERT_NE(nullptr, y);
    EXPECT_EQ(2, static_cast<ScriptList*>(y.get())->GetCount());
}

TEST(LoadScriptGlobal, FilesAndTexts) {
    ClientLog::ResetErrorTexts();
    yxtest::TempDir dir;
    auto path = dir / "conf.lua";
    yxtest::WriteFile(path, "num = 3 text = 'x' list = {1, 2} tab = {k = 1}");
    ScriptNumber num("num");
    ScriptString text("text");
    ScriptList list("list");
    ScriptTable tab("tab");
    EXPECT_TRUE(LoadScriptGlobal(path.string().c_str(), &num, &text, &list, &tab));
    EXPECT_EQ(3, num.GetInt());
    EXPECT_EQ("x", text.GetString());
    EXPECT_EQ(2, list.GetCount());
    EXPECT_EQ(1, tab.GetIntOf("k"));

    ScriptNumber absent("num");
    // A missing file still returns true and only the value is marked as failed, while a syntax
    // error or null text returns false. Callers that need the value must therefore check Failed()
    // as well.
    EXPECT_TRUE(LoadScriptGlobal((dir / "missing.lua").string().c_str(), &absent));
    EXPECT_TRUE(absent.Failed());

    yxtest::WriteFile(path, "num = ");
    EXPECT_FALSE(LoadScriptGlobal(path.string().c_str(), &num));
    EXPECT_TRUE(LoadScriptGlobalFromText("num = 8", &num));
    EXPECT_EQ(8, num.GetInt());
    EXPECT_FALSE(LoadScriptGlobalFromText(nullptr, &num));
}

}  // namespace
