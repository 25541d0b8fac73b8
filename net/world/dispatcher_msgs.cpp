/*
 * Turns a few small server messages into changes of the shared game state and into UI events,
 * scripts and system lines. The handlers read their fields from the raw body through MsgBody at
 * the offsets named in ov_cs and keep nothing between calls. Those that touch g_pGameData test it
 * first, so a message that comes while it is null skips that part. The jade and balance handlers
 * speak to the UI alone.
 */
#include "net/world/dispatcher_msgs.h"

#include <cstdio>
#include <string>

#include "net/world/msg_body.h"
#include "net/world/world_message_features.h"
#include "ov_cs_layout.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

// Message 18's code that ends the game.
constexpr int kReviveLeaveCode = 100;
// The instance's revive countdown among the feature timers.
constexpr int kInstanceReviveTimer = 2;
constexpr int kMainEventRevive = 2;

// Message 117's codes.
constexpr int kJadeReviveFailed = 255;
constexpr int kJadeShort = 252;
constexpr int kJadeRevived = 0;

// Message 104's kinds.
constexpr int kBalanceValues = 1;
constexpr int kBalanceText = 2;
constexpr int kBalanceTextBytes = 1024;

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

}  // namespace

// Code 100 starts leaving the game but does not return: the revive event, the timer and the
// dialogs below are handled for every code.
void OnReviveNotice(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    if (b.U8(ov_cs::SvrReviveNotice::code) == kReviveLeaveCode && g_pGameData) {
        g_pGameData->state().SetState(kStateIdleQuit);
        g_pGameData->LeaveGame(kLeaveQuit);
    }
    if (CMainPlayer* me = Me()) me->HandleEvent(kMainEventRevive, 0, 0);
    // The instance's revive countdown has nothing left to count.
    if (MessageFeatures().IsInPWorld()) MessageFeatures().SetFeatureTimer(kInstanceReviveTimer, 0);
    FireUiEvent(kUiOnLevelCelebration, UiEventArgs::Of(""));
    FireUiEvent(kUiOnInstanceRevive, UiEventArgs::Of(0));
    EvalUiScript("UI.children.gameui.EndReviveTimeDlg()");
}

// Reads its code at the revive notice's offset, so both bodies must keep it in the same place.
// Code 0 alone closes the countdown dialog; the others just show a line.
void OnJadeReviveResult(const uint8_t* body, int length) {
    switch (MsgBody(body, length).U8(ov_cs::SvrReviveNotice::code)) {
    case kJadeReviveFailed: ShowSysMsgText("彩玉复活失败!"); break;
    case kJadeShort: ShowSysMsgText("彩玉不足, 复活失败!"); break;
    case kJadeRevived:
        EvalUiScript("UI.children.gameui.EndReviveTimeDlg()");
        ShowSysMsgText("复活成功!");
        break;
    default: ShowSysMsgText("复活失败!"); break;
    }
}

void OnBalanceQuery(const uint8_t* body, int length) {
    const MsgBody b(body, length);
    const MsgBody data = b.From(ov_cs::SvrBalance::data);
    switch (b.U8(ov_cs::SvrBalance::sub)) {
    case kBalanceValues: {
        namespace f = ov_cs::SvrBalanceValues;
        int32_t points = data.I32(f::points), coins = data.I32(f::coins);
        // A failed half reads 0; the other half still shows.
        if (data.I32(f::pointsFailed) != 0) {
            ShowSysMsgText("点数余额查询失败!");
            points = 0;
        }
        if (data.I32(f::coinsFailed) != 0) {
            ShowSysMsgText("彩币余额查询失败!");
            coins = 0;
        }
        // The extras go out as received even for a failed half: points 500 with pointsFailed 1 and
        // coins 30 are sent as 0 and 30.
        FireUiEvent(kUiOnCoinBalance,
                    UiEventArgs::Of(0, 1, points, data.I32(f::pointsExtra), coins, data.I32(f::coinsExtra)));
        break;
    }
    case kBalanceText: {
        const std::string text = data.Text(ov_cs::SvrBalanceText::text, kBalanceTextBytes - 1);
        FireUiEvent(kUiOnCoinText, UiEventArgs::Of(1, text));
        break;
    }
    default: break;
    }
}

void OnMapTargetMessage(const uint8_t* body, int length) {
    // The length test also keeps a negative length from becoming a huge size_t in the cast.
    if (g_pGameData && length > 0) g_pGameData->MapTargetMove(body, static_cast<size_t>(length));
}

void OnSafeModeMessage(const uint8_t* body, int length) {
    if (g_pGameData) g_pGameData->SetSafeMode(MsgBody(body, length).U8(ov_cs::SvrSafeMode::mode));
}

void OnServerOptionMessage(const uint8_t* body, int length) {
    // Signed, unlike the safe mode: a byte 0xFF arrives here as -1, there as 255.
    if (g_pGameData) g_pGameData->SetServerOption(MsgBody(body, length).I8(ov_cs::SvrServerOption::value));
}
