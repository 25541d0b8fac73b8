// The page-action guard (scripts/page_actions.py) on small trees written
// here: a script function that sends a request and that no page calls is
// listed, also when it sends through a function of its own; a function a
// page calls, or one kept with a true reason of each kind, is not; a reason
// of another kind, or one that does not hold, fails the run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The program of every tree: bindings registered in both ways, one sending
// by itself, one through a helper of its own file, one through a seam the
// module fills, one through a method name two classes share (only one
// sending), one asking the property lock's gate, one that sends nothing;
// a registrar that pairs two tables field by field.
const Files kProgram = {
    {"gameapi/api.cpp",
     "// CmdNotACall( in a comment is not a request.\n"
     "int LuaSends(lua_State* L) { CmdSendThing(1); return 0; }\n"
     "int LuaOffered(lua_State* L) { CmdOffered(\"x\"); return 0; }\n"
     "static void Helper(int n) { RequestWriter(90).U8(0, n).Send(); }\n"
     "int LuaThrough(lua_State* L) { Helper(2); return 0; }\n"
     "int LuaQuiet(lua_State* L) { const char* t = \"CmdInAText(\"; return t != nullptr; }\n"
     "int LuaTool(lua_State*) { Requests().CmdGoto(1); return 0; }\n"
     "int LuaSeam(lua_State*) { Features().Go(); return 0; }\n"
     "int LuaShared(lua_State*) { g_thing->Update(); return 0; }\n"
     "int LuaGate(lua_State* L) { return SecuLockSendGate(-1, 500, 0, 1); }\n"
     "const GameApiEntry kApi[] = {\n"
     "    {\"Sends\", LuaSends}, {\"Offered\", LuaOffered}, {\"Through\", LuaThrough},\n"
     "    {\"Quiet\", LuaQuiet}, {\"Seam\", LuaSeam}, {\"Shared\", LuaShared},\n"
     "};\n"
     "void Register(ScriptHost& host) {\n"
     "    host.RegisterGlobal(\"Tool\", LuaTool);\n"
     "    host.RegisterGlobal(\"Gate\", LuaGate);\n"
     "}\n"},
    {"world/world_features.cpp",
     "bool WorldFeatures::Go() {\n    static ErrorSiteMark mark;\n    NotAvailable(mark, \"Go\");\n    return false;\n}\n"},
    {"features/module.cpp", "bool Module::Go() {\n    CmdGo();\n    return true;\n}\n"},
    {"features/things.cpp",
     "void Sender::Update() { SendRequest(7); }\n"
     "void Drawer::Update() { Redraw(); }\n"},
    {"net/secu_lock.cpp", "int SecuLockSendGate(int id, int t, int p, int e) {\n    CmdSecuCardCoordRequest();\n    return 0;\n}\n"},
    {"features/parts.h",
     "struct PartNames {\n    const char *operate, *text;\n};\n"
     "inline constexpr PartNames kParts[] = {{\"HandleFace\", \"FaceText\"}, {\"HandleCap\", \"CapText\"}};\n"},
    {"features/parts.cpp",
     "template <int M>\nint LuaOperate(lua_State* L) { g_parts[M]->Operate(1); return 0; }\n"
     "template <int M>\nint LuaText(lua_State* L) { return 0; }\n"
     "void Part::Operate(int op) { RequestWriter(1114).U8(0, op).Send(); }\n"
     "struct PartHooks {\n    lua_CFunction operate, text;\n};\n"
     "template <int M>\nconstexpr PartHooks HooksOf() {\n    return {&LuaOperate<M>, &LuaText<M>};\n}\n"
     "void Part::Register(ScriptHost& host) {\n"
     "    const PartNames& n = kParts[member_];\n"
     "    const PartHooks h = HooksOf<0>();\n"
     "    const ScriptName names[] = {{n.operate, h.operate}, {n.text, h.text}};\n"
     "    BindScriptNames(host, names);\n"
     "}\n"},
    // A page: a call, a call in a comment, a name in a caption, a field.
    {"content/package/res/uires/page.lua",
     "-- Sends() in a comment is not a call.\n"
     "local b = { caption = \"Through\", OnClick = function() Offered() end }\n"
     "b.Tool = 1\n"
     "local parts = { { key = \"Face\" }, { key = \"Cap\" } }\n"
     "local function Press(p) _G[\"Handle\" .. p.key](0) end\n"},
    {"README.md", "# fixture\n\n## What the client does not do\n\n- `Sends` is declared here.\n\n## Other\n\n- `Through`\n"},
};

struct GuardRun {
    int code = -1;
    std::string out, err;
};

