#pragma once
// Runs a small configuration chunk (devconfig.txt, fontlist.cfg) in a fresh
// Lua state with no libraries. Precompiled chunks are refused, memory and
// run time are capped, so a hostile file cannot hang or exhaust the display.
#include <string>

struct lua_State;

class LuaConfig {
public:
    LuaConfig();
    ~LuaConfig();
    LuaConfig(const LuaConfig&) = delete;
    LuaConfig& operator=(const LuaConfig&) = delete;

    // Runs the file; false (with the reason in Error()) when it cannot be
    // read, is precompiled, fails to compile or raises an error.
    bool RunFile(const char* path);
    bool RunText(const std::string& text, const char* name);
    lua_State* State() const { return state_; }
    const std::string& Error() const { return error_; }

private:
    size_t used_ = 0;  // before state_: the allocator runs while state_ is made
    lua_State* state_;
    std::string error_;
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize);
};

// Field helpers on the table at the top of the stack: numbers truncate toward
// zero (0 when missing or not a number); strings take Lua's string conversion
// (empty when missing or neither string nor number).
int LuaFieldInt(lua_State* L, const char* key);
std::string LuaFieldString(lua_State* L, const char* key);
