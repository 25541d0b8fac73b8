/*
 * Wraps one Lua state and takes the script text it runs through a byte code check, a compile and a
 * protected call. Load and run errors pass through SetError, which keeps the text for TakeError.
 * Calls from C++ look up a function, push its arguments and end in CallPushed. Coroutine starters
 * take a pool slot, prepare the body on that slot's thread and hand it to FirstResume;
 * ResumeCoroutines then drives those that yielded until they finish and their slots are freed. The
 * free functions at the end fill and read tables for C functions.
 */
#include "ui/script/script_host.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/disk_file.h"
#include "core/log.h"
#include "core/file_mgr.h"
#include "ui/script/script_libs.h"
#include "ui/script/script_number.h"

namespace {

// Capacity only: the pool starts with no slots and grows on demand, so a 257th coroutine alive at
// once may move the vector and invalidate references into it.
constexpr size_t kPoolReserve = 256;

// The client's library set, opened in this order. Lua 5.1 wants its openers
// called as Lua functions; base also brings the coroutine library.
const lua_CFunction kLibraries[] = {luaopen_base, luaopen_io, luaopen_os, luaopen_string, luaopen_math,
                                    luaopen_debug};

// A chunk that starts with ESC is precompiled byte code, which Lua 5.1 does not
// verify; only source text is run.
bool IsPrecompiled(const char* buffer, size_t length) {
    return length > 0 && buffer[0] == LUA_SIGNATURE[0];
}

int UnboundGlobal(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    LogError("script function %s is not bound", name ? name : "?");
    return 0;
}

}  // namespace

ScriptHost::ScriptHost() : state_(luaL_newstate()), ownsState_(true) {
    coroutines_.reserve(kPoolReserve);
    if (!state_) {
        LogError("ScriptHost: cannot create a Lua state");
        return;
    }
    for (lua_CFunction open : kLibraries) {
        lua_pushcfunction(state_, open);
        lua_call(state_, 0, 0);
    }
    // Must follow the library loop: luaopen_base sets its own loadstring, load, loadfile and
    // dofile and would undo the guards if it ran later.
    InstallChunkGuards(state_);
}

// Neither libraries nor chunk guards are installed in a wrapped state, and the destructor leaves
// it open for its owner to close.
ScriptHost::ScriptHost(lua_State* state) : state_(state), ownsState_(false) {
    coroutines_.reserve(kPoolReserve);
}

ScriptHost::~ScriptHost() {
    if (state_ && ownsState_) lua_close(state_);
}

// ---- running script ---------------------------------------------------------

int ScriptHost::SetError(const char* text) {
    errorPending_ = true;
    lastError_ = text ? text : "";
    LogError("luaError: %s", lastError_.c_str());
    return kError;
}

// The message is popped only after SetError has copied it, since Lua may collect a string once it
// leaves the stack. L can be a coroutine's thread, whose error lies on its own stack.
int ScriptHost::ReportTopError(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    int r = SetError(msg ? msg : "(error object is not a string)");
    lua_pop(L, 1);
    return r;
}

int ScriptHost::RunChunk(const char* buffer, size_t length, const char* chunkName) {
    if (!state_) return SetError("no script state");
    if (!buffer) {
        buffer = "";
        length = 0;
    }
    if (IsPrecompiled(buffer, length)) {
        std::string text = std::string(chunkName ? chunkName : "?") + ": precompiled chunk refused";
        return SetError(text.c_str());
    }
    lua_State* L = state_;
    // The saved height is the restore point: with LUA_MULTRET a chunk that returns three values
    // leaves three extra entries, which lua_settop drops.
    int top = lua_gettop(L);
    int r = luaL_loadbuffer(L, buffer, length, chunkName ? chunkName : "?");
    if (r == 0) r = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (r != 0) {
        ReportTopError(L);
        lua_settop(L, top);
        return kError;
    }
    lua_settop(L, top);
    return kOk;
}

int ScriptHost::DoFile(const char* path) {
    // A file that cannot be opened runs as an empty chunk; ReadGameFile logged it.
    if (!ReadGameFile(path, fileBuffer_)) fileBuffer_.clear();
    // The shared buffer can be passed although the script may call DoFile again: luaL_loadbuffer
    // has compiled the text before lua_pcall runs it, so a nested read overwrites nothing still
    // needed.
    int r = RunChunk(fileBuffer_.data(), fileBuffer_.size(), path ? path : "");
    fileBuffer_.clear();
    return r;
}

