// The costume rules on actors: suit looks from the worn items, the big-avatar
// sets and the two-person actions of the main player.
#include <cstdint>

#include "gfx/avatar_sprite.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/costume_rules.h"
#include "world/actor/player_actor.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/world_requests.h"

namespace {

// Avatar layers the costume rules set.
constexpr int kLayerCap = 1, kLayerSuit = 7, kLayerWing = 9;
// Equipment slots of the suit, cap, face, wing and weapon (slot-3) items.
constexpr int kEquipSuit = 7, kEquipCap = 1, kEquipFace = 0, kEquipWing = 9, kEquipWeapon = 3;

bool IsMainPlayer(const Actor* actor) { return actor && actor == World().mainPlayer; }

// Layers 1..6 drawn again, the hair back and the head texts at their height.
void ShowParts(Actor& actor) {
    actor.RefreshHairLayer(false);
    if (AvatarSprite* sprite = actor.GetSprite()) sprite->showEquipment = true;
    actor.SetRaisedHead(false);
}

void ClearSuitEffects(Actor& actor) {
    actor.SetAttachedEffect(false, "", 0);
    actor.SetSuitLook(0, "", 0);
}

bool HasMountOrCoRide(Actor& actor) {
    const auto* player = dynamic_cast<const PlayerActor*>(&actor);
    if (player && player->GetMountId() != 0) return true;
    const AvatarSprite* sprite = actor.GetSprite();
    return sprite && sprite->sharedRide;
}

void WearBigLook(Actor& actor, const BigAvatarSet& set) {
    actor.AvatarChange(kLayerCap, set.bigCap, 0);
    actor.AvatarChange(kLayerSuit, set.bigSuit, 0);
    actor.AvatarChange(kLayerWing, set.bigWing, 0);
    actor.SetAttachedEffect(true, kBigAvatarEffect, 0);
    actor.SetBigAvatarShown(true);
}

// The head costume of a big-avatar set (0 none): the hat effects and the
// hair go by it, while the worn cap stays remembered for the way back.
void SetHeadCostume(Actor& actor, int32_t cap) {
    if (auto* player = dynamic_cast<PlayerActor*>(&actor)) player->headCostumeItem = cap;
}

int32_t WornItem(const CItemContainer& equipment, int slot) {
    const CItem* item = equipment.GetAt(slot);
    return item ? item->id : 0;
}

}  // namespace

bool ActorMgr::ApplySuitLook(Actor* actor, int suitItem, int capItem, int faceItem, int wingItem) {
    if (!actor) return false;
    // A look item in use outside the wardrobe's look mode wears no suit look.
    if (actor->GetWardrobeLookMode() == 0 && actor->GetLookItemInUse() != 0) {
        ShowParts(*actor);
        ClearSuitEffects(*actor);
        return false;
    }
    const int32_t worn[4] = {suitItem, capItem, faceItem, wingItem};
    SuitLookRecord look;
    const bool matched = FindSuitLookRecord(suitLooks_.get(), worn, look);
    bool wholeFigure = false;
    if (matched) {
        actor->AvatarChange(kLayerSuit, look.bodyLook, 0);
        if (look.wholeFigure == 1) {
            // A look that covers the whole figure hides the parts and lifts the head texts.
            wholeFigure = true;
            actor->RefreshHairLayer(false);
            if (AvatarSprite* sprite = actor->GetSprite()) sprite->showEquipment = false;
            actor->SetRaisedHead(true);
        }
        actor->SetAttachedEffect(true, look.effect, look.EffectMs());
        actor->SetSuitLook(look.suitLookBody, look.effect, look.EffectMs());
    } else {
        ClearSuitEffects(*actor);
    }
    if (!wholeFigure) ShowParts(*actor);
    if (IsMainPlayer(actor)) {
        GameEvents().ShowSuitChangeButton(matched && actor->GetSuitLookBody() != 0);
        if (!matched && actor->IsTransformed()) Requests().CmdSuitChange(0);
    }
    if (actor->IsTransformed()) actor->SetAttachedEffect(false, "", 0);
    return matched;
}

int ActorMgr::CheckBigAvatar(Actor* actor, int capItem, int suitItem, int wingItem) {
    if (!actor) return 0;
    const BigAvatarSet* set = FindBigAvatarSet(capItem, suitItem, wingItem);
    const bool main = IsMainPlayer(actor);
    if (set) {
        if (HasMountOrCoRide(*actor)) return 0;
        if (main) {
            Requests().CmdSetShowBigAvatar(0);
            GameEvents().RaiseUiEvent(kUiOnBigAvatar, "1");
            WearBigLook(*actor, *set);
        } else if (actor->GetBigAvatarBlocked() == 0) {
            WearBigLook(*actor, *set);
        }
        SetHeadCostume(*actor, set->bigCap);
        return 1;
    }
    SetHeadCostume(*actor, 0);
    if (main) {
        Requests().CmdSetShowBigAvatar(1);
        GameEvents().RaiseUiEvent(kUiOnBigAvatar, "0");
        actor->SetBigAvatarShown(false);
        return 0;
    }
    // Another player whose set broke: put back the normal items of the big looks.
    const int32_t cap = BigAvatarNormalItem(capItem);
    const int32_t suit = BigAvatarNormalItem(suitItem);
    const int32_t wing = BigAvatarNormalItem(wingItem);
    if (cap == 21858 || cap == 21857) actor->AvatarChange(kLayerCap, cap, 0);
    if (suit == 29599 || suit == 29598) actor->AvatarChange(kLayerSuit, suit, 0);
    if (wing == 28564) actor->AvatarChange(kLayerWing, wing, 0);
    return 0;
}

int ActorMgr::MatchAvatarAction(int mode, const char* partnerName, char* outName, int size) {
    PlayerActor* me = World().mainPlayer;
    if (!avtAction_ || !me) return 0;
    int32_t partner[kAvatarActionParts] = {};
    if (mode == 1) {
        auto* other = dynamic_cast<PlayerActor*>(partnerName ? FindActorByName(partnerName, kActorPlayer) : nullptr);
        if (!other) return 0;
        const int32_t remembered[kAvatarActionParts] = {other->savedClothes, other->savedHat, other->savedFace,
                                                        other->savedBack, other->savedWeapon};
        for (int i = 0; i < kAvatarActionParts; ++i) partner[i] = remembered[i];
    }
    const CItemContainer* equipment = g_pItemMgr ? g_pItemMgr->GetActiveEquipContainer() : nullptr;
    if (!equipment) return 0;
    // The wardrobe's first bar wins over the worn item of each part.
    constexpr int kWardrobeSlots[kAvatarActionParts] = {2, 0, 1, 3, 4};
    constexpr int kEquipSlots[kAvatarActionParts] = {kEquipSuit, kEquipCap, kEquipFace, kEquipWing, kEquipWeapon};
    int32_t own[kAvatarActionParts];
    for (int i = 0; i < kAvatarActionParts; ++i) {
        const int bar = Features().GetPropertyBarA(kWardrobeSlots[i], 2);
        own[i] = bar != -1 ? bar : WornItem(*equipment, kEquipSlots[i]);
    }
    return MatchAvatarActionRecords(avtAction_.get(), mode, own, mode == 1 ? partner : nullptr, outName, size);
}

bool ActorMgr::GetAvatarActionName(int actionId, char* outName, int size) const {
    return FindAvatarActionName(avtAction_.get(), actionId, outName, size);
}
