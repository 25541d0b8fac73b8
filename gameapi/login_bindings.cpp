// Log-in, zone and character page bindings over the network client.
#include "gameapi/login_bindings.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <lua.h>

#include "core/account_data.h"
#include "core/log.h"
#include "core/text_util.h"
#include "core/web_pages.h"
#include "gameapi/game_api.h"
#include "net/login_flow.h"
#include "net/login_records.h"
#include "net/net_client.h"
#include "net/proto/zone_pinger.h"
#include "net/sign_on.h"
#include "world/client_info.h"
#include "world/game_data.h"
#include "world/world_modules.h"
#include "world/game_services.h"
#include "world/actor/actor_mgr.h"
#include "platform/process.h"

namespace {

// Characters shown at once; LuaSetNextChar stops scrolling when the last three are in view.
constexpr int kVisibleChars = 3;
// Counted in bytes, so a two-byte character uses up two of the twelve.
constexpr int kMaxNewName = 12;
// Stands in for a world's latency when no measuring function is installed. Any connection limit
// from 1 to 1999 then makes LuaConnectZoneServer refuse.
constexpr int kUnmeasuredMs = 2000;

// The world list (0 to 2) that LuaSelectWorldServer picks from; set by LuaSelectIDCType.
int g_idcType = 0;

// Can be null. The bindings test for it and then do nothing or answer with a default such as 0, an
// empty text or the first index.
CServerDirectory* Dir() { return GetServerDirectory(); }

// Without game data the message is dropped, so callers must not count on the player having seen
// it.
void Box(int code, const char* text, int value) {
    if (g_pGameData) g_pGameData->ShowMessageBox(code, text, value);
}

LoginRecord* AccountLogin() {
    AccountData* a = g_pGameData ? g_pGameData->accountData() : nullptr;
    return a ? a->GetLoginRecord() : nullptr;
}

// Expects the table on top of the stack; the pushed value moves it to -2, and lua_setfield pops
// the value again.
void SetField(lua_State* L, const char* key, int64_t value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_setfield(L, -2, key);
}
void SetField(lua_State* L, const char* key, const char* text) {
    // A null text is stored as "", so the script finds a string under the key and not nil.
    lua_pushstring(L, text ? text : "");
    lua_setfield(L, -2, key);
}

// Reads a field of the table at index as a number or a text.
int32_t TableInt(lua_State* L, int index, const char* key) {
    lua_getfield(L, index, key);
    // lua_isnumber also accepts a text that reads as a number; a missing field or other type gives
    // 0.
    const int32_t v = lua_isnumber(L, -1) ? static_cast<int32_t>(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return v;
}
std::string TableText(lua_State* L, int index, const char* key, size_t max) {
    lua_getfield(L, index, key);
    std::string s;
    if (lua_isstring(L, -1)) {
        size_t n = 0;
        // A number is turned into text in place, which changes the stack's copy and not the table.
        // The text is copied out before the pop, after which Lua may free it.
        const char* t = lua_tolstring(L, -1, &n);
        s.assign(t, std::min(n, max));
    }
    lua_pop(L, 1);
    return s;
}

int WorldLatency(int worldId) {
    CServerDirectory* d = Dir();
    // Both the directory and its measuring function may be absent.
    return d && d->latency().worldLatency ? d->latency().worldLatency(worldId) : kUnmeasuredMs;
}

}  // namespace

// Walks the name as printable ASCII or two-byte characters laid out as in GBK. Checking byte by
// byte would not do, because a trail byte may look like an ASCII letter. An empty name passes;
// null does not.
bool IsValidRoleName(const char* name) {
    if (!name) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    while (*p) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b < 32 || b > 126) return false;
            ++p;
        } else if (b >= 0x81 && b <= 0xFE) {
            const unsigned char t = p[1];
            // A lead byte at the end of the name has the terminator as its trail byte. Zero is
            // outside both ranges, so the name is refused before the step of two could pass its
            // end: B0 A1 passes, B0 alone does not.
            if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE))) return false;
            p += 2;
        } else {
            return false;  // a trail byte (or 0x80, 0xFF) where a character starts
        }
    }
    return true;
}

