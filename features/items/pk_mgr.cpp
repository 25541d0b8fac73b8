/*
 * Keeps the player-killing rules on the client: the zone the player stands in, the price factors
 * that depend on the PK value, changes of PK mode, and whether another player may be attacked.
 * Entering a map feeds OnPkMapEnter, which sets the zone and the factors; CanAttack later combines
 * that zone with both players' modes, values and relations. The current mode and value live in the
 * main player, not here, so without a main player the queries fall back to neutral answers. Mode
 * changes made through ChangePkMode also settle the modes that special maps have put aside.
 */
#include "features/items/pk_mgr.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

#include "core/byte_reader.h"
#include "features/base/feature_modules.h"
#include "features/base/script_names.h"
#include "gameapi/game_api.h"
#include "net/map_enter.h"
#include "net/requests/player_requests.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/player/main_player.h"

namespace {

PkMgr* g_pk = nullptr;

constexpr int kAttrLevel = 42;
constexpr int kLandWarMode = 3;    // the mode a kind-98 map puts the player in
constexpr int kBattleMode = 2;     // the mode the battlefield puts the player in

// Family relations.
constexpr int kOwnFamily = 0, kAlly = 1, kHostile = 2, kNoRelation = -1;

struct ZoneText {
    int type;
    const char* entering;  // null: no line
    const char* desc;
};
// SetZone relies on the kSafe row being present, since it falls back to that row and uses it
// without a null check.
constexpr ZoneText kZones[] = {
    {PkMgr::kSafe, "进入安全区域", "安全区域"},
    {PkMgr::kLimited, "进入限制PK区域", "限制PK区域"},
    {PkMgr::kFree, "进入自由PK区域, 请注意到系统设置中选择合适的PK模式! ", "自由PK区域"},
    {PkMgr::kNoText, nullptr, "未知区域"},
    {PkMgr::kAlliance, "进入联盟PK区域", "联盟PK区域"},
    {PkMgr::kTerritory, "进入领地PK区域", "未知区域"},
};

const ZoneText* FindZone(int type) {
    for (const ZoneText& z : kZones)
        if (z.type == type) return &z;
    return nullptr;
}

CMainPlayer* Me() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

bool SameKey(const int32_t* a, const int32_t* b) { return a[0] == b[0] && a[1] == b[1]; }

int LuaSetPkMode(lua_State* L) {
    // Goes straight to the command, so the handling of put-aside modes in ChangePkMode does not
    // run here.
    CmdSetPkMode(ApiArgInt(L, 1));
    return 0;
}
int LuaGetPkMode(lua_State* L) { return ApiPushInt(L, g_pk ? g_pk->GetCurPkMode() : 0); }
int LuaIsShowMapPkDesc(lua_State* L) { return ApiPushBool(L, g_pk && g_pk->inPkZone()); }
int LuaGetMapPkDesc(lua_State* L) { return ApiPushText(L, g_pk ? g_pk->MapPkDesc() : "安全区域"); }

// The hot key's script function: the battlefield fight refuses it before
// any mode put aside is touched.
int LuaSetNextPkMode(lua_State*) {
    if (Features().IsInBattleFight()) {
        ShowSysMsgText("飓风战场内禁止切换PK模式!");
        return 0;
    }
    if (g_pk) g_pk->CycleNextPkMode();
    return 0;
}

constexpr ScriptName kNames[] = {
    {"SetPkMode", LuaSetPkMode},
    {"GetPkMode", LuaGetPkMode},
    {"IsShowMapPkDesc", LuaIsShowMapPkDesc},
    {"GetMapPkDesc", LuaGetMapPkDesc},
};

}  // namespace

// Sorts a PK value into five bands: below -4 gives -2, -4 to -1 gives -1, 0 gives 0, 1 to 4 gives
// 1, and 5 or more gives 2. Name colours and price factors both depend on these bands.
int PkValueCategory(int32_t v) {
    if (v < -4) return -2;
    if (v < 0) return -1;
    if (v == 0) return 0;
    return v <= 4 ? 1 : 2;
}

