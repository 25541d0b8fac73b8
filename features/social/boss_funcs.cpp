/*
 * Links the boss fight and the gamble bulb dialogs to the server through message 90, sub-type 15
 * for the first and 16 for the second. Incoming messages become script calls, except the
 * invitation, which opens a message box whose answer returns through OnInviteAnswer. Script
 * functions go the other way and send requests, either as a bare action or through the BossFuncs
 * instance in g_boss. Bulb choices are gathered there one by one and sent together on
 * confirmation. Install must run before messages or box answers can arrive.
 */
#include "features/social/boss_funcs.h"

#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/text_util.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "net/requests/request_writer.h"
#include "net/world/msg_body.h"
#include "platform/clock.h"
#include "ui/script/script_host.h"
#include "ui/widget/ui_event_args.h"
#include "world/box_answers.h"
#include "world/game_data.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"

namespace {

// The registry hands over the body from its sub-type byte; the handlers read
// what follows it.

BossFuncs* g_boss = nullptr;

// Skips the sub-type byte, so the handlers find the action at offset 0, whereas in outgoing
// requests the sub-type is at 0 and the action at 1. The length test keeps an empty body from
// giving a length of -1.
void OnSub15(const uint8_t* body, int length) {
    if (g_boss && body && length > 0) g_boss->OnBossMsg(body + 1, length - 1);
}
void OnSub16(const uint8_t* body, int length) {
    if (g_boss && body && length > 0) g_boss->OnGambleBulbMsg(body + 1, length - 1);
}
void OnInviteAnswer(bool yes, const BoxContext& context) {
    // The inviter's name comes from the box's own context, where OnBossMsg put it.
    if (g_boss) g_boss->AnswerBossInvite(yes, context.text);
}

// For actions without further data; the body is these two bytes.
void SendAction(int sub, int action) { RequestWriter(90).U8(0, sub).U8(1, action).Send(); }

int LuaBeatBossConfirm(lua_State* L) {
    if (g_boss) g_boss->BeatBossConfirm(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}
int LuaBeginBeatBoss(lua_State*) {
    SendAction(15, 4);
    return 0;
}
int LuaReBeatBoss(lua_State*) {
    SendAction(15, 5);
    return 0;
}
int LuaContinueBeatBoss(lua_State*) {
    SendAction(15, 6);
    return 0;
}
int LuaExitBeatBoss(lua_State*) {
    SendAction(15, 7);
    return 0;
}
int LuaGambleBulbChoose(lua_State* L) {
    if (g_boss) g_boss->GambleBulbChoose(ApiArgInt(L, 1), ApiArgInt(L, 2));
    return 0;
}
int LuaGambleBulbConfirm(lua_State*) {
    if (g_boss) g_boss->GambleBulbConfirm();
    return 0;
}
int LuaGambleBulbRefresh(lua_State*) {
    SendAction(16, 3);
    return 0;
}
int LuaGetDiamond(lua_State* L) { return ApiPushInt(L, g_pItemMgr ? g_pItemMgr->diamonds : 0); }
int LuaUpOTime(lua_State*) {
    const platform::LocalTime t = platform::GetLocalTime();
    const std::string text = NextBossOpenTime(t.year, t.month, t.day, t.hour);
    CallScriptPath("on_update_open_time", UiEventArgs::Of(text));
    return 0;
}

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The wrap keeps the index inside the table for a month just out of range: 0 reads as December
    // and 13 as January.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[(m - 1 + 12) % 12];
}

constexpr ScriptName kNames[] = {
    {"BeatBossConfirm", LuaBeatBossConfirm},
    {"BeginBeatBoss", LuaBeginBeatBoss},
    {"ReBeatBoss", LuaReBeatBoss},
    {"ContinueBeatBoss", LuaContinueBeatBoss},
    {"ExitBeatBoss", LuaExitBeatBoss},
    {"GambleBulbChoose", LuaGambleBulbChoose},
    {"GambleBulbConfirm", LuaGambleBulbConfirm},
    {"GambleBulbRefresh", LuaGambleBulbRefresh},
    {"GetDiamond", LuaGetDiamond},
    {"UpOTime", LuaUpOTime},
};

}  // namespace

