// Life-cycle events of actors and the look operations that turn worn items
// into body templates and sprite parts.
#include <cstring>

#include "core/account_data.h"
#include "core/log.h"
#include "core/res_table.h"
#include "gfx/avatar_sprite.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_template.h"
#include "world/actor/actor_template_view.h"
#include "world/actor/player_actor.h"
#include "core/text_util.h"
#include "world/game_event.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"

namespace {

constexpr uint32_t kHighlightColour = 0xFF808080u;
constexpr uint32_t kTintColour = 0x50404080u;
constexpr int kStateUntint = 32;
constexpr int kStateTransformA = 56, kStateTransformB = 57;
constexpr int kAttribHairStyle = 41, kAttribHairColor = 57;

// The hair picture of a style and colour (style + colour x 10). The values
// come from the server; out-of-range ones wrap instead of overflowing.
int HairFrame(int32_t style, int32_t colour) {
    // Style 5 with colour 3 gives frame 35. The sum is unsigned because signed overflow would be
    // undefined behaviour.
    return static_cast<int>(static_cast<uint32_t>(style) + static_cast<uint32_t>(colour) * 10u);
}
constexpr int kHairPart = 3, kMountPart = 7, kWingPart = 4;
constexpr int kDefaultHairFrame = 89;
constexpr int kHidesHairByte = 671;
constexpr int kWeaponItemType = 0x10020;
constexpr int kWingHintSetting = 328;
constexpr int kItemLookTemplate = 215;
// The look template is a 4-byte value at offset 215, so it ends exactly at the end of the record.
constexpr int kItemLookRecordSize = 219;
constexpr int kAvatarFieldWidth = 20;

const uint8_t* ItemDesc(int id) { return g_pItemMgr && id > 0 ? g_pItemMgr->FindItemDesc(id) : nullptr; }

// The leading number of an item description's avatar string, read within
// its field.
int AvatarNumber(const uint8_t* desc) {
    if (!desc) return 0;
    // One byte longer than the field and zeroed, so the text is terminated even when all 20
    // characters are used.
    char text[kAvatarFieldWidth + 1] = {};
    memcpy(text, desc + itemdesc::kAvatar, RecTextLen(desc, itemdesc::kAvatar, kAvatarFieldWidth));
    return ParseLeadingNumber(text);
}

// The item look table, shared with the other readers of ov_item.bin.
const uint8_t* FindItemLook(int itemId) {
    if (itemId <= 0) return nullptr;
    CResTable* t = CResTableCache::Instance().GetTable("ov_item.bin");
    // The size is checked before the lookup because the template is read from a fixed offset; a
    // table with other records is treated as absent.
    if (!t || !t->RequireRecordSize(kItemLookRecordSize)) return nullptr;
    return static_cast<const uint8_t*>(t->Find(itemId));
}

bool IsStateActive(const CRPGStateTable& states, int index) { return states.HasState(index); }

bool InList(int n, std::initializer_list<int> values) {
    for (int v : values)
        if (v == n) return true;
    return false;
}

bool IsWeaponVariantLook(int n) {
    return (n >= 1280 && n <= 1285) || InList(n, {1271, 1273, 1300, 1302, 1700, 1702, 1704, 2298, 2299}) ||
           (n >= 1362 && n <= 1364) || (n >= 1718 && n <= 1723);
}

// Maps an equipment slot to a sprite part, for instance slot 3 to part 6. Slot 7, the body, has no
// part: AvatarChange handles it through a template before asking here.
int SlotPart(int slot) {
    switch (slot) {
    case 0: return 2;
    case 1: return 1;
    case 3: return 6;
    case 4: return 5;
    case 9: return kWingPart;
    default: return -1;
    }
}

// Each triple is ordered head, clothes, wings, as Matches compares them and as ToggleBigAvatar
// puts them on in slots 1, 7 and 9.
struct CostumeSet {
    int normal[3];
    int altNormal[3];
    int big[3];
};
const CostumeSet kCostumeSets[2] = {
    {{21858, 29599, 28564}, {29686, 29684, 29688}, {21862, 29615, 22947}},
    {{21857, 29598, 28564}, {29687, 29685, 29688}, {21861, 29614, 22947}},
};

bool Matches(const int a[3], int h, int c, int w) { return a[0] == h && a[1] == c && a[2] == w; }

}  // namespace