// ---- 7.105: log-in and character list ----

int LuaLoginAddr(lua_State* L) {
    // The address the sign-on asks from now on; one that does not parse is
    // refused (logged) and the log-in goes to the address in use.
    if (const char* address = ApiArgTextOr(L, 1); *address) SetLoginServerAddress(address);
    // Zero-filled and copied to at most 63 bytes, so the account is always terminated.
    char account[64] = {};
    std::strncpy(account, ApiArgTextOr(L, 2), 63);
    uint8_t key[16] = {};
    if (ApiArgCount(L) >= 3) {
        // A key shorter than 16 bytes is zero-padded, never read past its end.
        const char* k = ApiArgTextOr(L, 3);
        std::memcpy(key, k, strnlen(k, 16));
    }
    StartLoginThread(account, key, 0);
    std::memset(key, 0, sizeof key);
    return 0;
}

int LuaLogGetNumChar(lua_State* L) { return ApiPushInt(L, GetCharCount()); }

// Returns a table in every case; an index without an entry gives an empty one, so the script sees
// nil fields and not a missing result.
int LuaLogGetCharInfo(lua_State* L) {
    const int index = ApiArgInt(L, 1);
    lua_newtable(L);
    const CharListEntry* e = GetCharListEntry(index);
    if (!e) return 1;
    SetField(L, "name", e->name);
    SetField(L, "race", e->profession);
    SetField(L, "gender", e->gender);
    // Holds the list index the script asked with, not something read from the entry.
    SetField(L, "suitid", index);
    SetField(L, "head", e->attribs[57]);
    SetField(L, "hair", e->attribs[41]);
    // Lua keys are case-sensitive, so "hair" and "HAIR" are two fields holding the same attribute.
    SetField(L, "HAIR", e->attribs[41]);
    char title[64];
    SetField(L, "prof_name", GetProfessionTitle(title, sizeof title, e->profession, e->profession, e->attribs[42]));
    SetField(L, "family", e->second);
    SetField(L, "realdeltime", e->value2);
    SetField(L, "currenttime", e->value3);
    SetField(L, "dirdel", e->flag);
    SetField(L, "logintime", e->value1);
    // Maps script keys to positions in the entry's attribute array; 33 and 42 are also the life
    // and level attributes of the target panel.
    static const struct {
        const char* key;
        int attrib;
    } kAttribs[] = {{"LEVEL", 42}, {"EXP", 43}, {"CURHP", 33}, {"MAXHP", 34}, {"CURSP", 35}, {"MAXSP", 36}, {"STR", 1},
                    {"AGI", 7},    {"DEX", 9},  {"VIT", 5},    {"INT", 3},    {"LUK", 11},   {"SPI", 61},   {"HONOR", 68}};
    for (const auto& a : kAttribs) SetField(L, a.key, e->attribs[a.attrib]);
    char text[64] = "";
    // A positive value2 is the time the character is finally deleted, and the text counts down to
    // it; otherwise the text gives the last log-in.
    if (e->value2 <= 0) {
        const time_t t = e->value1;
        struct tm local;
        // If the time cannot be converted, the text stays empty.
        if (localtime_r(&t, &local))
            SafeSprintf(text, sizeof text, "最近登录: %.2d/%.2d %.2d:%.2d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min);
    } else {
        int s = e->value2 - e->value3;
        // A deadline already past shows as 0 days 0 hours. For 100000 seconds left, 100000 / 86400
        // gives 1 day and the remaining 13600 / 3600 gives 3 hours.
        if (s < 0) s = 0;
        SafeSprintf(text, sizeof text, "距离彻底删除时间:%d天%d小时", s / 86400, s % 86400 / 3600);
    }
    SetField(L, "logintimestr", text);
    return 1;
}

int LuaGetCurCharOffset(lua_State* L) { return ApiPushInt(L, GetCharListOffset()); }

// Scrolls the list on by one and returns the new offset, or -1 when it cannot move. With 5
// characters the offset may reach 2 (showing indexes 2 to 4); with 3 or fewer it never moves.
int LuaSetNextChar(lua_State* L) {
    const int offset = GetCharListOffset();
    if (offset < 0 || offset >= GetCharCount() - kVisibleChars) return ApiPushInt(L, -1);
    SetCharListOffset(offset + 1);
    return ApiPushInt(L, offset + 1);
}

int LuaSetPreChar(lua_State* L) {
    const int offset = GetCharListOffset();
    // An offset beyond the count is refused as well, and left as it is.
    if (offset <= 0 || offset > GetCharCount()) return ApiPushInt(L, -1);
    SetCharListOffset(offset - 1);
    return ApiPushInt(L, offset - 1);
}

int LuaLogSelectChar(lua_State* L) {
    // The feature modules start over for the character (masters, tasks, families ...).
    Modules().OnCharacterChosen();
    // Comes after the reset, which could otherwise wipe state that already belongs to the new
    // character.
    CmdSelectChar(ApiArgInt(L, 1));
    return 0;
}

int LuaLogCreateChar(lua_State* L) {
    // The table is looked for at the top of the stack, so it must be the last argument; anything
    // before it is ignored.
    const int t = lua_gettop(L);
    if (t < 1 || !lua_istable(L, t)) return 0;
    // The cut at 63 bytes cannot let a long name through, since the limit below is 12. It may
    // split a two-byte character, in which case the player is told of illegal characters and not
    // of the length.
    const std::string name = TableText(L, t, "name", 63);
    // The script counts races from 0, the command from 1; a missing race therefore becomes 1.
    const int race = TableInt(L, t, "race") + 1;
    const int gender = TableInt(L, t, "gender");
    const int32_t hair = TableInt(L, t, "hair"), head = TableInt(L, t, "head");
    if (!IsValidRoleName(name.c_str())) {
        Box(0, "名字中含有非法字符，请重新输入！", 0);
        return 0;
    }
    if (name.size() > kMaxNewName) {
        Box(0, "角色名字太长，请重新输入名字", 0);
        return 0;
    }
    // Head goes before hair here, the reverse of the order they are read in above.
    CmdCreateChar(name.c_str(), gender, race, head, hair);
    return 0;
}

int LuaLogDeleteChar(lua_State* L) {
    // An account in safe mode keeps its characters (the check tells why).
    if (g_pGameData && g_pGameData->CheckSafeMode(3)) return 0;
    CmdDeleteChar(ApiArgInt(L, 1));
    return 0;
}

int LuaLogRecoverChar(lua_State* L) {
    CmdRecoverChar(ApiArgInt(L, 1));
    return 0;
}

int LuaRefreshDirServers(lua_State*) {
    // Dropped before the new request, so old measurements are not taken for those of the refreshed
    // list.
    ClearUrlLatencies();
    StartDirServerThread(2);
    return 0;
}

int LuaIsMergeServer(lua_State* L) { return ApiPushInt(L, GetWorldFlag()); }

int LuaYxAuthReturn(lua_State* L) {
    const size_t n = std::strlen(ApiArgTextOr(L, 1));
    // A code of the wrong length ends the whole log-in, not just this try: the player is told, the
    // log-in threads are stopped and the log-in page returns.
    if (n < 1 || n > 63) {
        Box(5, "验证码输入错误！", 0);
        StopLoginThreads(1);
        SetGameState(kStateLoginPage, 0, 0);
        return 0;
    }
    // Through the game's sign-on component: its application value and a copy
    // of its access key name the log-in that waits for this code.
    SignOnBridge* signOn = g_pNetClient ? g_pNetClient->signOn() : nullptr;
    const int32_t app = signOn ? signOn->session().appHandle : 0;
    std::u16string key = signOn ? signOn->session().accessKey : std::u16string();
    // The picture has served.
    ReleaseVerifyImage();
    if (signOn) signOn->ContinueVerification(app, key, ApiArgTextOr(L, 1));
    std::fill(key.begin(), key.end(), u'\0');
    return 0;
}

// Two requests in one: without arguments it asks for the list of old characters, with an index it
// asks for that entry's data by name. The script gets no return value from either.
int LuaGetOldCharactor(lua_State* L) {
    if (ApiArgCount(L) < 1) {
        CmdOldCharList();
        return 0;
    }
    const OldCharEntry* e = GetOldCharEntry(ApiArgInt(L, 1));
    // An index outside the list sends nothing and shows no waiting box.
    if (!e) return 0;
    CmdOldCharQuery(e->name().c_str());
    Box(109, "数据取回中 ... ...", 0);
    return 0;
}

int LuaRenameRole(lua_State* L) {
    if (ApiArgCount(L) < 2 || !ApiArgText(L, 2)) return 0;
    const std::string oldName = ApiArgTextOr(L, 1), newName = ApiArgTextOr(L, 2);
    // An empty new name skips the character check and is sent on as it is.
    if (!newName.empty() && !IsValidRoleName(newName.c_str())) {
        Box(0, "名字中含有非法字符，请重新输入！", 0);
        return 0;
    }
    CmdRenameRole(oldName.c_str(), newName.c_str());
    return 0;
}

int LuaCheckSafeModeOp(lua_State* L) {
    // Any nonzero answer becomes 1; without game data the answer is 0.
    return ApiPushInt(L, g_pGameData && g_pGameData->CheckSafeMode(ApiArgInt(L, 1)) ? 1 : 0);
}

int LuaGetCharInitParam(lua_State* L) {
    const int profession = ApiArgInt(L, 1);
    lua_newtable(L);
    // The level table's first row when the profession has none; the values
    // are read only from a record long enough for them.
    const uint8_t* row = g_pActorMgr ? g_pActorMgr->FindLevelUpRecord(0, profession) : nullptr;
    // Stays all zero when there is no row, so the script still gets every key.
    int32_t v[9] = {};
    // Nine 32-bit values follow the record's first four bytes, taking bytes 4 to 39. Copying
    // avoids a misaligned read, and kKeys must list the names in the record's order.
    if (row) std::memcpy(v, row + 4, sizeof v);
    static const char* const kKeys[] = {"STR", "DEX", "VIT", "AGI", "INT", "LUK", "SPI", "HP", "SP"};
    for (int i = 0; i < 9; ++i) SetField(L, kKeys[i], v[i]);
    // Worked out from strength: 20 gives 10 * 20 + 500 = 700. The 64-bit product cannot overflow.
    SetField(L, "WGT", int64_t(10) * v[0] + 500);
    // The professions' introductions are client texts ("profdesc1".."profdesc10").
    char name[16];
    SafeSprintf(name, sizeof name, "profdesc%d", profession);
    SetField(L, "DESC", profession >= 1 && profession <= 10 ? GetCLInfoText(name) : "");
    return 1;
}

// ---- 7.128: server selection and zone log-in ----

int LuaGetNumCluster(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->GetClusterCount() : 0); }
int LuaGetCurCluster(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->GetClusterIndex() : 0); }
int LuaGetClusterName(lua_State* L) { return ApiPushText(L, Dir() ? Dir()->GetClusterName(ApiArgInt(L, 1)) : ""); }

