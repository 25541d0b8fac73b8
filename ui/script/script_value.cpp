/*
 * Copies Lua values into a tree of C++ nodes and writes such trees back, with raw table access so
 * that no metamethod runs. Reads descend through ReadChild, which builds each node and passes on
 * one shared ReadContext for the depth and cycle checks. Writes descend through PushChild, with
 * the depth as a plain argument. A Read works on the value at the top of the stack and leaves the
 * stack height as it was, which its callers rely on. Once copied, the nodes answer lookups and
 * conversions without a Lua state.
 */
#include "ui/script/script_value.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "ui/script/script_number.h"

namespace {

constexpr size_t kMaxSegment = 255;  // longest table key or path segment kept

// A function gets a ScriptNil placeholder that keeps no value. A type code outside these cases
// gives null, which ReadChild counts as a failure.
std::unique_ptr<ScriptValue> MakeNode(int type, const char* name) {
    switch (type) {
        case ScriptHost::kTypeNumber: return std::make_unique<ScriptNumber>(name);
        case ScriptHost::kTypeString: return std::make_unique<ScriptString>(name);
        case ScriptHost::kTypeList: return std::make_unique<ScriptList>(name);
        case ScriptHost::kTypeTable: return std::make_unique<ScriptTable>(name);
        case ScriptHost::kTypeFunction: return std::make_unique<ScriptNil>(name);
        default: return nullptr;
    }
}

bool IsContainer(const ScriptValue& v) {
    return v.GetType() == ScriptHost::kTypeList || v.GetType() == ScriptHost::kTypeTable;
}

// Whether a table child may be entered: not too deep and not a table already
// open on the current path (a cycle).
bool MayEnter(lua_State* L, const ScriptValue::ReadContext& ctx) {
    // Scalars add no nesting, so the depth limit and the cycle search concern tables only.
    if (!lua_istable(L, -1)) return true;
    // The root table is read at depth 0. From depth 99 a child table is still entered (100 > 100
    // is false); from depth 100 it is refused.
    if (ctx.depth + 1 > ScriptValue::kMaxDepth) return false;
    const void* p = lua_topointer(L, -1);
    // Only the tables still open above this one are searched, so a table shared by two siblings is
    // copied twice and not mistaken for a cycle.
    return std::find(ctx.path.begin(), ctx.path.end(), p) == ctx.path.end();
}

// Builds and reads the child at the top of the stack one level down. Null
// (and failed set) for a value that has no node or may not be entered.
std::unique_ptr<ScriptValue> ReadChild(int type, const char* name, lua_State* L, ScriptValue::ReadContext& ctx,
                                       bool& failed) {
    std::unique_ptr<ScriptValue> child = MakeNode(type, name);
    if (!child || !MayEnter(L, ctx)) {
        // The refused value stays on the stack; the calling container pops it in either case.
        failed = true;
        return nullptr;
    }
    ++ctx.depth;
    child->Read(L, ctx);
    --ctx.depth;
    // A failed child is still returned with whatever it could read, while the failure climbs to
    // each enclosing container.
    if (child->Failed()) failed = true;
    return child;
}

// Pushes a child's value (a new table for containers) onto the stack; false
// when nothing was pushed.
bool PushChild(ScriptValue& child, lua_State* L, int depth) {
    // ScriptNil::Push pushes nothing, so going on would let the caller's raw set take the wrong
    // stack slot as the value.
    if (child.GetType() == ScriptHost::kTypeFunction) return false;
    if (IsContainer(child)) {
        // Checked before the new table is pushed, so a false return leaves the stack untouched.
        if (depth + 1 > ScriptValue::kMaxDepth || !lua_checkstack(L, 3)) return false;
        lua_newtable(L);
        child.Push(L, depth + 1);
        return true;
    }
    if (!lua_checkstack(L, 1)) return false;
    child.Push(L, depth + 1);
    return true;
}

// Pushes the global of the node's name (raw: no metamethod runs here).
void PushGlobal(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Consumes the value on top. lua_rawset wants the key below the value, so the key pushed last is
// moved under it.
void StoreGlobal(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace

// ---- base -------------------------------------------------------------------

ScriptValue::ScriptValue(const char* name) : name_(name ? name : "") {}

void ScriptValue::ReadGlobal(ScriptHost& host) {
    lua_State* L = host.GetLuaState();
    if (!L || !lua_checkstack(L, 2)) {
        failed_ = true;
        return;
    }
    // An unset global arrives as nil, which the number, string, list and table reads report as a
    // failure.
    PushGlobal(L, name_);
    ReadFromStack(host);
    lua_pop(L, 1);
}

void ScriptValue::ReadFromStack(ScriptHost& host) {
    lua_State* L = host.GetLuaState();
    if (!L) {
        failed_ = true;
        return;
    }
    // Each read starts with depth 0 and an empty path; nested reads share this one context by
    // reference.
    ReadContext ctx;
    Read(L, ctx);
}

void ScriptValue::PushToStack(ScriptHost& host) {
    lua_State* L = host.GetLuaState();
    if (!L || !lua_checkstack(L, 2)) {
        failed_ = true;
        return;
    }
    Push(L, 0);
}

// ---- scalars ----------------------------------------------------------------

void ScriptNumber::Read(lua_State* L, ReadContext&) {
    // lua_isnumber also accepts numeric strings, so a global "12" reads as 12. On failure value_
    // is not touched, so a number set beforehand survives a missing global and can serve as a
    // default.
    if (lua_isnumber(L, -1)) {
        value_ = lua_tonumber(L, -1);
        SetFailed(false);
    } else {
        SetFailed(true);
    }
}

void ScriptNumber::Push(lua_State* L, int) { lua_pushnumber(L, value_); }

float ScriptNumber::GetFloat() const { return ToFloatSaturated(value_); }
int32_t ScriptNumber::GetInt() const { return TruncToInt32(value_); }

// Writes a leaf back over the global of its name, but only where that global
// already holds a value of the leaf's kind. False when it was not written.
static bool WriteLeafGlobal(ScriptHost& host, const std::string& name, int (*isKind)(lua_State*, int),
                            void (*push)(lua_State*, const ScriptValue&), const ScriptValue& leaf) {
    lua_State* L = host.GetLuaState();
    if (!L || !lua_checkstack(L, 3)) return false;
    PushGlobal(L, name);
    // The check follows Lua's coercions: lua_isstring accepts a number and lua_isnumber a numeric
    // string. A text leaf can therefore replace a global that held 5, changing its stored type.
    bool ok = isKind(L, -1);
    lua_pop(L, 1);
    if (ok) {
        push(L, leaf);
        StoreGlobal(L, name);
    }
    return ok;
}

void ScriptNumber::WriteGlobal(ScriptHost& host) {
    SetFailed(!WriteLeafGlobal(host, GetName(), lua_isnumber,
                               [](lua_State* L, const ScriptValue& v) {
                                   // The cast holds because WriteLeafGlobal hands back the very
                                   // leaf passed to it, here *this.
                                   lua_pushnumber(L, static_cast<const ScriptNumber&>(v).value_);
                               },
                               *this));
}

void ScriptString::Read(lua_State* L, ReadContext&) {
    if (lua_isstring(L, -1)) {
        // A number is copied first: lua_tolstring would turn it into a string in place.
        lua_pushvalue(L, -1);
        // The length is taken along so that a text with zero bytes inside is copied whole.
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        text_.assign(s, n);
        lua_pop(L, 1);
        SetFailed(false);
    } else {
        SetFailed(true);
    }
}

void ScriptString::Push(lua_State* L, int) { lua_pushlstring(L, text_.data(), text_.size()); }

void ScriptString::WriteGlobal(ScriptHost& host) {
    SetFailed(!WriteLeafGlobal(host, GetName(), lua_isstring,
                               [](lua_State* L, const ScriptValue& v) {
                                   const std::string& t = static_cast<const ScriptString&>(v).text_;
                                   lua_pushlstring(L, t.data(), t.size());
                               },
                               *this));
}

// Accepts any value and stores nothing. It cannot report a function as a failure, so
// ScriptList::Read does that itself.
void ScriptNil::Read(lua_State*, ReadContext&) { SetFailed(false); }

// ---- containers: shared write-back ------------------------------------------

static void WriteContainerGlobal(ScriptValue& node, ScriptHost& host, bool& failed) {
    lua_State* L = host.GetLuaState();
    if (!L || !lua_checkstack(L, 3)) {
        failed = true;
        return;
    }
    PushGlobal(L, node.GetName());
    // The global must already be a table, since Push fills the table it finds on top and does not
    // create one.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        failed = true;
        return;
    }
    // Fills the existing table in place: keys the node does not hold stay, and other Lua
    // references to the table see the change. StoreGlobal then sets the same table again and takes
    // it off the stack.
    node.Push(L, 0);
    StoreGlobal(L, node.GetName());
    failed = false;
}

// ---- list -------------------------------------------------------------------

void ScriptList::ReadGlobal(ScriptHost& host) {
    // Cleared here as well as in Read, because the base returns before Read when there is no Lua
    // state, and old items would outlive the failed read.
    items_.clear();
    ScriptValue::ReadGlobal(host);
}

void ScriptList::Read(lua_State* L, ReadContext& ctx) {
    items_.clear();
    if (!lua_istable(L, -1) || !lua_checkstack(L, 4)) {
        SetFailed(true);
        return;
    }
    bool failed = false;
    // Marks this table as open for MayEnter. The loop is left only by break, so the matching
    // pop_back is reached on each way out.
    ctx.path.push_back(lua_topointer(L, -1));
    // Lua indexes run from 1 and the walk ends at the first nil: with 10, 20, nil, 40 only the
    // first two are read. Keys outside that run are not looked at.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        int type = ScriptHost::GetTopType(L);
        // The list is marked failed, yet the placeholder is still appended, so the items after a
        // function keep their indexes.
        if (type == ScriptHost::kTypeFunction) failed = true;
        // A value without a node is skipped, and the items after it move down one index.
        if (auto child = ReadChild(type, nullptr, L, ctx, failed)) items_.push_back(std::move(child));
        lua_pop(L, 1);
        // Stops before ++i could overflow.
        if (i == INT32_MAX) break;
    }
    ctx.path.pop_back();
    SetFailed(failed);
}

void ScriptList::Push(lua_State* L, int depth) {
    if (!lua_istable(L, -1)) {
        SetFailed(true);
        return;
    }
    int index = 0;
    for (auto& item : items_) {
        // Counted for skipped items too, so positions keep matching: with a function as second of
        // three items, the third still goes to index 3.
        ++index;
        // An item that cannot be written (a function) leaves its place as it was.
        if (PushChild(*item, L, depth)) lua_rawseti(L, -2, index);
    }
}

void ScriptList::WriteGlobal(ScriptHost& host) {
    bool failed = false;
    WriteContainerGlobal(*this, host, failed);
    SetFailed(failed);
}

const ScriptValue* ScriptList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

// GetAt gives null past the end and ScriptValueToNumber refuses null, so absent and non-numeric
// items take the same way to 0.
static int ItemInt(const ScriptList& list, int index) {
    double v = 0;
    return ScriptValueToNumber(list.GetAt(index), v) ? TruncToInt32(v) : 0;
}

void ScriptList::GetIntPair(int& a, int& b) const {
    a = ItemInt(*this, 0);
    b = ItemInt(*this, 1);
}

void ScriptList::GetQuad(int& a, int& b, int& c, int& d) const {
    a = ItemInt(*this, 0);
    b = ItemInt(*this, 1);
    c = ItemInt(*this, 2);
    d = ItemInt(*this, 3);
}

// Each component keeps only its low 8 bits, so 256 becomes 0 and -1 becomes 255. Items 255, 128, 0
// give 0xFFFF8000, the alpha being filled in as 255.
uint32_t ScriptList::GetColor() const {
    uint32_t r = static_cast<uint8_t>(ItemInt(*this, 0));
    uint32_t g = static_cast<uint8_t>(ItemInt(*this, 1));
    uint32_t b = static_cast<uint8_t>(ItemInt(*this, 2));
    uint32_t a = GetCount() == 4 ? static_cast<uint8_t>(ItemInt(*this, 3)) : 255u;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

int ScriptList::GetStrings(std::string* out, int capacity) const {
    if (!out || capacity <= 0) return 0;
    int n = std::min(capacity, GetCount());
    for (int i = 0; i < n; ++i) {
        // ScriptValueToString leaves its output alone when it fails, so without this an item that
        // has no text would show the slot's old content. Slots from n on are not touched.
        out[i].clear();
        ScriptValueToString(GetAt(i), out[i]);
    }
    return n;
}

int ScriptList::GetInts(int* out, int capacity) const {
    if (!out || capacity <= 0) return 0;
    int n = std::min(capacity, GetCount());
    for (int i = 0; i < n; ++i) out[i] = ItemInt(*this, i);
    return n;
}

int ScriptList::GetFloats(float* out, int capacity) const {
    if (!out || capacity <= 0) return 0;
    int n = std::min(capacity, GetCount());
    for (int i = 0; i < n; ++i) {
        double v = 0;
        out[i] = ScriptValueToNumber(GetAt(i), v) ? ToFloatSaturated(v) : 0.0f;
    }
    return n;
}

// ---- table ------------------------------------------------------------------

void ScriptTable::ReadGlobal(ScriptHost& host) {
    // Emptied before the base runs, as in ScriptList, since Read may not be reached. Clear also
    // resets the cursor, which would otherwise point at an erased child.
    Clear();
    ScriptValue::ReadGlobal(host);
}

void ScriptTable::Read(lua_State* L, ReadContext& ctx) {
    Clear();
    if (!lua_istable(L, -1) || !lua_checkstack(L, 5)) {
        SetFailed(true);
        return;
    }
    bool failed = false;
    ctx.path.push_back(lua_topointer(L, -1));
    // A nil key asks lua_next for the first pair. Each later call consumes the key left on the
    // stack, so the loop body pops only the value.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // Key at -2, value at -1. The key is never converted in place, which
        // would confuse lua_next.
        std::string name;
        int keyType = lua_type(L, -2);
        if (keyType == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L, -2, &n);
            // Keys that agree in their first 255 bytes share one name, and the pair visited later
            // replaces the earlier.
            name.assign(s, std::min(n, kMaxSegment));
        } else if (keyType == LUA_TNUMBER) {
            // Number keys become text, so the keys 1 and "1" fall on the same child; again the
            // later visited one stays.
            name = std::to_string(TruncToInt32(lua_tonumber(L, -2)));
        } else {
            failed = true;
            // The loop ends without another lua_next to consume the key, so key and value are both
            // popped. Children read so far are kept.
            lua_pop(L, 2);
            break;
        }
        int type = ScriptHost::GetTopType(L);
        if (auto child = ReadChild(type, name.c_str(), L, ctx, failed)) children_[name] = std::move(child);
        lua_pop(L, 1);
    }
    ctx.path.pop_back();
    // Next returns false until First has been called after a read.
    cursor_ = children_.end();
    SetFailed(failed);
}