int ScriptHost::DoDiskFile(const char* path) {
    DiskBuffer buffer;
    int length = 0;
    // A null path or a failed read is forced to length 0, so it runs as an empty chunk and records
    // no error here.
    if (!path || ReadWholeDiskFile(path, &buffer, &length) < 0) length = 0;
    return RunChunk(length > 0 ? buffer.get() : "", static_cast<size_t>(length), path ? path : "");
}

int ScriptHost::DoString(const char* text) {
    if (!text) {
        // Set directly rather than through SetError, so this failure is pending for TakeError but
        // writes no luaError line.
        errorPending_ = true;
        lastError_ = "null string when call DoString()";
        return kError;
    }
    return RunChunk(text, std::strlen(text), "dostring");
}

// Clearing the flag hands out a failure once, while the text stays for LastError. The pointer
// leads into lastError_, so copy the text before running more script that could fail.
const char* ScriptHost::TakeError() {
    if (!errorPending_) return nullptr;
    errorPending_ = false;
    return lastError_.c_str();
}

// ---- binding ----------------------------------------------------------------

void ScriptHost::RegisterGlobal(const char* name, lua_CFunction function) {
    if (!state_ || !name) return;
    if (!function) {
        // A null function still claims the name, so a script calling it causes a log line instead
        // of a Lua error about calling nil.
        RegisterGlobal(name);
        return;
    }
    lua_checkstack(state_, 2);
    lua_pushstring(state_, name);
    lua_pushcclosure(state_, function, 0);
    lua_settable(state_, LUA_GLOBALSINDEX);
}

void ScriptHost::RegisterGlobal(const char* name) {
    if (!state_ || !name) return;
    lua_checkstack(state_, 3);
    lua_pushstring(state_, name);
    lua_pushstring(state_, name);
    lua_pushcclosure(state_, UnboundGlobal, 1);
    lua_settable(state_, LUA_GLOBALSINDEX);
}

// ---- calls into script ------------------------------------------------------
// Globals are looked up raw: no metamethod runs outside a protected call.

bool ScriptHost::IsPlaceholder(const char* name) {
    if (!state_ || !name) return false;
    lua_checkstack(state_, 1);
    lua_pushstring(state_, name);
    lua_rawget(state_, LUA_GLOBALSINDEX);
    // The placeholder is recognised by its C function pointer, whatever name its upvalue holds.
    // IsGlobalFunction is true for it as well, so finding a real binding takes both tests.
    const bool r = lua_iscfunction(state_, -1) && lua_tocfunction(state_, -1) == UnboundGlobal;
    lua_pop(state_, 1);
    return r;
}

bool ScriptHost::IsGlobalFunction(const char* name) {
    if (!state_ || !name) return false;
    lua_checkstack(state_, 1);
    lua_pushstring(state_, name);
    lua_rawget(state_, LUA_GLOBALSINDEX);
    bool r = lua_isfunction(state_, -1);
    lua_pop(state_, 1);
    return r;
}

// Pushes the global table and its field (raw); false, with nothing pushed,
// when the global is not a table.
bool ScriptHost::PushTableField(const char* table, const char* field) {
    lua_State* L = state_;
    if (!L || !table || !field || !lua_checkstack(L, 3)) return false;
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushstring(L, field);
    lua_rawget(L, -2);
    // The table stays below the field, so callers pop two values; the field may be nil and still
    // has to be tested.
    return true;
}

bool ScriptHost::IsTableFunction(const char* table, const char* field) {
    if (!PushTableField(table, field)) return false;
    bool r = lua_isfunction(state_, -1);
    lua_pop(state_, 2);
    return r;
}

// Calls the function below argCount arguments; leaves nothing on the stack.
int ScriptHost::CallPushed(int argCount) {
    lua_State* L = state_;
    if (lua_pcall(L, argCount, 1, 0) != 0) {
        ReportTopError(L);
        return 0;
    }
    int r = lua_isnumber(L, -1) ? TruncToInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return r;
}