int LuaSelectCluster(lua_State* L) {
    const int i = ApiArgInt(L, 1);
    CServerDirectory* d = Dir();
    // Cluster indexes count from 0. A bad index changes neither the selection nor the stored
    // setting.
    if (!d || i < 0 || i >= d->GetClusterCount()) return 0;
    d->SetClusterIndex(i);
    if (g_pGameData) g_pGameData->services().SetConfigValue("cluster", i);
    return 0;
}

int LuaGetNumWorldServer(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->GetWorldCount() : 0); }

int LuaSelectIDCType(lua_State* L) {
    const int t = ApiArgInt(L, 1);
    // Anything outside 0 to 2 falls back to 0.
    g_idcType = t >= 0 && t <= 2 ? t : 0;
    return 0;
}

int LuaGetAccountIDCType(lua_State* L) {
    LoginRecord* r = AccountLogin();
    CServerDirectory* d = Dir();
    if (!r || !d) return ApiPushInt(L, 0);
    const WorldView w = d->FindWorldById(r->lastWorld);
    // Answers 1 only if the account's last world is still in the directory and its net type is 1.
    return ApiPushInt(L, w.valid() && w.data()[kWorldNetType] == 1 ? 1 : 0);
}

// Gives the place of the account's last world in the list of one type, counted from 0. A result of
// 0 can also mean it was not found. LuaSelectWorldServer counts from 1, so the script must add one
// before selecting.
int LuaGetAccountWorldIdxByIDCType(lua_State* L) {
    const int type = ApiArgInt(L, 1) == 1 ? 1 : 0;
    LoginRecord* r = AccountLogin();
    CServerDirectory* d = Dir();
    if (!r || !d) return ApiPushInt(L, 0);
    for (int i = 0; i < d->IdcCount(type); ++i)
        if (d->IdcWorld(type, i).id() == r->lastWorld) return ApiPushInt(L, i);
    return ApiPushInt(L, 0);
}

