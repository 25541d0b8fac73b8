#pragma once
// The Shanhe battle between two sides: the battle-active flag (the match
// flag of message 1113), its automatic revive countdown with the red line
// drawn each frame, and the result record that message 1113 sub 11 brings,
// split into the winners' and the losers' lists of the result window.
#include <cstdint>
#include <string>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class IDisplay;

class ShanheBattle final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kResultSize = 967, kRowsAt = 3, kRowSize = 48, kMaxRows = 20, kListRows = 10;
    static constexpr int kWinnerScoreAt = 963, kLoserScoreAt = 965, kSealBonus = 300;
    static constexpr int kWinnerRows = 184, kLoserRows = 185;

    struct Row {
        std::string name;
        int16_t val[8] = {};
    };

    ShanheBattle();
    ~ShanheBattle() override;
    static ShanheBattle* Instance();

    const char* Name() const override { return "ShanheBattle"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    void Tick(uint32_t ms) override;
    void Draw(WorldDrawStage stage) override;

    // The result record (967 bytes; a shorter body reads as zero-filled).
    void OnResult(const uint8_t* record, int length);
    void DrawWinnerRow(int x, int y, int index);
    void DrawLoserRow(int x, int y, int index);
    void DrawWinnerRow(IDisplay& d, int x, int y, int index);
    void DrawLoserRow(IDisplay& d, int x, int y, int index);
    void SetReviveCountdown(int32_t ms) { reviveLeft_ = std::max<int32_t>(0, ms); }
    void DrawRevive(IDisplay& d, int screenType);
    bool InBattle() const { return inBattle_; }
    void SetInBattle(bool on) { inBattle_ = on; }

    int WinnerScore() const;
    int LoserScore() const;
    int WinnerCount() const;
    int LoserCount() const;
    int ListedWinners() const { return winnerCount_; }
    int ListedLosers() const { return loserCount_; }
    const Row& Winner(int i) const { return winners_[i]; }
    const Row& Loser(int i) const { return losers_[i]; }
    int32_t ReviveLeft() const { return reviveLeft_; }

    // Seams: the battle flag, the match message, the revive timer, the rows.
    bool IsShanheInBattle() override { return inBattle_; }
    void SetMatchFlag(bool on) override;
    bool IsMatchRunning() override { return inBattle_; }
    void OnPkMatchMessage(const uint8_t* body, int length) override;
    void SetFeatureTimer(int which, int32_t ms) override;
    // The result window's rows (lists 184 and 185) with the seal among the texts.
    bool DrawListRow(int kind, int index, int x, int y) override;

private:
    void DrawRow(IDisplay& d, const Row& r, int x, int y, bool winner);

    uint8_t result_[kResultSize] = {};
    Row winners_[kListRows], losers_[kListRows];
    int winnerCount_ = 0, loserCount_ = 0;
    int rowCount_ = 0, sideOneCount_ = 0;  // as read, within the rows present
    bool inBattle_ = false;
    int32_t reviveLeft_ = 0;
};
