#pragma once
// Revive offers: other players' revive skills on the dead main player
// (message 55) wait here a short time and are put to him one at a time as
// box 103; while none waits the revive choices are shown instead. The module
// also answers the revive boxes (1/17, 103, 104, 105, 124) and keeps the
// server's revive countdown (message 1111 kind 1 sub 1).
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

struct BoxContext;

class ReviveOffers final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kOfferBytes = 38, kNameBytes = 32, kMaxOffers = 20;
    static constexpr int kLifetimeMs = 5000, kShowAfterMs = 2000;
    static constexpr int kOfferBox = 103, kDollBox = 104, kCityBox = 105, kJadeBox = 124;
    static constexpr int kItemBox = 1, kReviveSub = 17, kSpecialReviveSub = 31;
    static constexpr int kCountdownTimer = 1;

    struct Offer {
        uint8_t id = 0;
        std::string caster;  // at most 32 bytes, whether or not the server ended it
        int level = 0;
        int32_t skillId = 0;
        int32_t elapsed = 0;
    };

    ReviveOffers();
    ~ReviveOffers() override;

    const char* Name() const override { return "ReviveOffers"; }
    void Install(FeatureModules& hub) override;
    void TickWorld(uint32_t ms) override { Tick(static_cast<int32_t>(ms)); }
    void OnLeaveWorld() override { ClearReviveOffers(); }

    void Tick(int32_t ms);
    void ResetReviveOfferTimer() { timer_ = 0; }
    void SetReviveCountdown(int32_t ms) { countdown_ = ms; }

    int Count() const { return static_cast<int>(offers_.size()); }
    const Offer* At(int i) const;
    int32_t timer() const { return timer_; }
    int32_t countdown() const { return countdown_; }

    // The box answers.
    static void AnswerOffer(bool yes, const BoxContext& context);
    static void AnswerItemRevive(bool yes, const BoxContext& context);
    static void AnswerDoll(bool yes, const BoxContext& context);
    static void AnswerCity(bool yes, const BoxContext& context);
    static void AnswerJade(bool yes, const BoxContext& context);
    static void AnswerSpecialJade(bool yes, const BoxContext& context);

    // WorldFeatures: the revive a dead player's click on himself asks for.
    void OfferRevive() override;
    // WorldMessageFeatures
    bool AddReviveOffer(const uint8_t* body, int length) override;
    void ClearReviveOffers() override;
    bool ShowNextReviveOffer() override;
    // Timer 1 is the revive countdown; the others are not this module's.
    void SetFeatureTimer(int which, int32_t ms) override;

private:
    std::vector<Offer> offers_;
    int32_t timer_ = 0;
    int32_t countdown_ = 0;
};
