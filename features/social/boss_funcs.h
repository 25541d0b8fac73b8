#pragma once
// The beat-the-boss instance (invitation, dialog updates, start, retry,
// continue, leave; server message 90 sub 15) and the gamble bulb (four
// choices, confirm, refresh; sub 16), both answered with request 90.
#include <cstdint>
#include <string>

#include "features/base/feature_module.h"

struct BoxContext;

class BossFuncs final : public FeatureModule {
public:
    static constexpr int kBoxKind = 2, kBoxCode = 21, kChoices = 4;
    BossFuncs();
    ~BossFuncs() override;

    const char* Name() const override { return "BossFuncs"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterBossFuncs

    void OnBossMsg(const uint8_t* body, int length);
    void OnGambleBulbMsg(const uint8_t* body, int length);
    // The invitation box's answer; the inviter comes with the box.
    void AnswerBossInvite(bool yes, const std::string& inviter);
    void BeatBossConfirm(int32_t kind, int32_t value);
    // false for an index outside 0..3.
    bool GambleBulbChoose(int32_t index, int32_t value);
    void GambleBulbConfirm();
    int32_t Choice(int i) const { return i >= 0 && i < kChoices ? choices_[i] : 0; }
    const std::string& inviter() const { return inviter_; }

private:
    std::string inviter_;
    int32_t choices_[kChoices] = {};
};

// The next opening time after the local time given (year, month 1-12, day,
// hour, minute): "%d年%d月%d日 14:00" or "... 22:00".
std::string NextBossOpenTime(int year, int month, int day, int hour);
