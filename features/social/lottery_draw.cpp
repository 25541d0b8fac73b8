/*
 * Runs a prize draw in which a pointer and a wheel turn over each other until the pointer rests on
 * the prize. Scripts load the pictures and start a turn through one global instance, and Draw then
 * works out both positions from the time elapsed. Once the slowdown is over Draw sends the stop
 * request, and SetResult supplies the target frame. Only with both can Draw choose a stop frame,
 * settle the pictures and fire the stopped event.
 */
#include "features/social/lottery_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/log.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "gameapi/ui_event_fire.h"
#include "net/requests/feature_requests.h"
#include "ui/script/script_host.h"

namespace {

LotteryDraw* g_lottery = nullptr;

int LuaInit(lua_State*) {
    if (g_lottery) g_lottery->Init();
    return 0;
}
int LuaDestroy(lua_State*) {
    if (g_lottery) g_lottery->Destroy();
    return 0;
}
int LuaStartTurn(lua_State*) {
    if (g_lottery) g_lottery->StartTurn();
    return 0;
}
int LuaStopTurn(lua_State*) {
    if (g_lottery) g_lottery->StopTurn(FeatureTick());
    return 0;
}
int LuaResetVmax(lua_State* L) {
    if (g_lottery) g_lottery->ResetVmax(ApiArgInt(L, 1));
    return 0;
}
int LuaGetObjTip(lua_State* L) { return ApiPushText(L, g_lottery ? g_lottery->GetObjTip(ApiArgInt(L, 1)) : std::string()); }

constexpr ScriptName kNames[] = {
    {"LotteryDraw_Init", LuaInit},
    {"LotteryDraw_Destroy", LuaDestroy},
    {"LotteryDraw_StartTurn", LuaStartTurn},
    {"LotteryDraw_StopTurn", LuaStopTurn},
    {"LotteryDraw_ResetVmax", LuaResetVmax},
    {"LotteryDraw_GetObjTip", LuaGetObjTip},
};

}  // namespace

LotteryDraw::LotteryDraw() { g_lottery = this; }
LotteryDraw::~LotteryDraw() {
    // Destroying an older instance must not clear the pointer to a newer one.
    if (g_lottery == this) g_lottery = nullptr;
}
LotteryDraw* LotteryDraw::Instance() { return g_lottery; }

void LotteryDraw::Install(FeatureModules& hub) {
    hub.ClaimFeatureWidget(56, *this, Name());
    hub.Claim(MessageGroup::Lottery, *this, Name());
}

void LotteryDraw::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    tips_ = std::make_unique<CResTable>("ov_drawbonusdesc.bin");
    // Records too short to hold one byte of text are dropped, which keeps the length computed in
    // GetObjTip above zero.
    if (tips_->IsLoaded() && !tips_->RequireRecordSize(kTipAt + 1)) tips_.reset();
}

void LotteryDraw::Init() {
    Destroy();
    IDisplay* display = FeatureDisplay();
    pointer_ = RefPtr<SpriteImage>::Adopt(new SpriteImage(display, kPointerPath));
    wheel_ = RefPtr<SpriteImage>::Adopt(new SpriteImage(display, kBackPath));
    P_ = pointer_->GetFrameCount();
    B_ = wheel_->GetFrameCount();
}

// Sets the counts without pictures: Draw still works out the motion but skips the null images.
void LotteryDraw::InitFrames(int pointerFrames, int wheelFrames) {
    Destroy();
    P_ = pointerFrames;
    B_ = wheelFrames;
}

void LotteryDraw::Destroy() {
    pointer_.Reset();
    wheel_.Reset();
    P_ = B_ = 0;
    pointerFrame_ = wheelFrame_ = 0;
    pointerPos_ = wheelPos_ = 0;
    t0_ = ts_ = last_ = 0;
    stopFrame_ = 0;
    stopSent_ = 0;
    // Zero is a real target, the one for prize 1, so -1 marks that no result is known.
    target_ = -1;
}

void LotteryDraw::StartTurn() {
    t0_ = last_ = FeatureTick();
    // Tick 0 would read as "not turning".
    if (t0_ == 0) t0_ = last_ = 1;
    ts_ = 0;
    target_ = -1;
    pointerPos_ = wheelPos_ = 0;
    pointerFrame_ = wheelFrame_ = 0;
    stopFrame_ = 0;
    stopSent_ = 0;
}

void LotteryDraw::ResetVmax(double speed) {
    // A faster pointer would pass the largest frame number within the turn
    // and never come to rest on the prize.
    const double whole = std::trunc(speed);
    // NaN needs its own case because clamp would hand it back unchanged. A fraction is cut
    // silently: 2.7 becomes 2 without a log line.
    const double kept = std::isnan(whole) ? 0 : std::clamp(whole, -double{kMaxStartSpeed}, double{kMaxStartSpeed});
    if (kept != whole) LogError("lottery: start speed %g outside -%d..%d, taken as %g", speed, kMaxStartSpeed, kMaxStartSpeed, kept);
    pointerSpeed_ = kept;
    StartTurn();
}