int LuaGetAccountZoneIdxByIDCType(lua_State* L) {
    const int type = ApiArgInt(L, 1) == 1 ? 1 : 0;
    // A position in the list of this type, as LuaGetAccountWorldIdxByIDCType returns it, not one
    // in the full world list.
    const int world = ApiArgInt(L, 2);
    LoginRecord* r = AccountLogin();
    CServerDirectory* d = Dir();
    if (!r || !d || world < 0 || world >= d->IdcCount(type)) return ApiPushInt(L, 0);
    const WorldView w = d->IdcWorld(type, world);
    for (int z = 0; z < w.zoneCount(); ++z)
        if (w.zone(z).id() == r->lastZone) return ApiPushInt(L, z);
    return ApiPushInt(L, 0);
}

// Both indexes count from 0 and the world is one of the full list, whereas LuaGetWorldServer
// counts the same list from 1.
int LuaGetWorldZoneServer(lua_State* L) {
    CServerDirectory* d = Dir();
    const int world = ApiArgInt(L, 1), zone = ApiArgInt(L, 2);
    if (!d || world < 0 || world >= d->GetWorldCount()) return ApiPushText(L, "");
    const WorldView w = d->GetWorld(world);
    if (zone < 0 || zone >= w.zoneCount()) return ApiPushText(L, "");
    return ApiPushText(L, w.zone(zone).name());
}

