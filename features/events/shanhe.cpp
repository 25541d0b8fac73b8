/*
 * Keeps the latest battle result for the script and the list drawing, and runs the countdown to
 * revival. A result message is copied into a fixed record, its rows are split into a winner and a
 * loser list, and the script is then told to open its dialog. Scores and counts come from the
 * record, while drawn rows come from the two lists. The countdown is separate: a feature timer
 * sets it, Tick lowers it and Draw shows it.
 */
#include "features/events/shanhe.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "display/include/display.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gfx/sprite_image.h"
#include "net/world/msg_body.h"
#include "ui/script/script_host.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_services.h"
#include "platform/clock.h"

namespace {

// Lua calls plain functions without an object, so the functions below reach the battle through
// this pointer and answer 0 when there is none.
ShanheBattle* g_shanhe = nullptr;

constexpr int kShanheTimer = 4;
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBonus = 0xFFF4F112u, kRed = 0xFFFF0000u;
constexpr const char* kSeal = "res\\uires\\sura\\shanheyin.gsa";

int LuaWinnerScore(lua_State* L) { return ApiPushInt(L, g_shanhe ? g_shanhe->WinnerScore() : 0); }
int LuaLoserScore(lua_State* L) { return ApiPushInt(L, g_shanhe ? g_shanhe->LoserScore() : 0); }
int LuaWinnerCount(lua_State* L) { return ApiPushInt(L, g_shanhe ? g_shanhe->WinnerCount() : 0); }
int LuaLoserCount(lua_State* L) { return ApiPushInt(L, g_shanhe ? g_shanhe->LoserCount() : 0); }

constexpr ScriptName kNames[] = {
    {"GetShanheWinnerScore", LuaWinnerScore},
    {"GetShanheLoserScore", LuaLoserScore},
    {"GetShanheWinnerCount", LuaWinnerCount},
    {"GetShanheLoserCount", LuaLoserCount},
};

// Sixteen characters hold every int: the longest, -2147483648, takes 11 and the end mark.
void Number(IDisplay& d, int x, int y, int width, int value, uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    d.DrawTextBox(x, y, width, 18, text, 12, 0, colour, 5);
}

}  // namespace

ShanheBattle::ShanheBattle() { g_shanhe = this; }
ShanheBattle::~ShanheBattle() {
    // Cleared only if it still points here, so destroying an older object does not disconnect a
    // newer one.
    if (g_shanhe == this) g_shanhe = nullptr;
}
ShanheBattle* ShanheBattle::Instance() { return g_shanhe; }

// The timer number and row kinds claimed here are the ones SetFeatureTimer and DrawListRow test
// for; a new kind needs both places.
void ShanheBattle::Install(FeatureModules& hub) {
    hub.Claim(MessageGroup::PkMatch, *this, Name());
    hub.Claim(WorldGroup::Shanhe, *this, Name());
    hub.ClaimFeatureTimer(kShanheTimer, *this, Name());
    hub.ClaimListRows(kWinnerRows, *this, Name());
    hub.ClaimListRows(kLoserRows, *this, Name());
}

void ShanheBattle::Register(ScriptHost& host) { BindScriptNames(host, kNames); }

void ShanheBattle::SetMatchFlag(bool on) {
    inBattle_ = on;
    LogMessage("ShanheBattle: battle %s", on ? "on" : "off");
}

void ShanheBattle::OnPkMatchMessage(const uint8_t* body, int length) {
    // The result record follows the sub-type byte.
    if (length > 1) OnResult(body + 1, length - 1);
}

void ShanheBattle::OnResult(const uint8_t* record, int length) {
    MsgBody(record, length).Copy(0, result_, kResultSize);
    const MsgBody b(result_, kResultSize);
    // Counts from the wire: the rows present, side one within them, each
    // list its first ten.
    const int present = std::max(0, (std::min(length, kResultSize) - kRowsAt) / kRowSize);
    // Byte 1 is the announced row total, but only rows that arrived whole count, and a record
    // shorter than the header gives none. If 20 are announced and 12 and a half arrived, rows is
    // 12 (kMaxRows permitting). A side one count of 15 then becomes 12 too, which leaves side two
    // with 0 and never a negative number.
    const int rows = std::min<int>({b.U8(1), kMaxRows, present});
    const int sideOne = std::min<int>(b.U8(0), rows);
    const int winner = b.U8(2);
    rowCount_ = rows;
    sideOneCount_ = sideOne;
    if (winner == 1 || winner == 2) {
        // Side one's rows come first in the record and side two's follow directly. With 8 rows and
        // 3 for side one, the sides start at rows 0 and 3. The count is capped to the list's size,
        // so extra rows are not stored.
        auto fill = [&](Row* list, int& count, int first, int n) {
            count = std::min(n, kListRows);
            for (int i = 0; i < count; ++i) {
                const int at = kRowsAt + (first + i) * kRowSize;
                list[i].name = b.Text(at, 32);
                // The eight 16-bit values follow the 32-byte name, so val[7] lies 46 bytes into
                // the row.
                for (int v = 0; v < 8; ++v) list[i].val[v] = b.I16(at + 32 + 2 * v);
            }
        };
        fill(winner == 1 ? winners_ : losers_, winner == 1 ? winnerCount_ : loserCount_, 0, sideOne);
        fill(winner == 1 ? losers_ : winners_, winner == 1 ? loserCount_ : winnerCount_, sideOne, rows - sideOne);
    }
    LogMessage("ShanheBattle: result, side %d won, %d winners and %d losers listed", winner, winnerCount_, loserCount_);
    // Comes last, so a dialog that reads scores, counts or rows while opening finds the new
    // result.
    if (ScriptHost* host = FeatureScript()) host->DoString("UI.children.gameui.OnShowShanhebattledlg()");
}