void ScriptTable::Push(lua_State* L, int depth) {
    if (!lua_istable(L, -1) || !lua_checkstack(L, 3)) {
        SetFailed(true);
        return;
    }
    for (auto& [name, child] : children_) {
        lua_pushlstring(L, name.data(), name.size());
        if (PushChild(*child, L, depth)) {
            lua_rawset(L, -3);
        } else {
            // PushChild pushed nothing, so only the key is removed and an entry of that name in
            // the Lua table stays as it was.
            lua_pop(L, 1);
        }
    }
}

void ScriptTable::WriteGlobal(ScriptHost& host) {
    bool failed = false;
    WriteContainerGlobal(*this, host, failed);
    SetFailed(failed);
}

const ScriptValue* ScriptTable::Get(const char* name) const {
    if (!name) return nullptr;
    auto it = children_.find(name);
    // The table keeps ownership: the pointer ends with a Clear, a new read or a Set of the same
    // name.
    return it == children_.end() ? nullptr : it->second.get();
}

bool ScriptTable::Next(std::string& name, const ScriptValue*& node) {
    if (cursor_ == children_.end()) return false;
    name = cursor_->first;
    node = cursor_->second.get();
    ++cursor_;
    return true;
}

bool ScriptTable::GetNumberOf(const char* name, double& out) const {
    return ScriptValueToNumber(Get(name), out);
}