// Item 0 and an item without a description give the default body, 142 for gender 0 and 141
// otherwise. Four ids have fixed templates; the rest use the leading number of their avatar
// string. Callers take a result of 1 as a sign to ask another item.
int GetBodyTemplateForItem(int gender, int itemId) {
    switch (itemId) {
    case 0: return gender == 0 ? 142 : 141;
    case 2863: return 952;
    case 2864: return 953;
    case 2865: return 950;
    case 2866: return 951;
    default: break;
    }
    const uint8_t* desc = ItemDesc(itemId);
    if (!desc) return gender == 0 ? 142 : 141;
    return AvatarNumber(desc);
}

// Item 0 and ids 2863 to 2866 bypass the look table, so both lookups agree on them. For other
// items a missing record or a stored -1 gives the gender's default body.
int GetBodyTemplateFromLookTable(int gender, int itemId) {
    if (itemId == 0 || (itemId >= 2863 && itemId <= 2866)) return GetBodyTemplateForItem(gender, itemId);
    const uint8_t* rec = FindItemLook(itemId);
    if (rec) {
        int32_t t = RecI32(rec, kItemLookTemplate);
        if (t != -1) return t;
    }
    return gender == 0 ? 142 : 141;
}

int GetItemLookNumber(int itemId) { return AvatarNumber(ItemDesc(itemId)); }

int GetWeaponKindOfItem(int itemId) {
    const uint8_t* desc = ItemDesc(itemId);
    if (!desc) return 0;
    // Equip types 2, 4 and 6 share kind 1. An unlisted type gives 0, which is also the kind
    // AvatarChange sets when the weapon part is cleared.
    switch (desc[itemdesc::kEquipType]) {
    case 1: return 2;
    case 2:
    case 4:
    case 6: return 1;
    case 8: return 3;
    case 16: return 4;
    default: return 0;
    }
}

void Actor::HandleEvent(int event, int32_t value, int flag) {
    AvatarSprite* s = sprite_.get();
    switch (event) {
    case kEventDie:
        pathIndex_ = -1;
        SetLifeState(kLifeDead);
        deathTick_ = World().Now();
        // The main player is left out here and on revival; its states are not released by these
        // two events.
        if (!IsMainPlayer()) states_.ReleaseLower();
        break;
    case kEventRevive:
        pathIndex_ = -1;
        SetLifeState(kLifeAlive);
        if (s) {
            s->SetAction(kActionStand);
            s->layer = 0;
            s->SetShadow(true);
            s->SetDrawStyle(0, s->styleColour);
        }
        if (!IsMainPlayer()) states_.ReleaseLower();
        break;
    case kEventShowUp:
        id_ = value;
        pathIndex_ = -1;
        if (s) s->SetDrawStyle(0, s->styleColour);
        if (flag == 0) {
            if (s) {
                s->SetAction(kActionStand);
                s->layer = 0;
                s->SetShadow(true);
            }
            SetLifeState(kLifeAlive);
        } else {
            // A corpse shows the last frame of dying, beneath the living.
            if (s) {
                s->HoldFrame(kActionDie, -1);
                s->layer = -1;
                s->SetShadow(false);
            }
            SetLifeState(kLifeDead);
        }
        states_.Release();
        shown_ = true;
        break;
    case kEventRemove: {
        PlayerActor* mp = World().mainPlayer;
        if (kind_ == kActorPlayer) {
            // Seats hold plain sprite pointers: nobody may carry it once it goes.
            if (g_pActorMgr) g_pActorMgr->ReleaseFromRides(*this);
            SetLifeState(kLifeRemoved);
        }
        // A dead monster keeps fading; everything else goes at once.
        if (!(kind_ == kActorMonster && lifeState_ == kLifeDead)) SetLifeState(kLifeRemoved);
        // The main player must not go on targeting an id that is leaving. It is not asked to do so
        // when it is itself the actor being removed.
        if (mp && mp->GetTargetId() == id_ && static_cast<Actor*>(mp) != this) mp->ClearTarget();
        break;
    }
    case kEventHurt:
        if (s) s->SetTempAction(kActionHurt);
        break;
    case kEventHighlight:
        if (value != 0) {
            if (s) s->SetDrawStyle(2, kHighlightColour);
        } else if (IsStateActive(states_, kStateUntint)) {
            // While state 32 is active, ending the highlight must bring the tint back instead of
            // the plain style, so the tint event is run with its colour and shadow steps.
            HandleEvent(kEventTint, 1, 0);
        } else if (s) {
            s->SetDrawStyle(0, s->styleColour);
        }
        break;
    case kEventTint:
        if (!s) break;
        if (value != 0) {
            s->SetDrawStyle(1, kTintColour);
            s->SetShadow(false);
        } else {
            s->SetDrawStyle(0, s->styleColour);
            // Layer -1 marks a corpse, which was shown without a shadow, so ending the tint must
            // not give it one.
            if (s->layer != -1) s->SetShadow(true);
        }
        break;
    case kEventStand:
        if (s) s->SetAction(kActionStand);
        break;
    // Resets the actor like a living kEventShowUp, but leaves its states and shown_ as they are.
    case kEventRelive:
        id_ = value;
        pathIndex_ = -1;
        if (s) {
            s->SetDrawStyle(0, s->styleColour);
            s->SetAction(kActionStand);
            s->layer = 0;
            s->SetShadow(true);
        }
        SetLifeState(kLifeAlive);
        break;
    default:
        break;
    }
}

