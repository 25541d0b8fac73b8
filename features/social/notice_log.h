#pragma once
// Short server notices shown as at most three coloured lines at a fixed
// place of the game screen: each stays 20 s, fades out over 5 s and goes.
// Message 13's notices (kind 8, flag 0x20) feed it; it is emptied when the
// player enters the world.
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "platform/clock.h"

class IDisplay;

struct NoticeLine {
    std::string text;
    int32_t age = 0;    // ms
    int32_t alpha = 255;
    int32_t red = 0, green = 0, blue = 0;
};

class NoticeLog {
public:
    static constexpr int kMaxLines = 3, kLineBytes = 64, kShowMs = 20000, kFadeMs = 5000;
    static constexpr int kLeft = 150, kTop = 200, kLineHeight = 16;

    // Splits the text into lines of 64 bytes or more (a character is never
    // split) and adds them; kind 0 red, any other kind black.
    void AddText(const char* text, int kind);
    void Tick(int32_t ms);
    void Draw(IDisplay* display) const;
    void Clear() { lines_.clear(); }
    const std::vector<NoticeLine>& Lines() const { return lines_; }

private:
    void AddLine(std::string text, int kind);
    std::vector<NoticeLine> lines_;  // oldest first
};

class NoticeLogModule final : public FeatureModule, public WorldMessageFeatures {
public:
    const char* Name() const override { return "NoticeLog"; }
    void Install(FeatureModules& hub) override;
    void Tick(uint32_t ms) override { log_.Tick(platform::StepMs(ms)); }
    void Draw(WorldDrawStage stage) override;
    void OnEnterWorld() override { log_.Clear(); }
    void NoticeLogAddText(const char* text) override { log_.AddText(text, 0); }
    NoticeLog& log() { return log_; }

private:
    NoticeLog log_;
};