int32_t ScriptTable::GetIntOf(const char* name, int32_t def) const {
    double v = 0;
    return GetNumberOf(name, v) ? TruncToInt32(v) : def;
}

double ScriptTable::GetDoubleOf(const char* name, double def) const {
    double v = 0;
    return GetNumberOf(name, v) ? v : def;
}

std::string ScriptTable::GetStringOf(const char* name, const std::string& def) const {
    std::string s;
    return ScriptValueToString(Get(name), s) ? s : def;
}

void ScriptTable::Set(std::unique_ptr<ScriptValue> child) {
    if (!child) return;
    std::string name = child->GetName();
    children_[name] = std::move(child);
    // A walk under way ends at its next call of Next and has to start again with First.
    cursor_ = children_.end();
}

// ---- free functions ---------------------------------------------------------

bool ScriptValueToNumber(const ScriptValue* node, double& out) {
    // Null is accepted so that the results of Get and GetAt can be passed in unchecked.
    if (!node) return false;
    if (node->GetType() == ScriptHost::kTypeNumber) {
        out = static_cast<const ScriptNumber*>(node)->GetNumber();
        return true;
    }
    if (node->GetType() == ScriptHost::kTypeString)
        return ScriptTextToNumber(static_cast<const ScriptString*>(node)->GetString(), out);
    return false;
}

