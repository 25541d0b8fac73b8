// The arena's script functions (bound by ArenaRoom::Register over the game-API
// table's placeholders): the list and room pages read the list and the room
// through them, the creation page gets its choices, the slot menus are
// worked out here, and the arena requests leave from here.
#include <algorithm>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "features/base/script_names.h"
#include "features/social/arena.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_api.h"
#include "gameapi/rows/custom_draw.h"
#include "net/requests/social_requests.h"
#include "ui/script/script_host.h"
#include "world/actor/player_actor.h"
#include "world/client_info.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

// Attribute index under which the main player's level is read for the creation page's choices.
constexpr int kAttrLevel = 42;
constexpr int kFirstAdvanced = 6;        // professions from 6 on may fight in arenas
// From 60 to 150 in steps of 6 makes 15 steps, and ArenaCreateChoices counts its level lists in
// these steps.
constexpr int kDefaultMap = 118, kLowest = 60, kHighest = 150, kLevelStep = 6;
constexpr int kNoMapFighters = 10;
constexpr int kMemberLimited = 8;        // the slot a two-a-side map does not use

// The creation page's settings.
int g_minLevel = kLowest, g_maxLevel = kHighest;

// May be null, as may List(), so every caller tests it or goes through the helpers below, which
// turn a missing room into 0, -1 or false.
ArenaRoom* Room() { return ArenaRoom::Instance(); }
ArenaList* List() { return ArenaList::Instance(); }
int ArenaNo() { return Room() ? Room()->header().arena : 0; }
int MySlot() { return Room() ? Room()->GetMySlot() : -1; }
bool Watching() { return Room() && Room()->IsWatching(); }
bool HostIsGm() { return Room() && IsGmName(Room()->header().host.c_str()); }
bool AmGameMaster() {
    const CMainPlayer* me = ApiMainPlayer();
    return me && me->IsGameMaster();
}

// The slot of (team, member) arguments, -1 outside the teams.
int SlotArg(lua_State* L) {
    const int team = ApiArgInt(L, 1), member = ApiArgInt(L, 2);
    if (team < 0 || team > 1 || member < 0 || member >= ArenaRoom::kTeamSize) return -1;
    return ArenaRoom::GetSlot(team, member);
}

