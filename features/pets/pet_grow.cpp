/*
 * Looks up per-monster growth data and fruit point caps in two resource tables, and looks after
 * the selected pet automatically. Register loads the tables and resets the timers; after that Tick
 * drives CarePass, which feeds the pet, warns about low trust and uses life and mana medicine from
 * the bag. Each kind of care has its own time of last use and of last notice, so one does not hold
 * up another. The lookups answer null, 0 or false when a table or record is missing.
 */
#include "features/pets/pet_grow.h"

#include <cstdio>

#include "core/byte_reader.h"
#include "core/log.h"
#include "core/res_table.h"
#include "features/base/feature_context.h"
#include "features/base/feature_modules.h"
#include "features/pets/pet_data.h"
#include "net/requests/item_requests.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/res_tables.h"

using namespace petgrow;

namespace {

PetGrowMgr* g_petGrow = nullptr;

// Linear search on the first i32, first match wins.
const uint8_t* FindFirst(const CResTable* t, int key) {
    if (!t) return nullptr;
    for (int i = 0; i < t->count; ++i) {
        const auto* r = static_cast<const uint8_t*>(t->GetAt(i));
        if (r && bytes::LoadLeI32(r) == key) return r;
    }
    return nullptr;
}

CMainPlayer* MainPlayer() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }

}  // namespace

PetGrowMgr::PetGrowMgr() { g_petGrow = this; }
PetGrowMgr::~PetGrowMgr() {
    // Clears the global only if it still points here, so destroying an older instance does not
    // unhook a newer one.
    if (g_petGrow == this) g_petGrow = nullptr;
}
PetGrowMgr* PetGrowMgr::Instance() { return g_petGrow; }

void PetGrowMgr::Install(FeatureModules& hub) {
    hub.Claim(WorldGroup::PetGrow, *this, Name());
    hub.ClaimTooltipType(kTooltipType, *this, Name());
}

void PetGrowMgr::Register(ScriptHost&) { Load(); }

void PetGrowMgr::Load() {
    grow_ = LoadCheckedTable("ov_petgrow.bin", kGrowRecordMin);
    point_ = LoadCheckedTable("ov_petppoint.bin", kPointRecordMin);
    // Zeroed times count as long ago, so once the tick count exceeds the intervals, the first pass
    // may act at once.
    lastPass_ = lastFeed_ = lastLife_ = lastMana_ = lastLoyalty_ = 0;
    noticeFeed_ = noticeLife_ = noticeMana_ = noticeLoyalty_ = 0;
}

const uint8_t* PetGrowMgr::FindGrow(int monsterId) const { return FindFirst(grow_.get(), monsterId); }
const uint8_t* PetGrowMgr::FindPoint(int itemId) const { return FindFirst(point_.get(), itemId); }

int32_t PetGrowMgr::GetLovePPMaxPoints() const {
    const uint8_t* r = FindPoint(kLoveFruit);
    return r ? bytes::LoadLeI32(r + kPointCap) : 0;
}
int32_t PetGrowMgr::GetHolyPPMaxPoints() const {
    const uint8_t* r = FindPoint(kHolyFruit);
    return r ? bytes::LoadLeI32(r + kPointCap) : 0;
}

// Returns a single bit, not a rank, because Feed tests it against a food's mask of accepted
// grades. Hunger 60 gives 4, which a food with mask 6 (2 and 4) accepts.
uint8_t PetGrowMgr::FoodGrade(uint8_t hunger) {
    if (hunger <= 25) return 1;
    if (hunger <= 50) return 2;
    if (hunger <= 75) return 4;
    return 8;
}

bool PetGrowMgr::IsMultiRiderMount(int monsterId) const {
    const uint8_t* r = FindGrow(monsterId);
    return r && r[kKind] == kMultiRiderKind;
}

bool PetGrowMgr::CanChangeSprite(int monsterId) const {
    const uint8_t* r = FindGrow(monsterId);
    return r && bytes::LoadLeI32(r + kSpriteFlag) != 0;
}

// Without a record, out is left untouched, so callers must check the result before using it.
bool PetGrowMgr::FindPetGrow(int monsterId, PetGrowLooks& out) {
    const uint8_t* r = FindGrow(monsterId);
    if (!r) return false;
    for (int i = 0; i < 3; ++i) out.rideLook[i] = bytes::LoadLeI32(r + kRideLooks + 4 * i);
    out.replacementMonster = bytes::LoadLeI32(r + kReplacement);
    out.kind = r[kKind];
    // The seat byte is signed: 0xFF is read as -1, not 255.
    out.seat = static_cast<int8_t>(r[kSeat]);
    out.transformItem = bytes::LoadLeI32(r + kTransformItem);
    return true;
}

int32_t PetGrowMgr::GetPetFruitMaxPoints(bool holy) { return holy ? GetHolyPPMaxPoints() : GetLovePPMaxPoints(); }

