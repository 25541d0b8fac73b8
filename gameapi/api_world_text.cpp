// Client text functions of the game screen: the map signs and their tip, the
// newbie hints, the system-line position, the credits, exception tips, the
// double-experience state, the UI head values and the current map's name.
#include <lua.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "gameapi/api_functions.h"
#include "gameapi/chat_lines.h"
#include "gameapi/game_api.h"
#include "gameapi/game_event_world.h"
#include "gameapi/ui_event_fire.h"
#include "net/net_client.h"
#include "net/requests/player_requests.h"
#include "platform/clock.h"
#include "uires/ui_event_ids.h"
#include "world/effect/credit_scroller.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "world/msg_queue.h"
#include "world/player/main_player.h"

namespace {

// These functions answer the UI script: each reads its arguments by position with ApiArgInt, takes
// what it needs from EventWorld() or g_pGameData, and either pushes one result or returns 0 for
// none. Where game data is absent, they fall back to an empty text, a zero or another clock
// instead of failing. Two counters of state outlive a call: the tip's colour toggle and the day
// last reminded about double experience.
constexpr int kSignX = 4, kSignY = 8, kSignFlag = 12, kSignName = 16, kSignNameBytes = 32;
constexpr uint32_t kHintQueue = 1307;
constexpr int kQuerySysMsgPos = 13;
constexpr int kTipBytes = 255;
constexpr int kExceptTipMax = 511;

int g_tipBlink = 0;
// Starts at -1, so the first call that reaches the reminder with any other day shows it.
int32_t g_reminderDay = -1;

// The sign's record when the sign (1 or 2) exists.
const uint8_t* Sign(int sign) { return (sign == 1 || sign == 2) ? EventWorld().MapSignRecord(sign - 1) : nullptr; }
bool SignSet(const uint8_t* r) { return r && bytes::LoadLeI32(r + kSignFlag) != 0; }

// Keeps the tip within 255 bytes by taking only what still fits: at 250 bytes, a 10-byte piece
// adds 5.
void Append(std::string& tip, const char* piece) {
    const size_t room = tip.size() < kTipBytes ? kTipBytes - tip.size() : 0;
    tip.append(piece, strnlen(piece, room));
}

// A hint shows once per character: the main player's game variable of the
// hint remembers it. Forcing forgets that first, so it shows again.
void ShowHint(int id, bool force) {
    if (!g_pGameData) return;
    CMainPlayer* me = g_pGameData->mainPlayer();
    // Without a main player only the forgetting is skipped; the hint is still requested below.
    if (force && me && me->GetGameVarBit(id)) me->SetGameVarBit(id, false);
    g_pGameData->ShowActionHint(id);
}

}  // namespace

void GameEventWorld::SendUseMapSign(int32_t value, const uint8_t* record) { CmdUseMapSign(value, record); }

// A sign is sent only when its record is set and its value is not -1. The script gets 0 either
// way, so the result does not tell whether anything was sent.
int LuaUseMapSign(lua_State* L) {
    const int sign = ApiArgInt(L, 1);
    const uint8_t* r = Sign(sign);
    const int32_t value = (sign == 1 || sign == 2) ? EventWorld().MapSignValue(sign - 1) : -1;
    if (SignSet(r) && value != -1) EventWorld().SendUseMapSign(value, r);
    return ApiPushInt(L, 0);
}

int LuaIsMapLabelOpen(lua_State* L) { return ApiPushInt(L, SignSet(Sign(ApiArgInt(L, 1))) ? 1 : 0); }

