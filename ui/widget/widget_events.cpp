// Widget events: the bindings read from a widget table and the running of a
// bound handler in the UI's script host.
#include <unordered_map>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/log.h"
#include "ui/core/ui_settings.h"
#include "ui/script/script_value.h"
#include "ui/widget/ui_events.h"
#include "ui/widget/ui_root.h"
#include "ui/widget/widget.h"

namespace {

// Compiled handler expressions of one Lua state: each expression is compiled
// once into a function that evaluates it, kept in the registry.
struct HandlerCache {
    // The refs are plain registry indices and mean something only in this state.
    lua_State* state = nullptr;
    std::unordered_map<std::string, int> refs;  // LUA_REFNIL: does not compile
};
HandlerCache g_cache;
// Handler texts are mostly the layouts' fixed few hundred; texts built at run
// time could make the cache grow for ever, so a full cache starts afresh.
constexpr size_t kMaxCachedHandlers = 4096;

// Needs the cached state to be still open, since luaL_unref works on its registry. Entries that
// did not compile hold no registry slot and are only erased.
void ReleaseCachedHandlers() {
    if (g_cache.state)
        for (auto& [expr, ref] : g_cache.refs)
            if (ref != LUA_REFNIL) luaL_unref(g_cache.state, LUA_REGISTRYINDEX, ref);
    g_cache.refs.clear();
}

// Shared by both ways of running a handler. An event fired inside a handler reuses the node and
// its global, but the outer call stores its own result after its handler returns and only then
// reads it.
ScriptNumber& ResultNode() {
    static ScriptNumber node("tmpfunc_ret");
    return node;
}

int CachedEvaluator(lua_State* L, const std::string& expression) {
    if (g_cache.state != L) {
        // The old refs belong to another state's registry; releasing them in this one would free
        // unrelated slots, so they are just dropped.
        g_cache.refs.clear();
        g_cache.state = L;
    }
    auto it = g_cache.refs.find(expression);
    if (it != g_cache.refs.end()) return it->second;
    if (g_cache.refs.size() >= kMaxCachedHandlers) ReleaseCachedHandlers();
    // The text a.b becomes "return a.b". The compiled chunk looks the name up on each run, so a
    // script that redefines the function takes effect without recompiling.
    std::string chunk = "return " + expression;
    int ref = LUA_REFNIL;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "dostring") == 0) {
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        const char* msg = lua_tostring(L, -1);
        LogError("luaError: %s", msg ? msg : "?");
        lua_pop(L, 1);
    }
    // Failures are cached as well, so a broken expression is logged once and not at each event,
    // until the cache is emptied.
    g_cache.refs.emplace(expression, ref);
    return ref;
}

void ReportError(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    LogError("luaError: %s", msg ? msg : "(error object is not a string)");
    lua_pop(L, 1);
}

int ReadResult(ScriptHost& host, ScriptNumber& node) {
    // Reset first: a handler that leaves no number must not report an
    // earlier event's result.
    node.SetNumber(-1);
    node.ReadGlobal(host);
    if (node.Failed()) node.SetNumber(-1);
    return node.GetInt();
}

}  // namespace

// Runs the cached evaluator to obtain the handler, then calls it with the arguments. Failures
// return -1, which a caller cannot tell from a handler that returns -1 itself. Every path after
// the stack check leaves the Lua stack at the height it had on entry.
int RunUiHandler(ScriptHost& host, const std::string& expression, const UiEventArgs& args) {
    lua_State* L = host.GetLuaState();
    if (!L || !lua_checkstack(L, static_cast<int>(args.Count()) + 4)) return -1;
    int ref = CachedEvaluator(L, expression);
    if (ref == LUA_REFNIL) return -1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 1, 0) != 0) {
        ReportError(L);
        return -1;
    }
    // The same globals the statement form leaves, so scripts that read them work.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, "tmpfunc");
    // If the call below fails, this -1 is what scripts find in the global, not the result of an
    // earlier event.
    lua_pushnumber(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, "tmpfunc_ret");
    // An expression that yields nil or false means there is no handler, which is not logged as an
    // error.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    int n = args.Push(L);
    if (lua_pcall(L, n, 1, 0) != 0) {
        ReportError(L);
        return -1;
    }
    lua_setfield(L, LUA_GLOBALSINDEX, "tmpfunc_ret");
    return ReadResult(host, ResultNode());
}

// The arguments arrive as Lua source and are pasted between the parentheses, so strings must
// already be quoted. With a.b and "1,2" the call part reads tmpfunc(1,2). The statement differs
// with the arguments, so it is built anew each time and bypasses the handler cache.
int RunUiHandlerText(ScriptHost& host, const std::string& expression, const std::string& argText) {
    std::string statement;
    statement.reserve(expression.size() + argText.size() + 96);
    statement += "tmpfunc = ";
    statement += expression;
    statement += "; tmpfunc_ret = -1; if tmpfunc then tmpfunc_ret = tmpfunc(";
    statement += argText;
    statement += ") end;";
    // A statement that does not compile or fails before the call leaves the
    // global as it was; start from -1 so such a call reports -1.
    lua_State* L = host.GetLuaState();
    if (!L) return -1;
    lua_pushnumber(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, "tmpfunc_ret");
    host.DoString(statement.c_str());
    return ReadResult(host, ResultNode());
}

