/*
 * Gives Lua snippets a set of global functions that question the game and answer with a number.
 * Each call reads its arguments from the Lua stack, asks the object behind g_game and pushes the
 * result; a silent default object takes that place while no game is installed. AtpGameHost works
 * the other way: it runs a snippet in the script host, reads its answer from a global, and
 * forwards input events to a sink. RegisterAtpFunctions must run before snippets can call the
 * functions.
 */
#include "world/atp_functions.h"

#include <cstring>
#include <lauxlib.h>
#include <lua.h>

#include "core/avatar_id.h"
#include "core/log.h"
#include "core/text_util.h"
#include "ui/script/script_host.h"

namespace {

constexpr int kContainerCount = 59;
constexpr int kAttributeCount = 512;
constexpr int kStateIdBase = 1000;

// Answers for a game that is not there: Missing returns false, which becomes 0 where a number is
// due, and logs only on the first call.
class NoAtpGame final : public IAtpGame {
public:
    bool GetDiagram() override { return Missing(); }
    bool GetFocusedWidgetPath(std::string*) override { return Missing(); }
    // Gives -1, not 0: IsHidePlayer compares the mode with its argument, and an absent argument
    // reads as 0, which would otherwise match.
    int GetOtherPlayerMode() override { return Missing() ? 0 : -1; }
    bool HasMainPlayer() override { return Missing(); }
    bool IsMainPlayerLive() override { return Missing(); }
    int GetMainPlayerGender() override { return Missing(); }
    int GetMainPlayerProfession() override { return Missing(); }
    bool GetBodyTemplateAvatar(int, int, int, unsigned*) override { return Missing(); }
    bool GetItemAvatarText(int, std::string*) override { return Missing(); }
    bool GetAvatarPart(int, int*) override { return Missing(); }
    bool GetStateSlot(int, bool*, int32_t*) override { return Missing(); }
    bool GetMainPlayerTitle(std::string*) override { return Missing(); }
    bool PackHasItem(int, int) override { return Missing(); }
    bool HasOpenTaskById(int) override { return Missing(); }
    bool HasOpenTaskByName(const char*) override { return Missing(); }
    bool GetNearestMonsterOffset(int*, int*) override { return Missing(); }
    int GetMainPlayerAttribute(int) override { return Missing(); }
    void StartServerClock() override { Missing(); }
    int64_t GetMoney() override { return Missing(); }
    int GetMapId() override { return Missing(); }

private:
    bool Missing() {
        if (!logged_) {
            logged_ = true;
            LogMessage("Test agent: the game state is not available");
        }
        return false;
    }
    bool logged_ = false;
};

NoAtpGame g_noGame;
// Not null at any time, as SetAtpGame puts the default object back for null; the functions below
// use it unchecked.
IAtpGame* g_game = &g_noGame;
ScriptHost* g_host = nullptr;

// lua_isnumber also accepts a string that reads as a number, so "43" works like 43; anything else
// counts as 0.
int ArgInt(lua_State* L, int i) {
    if (!lua_isnumber(L, i)) return 0;
    return AtpResultFromNumber(lua_tonumber(L, i));
}

// Copies by length, so embedded zero bytes survive. For a number, lua_tolstring turns the stack
// value itself into a string.
std::string ArgText(lua_State* L, int i) {
    size_t n = 0;
    const char* s = lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER ? lua_tolstring(L, i, &n) : nullptr;
    return s ? std::string(s, n) : std::string();
}

// The returned 1 tells Lua how many results are on the stack.
int Push(lua_State* L, double v) {
    lua_pushnumber(L, v);
    return 1;
}

// Runs in the host given to RegisterAtpFunctions; the value of the inner call is dropped and the
// caller gets no result.
int ATPTest(lua_State*) {
    if (g_host) g_host->DoString("GetPlayerValue(43)");
    return 0;
}
int GetDiagram(lua_State* L) { return Push(L, g_game->GetDiagram() ? 1 : 0); }
int IsThisTopWidget(lua_State* L) {
    std::string want = ArgText(L, 1);
    std::string path;
    return Push(L, g_game->GetFocusedWidgetPath(&path) && path == want ? 1 : 0);
}
int IsHidePlayer(lua_State* L) { return Push(L, g_game->GetOtherPlayerMode() == ArgInt(L, 1) ? 1 : 0); }
int JudgeAvatar(lua_State* L) {
    int item = ArgInt(L, 1);
    int kind = ArgInt(L, 2);
    int slot = 0, key = 0, part = 0;
    // The order matters: AtpAvatarKey fills slot and key, which the next two tests use.
    bool match = g_game->HasMainPlayer() && AtpAvatarKey(*g_game, item, kind, &slot, &key) &&
                 g_game->GetAvatarPart(slot, &part) && part == key;
    return Push(L, match ? 1 : 0);
}
// The player test comes first because a missing player is also reported as not live and would
// count as dead.
int IsPlayerDead(lua_State* L) { return Push(L, g_game->HasMainPlayer() && !g_game->IsMainPlayerLive() ? 1 : 0); }
int HasExceptEffect(lua_State* L) {
    // State ids start at 1000, so id 1005 asks for slot 5.
    int index = ArgInt(L, 1) - kStateIdBase;
    bool active = false;
    int32_t seventh = 0;
    bool yes = g_game->HasMainPlayer() && g_game->GetStateSlot(index, &active, &seventh) && active && seventh != 0;
    return Push(L, yes ? 1 : 0);
}
int JudgePlayerTitle(lua_State* L) {
    std::string want = ArgText(L, 1);
    std::string title;
    return Push(L, g_game->HasMainPlayer() && g_game->GetMainPlayerTitle(&title) && title == want ? 1 : 0);
}
int JudgePackItem(lua_State* L) {
    int item = ArgInt(L, 1);
    // The script passes item then container, while PackHasItem takes the container first. Valid
    // containers are 0 to 58.
    int container = ArgInt(L, 2);
    if (container < 0 || container >= kContainerCount) return Push(L, 0);
    return Push(L, g_game->PackHasItem(container, item) ? 1 : 0);
}
int HasOpenTaskByID(lua_State* L) { return Push(L, g_game->HasOpenTaskById(ArgInt(L, 1)) ? 1 : 0); }
int HasOpenTaskByName(lua_State* L) {
    std::string text = ArgText(L, 1);
    return Push(L, g_game->HasOpenTaskByName(text.c_str()) ? 1 : 0);
}
int GetNearMonPos(lua_State* L) {
    int dx = 0, dy = 0;
    if (!g_game->HasMainPlayer() || !g_game->GetNearestMonsterOffset(&dx, &dy)) return Push(L, 0);
    // Packs both offsets into one number: dx 300 and dy 200 give 200 * 65536 + 300 = 13107500. The
    // arithmetic is in double, so a large dy does not overflow an int. A plain 0 also means no
    // player or no monster.
    return Push(L, static_cast<double>(dy) * 65536.0 + dx);
}
int GetPlayerValue(lua_State* L) {
    int type = ArgInt(L, 1);
    if (type < 0 || type >= kAttributeCount || !g_game->HasMainPlayer()) return Push(L, 0);
    return Push(L, g_game->GetMainPlayerAttribute(type));
}
int SetT1(lua_State* L) {
    g_game->StartServerClock();
    return Push(L, 1);
}
int GetPlayerMoney(lua_State* L) {
    // Keeps the low 32 bits and reads them as signed: 3000000000 arrives as -1294967296.
    return Push(L, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(g_game->GetMoney()))));
}
// Keeps the low 16 bits, so the answer lies between 0 and 65535.
int GetMapID(lua_State* L) { return Push(L, static_cast<uint16_t>(g_game->GetMapId())); }