int LuaGetWorldServer(lua_State* L) {
    CServerDirectory* d = Dir();
    if (!d || d->GetWorldCount() == 0) {
        ApiPushText(L, "");
        ApiPushInt(L, 0);
        return 2;
    }
    int i = ApiArgInt(L, 1);
    // An index out of range is pulled to the nearest end: with 4 worlds, 0 gives the first and 9
    // the fourth. The two results are the name, then the status.
    if (i < 1) i = 1;
    if (i > d->GetWorldCount()) i = d->GetWorldCount();
    const WorldView w = d->GetWorld(i - 1);
    ApiPushText(L, w.name());
    ApiPushInt(L, w.averageStatus());
    return 2;
}

// The script counts worlds from 1; with no directory it is told the first.
int LuaGetCurWorldIndex(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->GetWorldIndex() + 1 : 1); }

int LuaSelectWorldServer(lua_State* L) {
    CServerDirectory* d = Dir();
    const int i = ApiArgInt(L, 1);
    if (!d || i < 1 || i > d->IdcCount(g_idcType)) return 0;
    // The script's index belongs to the list of the chosen type, while the selection is kept as an
    // index into the full list, hence the translation through FindWorldIndex.
    d->SelectWorld(d->FindWorldIndex(d->IdcWorld(g_idcType, i - 1)));
    return 0;
}