int ScriptHost::CallGlobalFunction(const char* name, void* object) {
    lua_State* L = state_;
    if (!L || !name || !lua_checkstack(L, 3)) return 0;
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    int args = 0;
    if (object) {
        lua_pushlightuserdata(L, object);
        ++args;
    }
    return CallPushed(args);
}

int ScriptHost::CallTableFunction(const char* table, const char* field, void* object) {
    lua_State* L = state_;
    if (!PushTableField(table, field)) return 0;
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    // The stack is now table, function, table. lua_pcall consumes everything from the function up,
    // and the lowest table is popped afterwards, even when the call failed.
    lua_pushvalue(L, -2);  // the table is the first argument
    int args = 1;
    if (object) {
        lua_pushlightuserdata(L, object);
        ++args;
    }
    int r = CallPushed(args);
    lua_pop(L, 1);  // the table
    return r;
}

// ---- coroutine pool ---------------------------------------------------------

int ScriptHost::TakeSlot() {
    // The first free slot is reused before the pool grows: with slots 0 and 2 live, the next
    // coroutine gets index 1 but a new id. Indices are recycled, which is why the starters return
    // ids.
    size_t i = 0;
    while (i < coroutines_.size() && coroutines_[i].thread) ++i;
    if (i == coroutines_.size()) coroutines_.emplace_back();
    CoroutineSlot& slot = coroutines_[i];
    slot.id = nextCoroutineId_++;
    lua_checkstack(state_, 1);
    slot.thread = lua_newthread(state_);
    // The registry, not the host's stack, keeps the thread from being collected,
    // so the stack does not grow with every coroutine.
    slot.ref = luaL_ref(state_, LUA_REGISTRYINDEX);
    return static_cast<int>(i);
}

void ScriptHost::FreeSlot(size_t index) {
    CoroutineSlot& slot = coroutines_[index];
    if (!slot.thread) return;
    // This only drops the reference; the garbage collector frees the thread later. The slot stays
    // in the vector so that other indices keep their meaning, and runningCoroutines_ is left to
    // the callers because a body that ends in its first resume was not counted.
    luaL_unref(state_, LUA_REGISTRYINDEX, slot.ref);
    slot.thread = nullptr;
    slot.ref = -1;
}

// A coroutine is done when its body returned or failed, or when it yielded a
// number; anything else it yields keeps it alive for the next frame.
static bool CoroutineDone(lua_State* thread, int status) {
    if (status != LUA_YIELD) return true;
    // Only the last yielded value counts, and lua_isnumber accepts numeric text too: yield(0) and
    // yield("5") end the coroutine, yield() and yield(true) keep it. The height test is needed
    // because a bare yield leaves nothing at index -1.
    return lua_gettop(thread) > 0 && lua_isnumber(thread, -1);
}

int ScriptHost::FirstResume(int slot, int argCount) {
    CoroutineSlot& s = coroutines_[slot];
    // Copied before the resume, because the body may start further coroutines and a growing vector
    // would leave s dangling. The slot's thread is already set, so TakeSlot cannot hand out the
    // same slot meanwhile.
    int id = s.id;
    lua_State* thread = s.thread;
    int status = lua_resume(thread, argCount);
    if (status != 0 && status != LUA_YIELD) ReportTopError(thread);
    if (CoroutineDone(thread, status)) {
        FreeSlot(slot);
    } else {
        ++runningCoroutines_;
    }
    return id;
}

// Function and argument go on the new thread's own stack, where lua_resume expects them. An
// unknown name pushes nil, so the resume fails, the error is reported and the slot is freed, yet
// the caller still gets an id.
int ScriptHost::StartGlobalCoroutine(const char* name, void* object) {
    if (!state_) return -1;
    int slot = TakeSlot();
    lua_State* t = coroutines_[slot].thread;
    lua_checkstack(t, 2);
    lua_pushstring(t, name ? name : "");
    lua_rawget(t, LUA_GLOBALSINDEX);
    int args = 0;
    if (object) {
        lua_pushlightuserdata(t, object);
        ++args;
    }
    return FirstResume(slot, args);
}

