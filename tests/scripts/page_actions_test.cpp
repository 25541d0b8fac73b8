// The page guard (scripts/page_actions.py) on small trees written here: a
// script name no page calls is listed, whether it sends a request (also
// through a function of its own, or through a request builder passed to a
// function that calls its parameter) or not; a UI event no page handles and
// a drawn kind no page's widget asks for are listed too. A name a page calls
// or builds, an event a page handles, a kind a page asks for, or an entry
// kept with a true reason of each kind is not; a reason of another kind, or
// one that does not hold, fails the run.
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
// by itself, two through a helper of their own file (one of them offered by
// a page), one through a seam the module fills, one through a method name
// two classes share (only one sending), one asking the property lock's gate,
// one that sends nothing; two that pass a request builder to a function that
// calls its parameter, a getter, a name a page builds from pieces; a
// registrar that pairs two tables field by field; a hook table and the
// world's input handling; the drawing hook with its kinds.
const Files kProgram = {
    {"gameapi/api.cpp",
     "// CmdNotACall( in a comment is not a request.\n"
     "int LuaSends(lua_State* L) { CmdSendThing(1); return 0; }\n"
     "static void Helper(int n) { RequestWriter(90).U8(0, n).Send(); }\n"
     "int LuaOffered(lua_State* L) { Helper(3); return 0; }\n"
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
    {"gameapi/self.cpp",
     "namespace {\n"
     "void SetSoul(int32_t v, int kind, void (*send)(int32_t), bool raw) {\n"
     "    if (v != Current(kind)) send(raw ? v : 1);\n"
     "}\n"
     "}  // namespace\n"
     "int LuaSetSelfRing(lua_State* L) {\n    SetSoul(ApiArgInt(L, 1), 1, CmdSetSelfRing, false);\n    return 0;\n}\n"
     "int LuaSetSelfCap(lua_State* L) {\n    SetSoul(ApiArgInt(L, 1), 2, &CmdSetSelfCap, true);\n    return 0;\n}\n"
     "int LuaGetSelfRing(lua_State* L) { return ApiPushInt(L, Current(1)); }\n"
     "int LuaGetRingInfos(lua_State* L) { return ApiPushInt(L, Current(3)); }\n"
     "const GameApiEntry kSelf[] = {{\"SetSelfRing\", LuaSetSelfRing}, {\"SetSelfCap\", LuaSetSelfCap},\n"
     "                              {\"GetSelfRing\", LuaGetSelfRing}, {\"GetRingInfos\", LuaGetRingInfos}};\n"},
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
    {"gameapi/ui_hook_table.cpp",
     "const HookEntry kHooks[] = {\n"
     "    {kHookDrop, [] { return UiHookProc([](void* r, WIDGET*) { return HookDrop(r); }); }},\n"
     "};\n"},
    {"gameapi/drop.cpp", "int HookDrop(void* r) { return r != nullptr; }\n"},
    {"world/player/world_input.cpp", "void WorldInput::OnLeftDown(int x, int y) { WalkTowards(x, y); }\n"},
    {"gameapi/custom_draw_hook.h", "inline constexpr int kServerLine = 20;\n"},
    {"gameapi/custom_draw_hook.cpp",
     "namespace {\n"
     "bool DrawFeatureKind(int kind) {\n"
     "    switch (kind) {\n"
     "    case 14: case 16: return true;\n"
     "    default: return false;\n"
     "    }\n"
     "}\n"
     "}  // namespace\n"
     "void HookCustomDraw(CustomBuffer* buffer, WIDGET* widget, IDisplay* display) {\n"
     "    if (buffer->kind == kServerLine) return;\n"
     "    if (!DrawCustomKind(*buffer)) DrawFeatureKind(buffer->kind);\n"
     "}\n"},
    {"gameapi/rows/custom_draw.cpp",
     "constexpr int kCircleFirst = 57, kCircleSlots = 3;\n"
     "void DrawHead(int kind) {\n    switch (kind) {\n    case 99: break;\n    }\n}\n"
     "bool DrawCustomKind(CustomBuffer& b) {\n"
     "    const int kind = b.kind;\n"
     "    switch (kind) {\n"
     "    case 0: return true;\n"
     "    case 13: return true;\n"
     "    default:\n"
     "        if (kind >= kCircleFirst && kind < kCircleFirst + kCircleSlots) return true;\n"
     "        return false;\n"
     "    }\n"
     "}\n"},
    // The event list, and a page: a call, a call in a comment, a name in a
    // caption, a field, names built from a row's key.
    {"content/package/res/uires/uievents.lua",
     "UIEVENTS = {\n"
     "    { 45, \"OnPanels\", \"what\" },\n"
     "    -- A comment naming { 99, \"OnInAComment\", \"\" } is no event.\n"
     "    { 46, \"OnNamed\", \"\" },\n"
     "    { 47, \"OnRingResult\", \"\" },\n"
     "    { 48, \"OnLooped\", \"\" },\n"
     "    { 49, \"OnAfter\", \"\" },\n"
     "    { 50, \"OnKeptOnly\", \"\" },\n"
     "    { 51, \"OnNobody\", \"\" },\n"
     "}\n"},
    {"content/package/res/uires/common.lua",
     "function UiAfterEvent(screen, event, fn)\n"
     "    local before = screen[event]\n"
     "    screen[event] = function(...)\n"
     "        if before then before(...) end\n"
     "        fn(...)\n"
     "    end\n"
     "end\n"},
    {"content/package/res/uires/page.lua",
     "-- Sends() in a comment is not a call.\n"
     "local b = { caption = \"Through\", OnClick = function() Offered() SetSelfCap(1) end }\n"
     "b.Tool = 1\n"
     "local parts = { { key = \"Face\" }, { key = \"Cap\" } }\n"
     "local function Press(p) _G[\"Handle\" .. p.key](0) end\n"
     "local kMembers = { { key = \"Ring\" } }\n"
     "local screen = {}\n"
     "screen.OnPanels = function(what) Refresh(what) end\n"
     "function screen.OnNamed() Refresh() end\n"
     "for _, m in ipairs(kMembers) do\n"
     "    screen[\"On\" .. m.key .. \"Result\"] = function(...) Refresh(m) end\n"
     "end\n"
     "for _, e in ipairs({ \"OnLooped\" }) do\n"
     "    screen[e] = function(...) Refresh(e) end\n"
     "end\n"
     "local function After(event, fn) UiAfterEvent(screen, event, fn) end\n"
     "After(\"OnAfter\", Refresh)\n"
     "screen.OnKeptOnly = function(...) Keep(\"OnKeptOnly\", ...) end\n"
     "-- The catch-all only keeps the arguments of every other event.\n"
     "for _, e in ipairs(UIEVENTS) do\n"
     "    local name = e[2]\n"
     "    if screen[name] == nil then\n"
     "        screen[name] = function(...) Keep(name, ...) end\n"
     "    end\n"
     "end\n"},
    // A name built from a row's key (a bare key would take any text of
    // its page: this page has no other).
    {"content/package/res/uires/souls.lua",
     "local kMembers = { { key = \"Ring\" } }\n"
     "local function Infos(m) return _G[m.infos or (\"Get\" .. m.key .. \"Infos\")]() end\n"},
    {"content/package/res/uires/kinds.lua",
     "local kFirst = 57\n"
     "local function Hole(x, kind)\n"
     "    return { type = \"WIDGET\", rect = { x, 0, 40, 40 }, style = 0x2000000, custombuffer = kind }\n"
     "end\n"
     "local w = { map = { custombuffer = 0 }, line = { custombuffer = 20 }, emblem = { custombuffer = 14 } }\n"
     "for h = 0, 2 do w[\"hole\" .. h] = Hole(h * 40, kFirst + h) end\n"},
    {"README.md",
     "# fixture\n\n## What the client does not do\n\n- `Sends` is declared here, and `OnNobody`.\n\n## Other\n\n- `Through`\n"},
};

struct PageGuardRun {
    int code = -1;
    std::string out, err;
};

PageGuardRun Guard(const Files& changes, const std::string& kept, const std::string& flags = "") {
    yxtest::TempDir dir;
    Files files = kProgram;
    for (const auto& [path, text] : changes) files[path] = text;
    for (const auto& [path, text] : files)
        if (!text.empty()) yxtest::WriteFile(dir / path, text);
    if (!kept.empty()) yxtest::WriteFile(dir / "scripts/page_actions_kept.txt", kept);
    const std::string script = (yxtest::SourceDir() / "scripts/page_actions.py").string();
    // -S: the script needs the standard library only, and a site's start-up
    // hooks cost seconds on a loaded machine.
    const std::string cmd = "python3 -S '" + script + "' " + flags + " '" + dir.str() + "' >'" + (dir / "out.txt").string() +
                            "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    PageGuardRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = yxtest::ReadFile(dir / "out.txt");
    r.err = yxtest::ReadFile(dir / "err.txt");
    return r;
}

bool Listed(const PageGuardRun& r, const std::string& entry) { return r.out.find("\t" + entry + "\n") != std::string::npos; }
bool ListedAsSender(const PageGuardRun& r, const std::string& name) {
    return r.err.find(": " + name + " sends a request and no page calls it") != std::string::npos;
}

TEST(PageActions, EveryScriptNameNoPageCallsIsListedSendersAsSuch) {
    const PageGuardRun r = Guard({}, "");
    EXPECT_EQ(r.code, 1) << r.err;
    // Senders, by themselves, through a helper, a filled seam, or a builder
    // handed to a function that calls its parameter.
    for (const char* name : {"Sends", "Through", "Tool", "Seam", "SetSelfRing"}) {
        EXPECT_TRUE(Listed(r, name)) << name << "\n" << r.out;
        EXPECT_TRUE(ListedAsSender(r, name)) << name << "\n" << r.err;
    }
    // Names that send nothing are listed too: a getter, a function with a
    // request in a text, a method name one class of two sends through, the
    // lock's gate (it asks the lock's own question), a paired text.
    for (const char* name : {"GetSelfRing", "Quiet", "Shared", "Gate", "FaceText", "CapText"}) {
        EXPECT_TRUE(Listed(r, name)) << name << "\n" << r.out;
        EXPECT_FALSE(ListedAsSender(r, name)) << name << "\n" << r.err;
        EXPECT_NE(r.err.find(": " + std::string(name) + " is a script name no page calls"), std::string::npos) << r.err;
    }
    // A page calls them or builds them from its own texts and a row's key.
    for (const char* name : {"Offered", "SetSelfCap", "HandleFace", "HandleCap", "GetRingInfos"})
        EXPECT_FALSE(Listed(r, name)) << name << "\n" << r.out;
    EXPECT_NE(r.out.find("gameapi/api.cpp:12\tSends\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("gameapi/api.cpp:12: Sends sends a request and no page calls it"), std::string::npos) << r.err;
    // Without the page's builders the built names are listed again.
    const PageGuardRun bare =
        Guard({{"content/package/res/uires/page.lua", "Offered()\n"}, {"content/package/res/uires/souls.lua", ""}}, "");
    for (const char* name : {"HandleFace", "HandleCap", "GetRingInfos"}) EXPECT_TRUE(Listed(bare, name)) << name << "\n" << bare.out;
    EXPECT_TRUE(ListedAsSender(bare, "HandleFace")) << bare.err;
    EXPECT_TRUE(ListedAsSender(bare, "SetSelfCap")) << bare.err;  // the builder passed with '&'
    // A page that calls the names of a table of its own texts.
    const PageGuardRun table = Guard({{"content/package/res/uires/menu.lua",
                                       "local rows = { { \"a\", \"Seam\" } }\n"
                                       "for _, r in ipairs(rows) do _G[r[2]]() end\n"}},
                                     "");
    EXPECT_FALSE(Listed(table, "Seam")) << table.out;
    EXPECT_TRUE(Listed(table, "Sends")) << table.out;
}

// A function that calls a parameter reaches what its callers pass there; a
// function passed that is not a request builder counts when it sends.
TEST(PageActions, ARequestPassedToAFunctionThatCallsItsParameterIsSent) {
    const Files passed = {{"gameapi/self.cpp",
                           "void Each(std::function<void(int)> fn) { fn(1); }\n"
                           "void Keep(int n, void (*store)(int)) { Remember(n); }\n"
                           "void SendOne(int n) { CmdOne(n); }\n"
                           "int LuaByFunction(lua_State* L) { Each(SendOne); return 0; }\n"
                           "int LuaNotCalled(lua_State* L) { Keep(1, CmdTwo); return 0; }\n"
                           "const GameApiEntry kSelf[] = {{\"ByFunction\", LuaByFunction}, {\"NotCalled\", LuaNotCalled}};\n"}};
    const PageGuardRun r = Guard(passed, "");
    EXPECT_TRUE(ListedAsSender(r, "ByFunction")) << r.err;
    // The parameter is never called: what is passed there is not sent.
    EXPECT_TRUE(Listed(r, "NotCalled")) << r.out;
    EXPECT_FALSE(ListedAsSender(r, "NotCalled")) << r.err;
}

// A slot's double click reaches the program through the widget hook table,
// not through a script name: a name that sends through what a hook handler
// calls is the page's slot's own action, once a page has an item slot.
TEST(PageActions, ANameASlotsHookReachesIsThePagesSlotsAction) {
    const Files hooks = {
        {"gameapi/slots.cpp",
         "void UseSlot(int c, int s) { CmdUseItem(c, s); }\n"
         "void Other(int c) { CmdOther(c); }\n"
         "int HookDoubleClick(const Ids& r) { UseSlot(r.type, r.index); return 0; }\n"
         "int LuaUseSlot(lua_State* L) { UseSlot(1, 2); return 0; }\n"
         "int LuaOther(lua_State* L) { Other(1); return 0; }\n"
         "const GameApiEntry kSlots[] = {{\"UseSlot\", LuaUseSlot}, {\"Other\", LuaOther}};\n"},
        {"gameapi/ui_hook_table.cpp",
         "const HookEntry kHooks[] = {\n"
         "    {kHookItemDoubleClick, [] { return UiHookProc([](void* r, WIDGET*) { return HookDoubleClick(*As<Ids>(r)); }); }},\n"
         "};\n"},
        {"content/package/res/uires/bag.lua", "local slot = { dragtype = 3, index = 0 }\n"},
    };
    const PageGuardRun r = Guard(hooks, "");
    EXPECT_FALSE(Listed(r, "UseSlot")) << r.out;
    EXPECT_TRUE(Listed(r, "Other")) << r.out;  // no hook calls its road
    // No page has a slot to fire the hook.
    Files bare = hooks;
    bare["content/package/res/uires/bag.lua"] = "local slot = { index = 0 }\n";
    EXPECT_TRUE(Listed(Guard(bare, ""), "UseSlot"));
    // The hook table calls nothing of its road.
    Files unhooked = hooks;
    unhooked["gameapi/ui_hook_table.cpp"] = "const HookEntry kHooks[] = {};\n";
    EXPECT_TRUE(Listed(Guard(unhooked, ""), "UseSlot"));
}

TEST(PageActions, AnEventNoPageHandlesAndAKindNoWidgetAsksForAreListed) {
    const PageGuardRun r = Guard({}, "");
    // A handler by its name, by a name built from a row's key, in a loop
    // over the page's own names, through a function that makes handlers.
    for (const char* name : {"OnPanels", "OnNamed", "OnRingResult", "OnLooped", "OnAfter"})
        EXPECT_FALSE(Listed(r, std::string("event ") + name)) << name << "\n" << r.out;
    // One that only keeps its arguments, and the catch-all, handle nothing.
    EXPECT_TRUE(Listed(r, "event OnKeptOnly")) << r.out;
    EXPECT_TRUE(Listed(r, "event OnNobody")) << r.out;
    EXPECT_FALSE(Listed(r, "event OnInAComment")) << r.out;
    EXPECT_NE(r.out.find("content/package/res/uires/uievents.lua:9\tevent OnNobody\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("UI event OnNobody has no handler on any page"), std::string::npos) << r.err;
    // Kinds: asked for by number, through a helper with a constant and a
    // loop's variable; the hook's own test and a range of the callee.
    for (const char* kind : {"0", "14", "20", "57", "58", "59"}) EXPECT_FALSE(Listed(r, std::string("kind ") + kind)) << kind << "\n" << r.out;
    EXPECT_NE(r.out.find("gameapi/rows/custom_draw.cpp:11\tkind 13\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("gameapi/custom_draw_hook.cpp:4\tkind 16\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("draw kind 13 is drawn and no page's widget asks for it"), std::string::npos) << r.err;
    EXPECT_FALSE(Listed(r, "kind 99")) << r.out;  // not a case of the hook or what it calls
    // Without the helper's widgets the range is listed.
    const PageGuardRun bare = Guard({{"content/package/res/uires/kinds.lua", "local w = { custombuffer = 0 }\n"}}, "");
    for (const char* kind : {"14", "20", "57", "58", "59"}) EXPECT_TRUE(Listed(bare, std::string("kind ") + kind)) << kind << "\n" << bare.out;
    EXPECT_FALSE(Listed(bare, "kind 60")) << bare.out;
    // A handler that does more than keep its arguments ends the listing.
    const PageGuardRun handled = Guard({{"content/package/res/uires/more.lua",
                                         "screen.OnKeptOnly = function(...)\n    Keep(\"OnKeptOnly\", ...)\n    Refresh()\nend\n"}},
                                       "");
    EXPECT_FALSE(Listed(handled, "event OnKeptOnly")) << handled.out;
}

// Every entry of the fixture kept with a true reason; each case below
// changes one line or the tree.
const std::string kGood = "# comment\n"
                          "Sends\tREADME: What the client does not do\n"
                          "Through\tsame: Offered: the same writer\n"
                          "Tool\ttool: a testers' aid\n"
                          "Seam\ttool: nothing plays it\n"
                          "SetSelfRing\topen: Player's view 1 of 5\n"
                          "GetSelfRing\topen: Player's view 1 of 5\n"
                          "Quiet\ttoolkit: a text helper for page authors\n"
                          "Shared\tmet: Offered: the page's button does the same\n"
                          "Gate\tmet: OnPanels: the panel refreshes with it\n"
                          "FaceText\tmet: HookDrop: a drop shows the same text\n"
                          "CapText\tmet: OnLeftDown: a click on the ground shows it\n"
                          "event OnKeptOnly\ttool: raised only by a test agent's call\n"
                          "event OnNobody\tREADME: What the client does not do\n"
                          "kind 13\topen: Player's view 1 of 5\n"
                          "kind 16\tsame: kind 14\n";

TEST(PageActions, EachReasonKindKeepsWhereTrueAndFailsWhereNot) {
    const PageGuardRun kept = Guard({}, kGood);
    EXPECT_EQ(kept.code, 0) << kept.out << kept.err;
    EXPECT_TRUE(kept.err.empty()) << kept.err;

    // Every entry kept with a reason that does not hold, each a different way.
    const std::string bad = "Sends\tsame: Offered\n"
                            "Through\tsame: Tool\n"
                            "Tool\ttoolkit: a helper\n"
                            "Seam\ttool:\n"
                            "SetSelfRing\tsame: SetSelfCap\n"
                            "GetSelfRing\tseam\n"
                            "Quiet\tmet: Tool: the same text\n"
                            "Shared\tmet: Helper: the same request\n"
                            "Gate\tmet: OnNobody: the same question\n"
                            "FaceText\tmet: FaceText\n"
                            "CapText\tREADME: Other\n"
                            "event OnKeptOnly\tREADME: Nowhere\n"
                            "event OnNobody\tunused: later\n"
                            "kind 13\tsame: kind 16\n"
                            "kind 16\topen: Player's view 1 of 5\n"
                            "Extra\ttool: gone\n";
    const PageGuardRun r = Guard({}, bad);
    EXPECT_EQ(r.code, 1);
    for (const char* says : {
             "Sends: Offered does not reach its request",  // a sender the same as one sending another request
             "Through: Tool is not what a page reaches",
             "Tool: it sends a request, which no page-author helper does",
             "Seam: the reason must be",  // a tool without its why
             "SetSelfRing: SetSelfCap does not reach its request (CmdSetSelfRing; SetSelfCap: CmdSetSelfCap)",
             "GetSelfRing: the reason must be",
             "Quiet: Tool is not a script name a page calls, a UI event a page handles or a hook",
             "Shared: Helper is not a script name a page calls",  // a function, not a hook
             "Gate: OnNobody is not a script name a page calls",  // an event no page handles
             "FaceText: FaceText is not a script name a page calls",
             "CapText: README.md's \"Other\" does not name it",
             "event OnKeptOnly: README.md has no section \"Nowhere\"",
             "event OnNobody: the reason must be",
             "kind 13: kind 16 is not what a page reaches",
             "Extra is no longer listed",
         })
        EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;
    EXPECT_EQ(r.err.find("kind 16:"), std::string::npos) << r.err;

    // What the tree changes: each listed again or no longer.
    struct Case {
        const char* what;
        Files changes;
        const char* says;
    } cases[] = {
        {"a kept name a page now calls", {{"content/package/res/uires/more.lua", "Tool(1)\n"}}, "Tool is no longer listed"},
        {"a kept event a page now handles", {{"content/package/res/uires/more.lua", "function OnNobody() Refresh() end\n"}},
         "event OnNobody is no longer listed"},
        {"a kept kind a page now asks for", {{"content/package/res/uires/more.lua", "local w = { custombuffer = 16 }\n"}},
         "kind 16 is no longer listed"},
        {"a new sender", {{"gameapi/more.cpp", "int LuaNew(lua_State* L) { CmdNew(); return 0; }\nconst E kMore[] = {{\"New\", LuaNew}};\n"}},
         "New sends a request and no page calls it"},
        {"a new getter", {{"gameapi/more.cpp", "int LuaGetNew(lua_State* L) { return 0; }\nconst E kMore[] = {{\"GetNew\", LuaGetNew}};\n"}},
         "GetNew is a script name no page calls"},
        {"a page no longer reaching what a reason names", {{"content/package/res/uires/page.lua", "Offered()\nSetSelfCap(1)\nHandleFace(0)\nHandleCap(0)\nGetRingInfos()\n"}},
         "Gate: OnPanels is not a script name a page calls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PageGuardRun changed = Guard(c.changes, kGood);
        EXPECT_EQ(changed.code, 1) << changed.out << changed.err;
        EXPECT_NE(changed.err.find(c.says), std::string::npos) << changed.err;
    }

    // An open line holds while other work gives the page; a closing run
    // refuses it.
    const PageGuardRun closing = Guard({}, kGood, "--closing");
    EXPECT_EQ(closing.code, 1);
    EXPECT_NE(closing.err.find("SetSelfRing is still open"), std::string::npos) << closing.err;
    EXPECT_NE(closing.err.find("kind 13 is still open"), std::string::npos) << closing.err;
}

}  // namespace
