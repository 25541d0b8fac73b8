#pragma once
// What the social module tests share: a request as it left, and the value of
// a script expression in the game's script host.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "ui/script/script_host.h"

namespace socialtest {

struct Sent {
    int id;
    std::vector<uint8_t> rec;
    int32_t I32(int at) const { return static_cast<int32_t>(bytes::LoadLe32(rec.data() + at)); }
    std::string Text(int at) const { return reinterpret_cast<const char*>(rec.data() + at); }
};

// Runs "__r = <expr>" and reads __r as a number, or as a text ("(nil)" for nil).
inline double ScriptNumber(ScriptHost& host, const std::string& expr) {
    EXPECT_EQ(host.DoString(("__r = " + expr).c_str()), 0) << expr;
    lua_State* L = host.GetLuaState();
    lua_getglobal(L, "__r");
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}
inline std::string ScriptText(ScriptHost& host, const std::string& expr) {
    EXPECT_EQ(host.DoString(("__r = " + expr).c_str()), 0) << expr;
    lua_State* L = host.GetLuaState();
    lua_getglobal(L, "__r");
    const char* s = lua_tostring(L, -1);
    std::string v = s ? s : "(nil)";
    lua_pop(L, 1);
    return v;
}

}  // namespace socialtest
