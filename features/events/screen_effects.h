#pragma once
// Screen effects asked for by number (actor state code 1028): the server's
// own effects above 1000, the weather and one-shot effect rows, the screen
// shake, and the quiz's timed effects for the other numbers up to 1000.
#include <cstdint>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"

// The shake the client keeps (kind 0: 4 by 3 pixels at 0.067 and 0.063 per
// ms; kind 1: 8 by 6 at 0.06 and 0.06). Nothing on the screen moves with it.
struct ScreenShake {
    int kind = -1;  // -1: none
    int32_t duration = 0, elapsed = 0;
    int amplitudeX = 0, amplitudeY = 0;
    double frequencyX = 0, frequencyY = 0;
    void Start(int kind, int32_t ms);
    void Tick(uint32_t ms);
    bool Running() const { return kind >= 0 && elapsed < duration; }
};

class ScreenEffects final : public FeatureModule, public WorldMessageFeatures {
public:
    ScreenEffects();
    ~ScreenEffects() override;

    const char* Name() const override { return "ScreenShake"; }
    void Install(FeatureModules& hub) override;
    void Tick(uint32_t ms) override { shake_.Tick(ms); }

    // 1 when the number was played, 0 when it did nothing.
    int32_t Play(int32_t id, int32_t actorId, int32_t ms);
    void PlayScreenEffectById(int32_t id, int32_t actorId, int32_t ms) override { Play(id, actorId, ms); }
    // False when the effect could not be made.
    bool PlaceEffectAt(int x, int y, int32_t ms, const char* file);
    const ScreenShake& Shake() const { return shake_; }

private:
    ScreenShake shake_;
};