// Leaves two results for the script, the table and its length. The table counts from 1 as Lua
// expects, so item i of the vector lands at i + 1.
int PushList(lua_State* L, const std::vector<std::string>& items) {
    lua_newtable(L);
    for (size_t i = 0; i < items.size(); ++i) {
        lua_pushstring(L, items[i].c_str());
        // The string just pushed is on top, so the table sits at -2; the call pops the string and
        // leaves the table on top for the next round.
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_pushnumber(L, static_cast<double>(items.size()));
    return 2;
}

int LuaGetListArenaCount(lua_State* L) { return ApiPushInt(L, List() ? List()->GetCount() : 0); }

// Uses At and not GetArena, because GetArena falls back to the first entry and a bad index would
// then look like a real room. Here it yields an empty name and zeros.
int LuaGetListArenaInfo(lua_State* L) {
    const ArenaEntry* e = List() ? List()->At(ApiArgInt(L, 1)) : nullptr;
    lua_newtable(L);
    LuaSetFieldString(L, "name", e ? e->name.c_str() : "", -1);
    LuaSetFieldInt(L, "mapid", e ? e->mapId : 0, -1);
    LuaSetFieldInt(L, "athnum", e ? e->athletes : 0, -1);
    LuaSetFieldInt(L, "bfighting", e && (e->fighting == 2 || e->fighting == 3) ? 1 : 0, -1);
    return 1;
}

// Gives the zero-based list index that GetListArenaInfo, EnterArena and WatchArena take, or -1 for
// an empty name, no list or no exact match. With equal names the first entry wins, and sorting the
// list can make a kept index stale.
int LuaGetArenaListIndexByName(lua_State* L) {
    const char* name = ApiArgText(L, 1);
    if (!name || !*name || !List()) return ApiPushInt(L, -1);
    for (int i = 0; i < List()->GetCount(); ++i)
        if (List()->At(i)->name == name) return ApiPushInt(L, i);
    return ApiPushInt(L, -1);
}

int LuaGetArenaInfo(lua_State* L) {
    // Stands in when there is no room, so the script still gets every field, with zeros and empty
    // texts. It is static because h refers to it.
    static const ArenaEntry kNone;
    const ArenaEntry& h = Room() ? Room()->header() : kNone;
    lua_newtable(L);
    LuaSetFieldInt(L, "minlevel", h.minLevel, -1);
    LuaSetFieldInt(L, "maxlevel", h.maxLevel, -1);
    LuaSetFieldInt(L, "bobtalk", h.audienceChat, -1);
    LuaSetFieldInt(L, "status", h.fighting, -1);
    LuaSetFieldString(L, "name", h.name.c_str(), -1);
    LuaSetFieldString(L, "hostname", h.host.c_str(), -1);
    LuaSetFieldInt(L, "mapid", h.mapId, -1);
    LuaSetFieldInt(L, "athnum", h.athletes, -1);
    LuaSetFieldInt(L, "arenano", h.arena, -1);
    return 1;
}

// The first argument picks the lookup: nonzero takes the second as a map id, zero takes it as a
// position in the map table. A map that is not found reports 10 fighters, id 0 and an empty name.
int LuaGetArenaMapInfo(lua_State* L) {
    const int value = ApiArgInt(L, 2);
    const ArenaMap* m = !List() ? nullptr : ApiArgInt(L, 1) != 0 ? List()->FindMapById(value) : List()->GetMapAt(value);
    lua_newtable(L);
    LuaSetFieldInt(L, "athnum", m ? m->fighters : kNoMapFighters, -1);
    LuaSetFieldInt(L, "mapid", m ? m->id : 0, -1);
    LuaSetFieldString(L, "mapname", m ? m->name.c_str() : "", -1);
    return 1;
}

int LuaGetArenaCreateInfo(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    // Returns no values at all here, so the script sees nil and not an empty table.
    if (!me) return 0;
    return PushList(L, ArenaCreateChoices(ApiArgInt(L, 1), me->Attrib().GetValue(kAttrLevel), g_minLevel, g_maxLevel));
}

int LuaSetMinArenaLevel(lua_State* L) {
    g_minLevel = ApiArgInt(L, 1);
    return 0;
}
int LuaSetMaxArenaLevel(lua_State* L) {
    g_maxLevel = ApiArgInt(L, 1);
    return 0;
}
int LuaSetCurArenaMap(lua_State* L) {
    SetCurArenaMapId(ApiArgInt(L, 1));
    return 0;
}
int LuaGetCurArenaMap(lua_State* L) { return ApiPushInt(L, GetCurArenaMapId()); }

int LuaCreateArena(lua_State* L) {
    const char* name = ApiArgText(L, 1);
    const char* mapName = ApiArgText(L, 2);
    const int minLevel = ApiArgInt(L, 3), maxLevel = ApiArgInt(L, 4);
    // The minimum must lie strictly below the maximum: 60 to 66 passes, 60 to 60 brings up the
    // message box and sends nothing.
    if (!name || !*name || !mapName || !*mapName || minLevel >= maxLevel) {
        GameEvents().UiMessageBox(1, "Message", "请填写竞技场名称和设置地图、级别！");
        return 0;
    }
    // The page works with map names, but the request carries the map's id, so a name that is not
    // in the table ends here.
    const ArenaMap* m = List() ? List()->FindMapByName(mapName) : nullptr;
    if (!m) {
        GameEvents().UiMessageBox(1, "Message", "找不到地图信息,创建竞技场失败！");
        return 0;
    }
    CmdCreateArena(name, minLevel, maxLevel, m->id, 0);
    return 0;
}

int EnterOrWatch(lua_State* L, int watch) {
    const ArenaEntry* e = List() ? List()->At(ApiArgInt(L, 1)) : nullptr;
    // The list index only finds the entry; the server is sent the room's own number. An index
    // outside the list sends nothing.
    if (e) CmdArenaEnter(e->arena, watch, 0);
    return 0;
}
int LuaWatchArena(lua_State* L) { return EnterOrWatch(L, 1); }
int LuaEnterArena(lua_State* L) { return EnterOrWatch(L, 0); }

int LuaExitArena(lua_State*) {
    CmdArenaExit(ArenaNo(), MySlot(), 0);
    return 0;
}

int LuaExitArenaList(lua_State*) {
    CmdExitArenaList(0);
    // The page counts as closed at once, without waiting for an answer from the server.
    if (List()) List()->listOpen = 0;
    if (CMainPlayer* me = ApiMainPlayer()) me->ChangeAction(0, true);
    return 0;
}

int LuaStartArena(lua_State*) {
    CmdStartArena(ArenaNo(), 0);
    return 0;
}

int LuaSetArenaSortType(lua_State* L) {
    if (List()) List()->SetSortType(ApiArgInt(L, 1));
    return 0;
}

int LuaGetMyArenaTeamInfo(lua_State* L) {
    const int slot = MySlot();
    lua_newtable(L);
    // Slot 7 gives team 1, member 2. Without a room the slot is -1, and since C++ division
    // truncates toward zero this gives team 0 and member -1, so the member index is the one that
    // tells.
    LuaSetFieldInt(L, "teamidx", slot / ArenaRoom::kTeamSize, -1);
    LuaSetFieldInt(L, "memidx", slot % ArenaRoom::kTeamSize, -1);
    return 1;
}

// Without arguments the request names my own slot; with (team, member) it names that slot, so (1,
// 2) sends 7. Any other number of arguments sends nothing.
int LuaChangeMyArenaTeam(lua_State* L) {
    const int args = ApiArgCount(L);
    if (args == 0) CmdChangeMyArenaTeam(ArenaNo(), MySlot(), 0, 0);
    else if (args == 2) CmdChangeMyArenaTeam(ArenaNo(), ApiArgInt(L, 2) + ArenaRoom::kTeamSize * ApiArgInt(L, 1), 0, 0);
    return 0;
}

int LuaToggleAudienceChat(lua_State*) {
    // The request code depends on the present setting: 5 while audience chat is on, 4 while it is
    // off. The room header is not changed here.
    CmdArenaAudienceChat(Room() && Room()->IsAudienceChatOn() ? 5 : 4, ArenaNo());
    return 0;
}

int LuaIsArenaOwner(lua_State* L) { return ApiPushInt(L, MySlot() == 0 ? 1 : 0); }

int LuaOpenArenaMember(lua_State* L) {
    // Same slot numbering as everywhere: (1, 3) names slot 8.
    CmdOpenArenaMember(ArenaNo(), ApiArgInt(L, 2) + ArenaRoom::kTeamSize * ApiArgInt(L, 1), 0);
    return 0;
}
int LuaCloseArenaMember(lua_State* L) {
    CmdCloseArenaMember(ArenaNo(), ApiArgInt(L, 2) + ArenaRoom::kTeamSize * ApiArgInt(L, 1), 0);
    return 0;
}

int LuaGetArenaMemStatus(lua_State* L) {
    const int slot = SlotArg(L);
    // An argument outside the teams, or no room, reads as a closed slot, so the page has nothing
    // to offer there.
    if (slot < 0 || !Room()) return ApiPushInt(L, ArenaSlot::kClosed);
    const ArenaMap* m = List() ? List()->FindMapById(Room()->header().mapId) : nullptr;
    // On a map with at most 2 fighters only slots 0 and 5 show their real state; the others report
    // 8 whatever they hold. A map missing from the table limits nothing.
    if (slot % ArenaRoom::kTeamSize != 0 && m && m->fighters <= 2) return ApiPushInt(L, kMemberLimited);
    return ApiPushInt(L, Room()->SlotAt(slot).state);
}

int LuaGetArenaMemInfo(lua_State* L) {
    const int slot = SlotArg(L);
    // Only a taken slot counts, so a name left in an open or closed slot would not reach the page.
    const ArenaSlot* s = slot >= 0 && Room() && Room()->SlotAt(slot).state == ArenaSlot::kTaken ? &Room()->SlotAt(slot) : nullptr;
    lua_newtable(L);
    if (!s) {
        LuaSetFieldString(L, "name", "", -1);
        LuaSetFieldString(L, "prof", "", -1);
        // The level is an empty text here but a number for a taken slot; gender -1 marks that
        // nobody is there.
        LuaSetFieldString(L, "level", "", -1);
        LuaSetFieldInt(L, "gender", -1, -1);
        return 1;
    }
    LuaSetFieldString(L, "name", s->name, -1);
    LuaSetFieldString(L, "prof", GetProfessionName(s->profession, s->level), -1);
    LuaSetFieldInt(L, "level", s->level, -1);
    LuaSetFieldInt(L, "gender", s->gender, -1);
    return 1;
}

// Returns the menu texts for slot s as seen by this player: 开启 opens, 关闭 closes, 换队 changes team,
// 请走 asks the player to leave. An empty list means no menu.
int LuaGetArenaMemMenu(lua_State* L) {
    const int s = ApiArgInt(L, 2) + ArenaRoom::kTeamSize * ApiArgInt(L, 1);
    std::vector<std::string> menu;
    const ArenaRoom* room = Room();
    if (!room) return PushList(L, menu);
    // SlotAt indexes the array with no check of its own, so the range is tested first. State -1
    // matches none of the cases below and leaves the menu empty.
    const bool inRoom = s >= 0 && s < ArenaRoom::kSlots;
    const int state = inRoom ? room->SlotAt(s).state : -1;
    // Must come before the Watching() test below, since the referee is a spectator too and would
    // otherwise get an empty menu.
    if (AmGameMaster() && Watching() && HostIsGm()) {
        // The match's referee opens, closes, moves and sends away anyone.
        if (state == ArenaSlot::kClosed) menu = {"开启"};
        else if (state == ArenaSlot::kOpen) menu = {"关闭"};
        else if (state == ArenaSlot::kTaken) menu = {"换队", "请走", "关闭"};
        return PushList(L, menu);
    }
    // Slot 0 holds the owner and has no menu, not even for the owner.
    if (Watching() || s < 1 || s > 9) return PushList(L, menu);
    const int mine = room->GetMySlot();
    const bool owner = mine == 0, captain = mine == ArenaRoom::kTeamSize;
    // The owner rules every slot but the captain's, the captain rules 6 to 9. So a closed slot 3
    // can be opened by the owner only, and a closed slot 7 by either.
    const bool rules = (owner && s != 5) || (captain && s > 5);
    // The order matters: the owner's cases precede the captain's, and a player's own slot comes
    // last. The owner may move slot 5 or send it away but not close it, while a captain who picks
    // slot 5 reaches the last case and can only change team.
    if (state == ArenaSlot::kClosed && rules) menu = {"开启"};
    else if (state == ArenaSlot::kOpen && rules) menu = {"关闭"};
    else if (state == ArenaSlot::kTaken && owner && s == 5) menu = {"换队", "请走"};
    else if (state == ArenaSlot::kTaken && owner) menu = {"换队", "请走", "关闭"};
    else if (state == ArenaSlot::kTaken && captain && s > 5) menu = {"请走", "关闭"};
    else if (state == ArenaSlot::kTaken && s == mine) menu = {"换队"};
    return PushList(L, menu);
}

int LuaArenaChat(lua_State* L) {
    // The refusal is a local system line; nothing is sent.
    if (Watching() && !(Room() && Room()->IsAudienceChatOn())) {
        AddArenaChatLine(kArenaSystem, "目前不允许观战对象参与聊天", "");
        return 0;
    }
    const char* channel = ApiArgText(L, 1);
    const char* text = ApiArgText(L, 2);
    if (!channel || !text) return 0;
    // Only the 盟友 (ally) channel of a player who is not watching sets the flag; any other channel
    // name goes out with 0.
    const int ally = !Watching() && std::strcmp(channel, "盟友") == 0 ? 1 : 0;
    CmdArenaChat(ArenaNo(), 0, ally, text);
    return 0;
}

int LuaArenaGetMyActionType(lua_State* L) { return ApiPushInt(L, Watching() ? 1 : 0); }

// Works only for a spectator while the fight runs. The name is looked up in the main player's own
// team list, because the request needs the member's id; an unknown name or no team sends nothing.
int LuaArenaChangeSight(lua_State* L) {
    const char* name = ApiArgText(L, 1);
    const CMainPlayer* me = ApiMainPlayer();
    if (!name || !me || !Room() || !Room()->fightRunning() || !Watching()) return 0;
    const PlayerTeam* team = me->GetTeam();
    const int at = team ? team->FindMember(name) : -1;
    if (at >= 0) CmdArenaChangeSight(team->At(at).id);
    return 0;
}

int LuaCanStartArena(lua_State* L) {
    const ArenaRoom* room = Room();
    // Both sides need at least one fighter, whoever asks.
    if (!room || room->CountTeamMembers(0) < 1 || room->CountTeamMembers(1) < 1) return ApiPushInt(L, 0);
    const bool referee = AmGameMaster() && Watching() && HostIsGm();
    // In a room hosted by "GM" only the watching game master may start, so being in slot 0 is not
    // enough there; in any other room only the owner may.
    return ApiPushInt(L, referee || (!HostIsGm() && room->IsOwner()) ? 1 : 0);
}

int LuaCanEnterArena(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    const ArenaEntry* e = List() ? List()->At(ApiArgInt(L, 1)) : nullptr;
    if (!me || me->GetProfession() < kFirstAdvanced || !e || e->fighting == 3) return ApiPushInt(L, 0);
    for (int i = 0; i < List()->GetCount(); ++i)
        if (List()->At(i)->fighting == 1) return ApiPushInt(L, 1);
    return ApiPushInt(L, 0);
}

int LuaCanCreateArena(lua_State* L) {
    const CMainPlayer* me = ApiMainPlayer();
    return ApiPushInt(L, !me || me->GetProfession() >= kFirstAdvanced ? 1 : 0);
}

int LuaIsMatchArena(lua_State* L) { return ApiPushInt(L, HostIsGm() ? 1 : 0); }

// The functions above are local to this file, so the scripts reach them only through this table.
// The names are what the scripts call and must stay as they are.
constexpr ScriptName kNames[] = {
    {"GetListArenaCount", LuaGetListArenaCount},
    {"GetListArenaInfo", LuaGetListArenaInfo},
    {"GetArenaListIndexByName", LuaGetArenaListIndexByName},
    {"GetArenaInfo", LuaGetArenaInfo},
    {"GetArenaMapInfo", LuaGetArenaMapInfo},
    {"GetArenaCreateInfo", LuaGetArenaCreateInfo},
    {"SetMinArenaLevel", LuaSetMinArenaLevel},
    {"SetMaxArenaLevel", LuaSetMaxArenaLevel},
    {"SetCurArenaMap", LuaSetCurArenaMap},
    {"GetCurArenaMap", LuaGetCurArenaMap},
    {"CreateArena", LuaCreateArena},
    {"WatchArena", LuaWatchArena},
    {"EnterArena", LuaEnterArena},
    {"ExitArena", LuaExitArena},
    {"ExitArenaList", LuaExitArenaList},
    {"StartArena", LuaStartArena},
    {"SetArenaSortType", LuaSetArenaSortType},
    {"GetMyArenaTeamInfo", LuaGetMyArenaTeamInfo},
    {"ChangeMyArenaTeam", LuaChangeMyArenaTeam},
    {"ToggleAudienceChat", LuaToggleAudienceChat},
    {"IsArenaOwner", LuaIsArenaOwner},
    {"OpenArenaMember", LuaOpenArenaMember},
    {"CloseArenaMember", LuaCloseArenaMember},
    {"GetArenaMemStatus", LuaGetArenaMemStatus},
    {"GetArenaMemInfo", LuaGetArenaMemInfo},
    {"GetArenaMemMenu", LuaGetArenaMemMenu},
    {"ArenaChat", LuaArenaChat},
    {"ArenaGetMyActionType", LuaArenaGetMyActionType},
    {"ArenaChangeSight", LuaArenaChangeSight},
    {"CanStartArena", LuaCanStartArena},
    {"CanEnterArena", LuaCanEnterArena},
    {"CanCreateArena", LuaCanCreateArena},
    {"IsMatchArena", LuaIsMatchArena},
};

}  // namespace