int LuaGetNumZoneServer(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->GetZoneCount() : 0); }
int LuaGetCurZoneIndex(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->GetZoneIndex() + 1 : 1); }

// Zones count from 1 here, as in LuaGetCurZoneIndex.
int LuaGetZoneServer(lua_State* L) {
    CServerDirectory* d = Dir();
    if (!d || d->GetZoneCount() == 0) return ApiPushText(L, "");
    return ApiPushText(L, d->GetZone(ApiArgInt(L, 1) - 1).name());
}

int LuaHasExtZoneServerConn(lua_State* L) {
    CServerDirectory* d = Dir();
    // Counts from 0, unlike the zone index of LuaGetZoneServer and LuaSelectZoneServer.
    const int z = ApiArgInt(L, 1);
    if (!d || z < 0 || z >= d->GetZoneCount()) return ApiPushInt(L, 0);
    return ApiPushInt(L, d->GetZone(z).extFlag() ? 1 : 0);
}

int LuaSetLoginConnIdx(lua_State* L) {
    if (CServerDirectory* d = Dir()) d->SetNetChoice(ApiArgInt(L, 1));
    return 0;
}

int LuaGetSuggestZoneSvrConn(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->GetSuggestZoneConnection() : 0); }

int LuaGetServerBusy(lua_State* L) {
    CServerDirectory* d = Dir();
    if (!d || d->GetZoneCount() == 0) {
        // The empty case also pushes both results, so the script can always take a status and a
        // flag.
        ApiPushInt(L, 0);
        ApiPushBool(L, false);
        return 2;
    }
    const ZoneView z = d->GetZone(ApiArgInt(L, 1) - 1);
    ApiPushInt(L, z.status());
    ApiPushBool(L, z.pvp() != 0);
    return 2;
}

int LuaSelectZoneServer(lua_State* L) {
    if (CServerDirectory* d = Dir()) d->SelectZone(ApiArgInt(L, 1) - 1);
    return 0;
}

int LuaConnectDirServer(lua_State*) {
    RetryDirServerRequest();
    return 0;
}

int LuaGetWorldServerByType(lua_State* L) {
    CServerDirectory* d = Dir();
    // Both values count from 0, and the type comes from the argument, not from the choice kept in
    // g_idcType.
    const int type = ApiArgInt(L, 1), i = ApiArgInt(L, 2);
    if (!d || i < 0 || i >= d->IdcCount(type)) {
        ApiPushText(L, "");
        ApiPushInt(L, 0);
        return 2;
    }
    const WorldView w = d->IdcWorld(type, i);
    ApiPushText(L, w.name());
    ApiPushInt(L, w.averageStatus());
    return 2;
}

int LuaGetNumServerByType(lua_State* L) { return ApiPushInt(L, Dir() ? Dir()->IdcCount(ApiArgInt(L, 1)) : 0); }

int LuaCanMsgBoxCancel(lua_State* L) { return ApiPushBool(L, IsZoneConnectCancellable()); }

int LuaGetSuggestServer(lua_State* L) {
    CServerDirectory* d = Dir();
    // Starts from the current selection, which stands unless SuggestServer writes other values.
    // The results are sent as they are, counted from 0, unlike those of LuaGetCurWorldIndex.
    int w = d ? d->GetWorldIndex() : 0, z = d ? d->GetZoneIndex() : 0;
    if (d) d->SuggestServer(&w, &z);
    ApiPushInt(L, w);
    ApiPushInt(L, z);
    return 2;
}