int LuaGetMapLabelTip(lua_State* L) {
    ++g_tipBlink;
    const uint8_t* r = Sign(ApiArgInt(L, 1));
    if (!r) return ApiPushText(L, "");
    // The name may fill all 32 bytes with no terminator, so its length is bounded by the field.
    const char* nameField = reinterpret_cast<const char*>(r + kSignName);
    const std::string name(nameField, strnlen(nameField, kSignNameBytes));
    // Two extreme coordinates still fit: 4 + 11 + 3 + 11 characters and the terminator make 30
    // bytes.
    char pos[32];
    std::snprintf(pos, sizeof pos, "  X:%d Y:%d", bytes::LoadLeI32(r + kSignX), bytes::LoadLeI32(r + kSignY));
    std::string tip;
    Append(tip, "地图: ");
    Append(tip, name.c_str());
    Append(tip, "\n");
    Append(tip, pos);
    Append(tip, "\n");
    // The colour alternates with each call, whichever sign is asked for: count 1 gives /C17, count
    // 2 gives /C20.
    Append(tip, (g_tipBlink & 1) ? "/C17" : "/C20");
    Append(tip, "双击以返回标记点");
    return ApiPushText(L, tip);
}

// Takes one hint off the queue per call; an empty text means nothing is waiting.
int LuaPopNewbieTips(lua_State* L) {
    if (!g_pGameData) return ApiPushText(L, "");
    MsgQueue& q = g_pGameData->GetMsgQueue(kHintQueue);
    QueuedMsg* m = q.PopFront();
    return ApiPushText(L, m ? m->text : "");
}

int LuaShowNewbieTips(lua_State* L) {
    ShowHint(ApiArgInt(L, 1), true);
    return 0;
}

int LuaPushNewbieTips(lua_State* L) {
    ShowHint(ApiArgInt(L, 1), false);
    return 0;
}

int LuaGetSysMsgPosOffset(lua_State* L) {
    // A query never stored reads as 0 here, so the event is not fired and the offset is 47.
    if (GetGlobalQuery(kQuerySysMsgPos, 0.0f, nullptr) == 0.0f) return ApiPushInt(L, 47);
    switch (FireGameUiEvent(kUiOnSysMsgPos, UiEventArgs())) {
    case 1: return ApiPushInt(L, 47);
    case 2: return ApiPushInt(L, 70);
    case 3: return ApiPushInt(L, 92);
    case 4: return ApiPushInt(L, 115);
    // Also covers -1, the answer when no handler ran.
    default: return ApiPushInt(L, 5);
    }
}

int LuaCreditTextInit(lua_State*) {
    CreditScroller& credits = CreditScroller::Instance();
    credits.Start(270, 600);
    credits.startTime = g_pGameData ? g_pGameData->services().GetTick() : platform::NowMs();
    return 0;
}

int LuaGetExceptTip(lua_State* L) {
    std::string tip;
    // On failure the text is cleared, so nothing half-written reaches the script.
    if (!EventWorld().ExceptTip(ApiArgInt(L, 1), tip)) tip.clear();
    if (tip.size() > kExceptTipMax) tip.resize(kExceptTipMax);
    return ApiPushText(L, tip);
}

// While the countdown runs, the result is 2 with time left and 0 without. Otherwise it is 1 when
// time is left, or when time is exactly 0 and some is stored. With time 0 and 3 stored, a
// countdown of 5 gives 0 and a countdown of 0 gives 1.
int LuaGetExpState(lua_State* L) {
    int32_t time = 0, stored = 0, day = 0;
    const bool player = EventWorld().DoubleExp(time, stored, day);
    const int32_t countdown = g_pGameData ? g_pGameData->doubleExpCountdown() : 0;
    if (countdown > 0) return ApiPushInt(L, player && time > 0 ? 2 : 0);
    if (player && (time > 0 || (time == 0 && stored > 0))) {
        // Remembering the day keeps repeated calls from showing the message again until the day
        // changes.
        if (day != g_reminderDay) {
            g_reminderDay = day;
            ShowSysMsg("双倍经验时间已到,请在祝福使者处开启新一天的双倍经验!");
        }
        return ApiPushInt(L, 1);
    }
    return ApiPushInt(L, 0);
}

int LuaSetUIHeadVar(lua_State* L) {
    const int index = ApiArgInt(L, 1);
    // Indexes outside 0..4 are ignored.
    if (g_pGameData && index >= 0 && index < GameData::kUiHeadVars) g_pGameData->uiHeadVar(index) = ApiArgInt(L, 2);
    return 0;
}

int LuaGetCurMapName(lua_State* L) { return ApiPushText(L, EventWorld().CurrentMapName()); }