bool ScriptValueToString(const ScriptValue* node, std::string& out) {
    if (!node) return false;
    if (node->GetType() == ScriptHost::kTypeString) {
        out = static_cast<const ScriptString*>(node)->GetString();
        return true;
    }
    if (node->GetType() == ScriptHost::kTypeNumber) {
        out = ScriptNumberText(static_cast<const ScriptNumber*>(node)->GetNumber());
        return true;
    }
    return false;
}

std::unique_ptr<ScriptValue> ReadScriptPath(ScriptHost& host, const char* path) {
    lua_State* L = host.GetLuaState();
    if (!L || !path) return nullptr;
    std::vector<std::string> segments;
    const char* p = path;
    // Splits at each dot: "UI.children" gives two segments. An empty path or a doubled dot gives
    // an empty segment, which is looked up like any other name.
    for (;;) {
        const char* dot = std::strchr(p, '.');
        size_t n = dot ? static_cast<size_t>(dot - p) : std::strlen(p);
        segments.emplace_back(p, std::min(n, kMaxSegment));
        if (!dot) break;
        p = dot + 1;
    }
    const int top = lua_gettop(L);
    std::unique_ptr<ScriptValue> node;
    if (lua_checkstack(L, 3)) {
        // Starting from the globals table lets the first segment be looked up in the same way as
        // the rest.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        bool reached = true;
        for (const std::string& seg : segments) {
            // Tested before each lookup, so all values on the way must be tables while the last
            // may be of any kind.
            if (!lua_istable(L, -1)) {
                reached = false;
                break;
            }
            lua_pushlstring(L, seg.data(), seg.size());
            lua_rawget(L, -2);
            lua_remove(L, -2);  // keep one value on the stack however long the path
        }
        if (reached) {
            // A function at the end of the path gives a ScriptNil node, not null, as its read
            // cannot fail.
            node = MakeNode(ScriptHost::GetTopType(L), path);
            if (node) {
                ScriptValue::ReadContext ctx;
                node->Read(L, ctx);
                // A partly read tree is dropped here, whereas ReadGlobal leaves the readable part
                // in the node.
                if (node->Failed()) node.reset();
            }
        }
    }
    // Restores the height whether the walk finished, broke off or never began.
    lua_settop(L, top);
    return node;
}

static bool LoadGlobals(ScriptHost& host, int runResult, ScriptValue* a, ScriptValue* b, ScriptValue* c,
                        ScriptValue* d) {
    // After an error the nodes are left untouched, so their Failed() tells nothing about this run;
    // the return value does.
    if (runResult == ScriptHost::kError) return false;
    for (ScriptValue* node : {a, b, c, d})
        if (node) node->ReadGlobal(host);
    return true;
}

bool LoadScriptGlobal(const char* path, ScriptValue* a, ScriptValue* b, ScriptValue* c, ScriptValue* d) {
    ScriptHost host;
    // The script runs while the arguments are evaluated, so its globals exist before the first
    // node is read. The nodes hold copies and stay usable after the local host is gone.
    return LoadGlobals(host, host.DoFile(path), a, b, c, d);
}

bool LoadScriptGlobalFromText(const char* text, ScriptValue* a, ScriptValue* b, ScriptValue* c,
                              ScriptValue* d) {
    ScriptHost host;
    return LoadGlobals(host, host.DoString(text), a, b, c, d);
}