uint32_t PkNameColour(int32_t pkValue) {
    static constexpr uint32_t kColours[] = {0xFF8000FFu, 0xFF50FAA0u, 0xFFFFFFFFu, 0xFFFFFF50u, 0xFFFA5050u};
    // Adding 2 turns the band -2..2 into an index 0..4. A value of 3 is band 1, so index 3,
    // 0xFFFFFF50. A new band needs a new colour.
    return kColours[PkValueCategory(pkValue) + 2];
}

PkMgr::PkMgr() { g_pk = this; }
PkMgr::~PkMgr() {
    if (g_pk == this) g_pk = nullptr;
}

void PkMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::Pk, *this, Name());
    hub.Claim(MessageGroup::PkMap, *this, Name());
}

void PkMgr::Register(ScriptHost& host) {
    BindScriptNames(host, kNames);
    // A game-API name: the table leaves it to this module.
    host.RegisterGlobal("SetNextPkMode", LuaSetNextPkMode);
}

void PkMgr::OnLeaveWorld() {
    // Leaving the game on an alliance map gives the character back the mode
    // that map put aside; the next character must not inherit it.
    const int putAside = BattleMapPkMode();
    if (zoneType_ == kAlliance && putAside != -1) {
        ForgetBattleMapPkMode();
        ChangePkMode(putAside, false);
    }
    // Asking for the mode already held sends no command; the call serves to drop modes still put
    // aside. Being forced, it also passes the battlefield refusal.
    ChangePkMode(GetCurPkMode(), true);
}

void PkMgr::SetZone(int inZoneFlag, int zoneType) {
    if (inZoneFlag == 0) {
        inPkZone_ = 0;
        zoneType_ = kSafe;
        return;
    }
    inPkZone_ = 1;
    const ZoneText* z = FindZone(zoneType);
    // An unknown type is treated as safe, yet inPkZone_ stays 1, so the zone description is still
    // shown.
    if (!z) z = FindZone(kSafe);
    if (z->entering) ShowSysMsgText(z->entering);
    zoneType_ = z->type;
}

void PkMgr::SetPkRecordValues(int32_t mode, int32_t pkValue) {
    if (CMainPlayer* me = Me()) {
        me->SetPkMode(mode);
        me->SetPkValue(pkValue);
    }
}

void PkMgr::SetPriceFactors(const uint8_t* block, int length) {
    // A missing or short block leaves the earlier factors in place instead of filling only some of
    // them.
    if (!block || length < kFactorBytes) return;
    for (int i = 0; i < kFactors; ++i) factor_[i] = bytes::LoadLe16(block + 2 * i);
}

// Picks the factor for the player's band: 100 for values of 0 or less, the entry at first for 1 to
// 4, and the one three places later for 5 or more. So first + 3 must stay inside factor_.
uint16_t PkMgr::Factor(int first) const {
    const CMainPlayer* me = Me();
    if (!me) return 100;
    switch (PkValueCategory(me->GetPkValue())) {
    case 1: return factor_[first];
    case 2: return factor_[first + 3];
    default: return 100;
    }
}

int PkMgr::GetPkPriceFactor(int kind) {
    switch (kind) {
    case 0: return GetPriceFactorA();
    case 1: return GetPriceFactorB();
    default: return GetPriceFactorC();
    }
}

int PkMgr::GetCurPkMode() const {
    const CMainPlayer* me = Me();
    return me ? me->GetPkMode() : 0;
}

bool PkMgr::IsPkZone() const {
    return inPkZone_ != 0 && (zoneType_ == kFree || zoneType_ == kAlliance || zoneType_ == kTerritory);
}

const char* PkMgr::MapPkDesc() const {
    const ZoneText* z = FindZone(zoneType_);
    return z ? z->desc : "未知区域";
}

// An id that finds no actor needs no check here, provided the lookup gives null: the cast in
// CanAttack then refuses it.
bool PkMgr::CanAttackPlayer(int actorId) {
    ActorMgr* actors = g_pGameData ? g_pGameData->actorMgr() : nullptr;
    return actors && CanAttack(actors->FindActor(actorId));
}

