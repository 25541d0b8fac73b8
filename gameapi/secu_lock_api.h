#pragma once
// The property lock's 29 script functions and FilterUIKeyOper.
struct lua_State;
class ScriptHost;
struct GameApiEntry;

// The lock's names in registration order.
const GameApiEntry* SecuLockApiTable(int* count);
// Binds them into the host and clears the parking.
void RegisterSecuLockScripts(ScriptHost& host);
// The lock's gate for a UI operation: 0 allowed, else as the gate answers.
int LuaFilterUIKeyOper(lua_State* L);