// Uses a global of its own, so evaluating an expression inside a handler leaves tmpfunc_ret alone.
int EvalScriptExpression(ScriptHost& host, const std::string& expression) {
    static ScriptNumber node("tmpfunc_ret2");
    lua_State* L = host.GetLuaState();
    if (!L) return -1;
    // Clears the previous value, which would otherwise be read back if the statement failed.
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, "tmpfunc_ret2");
    std::string statement = "tmpfunc_ret2 = " + expression + ";";
    host.DoString(statement.c_str());
    return ReadResult(host, node);
}

// Call this before closing the Lua state. A new state could be allocated at the same address, and
// the pointer comparison in CachedEvaluator would then accept refs that no longer exist.
void ForgetUiHandlers() {
    ReleaseCachedHandlers();
    g_cache.state = nullptr;
}

// Includes expressions that did not compile.
size_t CachedUiHandlerCount() { return g_cache.refs.size(); }

// ---- bindings -------------------------------------------------------------------

namespace {
// A string value is the handler text itself. A function value is stored with no text, which tells
// HandlerExpression to build the name from the widget's script path. Other types make no binding.
void BindName(std::vector<EventBinding>& events, const ScriptTable& t, int index, const std::string& name) {
    const ScriptValue* v = t.Get(name.c_str());
    if (!v) return;
    EventBinding b;
    b.index = static_cast<int16_t>(index);
    if (v->GetType() == ScriptHost::kTypeString)
        b.handler = static_cast<const ScriptString*>(v)->GetString();
    else if (v->GetType() != ScriptHost::kTypeFunction)
        return;
    events.push_back(std::move(b));
}
}  // namespace

void WIDGET::LoadEvents(const ScriptTable& t) {
    events_.clear();
    for (int i = 0; i < kBuiltinEventCount; ++i) BindName(events_, t, i, kBuiltinEventNames[i]);
}

// Unlike LoadEvents, this goes through the full UiEventNames list, and a name's position there
// becomes the event index. Both replace the earlier bindings.
void LoadAllEvents(WIDGET& w, const ScriptTable& t) {
    std::vector<EventBinding> events;
    const auto& names = UiEventNames();
    for (size_t i = 0; i < names.size(); ++i) BindName(events, t, static_cast<int>(i), names[i]);
    w.events_ = std::move(events);
}

bool WIDGET::HasEvent(int index) const {
    for (const auto& e : events_)
        if (e.index == static_cast<int16_t>(index)) return true;
    return false;
}

const std::string& WIDGET::HandlerExpression(const EventBinding& b) const {
    if (!b.handler.empty()) return b.handler;
    // The built name depends on the widget's script path, so it is kept only while the tree
    // generation stays the same.
    if (b.resolvedGeneration == UiTreeGeneration()) return b.resolved;
    const auto& names = UiEventNames();
    size_t i = static_cast<uint16_t>(b.index);
    std::string name = i < names.size() ? names[i] : (i < kBuiltinEventCount ? kBuiltinEventNames[i] : "");
    // A path A.B and an event name X give "A.B.X", which the evaluator then looks up like any
    // written expression.
    b.resolved = GetScriptPath() + "." + name;
    b.resolvedGeneration = UiTreeGeneration();
    return b.resolved;
}

namespace {
// If an index is bound twice, the first binding wins.
const EventBinding* FindBinding(const std::vector<EventBinding>& events, int index) {
    for (const auto& e : events)
        if (e.index == static_cast<int16_t>(index)) return &e;
    return nullptr;
}
}  // namespace

int WIDGET::FireEvent(int index, const UiEventArgs& args) {
    const EventBinding* b = FindBinding(events_, index);
    if (!b || !(state_ & kStateEventsOn)) return -1;
    UiRoot* root = GetUiRoot();
    if (!root || !root->GetScriptHost()) return -1;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);  // a handler may destroy the widget
    // The expression is a reference into events_, which a handler may replace; RunUiHandler does
    // not read it again once script has started running.
    return RunUiHandler(*root->GetScriptHost(), HandlerExpression(*b), args);
}

int WIDGET::FireEventText(int index, const std::string& argText) {
    const EventBinding* b = FindBinding(events_, index);
    if (!b || !(state_ & kStateEventsOn)) return -1;
    UiRoot* root = GetUiRoot();
    if (!root || !root->GetScriptHost()) return -1;
    RefPtr<WIDGET> keep = RefPtr<WIDGET>::Share(this);
    return RunUiHandlerText(*root->GetScriptHost(), HandlerExpression(*b), argText);
}

void WIDGET::OnLoadDone() {
    Align();
    SortChildrenBy(&WIDGET::alignid_);
    FireEvent(kOnLoad);
    state_ |= kStateEventsOn;
}

void WIDGET::OnInitDone() {
    state_ |= kStateDirty;
    FireEvent(kOnInit);
}

void WIDGET::OnDenitDone() { FireEvent(kOnDenit); }

// Climbs from this widget to the nearest one that binds the event and fires it there only. The
// search ends there even if that widget's events are switched off, and the handler's result is
// dropped.
int WIDGET::RelayDragEnter() {
    for (WIDGET* w = this; w; w = w->parent_)
        if (w->HasEvent(kOnDragEnter)) {
            w->FireEvent(kOnDragEnter);
            // Stopping at once also matters because the handler may have destroyed w, so its
            // parent_ must not be read afterwards.
            break;
        }
    return 0;
}

// Searches independently of RelayDragEnter, so enter and leave can reach different widgets when
// one of them binds only one of the two events.
int WIDGET::RelayDragLeave() {
    for (WIDGET* w = this; w; w = w->parent_)
        if (w->HasEvent(kOnDragLeave)) {
            w->FireEvent(kOnDragLeave);
            break;
        }
    return 0;
}
