#include "ui/script/script_libs.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/disk_file.h"
#include "core/log.h"

// These run as Lua C functions: nothing with a destructor is alive across a
// call that can raise a Lua error.
namespace {

const char kRefused[] = "precompiled chunk refused";

bool Precompiled(const char* text, size_t length) {
    return length > 0 && text[0] == LUA_SIGNATURE[0];
}

int Refuse(lua_State* L, const char* name) {
    LogError("luaError: %s: %s", name, kRefused);
    lua_pushnil(L);
    lua_pushfstring(L, "%s: %s", name, kRefused);
    return 2;
}

// nil and the message after a failed load, else the function.
int LoadResult(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int GuardedLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    // The text itself would name the chunk: not for binary text.
    if (Precompiled(text, length)) return Refuse(L, lua_isnoneornil(L, 2) ? "loadstring" : name);
    return LoadResult(L, luaL_loadbuffer(L, text, length, name));
}

// load(reader [, name]): the reader's pieces, the first one checked.
struct PieceReader {
    bool first = true;
    bool refused = false;
};

const char* ReadPiece(lua_State* L, void* ud, size_t* size) {
    auto* r = static_cast<PieceReader*>(ud);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);  // keeps the piece alive while the parser reads it
    const char* piece = lua_tolstring(L, 3, size);
    if (r->first && *size > 0) {
        r->first = false;
        if (Precompiled(piece, *size)) {
            r->refused = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

int GuardedLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);  // slot 3 holds the current piece
    PieceReader reader;
    int status = lua_load(L, ReadPiece, &reader, name);
    if (reader.refused) {
        lua_pop(L, 1);
        return Refuse(L, name);
    }
    return LoadResult(L, status);
}

// Loads a disk file as loadfile does (a first line starting with '#' is
// skipped, its line end kept); leaves the function or an error message.
int LoadDiskChunk(lua_State* L, const char* path, bool* refused) {
    lua_pushfstring(L, "@%s", path);
    const char* chunkName = lua_tostring(L, -1);
    int status;
    {
        DiskBuffer buffer;
        int length = 0;
        if (ReadWholeDiskFile(path, &buffer, &length) < 0) {
            status = -1;
        } else {
            const char* text = length > 0 ? buffer.get() : "";
            size_t size = static_cast<size_t>(length);
            if (size > 0 && text[0] == '#') {
                const char* eol = static_cast<const char*>(std::memchr(text, '\n', size));
                size_t skip = eol ? static_cast<size_t>(eol - text) : size;
                text += skip;
                size -= skip;
            }
            *refused = Precompiled(text, size);
            status = *refused ? 0 : luaL_loadbuffer(L, text, size, chunkName);
        }
    }
    if (status == -1) {
        lua_pushfstring(L, "cannot open %s", path);
        status = LUA_ERRFILE;
    }
    lua_remove(L, *refused ? -1 : -2);  // the chunk name
    return *refused ? -2 : status;
}

int GuardedLoadFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    bool refused = false;
    int status = LoadDiskChunk(L, path, &refused);
    if (refused) return Refuse(L, path);
    return LoadResult(L, status);
}

int GuardedDoFile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    bool refused = false;
    int status = LoadDiskChunk(L, path, &refused);
    if (refused) return luaL_error(L, "%s: %s", path, kRefused);
    if (status != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

}  // namespace

void InstallChunkGuards(lua_State* L) {
    static const luaL_Reg kGuards[] = {
        {"loadstring", GuardedLoadString},
        {"load", GuardedLoad},
        {"loadfile", GuardedLoadFile},
        {"dofile", GuardedDoFile},
    };
    lua_checkstack(L, 2);
    for (const luaL_Reg& g : kGuards) {
        lua_pushcfunction(L, g.func);
        lua_setfield(L, LUA_GLOBALSINDEX, g.name);
    }
}
