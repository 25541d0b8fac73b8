#pragma once
// PK modes and PK zones. The server tells the zone the player stands in
// (map entry) and confirms the player's own PK mode (actor state 1024); from
// both the client decides whom the main player may attack, colours player
// names by their PK value and scales some shop prices by the player's PK
// standing. The mode itself lives on the main player: this module only asks
// the server to change it.
#include <cstdint>

#include "features/base/feature_module.h"
#include "net/world/world_message_features.h"
#include "world/world_features.h"

class Actor;

// The PK category of a PK value: -2, -1, 0, 1 or 2.
int PkValueCategory(int32_t pkValue);
// The name colour (0xAARRGGBB) of a PK value's category.
uint32_t PkNameColour(int32_t pkValue);

class PkMgr final : public FeatureModule, public WorldFeatures, public WorldMessageFeatures {
public:
    static constexpr int kFactors = 6, kFactorBytes = 12;
    static constexpr int kMaxMode = 5, kMinLevel = 10;
    enum Zone : int { kSafe = 0, kLimited = 1, kFree = 2, kNoText = 3, kAlliance = 98, kTerritory = 99 };

    PkMgr();
    ~PkMgr() override;
    static PkMgr* Instance();

    const char* Name() const override { return "PkMgr"; }
    void Install(FeatureModules& hub) override;
    void Register(ScriptHost& host) override;
    // Leaving the game keeps the mode and forgets the modes put aside.
    void OnLeaveWorld() override;

    // The zone messages: flag 0 leaves every PK zone; otherwise the zone's
    // entering line is shown (types outside the table are safe areas).
    void SetZone(int inZoneFlag, int zoneType);
    // The six factors A1, C1, B1, A2, C2, B2 (little-endian u16 each).
    void SetPriceFactors(const uint8_t* block, int length);
    uint16_t GetPriceFactorA() const { return Factor(0); }
    uint16_t GetPriceFactorB() const { return Factor(2); }
    uint16_t GetPriceFactorC() const { return Factor(1); }

    bool CanAttack(const Actor* target);
    void CycleNextPkMode();
    int GetCurPkMode() const;
    bool IsPkZone() const;
    const char* MapPkDesc() const;
    int zoneType() const { return zoneType_; }
    bool inPkZone() const { return inPkZone_ != 0; }

    // WorldFeatures
    int GetPkZoneType() override { return zoneType_; }
    bool InPkZone() override { return inPkZone(); }
    bool IsPkZoneActive() override { return IsPkZone(); }
    uint32_t GetPkNameColor(int32_t pkValue) override { return PkNameColour(pkValue); }
    int GetPkMode() override { return GetCurPkMode(); }
    void ChangePkMode(int mode, bool forced) override;
    bool CanAttackPlayer(int actorId) override;
    // Kind 0 and 1 are the two service lists; any other shop kind takes C.
    int GetPkPriceFactor(int kind) override;
    int GetPkMapKind() override { return zoneType_; }

    // WorldMessageFeatures: kind is the zone type, option the in-zone flag.
    void OnPkMapEnter(int kind, int option, const uint8_t* block, int length) override;
    void SetPkRecordValues(int32_t mode, int32_t pkValue) override;

private:
    // Factor i (of the six) for the main player's category; 100 otherwise.
    uint16_t Factor(int first) const;

    int zoneType_ = kSafe;
    uint8_t inPkZone_ = 0;
    uint16_t factor_[kFactors] = {100, 100, 100, 100, 100, 100};
};
