#pragma once
// The one way the client runs script text: a Lua state with the client's
// library set (no table or package library), file and text chunks, the last
// error, global C functions, and a pool of coroutines resumed once per frame.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

class ScriptHost {
public:
    // Type codes of GetTopType and of the value tree.
    enum : int { kTypeOther = -1, kTypeNil = 0, kTypeNumber = 1, kTypeString = 2, kTypeList = 3,
                 kTypeTable = 4, kTypeFunction = 5 };
    // Result of the run operations.
    enum : int { kOk = 0, kError = -2 };

    ScriptHost();                          // opens and owns a new state
    explicit ScriptHost(lua_State* state);  // wraps a state it does not own
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    lua_State* GetLuaState() const { return state_; }

    // Runs a game file (through the file manager) as a chunk named by the path.
    // 0, or -2 on a load or run error. A file that cannot be opened runs as an
    // empty chunk (0) after "%s open error" is logged.
    int DoFile(const char* path);
    // The same from the disk, past the file manager.
    int DoDiskFile(const char* path);
    // Runs a text as the chunk "dostring".
    int DoString(const char* text);
    // Compiles and runs a buffer; the common step of the three above. Errors
    // set the pending error and are logged once per distinct text as
    // "luaError: %s". Precompiled chunks are refused. The Lua stack is left as
    // it was; values the chunk returns are dropped.
    int RunChunk(const char* buffer, size_t length, const char* chunkName);

    // The last error text once after a failure ("" when empty), else null.
    const char* TakeError();
    const std::string& LastError() const { return lastError_; }

    // Binds a C function to a global name (a later call replaces it).
    void RegisterGlobal(const char* name, lua_CFunction function);
    // Binds a name alone: calling it logs that it is unbound and returns nothing.
    void RegisterGlobal(const char* name);

    bool IsGlobalFunction(const char* name);
    // Whether the name is bound to the unbound-name placeholder.
    bool IsPlaceholder(const char* name);
    bool IsTableFunction(const char* table, const char* field);
    // Calls with the object (when not null) as a light userdata and returns the
    // one result truncated to an integer (0 for a non-number). A failing call
    // logs its error and gives 0; the host keeps running.
    int CallGlobalFunction(const char* name, void* object);
    int CallTableFunction(const char* table, const char* field, void* object);

    // Coroutines: each starter runs the body up to its first yield and returns
    // the coroutine's id. A body ends by returning, failing, or yielding a
    // number; one that yields anything else is resumed on every frame.
    int StartGlobalCoroutine(const char* name, void* object);
    int StartTableCoroutine(const char* table, const char* field, void* object);
    int StartGlobalCoroutineWithNumbers(const char* name, double a, double b, double c, double d);
    int StartFileCoroutine(const char* path);
    int StartTextCoroutine(const char* text);
    // Once per frame: resumes every live coroutine with no arguments.
    void ResumeCoroutines();
    // Index of the live slot with that id, or -1.
    int FindCoroutine(int id) const;
    int GetCoroutineCount() const { return runningCoroutines_; }
    size_t GetCoroutinePoolSize() const { return coroutines_.size(); }

    // Type code of the value on top of the stack (not popped).
    static int GetTopType(lua_State* L);

private:
    struct CoroutineSlot {
        lua_State* thread = nullptr;  // null: free slot
        int id = 0;
        int ref = -1;  // registry reference that keeps the thread alive
    };

    int SetError(const char* text);
    int ReportTopError(lua_State* L);
    int CallPushed(int argCount);
    bool PushTableField(const char* table, const char* field);
    int TakeSlot();
    void FreeSlot(size_t index);
    int FirstResume(int slot, int argCount);

    lua_State* state_ = nullptr;
    bool ownsState_ = false;
    bool errorPending_ = false;
    std::string lastError_;
    std::vector<CoroutineSlot> coroutines_;
    int32_t nextCoroutineId_ = 0;
    int32_t runningCoroutines_ = 0;
    bool resuming_ = false;
    std::string fileBuffer_;  // reused for every file read; holds the text only while it compiles
};

// Table helpers for script-facing C functions. t is the stack index of the
// target table; a relative (negative) t counts from before the helper pushed.
void LuaBeginTableNamed(lua_State* L, const char* key);
void LuaBeginTableAt(lua_State* L, int i);
void LuaEndTable(lua_State* L, int t);
void LuaSetIndexString(lua_State* L, int i, const char* text, int t);
void LuaSetIndexNumber(lua_State* L, int i, double x, int t);
void LuaSetFieldString(lua_State* L, const char* name, const char* text, int t);
void LuaSetFieldInt(lua_State* L, const char* name, int n, int t);
void LuaSetFieldNumber(lua_State* L, const char* name, double x, int t);
void LuaSetFieldBool(lua_State* L, const char* name, int b, int t);
void LuaSetFieldFunction(lua_State* L, const char* name, lua_CFunction function, int t);
// Copies the field as text into the buffer, always terminated: at most
// length - 1 bytes. A field that is neither string nor number gives "".
void LuaGetFieldString(lua_State* L, const char* name, char* buffer, int length, int t);
// The field truncated to an integer; 0 when it is not a number.
int LuaGetFieldInt(lua_State* L, const char* name, int t);