void Actor::SetGender(int g) {
    gender_ = g;
    if (sprite_) sprite_->SetGender(g);
}

// Turns an item into the look of one slot: a body template for slot 7, a sprite part for the
// others. The main player's look change may stand in for the worn item unless useGivenId is set.
// Returns -1 without a sprite or part, 0 when the description is missing, 1 for the body, and
// otherwise the sprite's own result.
int Actor::AvatarChange(int slot, int itemId, int useGivenId) {
    PlayerActor* player = IsPlayer() ? static_cast<PlayerActor*>(this) : nullptr;
    const bool main = IsMainPlayer();
    // Recorded before the sprite test, so the weapon id is kept even for a player that has no
    // sprite.
    if (slot == 3 && player) player->weaponId = itemId;
    if (!sprite_) return -1;

    if (slot == 7) {
        int c = itemId;
        if (main && player->GetWornItem(7) == itemId && player->GetWornLookChange(7) > 0)
            c = player->GetWornLookChange(7);
        int t = GetBodyTemplateForItem(gender_, useGivenId ? itemId : c);
        // Template 1 is not used as a body from a look change: the item itself is asked instead.
        if (t == 1) t = GetBodyTemplateForItem(gender_, itemId);
        SetBodyTemplate(7, t);
        return 1;
    }

    int c = itemId;
    // A look change counts only for the item really worn in this slot. Another item, or 0 to clear
    // the part, goes through unchanged.
    if (main && player->GetWornItem(slot) != 0 && player->GetWornItem(slot) == itemId) {
        int look = player->GetWornLookChange(slot);
        if (slot == 3) {
            // A weapon's look must itself be of the weapon item type, while the other slots take
            // any positive id.
            if (look > 0 && g_pItemMgr && g_pItemMgr->IsItemType(kWeaponItemType, look)) c = look;
        } else if (look > 0) {
            c = look;
        }
    }
    if (useGivenId) c = itemId;

    int part = SlotPart(slot);
    if (part < 0) return -1;

    int n = 0;
    if (c > 0) {
        const uint8_t* desc = ItemDesc(c);
        if (!desc) {
            LogError("AvatarChange: cannot find item %d", c);
            return 0;
        }
        n = AvatarNumber(desc);
        // As with body template 1, number 1 sends the search back to the item itself. If the look
        // gives 1 and the item gives 1302, the part shows 1302.
        if (n == 1) {
            if (const uint8_t* base = ItemDesc(itemId)) n = AvatarNumber(base);
        }
        if (slot == 9) sprite_->animatedBackpack = (n >= 884 && n <= 886) || n == 942;
        if (slot == 3) sprite_->animatedWeapon = IsWeaponVariantLook(n);
        if (n != 0) {
            if (slot == 3) sprite_->SetWeaponKind(GetWeaponKindOfItem(c));
            // The test is on c, so a look change into this range counts too. The event goes out
            // only while the setting is 0, and setting it to 1 keeps later changes from raising it
            // again.
            if (slot == 9 && c >= 20609 && c <= 20628) {
                RoleRecord* role = World().role;
                if (role && role->GetSetting(kWingHintSetting) == 0) {
                    GameEvents().RaiseUiEvent(kUiOnFirstWingLook, "1");
                    role->SetSetting(kWingHintSetting, 1);
                }
            }
            return sprite_->SetPart(part, n);
        }
    }
    // Reached when there is no item and also when the item's avatar number is 0; both empty the
    // part.
    int r = sprite_->ClearPart(part);
    if (slot == 3) sprite_->SetWeaponKind(0);
    return r;
}