int ScriptHost::StartTableCoroutine(const char* table, const char* field, void* object) {
    if (!state_) return -1;
    int slot = TakeSlot();
    lua_State* t = coroutines_[slot].thread;
    lua_checkstack(t, 4);
    lua_pushstring(t, table ? table : "");
    lua_rawget(t, LUA_GLOBALSINDEX);
    int args = 0;
    if (lua_istable(t, -1)) {
        lua_pushstring(t, field ? field : "");
        lua_rawget(t, -2);
        // The order changes from table, field to field, table, which makes the call field(table,
        // object), like a method call in script.
        lua_insert(t, -2);  // function, then the table as first argument
        args = 1;
    } else {
        // Not a table: the resume reports "attempt to call" like any bad body.
        lua_pop(t, 1);
        lua_pushnil(t);
    }
    if (object) {
        lua_pushlightuserdata(t, object);
        ++args;
    }
    return FirstResume(slot, args);
}

int ScriptHost::StartGlobalCoroutineWithNumbers(const char* name, double a, double b, double c, double d) {
    if (!state_) return -1;
    int slot = TakeSlot();
    lua_State* t = coroutines_[slot].thread;
    lua_checkstack(t, 5);
    lua_pushstring(t, name ? name : "");
    lua_rawget(t, LUA_GLOBALSINDEX);
    lua_pushnumber(t, a);
    lua_pushnumber(t, b);
    lua_pushnumber(t, c);
    lua_pushnumber(t, d);
    return FirstResume(slot, 4);
}

// Loads a chunk as the body of a new coroutine; a chunk that does not compile
// is reported and its slot freed at once.
static bool LoadBody(lua_State* t, const char* buffer, size_t length, const char* name, std::string& error) {
    if (IsPrecompiled(buffer, length)) {
        error = std::string(name) + ": precompiled chunk refused";
        return false;
    }
    if (luaL_loadbuffer(t, buffer, length, name) != 0) {
        const char* msg = lua_tostring(t, -1);
        error = msg ? msg : "(error object is not a string)";
        lua_pop(t, 1);
        return false;
    }
    return true;
}

int ScriptHost::StartFileCoroutine(const char* path) {
    if (!state_) return -1;
    if (!ReadGameFile(path, fileBuffer_)) fileBuffer_.clear();
    int slot = TakeSlot();
    int id = coroutines_[slot].id;
    std::string error;
    bool ok = LoadBody(coroutines_[slot].thread, fileBuffer_.data(), fileBuffer_.size(), path ? path : "", error);
    // The body is compiled by now, so the shared buffer is released before the first resume, which
    // may itself load files.
    fileBuffer_.clear();
    if (!ok) {
        SetError(error.c_str());
        FreeSlot(slot);
        return id;
    }
    return FirstResume(slot, 0);
}

int ScriptHost::StartTextCoroutine(const char* text) {
    if (!state_) return -1;
    if (!text) text = "";
    int slot = TakeSlot();
    int id = coroutines_[slot].id;
    std::string error;
    if (!LoadBody(coroutines_[slot].thread, text, std::strlen(text), text, error)) {
        SetError(error.c_str());
        FreeSlot(slot);
        return id;
    }
    return FirstResume(slot, 0);
}

void ScriptHost::ResumeCoroutines() {
    // A body that reaches this again through a C function would resume itself.
    if (!state_ || resuming_) return;
    resuming_ = true;
    // Coroutines started during this pass had their first resume already.
    const size_t count = coroutines_.size();
    for (size_t i = 0; i < count; ++i) {
        // Looked up again on each turn, because a body may start a coroutine and move the vector.
        lua_State* thread = coroutines_[i].thread;
        if (!thread) continue;
        lua_settop(thread, 0);  // drop what it yielded last time
        int status = lua_resume(thread, 0);
        if (status != 0 && status != LUA_YIELD) ReportTopError(thread);
        if (CoroutineDone(thread, status)) {
            FreeSlot(i);
            --runningCoroutines_;
        }
    }
    resuming_ = false;
}

// A freed slot keeps its old id, so the thread test is what stops a finished coroutine from being
// found.
int ScriptHost::FindCoroutine(int id) const {
    for (size_t i = 0; i < coroutines_.size(); ++i)
        if (coroutines_[i].thread && coroutines_[i].id == id) return static_cast<int>(i);
    return -1;
}