// Openings are at 14:00 and 22:00 local time. Before 14 the answer is today at 14:00, from 14 to
// 21 today at 22:00, and from 22 on tomorrow at 14:00. At exactly 14 the later opening is already
// given.
std::string NextBossOpenTime(int year, int month, int day, int hour) {
    const char* at = "14:00";
    if (hour >= 14 && hour < 22) {
        at = "22:00";
    } else if (hour >= 22) {
        // Tomorrow, rolling over the month and the year.
        if (++day > DaysInMonth(year, month)) {
            // On 31 December at 23:00 the day becomes 32, past 31, so it turns to 1; month 13
            // turns to 1 and the year goes up by one.
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    char text[128];
    SafeSprintf(text, sizeof text, "%d年%d月%d日 %s", year, month, day, at);
    return text;
}

BossFuncs::BossFuncs() { g_boss = this; }
BossFuncs::~BossFuncs() {
    // When another instance has taken over, the registrations belong to it and are left alone.
    if (g_boss != this) return;
    g_boss = nullptr;
    if (RegisteredServerSubMessage(90, 15) == &OnSub15) RegisterServerSubMessage(90, 15, nullptr);
    if (RegisteredServerSubMessage(90, 16) == &OnSub16) RegisterServerSubMessage(90, 16, nullptr);
    ReleaseBoxAnswer(kBoxKind, kBoxCode, &OnInviteAnswer);
}

void BossFuncs::Install(FeatureModules&) {
    RegisterServerSubMessage(90, 15, &OnSub15);
    RegisterServerSubMessage(90, 16, &OnSub16);
    ClaimBoxAnswer(kBoxKind, kBoxCode, &OnInviteAnswer);
}

void BossFuncs::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
}

void BossFuncs::OnBossMsg(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    switch (b.U8(0)) {
    case 2: {
        // The name field fills offsets 1 to 32, of which at most 31 characters are read, so the
        // diamonds follow at 33.
        inviter_ = b.Text(1, 31);
        const int32_t diamonds = b.I32(33);
        char text[1024];
        SafeSprintf(text, sizeof text, "%s邀请你进行进入全民打boss的%d钻石副本，是否同意？", inviter_.c_str(), diamonds);
        BoxContext context;
        // The box carries its own copy of the name, so an invitation that arrives later and
        // overwrites inviter_ does not change whom this answer goes to.
        context.text = inviter_;
        context.value = diamonds;
        if (g_pGameData) g_pGameData->ShowMessageBox(kBoxKind, text, kBoxCode, std::move(context));
        break;
    }
    case 8:
        // Single bytes are widened to int for the script; the values lie at offsets 1, 2, 6, 10
        // and 14 without padding.
        CallScriptPath("UpdateFistBossDlg", UiEventArgs::Of(int{b.I8(1)}, b.I32(2), b.I32(6), b.I32(10), int{b.I8(14)}));
        break;
    case 9: CallScriptPath("showbossdlg", UiEventArgs()); break;
    default: break;
    }
}

void BossFuncs::OnGambleBulbMsg(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    switch (b.U8(0)) {
    case 2: CallScriptPath("update_gamble_bulb_dlg", UiEventArgs::Of(int{b.I8(1)}, int{b.I8(2)}, b.I32(3))); break;
    case 3:
        // Here the four-byte value comes first and five single bytes follow it; action 2 has its
        // two single bytes first.
        CallScriptPath("on_show_bulb_dlg", UiEventArgs::Of(b.I32(1), int{b.I8(5)}, int{b.I8(6)}, int{b.I8(7)},
                                                            int{b.I8(8)}, int{b.I8(9)}));
        break;
    default: break;
    }
}

void BossFuncs::AnswerBossInvite(bool yes, const std::string& inviter) {
    CMainPlayer* me = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    // The reply has to carry the player's own name, so without a main player nothing is sent.
    if (!me) return;
    // The answer is at offset 2, then two 32-byte name fields: the player's at 3 and the inviter's
    // at 35.
    RequestWriter(90).U8(0, 15).U8(1, 3).U8(2, yes ? 1 : 0).Line(3, 32, me->GetName()).Line(35, 32, inviter.c_str()).Send();
}

void BossFuncs::BeatBossConfirm(int32_t kind, int32_t value) {
    // Only kinds 1 and 2 exist; any other kind is sent as 0.
    RequestWriter(90).U8(0, 15).U8(1, 1).U8(2, kind == 1 || kind == 2 ? kind : 0).I32(3, value).Send();
}

// Stores one choice and sends nothing; GambleBulbConfirm sends them. The index comes from a
// script, so it is checked before the array is written, and a refused one leaves the earlier
// choices as they were.
bool BossFuncs::GambleBulbChoose(int32_t index, int32_t value) {
    if (index < 0 || index >= kChoices) {
        LogError("GambleBulbChoose: index %d outside 0..3", index);
        return false;
    }
    choices_[index] = value;
    return true;
}

void BossFuncs::GambleBulbConfirm() {
    // Four-byte values at 2, 6, 10 and 14. The choices are not cleared afterwards, so confirming
    // again sends the same ones unless they are changed.
    RequestWriter(90).U8(0, 16).U8(1, 1).I32(2, choices_[0]).I32(6, choices_[1]).I32(10, choices_[2]).I32(14, choices_[3]).Send();
}