struct AtpFunction {
    const char* name;
    lua_CFunction function;
};
constexpr AtpFunction kFunctions[] = {
    {"ATPTest", ATPTest},
    {"GetDiagram", GetDiagram},
    {"IsThisTopWidget", IsThisTopWidget},
    {"IsHidePlayer", IsHidePlayer},
    {"JudgeAvatar", JudgeAvatar},
    {"IsPlayerDead", IsPlayerDead},
    {"HasExceptEffect", HasExceptEffect},
    {"JudgePlayerTitle", JudgePlayerTitle},
    {"JudgePackItem", JudgePackItem},
    {"HasOpenTaskByID", HasOpenTaskByID},
    {"HasOpenTaskByName", HasOpenTaskByName},
    {"GetNearMonPos", GetNearMonPos},
    {"GetPlayerValue", GetPlayerValue},
    {"SetT1", SetT1},
    {"GetPlayerMoney", GetPlayerMoney},
    {"GetMapID", GetMapID},
};

// Part kind -> avatar part slot and resource kind.
struct AvatarPartRow {
    int partKind;
    int slot;
    int resourceKind;
};
constexpr AvatarPartRow kAvatarParts[] = {
    {7, 0, 200}, {0, 2, 211}, {1, 1, 210}, {3, 6, 215}, {4, 5, 214}, {9, 4, 213},
};

}  // namespace

