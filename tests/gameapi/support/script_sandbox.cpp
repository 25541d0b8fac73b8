/*
 * Gets the values of UI event arguments by two routes, pushed on a Lua stack and evaluated from
 * their script text, and compares the two lists. Each route has its own state, opened for the call
 * and closed on return.
 */
#include "tests/gameapi/support/script_sandbox.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// luaL_newstate opens no libraries, so the text finds no print, os or io. Copying is deleted
// because two owners would close the state twice.
class BareState {
public:
    BareState() : L_(luaL_newstate()) {}
    ~BareState() {
        if (L_) lua_close(L_);
    }
    BareState(const BareState&) = delete;
    BareState& operator=(const BareState&) = delete;
    lua_State* get() const { return L_; }

private:
    lua_State* L_;
};

std::vector<SandboxValue> Read(lua_State* L, int first, int last) {
    std::vector<SandboxValue> out;
    for (int i = first; i <= last; ++i) {
        SandboxValue v;
        // Asks for the exact type, since Lua's string test also accepts numbers. The length goes
        // along to keep zero bytes inside a text; a value that is neither string nor number reads
        // as 0.
        if (lua_type(L, i) == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L, i, &n);
            v.isText = true;
            v.text.assign(s, n);
        } else {
            v.number = lua_tonumber(L, i);
        }
        out.push_back(v);
    }
    return out;
}

}  // namespace

std::vector<SandboxValue> PushedValues(const UiEventArgs& args) {
    BareState state;
    lua_State* L = state.get();
    const int n = args.Push(L);
    // With two values pushed the range is the top two slots; with none, first passes last and the
    // list is empty.
    return Read(L, lua_gettop(L) - n + 1, lua_gettop(L));
}

bool EvaluateArgText(const std::string& argText, std::vector<SandboxValue>& out, std::string& why) {
    BareState state;
    lua_State* L = state.get();
    const std::string chunk = "return " + argText;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "args") != 0) {
        why = std::string("does not parse: ") + lua_tostring(L, -1);
        return false;
    }
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        why = std::string("fails: ") + lua_tostring(L, -1);
        return false;
    }
    // Read before the sentinel is pushed, or it would count as one more value.
    out = Read(L, 1, lua_gettop(L));
    lua_getglobal(L, "sentinel");
    if (!lua_isnil(L, -1)) {
        why = "the sentinel was set";
        return false;
    }
    return true;
}

bool ArgsRoundTrip(const UiEventArgs& args, std::string& why) {
    std::vector<SandboxValue> evaluated;
    if (!EvaluateArgText(args.ToScriptText(), evaluated, why)) return false;
    const std::vector<SandboxValue> pushed = PushedValues(args);
    if (evaluated.size() != pushed.size()) {
        why = "value count differs";
        return false;
    }
    for (size_t i = 0; i < pushed.size(); ++i) {
        if (!(evaluated[i] == pushed[i])) {
            why = "value " + std::to_string(i + 1) + " differs";
            return false;
        }
    }
    return true;
}
