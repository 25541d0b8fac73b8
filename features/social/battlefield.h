#pragma once
// The queued team battlefield: the status the server moves the player
// through (queue, ready, entering, fight, over) told by a system line and UI
// events 193 and 194, the queue, ready and revive clocks, PK mode 2 forced
// for the fight and the earlier mode brought back after it, the fight's
// information list, and the honour points that pay for the goods of the
// honour exchange (messages 107 and 111).
#include <cstdint>
#include <string>
#include <vector>

#include "features/base/feature_module.h"
#include "platform/clock.h"
#include "gameapi/tooltip_sources.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class IDisplay;
class MsgBody;

// A line of the fight's information list (45 bytes on the wire).
struct BattleFieldEntry {
    static constexpr int kSize = 45;
    std::string name;
    int8_t profession = 0;
    int16_t first = 0, second = 0;
    int32_t third = 0;
    int32_t level = 0;
};

enum BattleStatus : int32_t {
    kBattleNone = 0,
    kBattleQueued = 1,
    kBattleReady = 2,
    kBattleEntering = 3,
    kBattleFighting = 4,
    kBattleOver = 5,
};

class Battlefield final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures, public TooltipSources {
public:
    static constexpr int kOfferContainer = 35, kOfferSize = 73, kPetOfferItem = 3385;
    static constexpr int kReadyTimeoutMs = 60000, kReviveLengthMs = 30000;
    static constexpr int kFightPkMode = 2, kRowFieldInfo = 165, kTipQueue = 166;
    static constexpr uint32_t kReviveTextColour = 0xFFFF0000u;

    Battlefield();
    ~Battlefield() override;
    static Battlefield* Instance();

    const char* Name() const override { return "Battlefield"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;  // RegisterBattleFuncs
    void Tick(uint32_t ms) override { TickBattleTimers(platform::StepMs(ms)); }
    void Draw(WorldDrawStage stage) override;
    void OnCharacterChosen() override { SetBattleStatus(kBattleNone); }

    // Messages 107 and 111.
    void OnBattleMsg(const uint8_t* body, int length);
    void OnBattleExchangeList(const uint8_t* body, int length);

    void SetBattleStatus(int status);
    void TickBattleTimers(int32_t ms);
    // The countdown's text while it runs over a dead main player ("" when none).
    std::string ReviveText() const;
    // Dead with the countdown running: the line is drawn.
    bool RevivePending() const;
    void DrawBattleReviveCountdown();
    // The countdown's line for leftMs on that screen type (0: the 1024 screen).
    static void DrawReviveLine(IDisplay& display, int screenType, int32_t leftMs);
    std::string GetBattleStatusText() const;
    const BattleFieldEntry* GetBattleFieldAt(int i) const;

    // ---- script functions ----
    void EnterBattle();
    void LeaveQue();
    void LeaveBattle();
    void EscapeBattle();
    bool BattleExchange();
    void BattleCancelExchange();
    void SelectFieldExchgItem(int slot);

    int status() const { return battleStatus_; }
    int prevStatus() const { return prevStatus_; }
    int32_t battlefieldId() const { return battlefieldId_; }
    int32_t queueWaitMs() const { return queueWaitMs_; }
    int32_t readyWaitMs() const { return readyWaitMs_; }
    int selectedOffer() const { return selectedOffer_; }
    const std::vector<BattleFieldEntry>& fieldInfo() const { return fieldInfo_; }
    int32_t honourPoints() const { return honourPoints_; }

    // ---- seams ----
    int GetBattleCamp() override { return battleCamp_; }
    bool IsInBattleFight() override { return battleStatus_ == kBattleFighting; }
    bool HasBattleStatus() override { return battleStatus_ != kBattleNone; }
    int GetSavedPkMode() override { return savedPkMode_; }
    void SetSavedPkMode(int mode) override { savedPkMode_ = mode; }
    bool GetListRow(int kind, int index, ListRow& row) override;
    void StartReviveCountdown() override { reviveLeftMs_ = kReviveLengthMs; }
    void OnBattleMapEnter(int camp, int32_t honourPoints) override;
    void SetHonorPoints(int32_t points) override { honourPoints_ = points; }
    // A first map entry starts the character clear of the last one's fight:
    // no PK mode put aside to come back, no honour good picked.
    void LoadEntryModule(EntryModule module, const uint8_t* body, int length) override;
    bool GetTypeText(int type, int index, std::string& out) override;

private:
    void OnPhase(int phase);
    void RestorePkMode();

    int32_t battleStatus_ = kBattleNone;
    int32_t prevStatus_ = kBattleNone;
    int32_t battlefieldId_ = 0;
    int32_t honourPoints_ = 0;
    int32_t battleCamp_ = 0;
    int32_t savedPkMode_ = -1;
    int32_t queueWaitMs_ = -1;
    int32_t readyWaitMs_ = -1;
    int32_t reviveLeftMs_ = -1;
    int32_t selectedOffer_ = -1;
    std::vector<BattleFieldEntry> fieldInfo_;
};

// The honour points for the price checks of honour goods (0 without the module).
int64_t BattleHonourPoints();