// Keeps the bare pointer without owning it: the installer must pass null before its object goes
// away.
void SetAtpGame(IAtpGame* game) { g_game = game ? game : &g_noGame; }

// Keeps the host's address for ATPTest, so the host must outlive any script that calls it.
void RegisterAtpFunctions(ScriptHost& host) {
    g_host = &host;
    for (const AtpFunction& f : kFunctions) host.RegisterGlobal(f.name, f.function);
}

bool AtpAvatarKey(IAtpGame& game, int itemId, int partKind, int* slot, int* key) {
    const AvatarPartRow* row = nullptr;
    for (const AvatarPartRow& r : kAvatarParts) {
        if (r.partKind == partKind) row = &r;
    }
    if (!row) return false;
    unsigned number = 0;
    // Kind 7 takes its number straight from the body template; the other kinds derive theirs from
    // the item's text.
    if (partKind == 7) {
        if (!game.GetBodyTemplateAvatar(game.GetMainPlayerProfession(), game.GetMainPlayerGender(), itemId, &number))
            return false;
    } else {
        std::string text;
        if (!game.GetItemAvatarText(itemId, &text)) return false;
        number = static_cast<unsigned>(ParseLeadingNumber(text.c_str())) * 100u + 1u;
        // A text that parses to 12 gives 1201, and in slots 5 and 6 gender 0 raises it to 1251.
        // Gender 0 is also what a missing player reports, so JudgeAvatar checks for the player
        // first.
        if ((row->slot == 5 || row->slot == 6) && game.GetMainPlayerGender() == 0) number += 50;
    }
    *slot = row->slot;
    *key = MakeAvatarId(row->resourceKind, number);
    return true;
}

AtpGameHost::AtpGameHost(ScriptHost& script, std::function<void(int, int, int)> inputSink)
    : script_(script), inputSink_(std::move(inputSink)) {}

void AtpGameHost::PushInputEvent(int code, int first, int second) {
    // An empty std::function would throw when called, so without a sink the event is dropped.
    if (inputSink_) inputSink_(code, first, second);
}

// The snippet must leave its answer in the global ret, as in "ret = GetMapID()"; a value that is
// not a number gives 0.
double AtpGameHost::RunScript(const char* text) {
    lua_State* L = script_.GetLuaState();
    // A failed run leaves ret as it was; start from nothing so it answers 0.
    lua_pushnil(L);
    lua_setglobal(L, "ret");
    script_.DoString(text);
    lua_getglobal(L, "ret");
    double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    // Takes the value off again, so repeated runs do not fill the Lua stack.
    lua_pop(L, 1);
    return v;
}