int ScriptHost::GetTopType(lua_State* L) {
    switch (lua_type(L, -1)) {
        case LUA_TNIL: return kTypeNil;
        case LUA_TNUMBER: return kTypeNumber;
        case LUA_TSTRING: return kTypeString;
        case LUA_TFUNCTION: return kTypeFunction;
        case LUA_TTABLE: {
            if (!lua_checkstack(L, 1)) return kTypeTable;
            // Element 1 alone decides: {5, 6} is a list, while {}, {x = 1} and {[2] = 5} are
            // tables. The read is raw, so no __index runs.
            lua_rawgeti(L, -1, 1);
            bool list = !lua_isnil(L, -1);
            lua_pop(L, 1);
            return list ? kTypeList : kTypeTable;
        }
        default: return kTypeOther;
    }
}

// ---- table helpers ----------------------------------------------------------

namespace {

// A relative index seen from after pushed values were added; pseudo-indices
// (globals, registry, upvalues) stay as they are.
int Shifted(int t, int pushed) {
    // With two values pushed, -1 becomes -3, while an absolute 2 and LUA_GLOBALSINDEX pass
    // unchanged.
    return (t < 0 && t > LUA_REGISTRYINDEX) ? t - pushed : t;
}

}  // namespace

// Key and new table stay on the stack until LuaEndTable stores them; in between, fill the table
// with t = -1 and pop anything else pushed.
void LuaBeginTableNamed(lua_State* L, const char* key) {
    lua_checkstack(L, 2);
    lua_pushstring(L, key ? key : "");
    lua_newtable(L);
}

void LuaBeginTableAt(lua_State* L, int i) {
    lua_checkstack(L, 2);
    lua_pushnumber(L, i);
    lua_newtable(L);
}

// The index is not shifted, since key and table are already pushed: a target at -1 before
// LuaBeginTableNamed is -3 here.
void LuaEndTable(lua_State* L, int t) {
    lua_settable(L, t);
}

void LuaSetIndexString(lua_State* L, int i, const char* text, int t) {
    lua_checkstack(L, 2);
    lua_pushnumber(L, i);
    lua_pushstring(L, text ? text : "");
    lua_settable(L, Shifted(t, 2));
}

void LuaSetIndexNumber(lua_State* L, int i, double x, int t) {
    lua_checkstack(L, 2);
    lua_pushnumber(L, i);
    lua_pushnumber(L, x);
    lua_settable(L, Shifted(t, 2));
}

void LuaSetFieldString(lua_State* L, const char* name, const char* text, int t) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name ? name : "");
    lua_pushstring(L, text ? text : "");
    lua_settable(L, Shifted(t, 2));
}

void LuaSetFieldInt(lua_State* L, const char* name, int n, int t) {
    LuaSetFieldNumber(L, name, n, t);
}

void LuaSetFieldNumber(lua_State* L, const char* name, double x, int t) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name ? name : "");
    lua_pushnumber(L, x);
    lua_settable(L, Shifted(t, 2));
}

void LuaSetFieldBool(lua_State* L, const char* name, int b, int t) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name ? name : "");
    // Only the low byte counts, so 256 stores false and 257 stores true.
    lua_pushboolean(L, (b & 0xFF) != 0);
    lua_settable(L, Shifted(t, 2));
}

void LuaSetFieldFunction(lua_State* L, const char* name, lua_CFunction function, int t) {
    lua_checkstack(L, 2);
    lua_pushstring(L, name ? name : "");
    lua_pushcclosure(L, function, 0);
    lua_settable(L, Shifted(t, 2));
}

void LuaGetFieldString(lua_State* L, const char* name, char* buffer, int length, int t) {
    if (!buffer || length <= 0) return;
    buffer[0] = 0;
    lua_checkstack(L, 1);
    lua_pushstring(L, name ? name : "");
    lua_gettable(L, Shifted(t, 1));
    if (lua_isstring(L, -1)) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        size_t cap = static_cast<size_t>(length) - 1;
        // One byte is kept for the terminator: with length 4, "hello" is stored as "hel".
        if (n > cap) n = cap;
        std::memcpy(buffer, s, n);
        buffer[n] = 0;
    }
    lua_pop(L, 1);
}

int LuaGetFieldInt(lua_State* L, const char* name, int t) {
    lua_checkstack(L, 1);
    lua_pushstring(L, name ? name : "");
    lua_gettable(L, Shifted(t, 1));
    // Numeric text is accepted too: 7.9 and "7.9" both give 7, and a missing field gives 0.
    int r = lua_isnumber(L, -1) ? TruncToInt32(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return r;
}