// Builds the creation page's lists as texts; a kind other than 0, 1 or 2 gives an empty list.
std::vector<std::string> ArenaCreateChoices(int kind, int level, int minLevel, int maxLevel) {
    std::vector<std::string> out;
    if (kind == 0) {
        const ArenaList* list = List();
        for (int i = 0; list && i < list->GetMapCount(); ++i) out.push_back(list->GetMapAt(i)->name);
        return out;
    }
    if (kind == 1) {
        // The maximum itself is never offered as a minimum: with 150 there are 15 steps, 60 to
        // 144, and with 90 there are 5, 60 to 84. A player of level 75 then sees only 60, 66 and
        // 72.
        for (int j = 0; j < (maxLevel - kLowest) / kLevelStep; ++j) {
            const int v = kLowest + kLevelStep * j;
            if (level >= v) out.push_back(std::to_string(v));
        }
        return out;
    }
    if (kind != 2) return out;
    // Counts how many steps the chosen minimum lies above 60, so that the list can start one step
    // higher: 72 gives 2, and the first candidate is 66 + 12 = 78.
    const int steps = (minLevel - kLowest) / kLevelStep;
    // A minimum of 150 gives 15 steps and leaves no room for a higher maximum.
    if (steps > 14) return out;
    // Only values above the player's level are kept. At level 80 with minimum 60, the loop skips
    // 66 to 78, adds 84, 90, 96 and 102, then meets 108, adds 150 in its place and stops.
    for (int v = 66 + kLevelStep * steps; v < 156; v += kLevelStep) {
        if (v <= level) continue;
        // The top choice stands for every level above 107.
        if (v > 107) {
            out.push_back(std::to_string(kHighest));
            break;
        }
        out.push_back(std::to_string(v));
    }
    // At level 150 the loop has skipped every value, 150 included, so the top choice is added here
    // and cannot appear twice.
    if (level == kHighest) out.push_back(std::to_string(kHighest));
    return out;
}

void ArenaRoom::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    // Puts the page's settings back to their defaults, so that choices made before a new
    // registration do not carry over.
    SetCurArenaMapId(kDefaultMap);
    g_minLevel = kLowest;
    g_maxLevel = kHighest;
}