int LuaConnectZoneServer(lua_State*) {
    CServerDirectory* d = Dir();
    if (d) {
        const int32_t limit = d->GetLatencyLimit();
        // A limit of 0 turns the check off. With a limit of 300, a latency of 300 still connects
        // and 301 is refused.
        if (limit != 0 && limit < WorldLatency(d->GetWorldId())) {
            Box(0, "对不起，网络繁忙，连接失败，请稍后再试！", 0);
            return 0;
        }
    }
    // An attempt still under way is stopped before the next one begins, so that two do not run
    // side by side.
    StopZoneConnectThread();
    ConnectSelectedZone();
    return 0;
}

int LuaGetPingInfo(lua_State* L) {
    CServerDirectory* d = Dir();
    if (!d || !g_pNetClient) return ApiPushText(L, "");
    int32_t line = 0;
    std::memcpy(&line, g_pNetClient->loginReplyBlock() + 4102, 4);
    const WorldView w = d->FindWorldById(line & 0xFF);
    if (!w.valid()) return ApiPushText(L, "");
    const int rtt = GetLastRoundTrip();
    // Three colour steps: up to 399 gives /C16, 400 to 699 gives /C17, and 700 or more gives /C20.
    const char* colour = rtt < 400 ? "/C16" : rtt >= 700 ? "/C20" : "/C17";
    char text[256];
    SafeSprintf(text, sizeof text, " %s %d线\n 网络延迟：%s%d", w.name().c_str(), (line >> 12) & 15, colour, rtt);
    return ApiPushText(L, text);
}

int LuaLoginAuthZone(lua_State* L) {
    SendZoneVerifyCode(ApiArgTextOr(L, 1));
    Box(109, "正在登录游戏", 0);
    return 0;
}

int LuaOpenKwqWeb(lua_State*) {
    // Answering the box opens the download page and leaves the game.
    Box(4, "当前版本不可用，请去官网下载最新客户端", 155);
    return 0;
}

int LuaSetHomepage(lua_State* L) {
    // A desktop here has no one browser start page to set: nothing is
    // written and the page is told so.
    LogMessage("SetHomepage: no desktop-wide browser start page on this system");
    return ApiPushBool(L, false);
}

int LuaEndOweOpt(lua_State* L) {
    // Whatever NPC panel led here is over, whichever choice follows.
    if (g_pGameData) ClearNpcInteract(g_pGameData->npcInteract());
    // Choices 1 and 6 open the same page, but only 1 goes on to leave for character selection; 2
    // leaves without a page. An unknown number does no more than the clearing above.
    switch (ApiArgInt(L, 1)) {
    case 0: CmdEndOweOpt(); break;
    case 1:
        OpenWebPage(WebPage::kAccountPay);
        if (g_pGameData) g_pGameData->LeaveGame(kLeaveToActorSelect);
        break;
    case 2:
        if (g_pGameData) g_pGameData->LeaveGame(kLeaveToActorSelect);
        break;
    case 3: OpenWebPage(WebPage::kPay3); break;
    case 4: OpenWebPage(WebPage::kPay4); break;
    case 5: OpenWebPage(WebPage::kPay5); break;
    case 6: OpenWebPage(WebPage::kAccountPay); break;
    case 7: OpenWebPage(WebPage::kPay7); break;
    default: break;
    }
    return 0;
}

int LuaGotoRealNameAuth(lua_State*) {
    OpenRealNameAuthPage();
    return 0;
}

int LuaOpenIE(lua_State* L) {
    // A null address opens nothing, and the script is not told.
    if (const char* url = ApiArgText(L, 1)) platform::OpenUrl(url);
    return 0;
}