// Works in three steps: refusals that hold everywhere, then the zone, which may decide alone, then
// the player's own mode for whatever the zone left open.
bool PkMgr::CanAttack(const Actor* target) {
    CMainPlayer* me = Me();
    const auto* other = dynamic_cast<const PlayerActor*>(target);
    if (!other || !me || other == me || me->Attrib().GetValue(kAttrLevel) < kMinLevel) return false;
    const int mode = me->GetPkMode();
    // Mode 0 is let through in territory zones because a land war there decides by family and
    // never looks at the mode. Without a war it ends in the default case below and is refused.
    if (mode == 0 && zoneType_ != kTerritory) return false;
    if (other->GetLifeState() != kLifeAlive || zoneType_ == kSafe) return false;
    WorldFeatures& f = Features();
    // The family relation is asked once, and only by the rules that read it.
    int relation = kNoRelation;
    bool asked = false;
    auto relationOf = [&] {
        if (!asked) relation = f.GetFamilyRelation(other->GetClanName());
        asked = true;
        return relation;
    };
    switch (zoneType_) {
    case kLimited:
        // A target with a PK value of 5 or more can be attacked here whatever its mode, team or
        // family, as this returns before the mode rules.
        if (other->GetPkValue() > 4) return true;
        if (other->GetPkMode() == 0) return false;
        break;
    case kAlliance:
        // relationOf() has to stand first: it fills relation, which the second test reads
        // directly. Swapped, that test would see only kNoRelation.
        if (relationOf() == kOwnFamily || relation == kAlly) return false;
        break;
    case kTerritory: {
        int32_t war[2] = {0, 0};
        if (f.IsLandWarActiveHere() && f.GetLandWarAttacker(war[0], war[1]) && (war[0] || war[1])) {
            const int32_t* mine = me->GetFamilyKey();
            const int32_t* theirs = other->GetFamilyKey();
            // In a land war one side must be the attacking family and the other must not. Two
            // families that are both not the attacker cannot fight each other.
            return !SameKey(mine, theirs) && (SameKey(mine, war) || SameKey(theirs, war));
        }
        break;
    }
    default: break;
    }
    switch (mode) {
    case 1: return true;
    case 2: {
        if (me->IsTeamMember(other->GetName())) return false;
        const int16_t mine = me->GetBattleSide(), theirs = other->GetBattleSide();
        // Sides 0 and 0 may fight, as may 1 and 2 or 0 and 1; 1 and 1 may not.
        return (mine == 0 && theirs == 0) || mine != theirs;
    }
    case 3: return relationOf() != kOwnFamily;
    // Exactly one of the two must have a PK value of 1 or more: 0 against 3 is allowed, 2 against
    // 3 and 0 against -2 are not.
    case 4: return (me->GetPkValue() >= 1) != (other->GetPkValue() >= 1);
    case 5: return relationOf() == kHostile || relation == kNoRelation;
    default: return false;
    }
}

void PkMgr::ChangePkMode(int mode, bool forced) {
    // Put-aside modes are dropped before the battlefield check, so a refused change drops them
    // too. Each survives only a change to its own map's mode: going to 3 keeps the battle map's,
    // going to 2 keeps the saved one.
    if (BattleMapPkMode() != -1 && mode != kLandWarMode) ForgetBattleMapPkMode();
    WorldFeatures& f = Features();
    if (f.GetSavedPkMode() != -1 && mode != kBattleMode) f.SetSavedPkMode(-1);
    if (!forced && f.IsInBattleFight()) {
        ShowSysMsgText("飓风战场内禁止切换PK模式!");
        return;
    }
    if (mode != GetCurPkMode()) CmdSetPkMode(mode);
}

void PkMgr::CycleNextPkMode() {
    // After 5, and from any mode outside 0..5, the round starts again at 0.
    const int mode = GetCurPkMode();
    ChangePkMode(mode >= 0 && mode < kMaxMode ? mode + 1 : 0, false);
}

void PkMgr::OnPkMapEnter(int kind, int option, const uint8_t* block, int length) {
    // The arguments swap places: option is the in-zone flag and kind the zone type.
    SetZone(option, kind);
    if (block) SetPriceFactors(block, length);
}

