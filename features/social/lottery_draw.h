#pragma once
// The lottery wheel: twelve prizes on a wheel and a pointer that spin, slow
// down and stop on the prize the server chose; the stop is told to the
// server once and UI event 294 fires when the wheel rests. Tips come from
// ov_drawbonusdesc.bin.
#include <cstdint>
#include <memory>
#include <string>

#include "features/base/feature_module.h"
#include "gfx/ref_object.h"
#include "gfx/sprite_image.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class CResTable;

class LotteryDraw final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kPrizes = 12, kTipAt = 16, kAutoStopMs = 30000, kPointerStopMs = 1000, kWheelStopMs = 500;
    static constexpr int kWheelOffset = 68, kUiStopped = 294;
    // The fastest start the script may give the pointer, in frames per ms: its
    // frame count stays a whole number within range over any turn.
    static constexpr int kMaxStartSpeed = 1000;
    static constexpr const char* kPointerPath = "res/uires/rewarddlg/pointer.gsa";
    static constexpr const char* kBackPath = "res/uires/rewarddlg/back.gsa";

    LotteryDraw();
    ~LotteryDraw() override;
    static LotteryDraw* Instance();

    const char* Name() const override { return "LotteryDraw"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // LotteryDraw::RegisterFuncs
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;
    void OnRunEnd() override { Destroy(); }

    void Init();
    // Tests give the frame counts without pictures.
    void InitFrames(int pointerFrames, int wheelFrames);
    void Destroy();
    void StartTurn();
    void StopTurn(uint32_t now) { ts_ = now; }
    // The pointer's start speed (whole frames per ms, within
    // +-kMaxStartSpeed), then a new turn.
    void ResetVmax(double speed);
    // The winning prize (1..12; out of range clamped).
    void SetResult(int prize);
    void OnLotteryResult(int32_t prize) override { SetResult(prize); }
    std::string GetObjTip(int slot) const;
    // One frame at tick now: advances and draws at (x, y) (display optional).
    void Draw(int x, int y, uint32_t now);

    bool turning() const { return t0_ > 0; }
    uint32_t startTick() const { return t0_; }
    int pointerFrame() const { return pointerFrame_; }
    int wheelFrame() const { return wheelFrame_; }
    int target() const { return target_; }
    int stopsSent() const { return stopsSent_; }

private:
    static double Position(uint32_t now, uint32_t t0, uint32_t ts, double u, int T, double w);
    RefPtr<SpriteImage> pointer_, wheel_;
    int P_ = 0, B_ = 0;
    double pointerSpeed_ = 0.048, wheelSpeed_ = 0.024, pointerEndSpeed_ = 0.012;
    double pointerPos_ = 0, wheelPos_ = 0;
    int pointerFrame_ = 0, wheelFrame_ = 0;
    uint32_t t0_ = 0, ts_ = 0, last_ = 0;
    int target_ = -1;
    int stopFrame_ = 0;
    uint8_t stopSent_ = 0;
    int stopsSent_ = 0;
    std::unique_ptr<CResTable> tips_;
};
