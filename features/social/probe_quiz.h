#pragma once
// The healer's question (server message 42): a picture, up to six answers
// and a time limit; a banner announces it, a countdown runs, the player's
// choice leaves as request 42. The same module keeps the zone server's
// verification picture (message 51) shown during the zone log-in.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "gfx/ref_object.h"
#include "gfx/sprite_image.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"
#include "platform/clock.h"

class IDisplay;

class ProbeQuiz final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kBodySize = 28728, kPictureAt = 18, kPictureMax = 4096, kAnswerCountAt = 4114,
                         kAnswersAt = 4116, kAnswerSize = 4102, kAnswerTextSize = 4100, kMaxAnswers = 6;
    static constexpr int kIgnoredKind = 5, kBannerMs = 12000, kBannerFadeMs = 2000;
    static constexpr uint32_t kEventProbe = 1339;

    ProbeQuiz();
    ~ProbeQuiz() override;
    static ProbeQuiz* Instance();

    const char* Name() const override { return "ProbeQuiz"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterProbeFuncs
    void Tick(uint32_t ms) override { TickProbeTimers(platform::StepMs(ms)); }
    void Draw(WorldDrawStage stage) override;
    void OnEnterWorld() override { ClearProbeCountdown(); }
    void OnRunEnd() override {
        picture_.Reset();
        zonePicture_.Reset();
    }

    void OnProbeQuestion(const uint8_t* body, int length);
    void OnZoneVerifyImage(const uint8_t* body, int length) override;
    bool HasZoneVerifyImage() const;
    void ReleaseZoneVerifyImage() override { zonePicture_.Reset(); }
    void TickProbeTimers(int32_t ms);
    void DrawProbeImage(int x, int y);
    void DrawProbeCountdown(const Rect& r);
    void DrawZoneVerifyImage(const Rect& r);
    void DrawHealerBanner();
    // The same on a given display and screen size (the role's banner option
    // is the caller's).
    void DrawProbeCountdown(IDisplay* display, const Rect& r) const;
    void DrawHealerBanner(IDisplay* display, int screenWidth, int screenHeight) const;
    void ClearProbeCountdown() { countdown_ = 0; }
    void DrawFeatureWidget(int kind, const Rect& rect, uint32_t colour) override;

    // The player's answer: request 42 and the countdown ends (-1).
    void ConfirmProbe(int32_t answer);

    // What the script and tests read.
    int AnswerCount() const { return static_cast<int>(answers_.size()); }
    const std::string& AnswerText(int i) const;
    int32_t countdown() const { return countdown_; }
    int32_t bannerMs() const { return bannerMs_; }
    int pictureLength() const { return pictureLength_; }
    // The countdown text ("倒计时:%.3d"), empty while none runs.
    std::string CountdownText() const;

private:
    int32_t value0_ = 0, value1_ = 0;  // echoed in the answer
    int32_t countdown_ = 0;            // ms; below 0 answered or expired, 0 none
    int32_t bannerMs_ = 0;
    int pictureLength_ = 0;
    std::vector<std::string> answers_;
    RefPtr<SpriteImage> picture_, zonePicture_;
};

// The question's texts shown by the script and the banner.
extern const char* const kProbeInfoText;
extern const char* const kBannerTitle;
extern const char* const kBannerText;