void Actor::SetBodyTemplate(int slot, int templateId) {
    if (slot != 7 || !g_pActorTemplates || !sprite_) return;
    CActorTemplate* t = g_pActorTemplates->GetActorTemplate(templateId);
    // An unknown template, or the one already in use, changes nothing. template_ moves only
    // together with the sprite, so that it keeps naming what is drawn.
    if (t && t != template_) {
        sprite_->ApplyAppearance(ActorTemplateView(t), false);
        template_ = t;
    }
}

// Does the slot 7 work of AvatarChange through the look table. With useStored the player's
// storedBodyItem replaces the item, and it is also the fallback for template 1. A non-player has 0
// there, which leads to the default body.
void Actor::ChangeBodyFromItemTable(int slot, int itemId, int /*ignored*/, int useStored) {
    if (slot != 7) return;
    PlayerActor* player = IsPlayer() ? static_cast<PlayerActor*>(this) : nullptr;
    if (IsMainPlayer() && player->GetWornItem(7) == itemId && player->GetWornLookChange(7) > 0)
        itemId = player->GetWornLookChange(7);
    int stored = player ? player->storedBodyItem : 0;
    int t = GetBodyTemplateFromLookTable(gender_, useStored ? stored : itemId);
    if (t == 1) t = GetBodyTemplateForItem(gender_, stored);
    SetBodyTemplate(7, t);
}

void Actor::RefreshHairLayer(bool forceDefault) {
    if (!sprite_) return;
    // Either transform state takes the hair off, whatever forceDefault or the head costume would
    // ask for.
    if (IsStateActive(states_, kStateTransformA) || IsStateActive(states_, kStateTransformB)) {
        sprite_->ClearPart(kHairPart);
        return;
    }
    int frame = HairFrame(attrib_.GetValue(kAttribHairStyle), attrib_.GetValue(kAttribHairColor));
    bool hides = false;
    if (IsPlayer()) {
        const uint8_t* desc = ItemDesc(static_cast<PlayerActor*>(this)->headCostumeItem);
        hides = desc && desc[kHidesHairByte] != 0;
    }
    if (forceDefault || hides) frame = kDefaultHairFrame;
    sprite_->SetPart(kHairPart, frame);
}

// Fills only the parts that are missing, so looks already on the sprite are not overwritten. Saved
// ids go through AvatarChange, which applies the main player's look changes again.
void Actor::RestoreLooks() {
    if (!sprite_) return;
    if (!sprite_->HasPart(kHairPart))
        sprite_->SetPart(kHairPart, HairFrame(attrib_.GetValue(kAttribHairStyle), attrib_.GetValue(kAttribHairColor)));
    if (!IsPlayer()) return;
    PlayerActor* p = static_cast<PlayerActor*>(this);
    // Paired by index with the saved ids below, so the order of both arrays must stay the same.
    // Slot 9, for example, goes with savedBack and is tested as part 4.
    const int slots[4] = {0, 9, 4, 3};
    const int saved[4] = {p->savedFace, p->savedBack, p->savedSlot4, p->savedWeapon};
    for (int i = 0; i < 4; ++i)
        if (!sprite_->HasPart(SlotPart(slots[i])) && saved[i] > 0) AvatarChange(slots[i], saved[i], 0);
}

// A mountId of 0 or less dismounts. When mounting, the replacement from the pet table is settled
// first, so the avatar lookup, the sprite and the player all get the same final id.
void Actor::SetMount(int mountId, int rideForm, bool usePetGrowTable) {
    PlayerActor* p = IsPlayer() ? static_cast<PlayerActor*>(this) : nullptr;
    if (mountId > 0) {
        if (usePetGrowTable) {
            PetGrowLooks grow;
            if (Features().FindPetGrow(mountId, grow) && grow.replacementMonster != 0)
                mountId = grow.replacementMonster;
        }
        int avatar = 0;
        if (g_pActorMgr) g_pActorMgr->LookupMonster(mountId, &avatar, nullptr, rideForm);
        if (sprite_) {
            sprite_->SetPart(kMountPart, avatar);
            sprite_->mountTemplateId = mountId;
        }
        if (p) p->SetMountId(mountId);
    } else {
        if (p) p->SetMountId(0);
        if (sprite_) {
            sprite_->mountTemplateId = 0;
            sprite_->ClearPart(kMountPart);
        }
    }
    if (sprite_) {
        // Dismounting with an open stall returns the player to sitting; in all other cases the
        // actor stands.
        bool sit = mountId <= 0 && p && p->GetStallState() == kStallOpen;
        sprite_->SetAction(sit ? kActionSit : kActionStand);
    }
}

