#pragma once
// A module's script names as a table, bound in table order.
#include <span>

#include "ui/script/script_host.h"

struct ScriptName {
    const char* name;
    lua_CFunction function;
};

inline void BindScriptNames(ScriptHost& host, std::span<const ScriptName> names) {
    for (const ScriptName& n : names) host.RegisterGlobal(n.name, n.function);
}