bool PetGrowMgr::GetTypeText(int type, int, std::string& out) {
    if (type != kTooltipType) return false;
    out = FormatButlerTime();
    return true;
}

std::string PetGrowMgr::FormatButlerTime() const {
    CMainPlayer* me = MainPlayer();
    if (!me) return std::string();
    const ServiceTimer* e = me->ServiceTimers().GetEntry(CServiceTimers::kPetButler);
    const int32_t ms = e ? e->remaining : 0;
    constexpr int32_t kHourMs = 3600000;
    char text[96];
    // Whole hours are split into days and the rest, and minutes are dropped: 93,600,000 ms is 26
    // hours, shown as 1 day and 2 hours. A missing timer entry shows zeros.
    std::snprintf(text, sizeof text, "宠物管家剩余时间: %d天%d小时", ms / kHourMs / 24, ms / kHourMs % 24);
    return text;
}

void PetGrowMgr::Tick() { CarePass(FeatureTick()); }

void PetGrowMgr::CarePass(uint32_t now) {
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps around.
    if (now - lastPass_ < kPassMs) return;
    // The pet, its item and its record are found again each pass: item
    // messages replace the item, and the pet may be put away between passes.
    CMainPlayer* me = MainPlayer();
    Actor* pet = me && g_pActorMgr ? g_pActorMgr->FindActor(me->GetPetId()) : nullptr;
    const CItem* item = g_pItemMgr ? g_pItemMgr->GetSelectedPet() : nullptr;
    const pets::PetView view(item);
    const uint8_t* grow = item ? FindGrow(view.monster()) : nullptr;
    // Leaves before lastPass_ is set, so without a pet the check runs again on the next tick
    // rather than after a full interval.
    if (!pet || !item || !grow) return;
    const int32_t petId = pet->GetId();
    Feed(view.hunger(), grow, petId, now);
    if (now - lastLoyalty_ > 9999 && view.trust() < kLowLoyalty && now - noticeLoyalty_ > kLoyaltyNoticeMs) {
        ShowSysMsgText(kLowTrust);
        noticeLoyalty_ = now;
    }
    Care(view.curLife(), view.maxLife(), kLifeMedicine, petId, now, lastLife_, noticeLife_);
    Care(view.curMana(), view.maxMana(), kManaMedicine, petId, now, lastMana_, noticeMana_);
    lastPass_ = now;
}

void PetGrowMgr::Feed(int hunger, const uint8_t* grow, int32_t petActor, uint32_t now) {
    if (now - lastFeed_ < kCareMs || hunger < kLeastHunger) return;
    const uint8_t grade = FoodGrade(static_cast<uint8_t>(hunger));
    int food = 0;
    for (int i = 0; i < kFoodCount && !food; ++i) {
        // Takes the first listed food whose mask has the grade bit; id 0 marks an unused entry.
        // The choice is made before looking in the bag, so only that one food is searched for
        // there.
        const int id = bytes::LoadLeI16(grow + kFoods + i * kFoodEntry);
        const uint8_t* desc = id && g_pItemMgr ? g_pItemMgr->FindItemDesc(id) : nullptr;
        if (desc && (desc[kFoodGradeByte] & grade)) food = id;
    }
    if (!food) return;
    CItemContainer* bag = pets::Container(pets::kBag);
    const int slot = bag ? bag->FindItem(food) : -1;
    if (slot >= 0) {
        CmdItemUse(pets::kBag, slot, petActor);
        // Only a use request starts the care interval. When the food is missing, later passes keep
        // looking, and only the notice is held back by its own timer.
        lastFeed_ = now;
    } else if (now - noticeFeed_ > kNoticeMs) {
        ShowSysMsgText(kNoFood);
        noticeFeed_ = now;
    }
}

// Shared by life and mana: last and notice are references to the caller's members, so each keeps
// separate timers.
void PetGrowMgr::Care(int32_t cur, int32_t max, int medicine, int32_t petActor, uint32_t now, uint32_t& last,
                      uint32_t& notice) {
    // A maximum of 0 gives no percentage: nothing to judge by.
    if (now - last < kCareMs || max <= 0) return;
    // Widened to 64 bits because cur * 100 overflows 32 bits above 21,474,836. The division
    // truncates, so 499 of 1000 gives 49 and calls for medicine, while 500 gives 50 and does not.
    if (static_cast<int64_t>(cur) * 100 / max >= 50) return;
    CItemContainer* bag = pets::Container(pets::kBag);
    const int slot = bag ? bag->FindItem(medicine) : -1;
    if (slot >= 0) {
        CmdItemUse(pets::kBag, slot, petActor);
        last = now;
    } else if (now - notice > kNoticeMs) {
        ShowSysMsgText(kNoFood);
        notice = now;
    }
}