GuardRun Guard(const Files& changes, const std::string& kept) {
    yxtest::TempDir dir;
    Files files = kProgram;
    for (const auto& [path, text] : changes) files[path] = text;
    for (const auto& [path, text] : files)
        if (!text.empty()) yxtest::WriteFile(dir / path, text);
    if (!kept.empty()) yxtest::WriteFile(dir / "scripts/page_actions_kept.txt", kept);
    const std::string script = (yxtest::SourceDir() / "scripts/page_actions.py").string();
    const std::string cmd = "python3 '" + script + "' '" + dir.str() + "' >'" + (dir / "out.txt").string() +
                            "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    GuardRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = yxtest::ReadFile(dir / "out.txt");
    r.err = yxtest::ReadFile(dir / "err.txt");
    return r;
}

bool Listed(const GuardRun& r, const std::string& name) { return r.out.find("\t" + name + "\n") != std::string::npos; }

TEST(PageActions, ASenderNoPageCallsIsListedThroughItsOwnFunctionsToo) {
    const GuardRun r = Guard({}, "");
    EXPECT_EQ(r.code, 1) << r.err;
    for (const char* name : {"Sends", "Through", "Tool", "Seam"}) EXPECT_TRUE(Listed(r, name)) << name << "\n" << r.out;
    // A page calls it; it sends nothing; a shared method name is not taken
    // for the one class that sends; the lock's gate asks the lock's question.
    for (const char* name : {"Offered", "Quiet", "Shared", "Gate"}) EXPECT_FALSE(Listed(r, name)) << name << "\n" << r.out;
    // Bound by fields of two tables; the page builds their names.
    for (const char* name : {"HandleFace", "HandleCap", "FaceText", "CapText"})
        EXPECT_FALSE(Listed(r, name)) << name << "\n" << r.out;
    EXPECT_NE(r.out.find("gameapi/api.cpp:12\tSends\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("gameapi/api.cpp:12: Sends sends a request and no page calls it"), std::string::npos) << r.err;
    // Without the page's builder the paired names are senders again.
    const GuardRun bare = Guard({{"content/package/res/uires/page.lua", "Offered()\n"}}, "");
    EXPECT_TRUE(Listed(bare, "HandleFace")) << bare.out;
    EXPECT_TRUE(Listed(bare, "HandleCap")) << bare.out;
    EXPECT_FALSE(Listed(bare, "FaceText")) << bare.out;
    // A page that calls the names of a table of its own texts.
    const GuardRun table = Guard({{"content/package/res/uires/menu.lua",
                              "local rows = { { \"a\", \"Seam\" } }\n"
                              "for _, r in ipairs(rows) do _G[r[2]]() end\n"}},
                            "");
    EXPECT_FALSE(Listed(table, "Seam")) << table.out;
    EXPECT_TRUE(Listed(table, "Sends")) << table.out;
}

TEST(PageActions, EachReasonKindKeepsAndABadOneFails) {
    const std::string good = "# comment\n"
                             "Sends\tREADME: What the client does not do\n"
                             "Through\tsame: Offered\n"
                             "Tool\ttool: a testers' aid\n"
                             "Seam\ttool: nothing plays it\n";
    const GuardRun kept = Guard({}, good);
    EXPECT_EQ(kept.code, 0) << kept.out << kept.err;
    EXPECT_TRUE(kept.err.empty()) << kept.err;

    struct Case {
        const char* what;
        std::string kept;
        Files changes;
        const char* says;
    } cases[] = {
        {"a reason of another kind", good + "Extra\tunused: later\n", {}, "Extra: the reason must be"},
        {"a bare reason", "Sends\tseam\nThrough\tsame: Offered\nTool\ttool: aid\nSeam\ttool: aid\n", {}, "Sends: the reason must be"},
        {"a tool without its why", "Sends\tREADME: What the client does not do\nThrough\tsame: Offered\nTool\ttool:\nSeam\ttool: aid\n", {},
         "Tool: the reason must be"},
        {"a README section that does not name it",
         "Sends\tREADME: Other\nThrough\tsame: Offered\nTool\ttool: aid\nSeam\ttool: aid\n", {}, "README.md's \"Other\" does not name it"},
        {"a README section that is not there",
         "Sends\tREADME: Nowhere\nThrough\tsame: Offered\nTool\ttool: aid\nSeam\ttool: aid\n", {}, "README.md has no section \"Nowhere\""},
        {"the same as a name no page calls",
         "Sends\tREADME: What the client does not do\nThrough\tsame: Tool\nTool\ttool: aid\nSeam\ttool: aid\n", {},
         "Tool is not a script name a page calls"},
        {"a kept name a page now calls", good,
         {{"content/package/res/uires/more.lua", "Tool(1)\n"}}, "Tool is no longer listed"},
        {"a new sender", good, {{"gameapi/more.cpp", "int LuaNew(lua_State* L) { CmdNew(); return 0; }\n"
                                                     "const E kMore[] = {{\"New\", LuaNew}};\n"}},
         "New sends a request and no page calls it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GuardRun r = Guard(c.changes, c.kept);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
