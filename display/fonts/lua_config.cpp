/*
 * Runs configuration text in a Lua state of its own and reads fields from the tables it leaves.
 * The allocator refuses memory past a limit and a count hook raises an error; the protected call
 * in RunText turns either failure into false and a message. After a successful run the script's
 * globals stay in State() for the caller and the field helpers.
 */
#include "display/fonts/lua_config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {
constexpr size_t kMemoryLimit = 16u << 20;
constexpr int kInstructionLimit = 10'000'000;

void StopRunaway(lua_State* L, lua_Debug*) { luaL_error(L, "configuration script runs too long"); }
}  // namespace

void* LuaConfig::Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* self = static_cast<LuaConfig*>(ud);
    if (nsize == 0) {
        self->used_ -= osize;
        std::free(ptr);
        return nullptr;
    }
    // Only growth is checked against the 16 MiB limit; a refusal leaves the old block and used_ as
    // they were.
    if (nsize > osize && self->used_ + (nsize - osize) > kMemoryLimit) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (p) self->used_ = self->used_ - osize + nsize;
    return p;
}

LuaConfig::LuaConfig() : state_(lua_newstate(Alloc, this)) {
    if (state_) lua_sethook(state_, StopRunaway, LUA_MASKCOUNT, kInstructionLimit);
}

LuaConfig::~LuaConfig() {
    if (state_) lua_close(state_);
}

bool LuaConfig::RunFile(const char* path) {
    if (!path) {
        error_ = "no file name";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = std::string("cannot open ") + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return RunText(text, path);
}

bool LuaConfig::RunText(const std::string& text, const char* name) {
    if (!state_) {
        error_ = "out of memory";
        return false;
    }
    if (!text.empty() && text[0] == '\033') {
        error_ = std::string(name) + ": precompiled chunks are not accepted";
        return false;
    }
    // The leading = makes Lua show the name as it stands in its messages.
    std::string chunk = std::string("=") + name;
    if (luaL_loadbuffer(state_, text.data(), text.size(), chunk.c_str()) != 0 ||
        lua_pcall(state_, 0, 0, 0) != 0) {
        const char* msg = lua_tostring(state_, -1);
        error_ = msg ? msg : "error in configuration script";
        lua_pop(state_, 1);
        return false;
    }
    return true;
}

int LuaFieldInt(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    int value = 0;
    if (lua_isnumber(L, -1)) {
        double d = lua_tonumber(L, -1);
        if (d != d) d = 0;  // NaN
        // The clamps come before the cast because converting a double outside the int range is
        // undefined: 3e9 becomes 2147483647.
        if (d > 2147483647.0) d = 2147483647.0;
        if (d < -2147483648.0) d = -2147483648.0;
        value = static_cast<int>(d);
    }
    lua_pop(L, 1);
    return value;
}

std::string LuaFieldString(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    std::string value;
    if (lua_isstring(L, -1)) {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        // Copied before the pop, after which Lua may free the string; len keeps embedded zero
        // bytes.
        if (s) value.assign(s, len);
    }
    lua_pop(L, 1);
    return value;
}
