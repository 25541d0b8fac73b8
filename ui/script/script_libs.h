#pragma once
// The loaders the base library gives scripts (loadstring, load, loadfile,
// dofile), replaced by ones that refuse precompiled chunks, as the host does
// for the chunks it runs itself.
struct lua_State;

void InstallChunkGuards(lua_State* L);