// Acts only when the three ids match a whole triple. Head 21858, clothes 29599 and wings 28564
// with off 0 become 21862, 29615 and 22947, and the named effect starts. Calling with those big
// ids and off 1 puts the normal ones back and removes the effect.
void Actor::ToggleBigAvatar(int off, int head, int clothes, int wings) {
    for (const CostumeSet& set : kCostumeSets) {
        bool normal = Matches(set.normal, head, clothes, wings) || Matches(set.altNormal, head, clothes, wings);
        bool big = Matches(set.big, head, clothes, wings);
        if (normal) {
            if (off == 0) {
                AvatarChange(1, set.big[0], 0);
                AvatarChange(7, set.big[1], 0);
                AvatarChange(9, set.big[2], 0);
                SetAttachedEffect(true, kBigAvatarEffect, 0);
                bigAvatarShown_ = true;
            } else {
                AvatarChange(1, set.normal[0], 0);
                AvatarChange(7, set.normal[1], 0);
                AvatarChange(9, set.normal[2], 0);
                SetAttachedEffect(false, kBigAvatarEffect, 0);
                bigAvatarShown_ = false;
            }
            return;
        }
        if (big && off == 1) {
            AvatarChange(1, set.normal[0], 0);
            AvatarChange(7, set.normal[1], 0);
            AvatarChange(9, set.normal[2], 0);
            SetAttachedEffect(false, kBigAvatarEffect, 0);
            bigAvatarShown_ = false;
            return;
        }
    }
}

// Only stores the look for ShowKeptNamedEffect and ApplyTransformBody. A long name is cut to leave
// room for the terminator; a null or empty one leaves an empty string, which means no effect.
void Actor::SetSuitLook(int32_t bodyItem, const char* effectName, int32_t effectTime) {
    suitLookBody_ = bodyItem;
    size_t n = effectName ? strnlen(effectName, sizeof suitLookEffect_ - 1) : 0;
    if (n) memcpy(suitLookEffect_, effectName, n);
    suitLookEffect_[n] = 0;
    suitLookTime_ = effectTime;
}

void Actor::ShowKeptNamedEffect() {
    if (!IsTransformed() && *suitLookEffect_) SetAttachedEffect(true, suitLookEffect_, suitLookTime_);
}

// Item 0 empties the parts of slots 1, 4, 0 and 9 around the new body, while the weapon in slot 3
// is left alone. A stored body of 0 means there is nothing to apply.
void Actor::ApplyTransformBody() {
    if (suitLookBody_ == 0) return;
    AvatarChange(1, 0, 0);
    AvatarChange(4, 0, 0);
    AvatarChange(0, 0, 0);
    AvatarChange(7, suitLookBody_, 0);
    AvatarChange(9, 0, 0);
}

// Looks up the monster's avatar number and uses it as the template id. Unlike
// RebuildAvatarFromTemplate, it builds the sprite again even when that template is already in use.
int Actor::RebuildAvatarFromMonster(int monsterId, int rideForm) {
    int avatar = 0;
    if (!g_pActorMgr || !g_pActorTemplates) return 0;
    g_pActorMgr->LookupMonster(monsterId, &avatar, nullptr, rideForm);
    CActorTemplate* t = g_pActorTemplates->GetActorTemplate(avatar);
    if (!t) return 0;
    BuildSprite(t);
    template_ = t;
    return 1;
}

int Actor::RebuildAvatarFromTemplate(int templateId) {
    // A result of 0 covers both a template already in use and one that cannot be found; only the
    // second is logged.
    if (template_ && template_->id == templateId) return 0;
    CActorTemplate* t = g_pActorTemplates ? g_pActorTemplates->GetActorTemplate(templateId) : nullptr;
    if (!t) {
        LogError("Cannot find monster template %d", templateId);
        return 0;
    }
    BuildSprite(t);
    template_ = t;
    return 1;
}