int ShanheBattle::WinnerScore() const { return MsgBody(result_, kResultSize).I16(kWinnerScoreAt); }
int ShanheBattle::LoserScore() const { return MsgBody(result_, kResultSize).I16(kLoserScoreAt); }

// Counts a side's rows in the record, not those kept for drawing, so it can exceed winnerCount_.
// With 18 rows, 12 for side one and side two winning, this gives 6 and LoserCount gives 12, though
// the loser list keeps ten. A winner byte other than 1 or 2 gives 0 for both.
int ShanheBattle::WinnerCount() const {
    return result_[2] == 1 ? sideOneCount_ : result_[2] == 2 ? rowCount_ - sideOneCount_ : 0;
}
int ShanheBattle::LoserCount() const {
    return result_[2] == 1 ? rowCount_ - sideOneCount_ : result_[2] == 2 ? sideOneCount_ : 0;
}

void ShanheBattle::DrawRow(IDisplay& display, const Row& r, int x, int y, bool winner) {
    IDisplay* d = &display;
    d->DrawTextBox(x, y + 2, 180, 18, r.name.c_str(), 12, 0, kWhite, 5);
    Number(*d, x + 190, y + 2, 40, r.val[0], kWhite);
    Number(*d, x + 240, y + 2, 40, r.val[1], kWhite);
    // The fourth value is drawn before the third: the columns do not follow the record's order
    // here.
    Number(*d, x + 285, y + 2, 40, r.val[3], kWhite);
    Number(*d, x + 335, y + 2, 40, r.val[2], kWhite);
    Number(*d, x + 390, y + 2, 60, r.val[4], kWhite);
    // Losers have no bonus column, so val[5] is shown as it came.
    if (!winner) {
        Number(*d, x + 457, y + 2, 50, r.val[5], kWhite);
        Number(*d, x + 515, y + 2, 55, r.val[6], kWhite);
        return;
    }
    // A nonzero val[7] marks a winner with the seal bonus. val[5] already includes it, so
    // kSealBonus is taken off and shown beside the number. The "+300" is fixed text and must
    // change together with kSealBonus. If the image is not available, the numbers are still drawn.
    if (r.val[7]) {
        EffectMgr* fx = EffectMgr::Instance();
        if (SpriteImage* seal = fx ? fx->GetCachedImage(kSeal) : nullptr) seal->Draw(x + 457, y - 5, 0);
        Number(*d, x + 457, y + 7, 30, r.val[5] - kSealBonus, kWhite);
        d->DrawTextBox(x + 480, y + 7, 30, 18, "+300", 12, 0, kBonus, 5);
    } else {
        Number(*d, x + 457, y + 2, 30, r.val[5], kWhite);
        d->DrawTextBox(x + 489, y + 2, 30, 18, "+ 0", 12, 0, kBonus, 5);
    }
    Number(*d, x + 515, y + 2, 57, r.val[6], kWhite);
}

void ShanheBattle::DrawWinnerRow(IDisplay& d, int x, int y, int index) {
    // The bound is the filled count, not the array size, so slots beyond the current list are not
    // drawn.
    if (index >= 0 && index < winnerCount_) DrawRow(d, winners_[index], x, y, true);
}
void ShanheBattle::DrawLoserRow(IDisplay& d, int x, int y, int index) {
    if (index >= 0 && index < loserCount_) DrawRow(d, losers_[index], x, y, false);
}
void ShanheBattle::DrawWinnerRow(int x, int y, int index) {
    if (IDisplay* d = FeatureDisplay()) DrawWinnerRow(*d, x, y, index);
}
void ShanheBattle::DrawLoserRow(int x, int y, int index) {
    if (IDisplay* d = FeatureDisplay()) DrawLoserRow(*d, x, y, index);
}

void ShanheBattle::Tick(uint32_t ms) {
    // Held at zero, so a step longer than the remaining time simply ends the countdown.
    if (reviveLeft_ > 0) reviveLeft_ = std::max<int32_t>(0, reviveLeft_ - platform::StepMs(ms));
}

void ShanheBattle::SetFeatureTimer(int which, int32_t ms) {
    if (which == kShanheTimer) SetReviveCountdown(ms);
}

void ShanheBattle::Draw(WorldDrawStage stage) {
    IDisplay* d = FeatureDisplay();
    // The other drawing stages are ignored, so the notice is drawn at one fixed point of the
    // frame.
    if (stage == WorldDrawStage::AfterTicker && g_pGameData && d) DrawRevive(*d, g_pGameData->services().GetConfigValue("screentype"));
}

void ShanheBattle::DrawRevive(IDisplay& display, int screenType) {
    IDisplay* d = &display;
    // Zero or less means no revival is pending, and the font is left untouched.
    if (reviveLeft_ < 1) return;
    const int old = d->SetFont(1);
    char text[96];
    // Whole seconds, rounded down: 5999 ms shows 5, and the last second shows 0.
    std::snprintf(text, sizeof text, "请您稍稍等待, 将在%d秒后自动复活", reviveLeft_ / 1000);
    d->DrawText(screenType == 0 ? 250 : 400, 200, text, kRed, 16, 0);
    // The display keeps its font between calls, so the earlier one is put back for whatever is
    // drawn next.
    d->SetFont(old);
}

// The result says whether the row exists. It is true even when there is no display and nothing was
// drawn.
bool ShanheBattle::DrawListRow(int kind, int index, int x, int y) {
    if (index < 0) return false;
    if (kind == kWinnerRows && index < winnerCount_) {
        DrawWinnerRow(x, y, index);
        return true;
    }
    if (kind == kLoserRows && index < loserCount_) {
        DrawLoserRow(x, y, index);
        return true;
    }
    return false;
}