void LotteryDraw::SetResult(int prize) {
    if (prize < 1 || prize > kPrizes) LogError("lottery: prize %d outside 1..%d, taken as %d", prize, kPrizes, std::clamp(prize, 1, kPrizes));
    // Each prize spans two wheel frames, so targets are even: prize 1 gives 0 and prize 4 gives 6.
    target_ = (std::clamp(prize, 1, kPrizes) - 1) * 2;
}

std::string LotteryDraw::GetObjTip(int slot) const {
    if (turning() || !tips_ || B_ <= 0) return {};
    const int key = ((wheelFrame_ % B_) / 2 + slot - 1) % kPrizes + 1;
    // A remainder can be negative in C++: frame 0 with slot 0 gives key 0, which has no tip.
    if (key < 1) return {};
    const char* r = static_cast<const char*>(tips_->Find(key));
    if (!r) return {};
    return std::string(r + kTipAt, strnlen(r + kTipAt, static_cast<size_t>(tips_->recordSize - kTipAt)));
}

double LotteryDraw::Position(uint32_t now, uint32_t t0, uint32_t ts, double u, int T, double w) {
    const double e = static_cast<double>(now - t0);
    if (ts == 0) return e * u;
    const double a = static_cast<double>(ts - t0), d = e - a;
    // Slowing uses the mean of both speeds for T ticks, then w. With u 0.5, w 0.1, T 2000 and a
    // stop at 1000, tick 2000 gives 500 + 300 = 800 and tick 4000 gives 500 + 600 + 100 = 1200.
    const double vm = u + (w - u) * 0.5;
    return d < T ? a * u + vm * d : a * u + vm * T + w * (d - T);
}

void LotteryDraw::Draw(int x, int y, uint32_t now) {
    // Without both pictures nothing turns: the wheel's frame count divides.
    if (P_ <= 0 || B_ <= 0) return;
    if (t0_ > 0) {
        last_ = now;
        const uint32_t e = now - t0_;
        pointerPos_ = Position(now, t0_, ts_, pointerSpeed_, kPointerStopMs, pointerEndSpeed_);
        pointerFrame_ = static_cast<int>(pointerPos_);
        wheelPos_ = Position(now, t0_, ts_, wheelSpeed_, kWheelStopMs, 0);
        wheelFrame_ = static_cast<int>(wheelPos_);
        const uint32_t stopping = ts_ ? now - ts_ : 0;
        // A resting wheel must show an even frame to match the targets: of 24 frames, 7 becomes 8
        // and 23 wraps to 0.
        if (ts_ && stopping > static_cast<uint32_t>(kWheelStopMs) && wheelFrame_ % 2 != 0)
            wheelFrame_ = ((wheelFrame_ % B_) + B_ + 1) % B_;
        if (stopSent_ && stopFrame_ == 0 && target_ >= 0) {
            const int r = ((wheelFrame_ - target_) % B_ + B_) % B_, t = P_ - (pointerFrame_ % P_) - 1;
            // The stop lies one frame before the resting one. With 24 frames each, wheel 10,
            // target 4 and pointer 100, r is 6 and t is 19, giving 113; frame 114 is 18 in its
            // cycle, as computed at rest below. The extra round keeps the stop ahead of the
            // pointer.
            stopFrame_ = pointerFrame_ - r + t + (r >= t ? P_ : 0);
        }
        if (ts_ && stopping > static_cast<uint32_t>(kPointerStopMs)) {
            if (!stopSent_) {
                CmdLotteryStop();
                stopSent_ = 1;
                ++stopsSent_;
            }
            if (target_ >= 0 && stopFrame_ != 0 && pointerFrame_ > stopFrame_) {
                t0_ = ts_ = 0;
                if (wheelFrame_ % 2 != 0) wheelFrame_ = ((wheelFrame_ % B_) + B_ + 1) % B_;
                pointerFrame_ = ((target_ - (wheelFrame_ % B_)) % P_ + P_) % P_;
                FireGameUiEvent(kUiStopped, UiEventArgs());
                // Frames are settled before the event fires, and leaving here avoids dividing by a
                // count that a handler may have cleared through Destroy.
                return;
            }
        }
        if (!ts_ && e >= static_cast<uint32_t>(kAutoStopMs)) ts_ = now;
    }
    // A negative start speed is allowed and can give a negative frame, which has no picture.
    if (pointerFrame_ < 0) return;
    if (wheel_) wheel_->Draw(x - kWheelOffset, y - kWheelOffset, wheelFrame_ % B_);
    if (pointer_) pointer_->Draw(x, y, pointerFrame_ % P_);
}

void LotteryDraw::DrawFeatureWidget(int kind, const Rect& rect, uint32_t) {
    // StartTurn stamps its start with FeatureTick, so drawing must use the same clock, not the
    // tick passed in.
    if (kind == 56) Draw(rect.x, rect.y, FeatureTick());
}
