// The main player's data of a first map entry: bags, shortcut bar, pets and
// the equipment set, and the worn look built from them.
#include "net/world/map_entry_player.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/byte_reader.h"
#include "core/log.h"
#include "net/map_enter.h"
#include "net/net_client.h"
#include "net/world/actor_look_change.h"
#include "net/world/actor_msg_common.h"
#include "net/world/item_msgs.h"
#include "net/world/item_records.h"
#include "net/world/pet_records.h"
#include "net/world/world_message_features.h"
#include "world/item/item.h"
#include "world/actor/actor_mgr.h"
#include "core/text_util.h"
#include "world/actor/soul_effect_table.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_container.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/player/equip_slots.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"

namespace me = map_enter;

namespace {

// The bag containers whose 25th kind of item is worth a warning.
struct BagWarning {
    int container;
    const char* text;
};
constexpr BagWarning kBagWarnings[] = {
    {1, "背包里消耗品已装满，不能再装更多种类的消耗品了！"},
    {2, "背包里搜集品已装满，不能再装更多种类的搜集品了！"},
    {3, "背包里装备已装满，不能再装更多的装备了！"},
};
// The warning comes when the count goes from 24 to 25.
constexpr int kWarnKinds = 25;

// Needs g_pItemMgr, which the caller must have tested. A missing container counts as empty.
int Filled(int container) {
    const CItemContainer* c = g_pItemMgr->GetContainer(container);
    return c ? c->CountFilled() : 0;
}

// The leading number of an item's look text; -1 without a description.
int LookNumber(int32_t itemId) {
    const uint8_t* d = g_pItemMgr && itemId > 0 ? g_pItemMgr->FindItemDesc(itemId) : nullptr;
    if (!d) return -1;
    // One byte longer than the field, so that a text filling its 20 bytes still ends in a zero.
    char text[21] = {};
    std::memcpy(text, d + itemdesc::kAvatar, 20);
    return ParseLeadingNumber(text);
}

}  // namespace

// An entry is the slot, a signed container code and a 16-bit id. Map entry and item-change type 5
// both load through here, with their own count offset and capacity.
void LoadShortcutList(const MsgBody& b, int countAt, int capacity) {
    if (!g_pItemMgr) return;
    const int n = b.Entries(b.U8(countAt), countAt + 1, 4, capacity);
    for (int i = 0; i < n; ++i) {
        const int at = countAt + 1 + i * 4;
        const int slot = b.U8(at), code = b.I8(at + 1), id = b.U16(at + 2);
        // Code -1 means an empty shortcut and must be caught before the lookup below, which would
        // log a code it does not know.
        if (code == -1 || id == 0) {
            g_pItemMgr->RemoveShortcut(slot);
            continue;
        }
        const int container = PackTypeToContainer(code);
        if (container >= 0)
            g_pItemMgr->SetShortcut(slot, container, id);
        else
            LogError("shortcut %d: unknown container code %d", slot, code);
    }
}

// The data must point to a whole map-entry body of kBodySize bytes. LoadPlayerData creates the
// containers before it calls this.
void LoadBagItems(const uint8_t* data) {
    if (!g_pItemMgr || !g_pGameData) return;
    const MsgBody b(data, me::kBodySize);
    int before[3];
    // Counted before the items go in, since the warning below needs the change and not just the
    // final number.
    for (int i = 0; i < 3; ++i) before[i] = Filled(kBagWarnings[i].container);
    const int items = ClampCount(b.U8(me::kItemCount), me::kMaxItems, me::kMaxItems);
    for (int i = 0; i < items; ++i) {
        const int at = me::kItems + i * me::kItemSize;
        CItemContainer* c = g_pItemMgr->GetContainer(b.U8(at));
        if (!c) {
            LogError("map entry: no container %d", b.U8(at));
            continue;
        }
        // An entry holds the container, the slot, the id at 2 and the count at 6. Id 0 empties the
        // slot, and a count below 1 is raised to 1.
        const int32_t id = b.I32(at + 2);
        if (id == 0)
            c->RemoveAt(b.U8(at + 1));
        else
            c->SetAt(b.U8(at + 1), id, kItemBag, std::max(1, b.I32(at + 6)));
    }
    for (int i = 0; i < 3; ++i)
        if (before[i] == kWarnKinds - 1 && Filled(kBagWarnings[i].container) == kWarnKinds) ShowSysMsgText(kBagWarnings[i].text);
    if (const CItemContainer* c = g_pItemMgr->GetContainer(2)) {
        // When container 2 holds both items, 4477 wins and hint 100 is not shown.
        if (c->FindItem(4477) >= 0)
            WorldNotices().ShowActionHint(99);
        else if (c->FindItem(4478) >= 0)
            WorldNotices().ShowActionHint(100);
    }
}

namespace {

void LoadPets(const MsgBody& b, CMainPlayer* mp) {
    CItemContainer* pets = g_pItemMgr->GetContainer(24);
    if (!pets) return;
    const int n = ClampCount(b.U8(me::kPetCount), me::kMaxPets, me::kMaxPets);
    // Signed, so that a negative value can say that no pet was out.
    const int summoned = b.I8(me::kSummonedPet);
    for (int i = 0; i < n; ++i) {
        const int at = me::kPets + i * me::kPetSize;
        const int slot = b.U8(at + me::kPetSlot);
        const int32_t id = b.I32(at + me::kPetTemplate);
        if (id == 0) {
            pets->RemoveAt(slot);
            continue;
        }
        // Every pet in the bag is the pet item; the record says which pet it holds.
        if (CItem* pet = pets->SetAt(slot, kPetItemId, kItemBag, 1)) {
            // The item keeps its record: summoning reads its stats from it.
            uint8_t tagged[1 + petrec::kSize] = {3};
            // Kind byte 3 in front matches what ApplyPetRecord stores, so pet items from both
            // paths have one layout. If the record does not lie within the body, the rest stays
            // zero.
            if (const uint8_t* rec = b.At(at, petrec::kSize)) std::memcpy(tagged + 1, rec, petrec::kSize);
            pet->SetAttribs(tagged, sizeof tagged);
        }
        const int skills = b.U8(at + me::kPetSkillCount);
        if (skills > 0) WorldNotices().ShowActionHint(51);
        // The count comes from the server, so the walk over the skill kinds stops at 8.
        for (int k = 0; k < std::min(skills, 8); ++k)
            if (b.U8(at + me::kPetSkillKinds + k) == 2) WorldNotices().ShowActionHint(52);
        // What follows concerns the summoned pet alone.
        if (slot != summoned) continue;
        // The pet's actor may not be there; then its attributes are skipped, but the level hint
        // below is still checked.
        Actor* petActor = mp && g_pActorMgr ? g_pActorMgr->FindActor(mp->GetPetId()) : nullptr;
        if (petActor)
            if (const uint8_t* rec = b.At(at, petrec::kSize)) PetRecordToAttribs(rec, petActor->Attrib());
        // The level is tested first, so a pet of level 84 or lower does not use up the one-time
        // hint.
        if (b.U8(at + me::kPetLevel) > 84 && TakeHint102Once()) WorldNotices().ShowActionHint(102);
    }
    if (n > 0) WorldNotices().ShowActionHint(45);
    // The pet out when the character left stays the selected one.
    g_pItemMgr->SelectPet(summoned >= 0 && pets->GetAt(summoned) ? summoned : -1);
}

}  // namespace

// The order matters: the containers come first because the loads below write into them, and the
// active set is chosen before the worn items, which go into whichever set is active.
// RefreshWornSouls and RefreshPlayerLook read these results and so belong after it.
void LoadPlayerData(const uint8_t* data) {
    if (!g_pItemMgr || !g_pGameData) return;
    const MsgBody b(data, me::kBodySize);
    g_pItemMgr->CreateContainers();
    g_pItemMgr->SetMoney(static_cast<uint32_t>(b.I32(me::kMoneyLow)), static_cast<uint32_t>(b.I32(me::kMoneyHigh)), -1);
    // Allows sets 0 to 3, where item-change type 11 stops at 2.
    g_pItemMgr->SetActiveSet(std::clamp<int>(b.U8(me::kEquipSet), 0, 3));
    LoadBagItems(data);
    // LoadShortcutList expects the entries right behind the count, four bytes apart; a layout that
    // breaks this stops the build.
    static_assert(me::kShortcuts == me::kShortcutCount + 1 && me::kShortcutSize == 4);
    LoadShortcutList(b, me::kShortcutCount, me::kMaxShortcuts);
    LoadPets(b, g_pGameData->mainPlayer());
    // The worn items go to the current equipment set.
    if (CItemContainer* set = g_pItemMgr->GetActiveEquipContainer()) {
        const int equips = ClampCount(b.U8(me::kEquipCount), me::kMaxEquips, me::kMaxEquips);
        for (int i = 0; i < equips; ++i) {
            const int at = me::kEquips + i * me::kEquipSize;
            // An id of 0 is passed over; it does not empty the slot here.
            if (const int32_t id = b.I32(at + 1)) set->SetAt(b.U8(at), id, kItemBag, 1);
        }
    }
    if (g_pSkillMgr) {
        // Nothing of another character's skills stays: every skill unlearned
        // first, then this one's list and free points.
        g_pSkillMgr->ResetSkills(b.U8(me::kProfession) >> 4);
        // A negative number of points counts as 0.
        g_pSkillMgr->skillPoints = std::max<int32_t>(0, b.I16(me::kSkillPoints));
        g_pSkillMgr->secondSetPoints = 0;
        g_pSkillMgr->ApplySkillList(b.At(me::kSkills, me::kMaxSkills * me::kSkillSize), static_cast<size_t>(me::kMaxSkills * me::kSkillSize),
                                    ClampCount(b.U8(me::kSkillCount), me::kMaxSkills, me::kMaxSkills));
        g_pSkillMgr->canForget = b.U8(me::kCanForget) != 0;
    }
    if (CMainPlayer* mp = g_pGameData->mainPlayer()) {
        CMainPlayer::ExpBonus& e = mp->ExpBonusValues();
        // The order of the pointers is the order in the body, four bytes apart: expLeft, the
        // fourth, is read at kExpBonus + 12. Changing it would mix up the values.
        int32_t* values[me::kExpBonusCount] = {&e.expireTime, &e.expTotal, &e.expTimes, &e.expLeft, &e.expLeftStore};
        for (int i = 0; i < me::kExpBonusCount; ++i) *values[i] = b.I32(me::kExpBonus + 4 * i);
    }
}

// Builds the look in passes, the later ones drawing over the earlier: the worn items, then the
// wardrobe's bar, then the suit look and the hair. It starts from the containers and the player's
// wardrobe values each time, so it can be called after any change to them. Without a player or an
// active set it does nothing.
void RefreshPlayerLook() {
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    CItemContainer* set = g_pItemMgr ? g_pItemMgr->GetActiveEquipContainer() : nullptr;
    if (!mp || !set) return;
    // Indexed by equipment slot, so a slot in kEquipLookSlots must be below 10. This array keeps
    // the real items to the end, while shown below follows the wardrobe.
    int32_t worn[10] = {};
    for (int slot : kEquipLookSlots) {
        const CItem* item = set->GetAt(slot);
        worn[slot] = item ? item->id : 0;
        *SavedEquipLook(*mp, slot) = worn[slot];
        KeepEquipIds(*mp, slot, worn[slot], worn[slot], worn[slot]);
    }
    // State 39 counts as riding unless the stall state is 10 or 11. While riding, neither pass
    // changes the clothes or hat layer, but the worn ids are still saved above.
    const bool riding = mp->States().HasState(39) && mp->GetStallState() != 10 && mp->GetStallState() != 11;
    for (int slot : kEquipLookSlots) {
        if (riding && (slot == kEquipSlotClothes || slot == kEquipSlotHat)) continue;
        // An empty slot has its layer cleared, except the clothes, whose layer is left as it is.
        if (worn[slot] > 0)
            mp->AvatarChange(slot, worn[slot], 0);
        else if (slot != kEquipSlotClothes)
            mp->AvatarChange(slot, 0, 0);
    }
    // The wardrobe's bar (-1: nothing) overrides what the hat, face, clothes,
    // back and weapon show; the suit look goes by what is shown.
    int32_t shown[10] = {};
    std::copy(std::begin(worn), std::end(worn), shown);
    // The place in this array is also the index given to GetWardrobeLook, so the order must match
    // the bar's.
    static const int kLayers[5] = {kEquipSlotHat, kEquipSlotFace, kEquipSlotClothes, kEquipSlotBack, kEquipSlotWeapon};
    for (int i = 0; i < 5; ++i) {
        const int slot = kLayers[i];
        const int32_t w = mp->GetWardrobeLook(i);
        // Sets the layer, the saved look and shown together; the suit look below would go by the
        // wrong item if shown were left behind.
        const auto wear = [&](int32_t look) {
            mp->AvatarChange(slot, look, 0);
            *SavedEquipLook(*mp, slot) = shown[slot] = look;
        };
        if (slot == kEquipSlotClothes) {
            // The weapon effect goes by the clothes that count: the worn ones without a wardrobe
            // look, else the wardrobe's. A wardrobe look with body template 1 changes nothing
            // here.
            if (w == -1) {
                mp->ShowEffectWeaponA(IsEffectSuitA(worn[slot]), worn[slot]);
            } else if (GetBodyTemplateForItem(mp->GetGender(), w) != 1) {
                mp->ShowEffectWeaponA(IsEffectSuitA(w), w);
                if (!riding) wear(w);
            }
        } else if (slot == kEquipSlotWeapon) {
            if (w == -1) continue;
            // Cleared first, so that the layer from the first pass does not stay when the
            // wardrobe's look borrows from an empty weapon slot.
            mp->AvatarChange(slot, 0, 0);
            if (LookNumber(w) != 1) {
                wear(w);
            } else {
                // A look that borrows the worn item's picture shows the worn weapon.
                if (worn[slot] > 0) mp->AvatarChange(slot, worn[slot], 1);
                *SavedEquipLook(*mp, slot) = worn[slot];
            }
        } else if (riding && slot == kEquipSlotHat) {
            continue;
        } else if (w != -1 && LookNumber(w) >= 0 && LookNumber(w) != 1) {
            // Hat, face and back take the wardrobe item when its look number is known and not 1.
            // An item without a description gives -1 and falls through to the worn item, whereas
            // the weapon branch would wear it.
            wear(w);
        } else {
            // The last argument is 1 for a worn item and 0 for an empty slot, as in the weapon
            // branch; the first pass passes 0.
            mp->AvatarChange(slot, worn[slot], worn[slot] > 0 ? 1 : 0);
        }
    }
    if (g_pActorMgr) {
        // The suit look goes by what is seen, the big-avatar check after it by what is really
        // worn.
        g_pActorMgr->ApplySuitLook(mp, shown[kEquipSlotClothes], shown[kEquipSlotHat], shown[kEquipSlotFace], shown[kEquipSlotBack]);
        g_pActorMgr->CheckBigAvatar(mp, worn[kEquipSlotHat], worn[kEquipSlotClothes], worn[kEquipSlotBack]);
    }
    mp->RefreshHairLayer(false);
}

namespace {
constexpr int kDyeAttrib = 96;
// The hat, weapon, second hand, back and face layers (equipment slots).
constexpr int kDyeClearedSlots[] = {1, 3, 4, 9, 0};
constexpr int kMountPart = 7;
constexpr int kTitleFromItem = 6;
constexpr int kStoreContainer = 56;
}  // namespace

// Must run before SetEntryTitle, which reads the title kind stored here.
void SetEntryNames(CMainPlayer& p, const uint8_t* data) {
    const MsgBody b(data, me::kBodySize);
    p.SetClanName(b.Text(me::kClanName, 32).c_str());
    p.SetMasterName(b.Text(me::kMasterName, 32).c_str());
    p.SetTitleKind(b.U8(me::kTitleKind));
    p.SetShopName("");
    p.SetMarriageInfo(b.I32(me::kSpouseId), static_cast<int16_t>(b.I16(me::kSpouseValue)), b.Text(me::kSpouseName, 32).c_str());
    CMainPlayer::EntryValues& v = p.Entry();
    v.value = b.I32(me::kPlayerValue);
    v.values[0] = b.I32(me::kPlayerValues);
    v.values[1] = b.I32(me::kPlayerValues + 4);
}

// An attribute entry is a 16-bit id, a value at 2 and a second value at 6; entries other than
// attribute 96 are passed over. The dye value is kept even for a rider, whose look is then left
// alone.
void ApplyEntryDyeLook(CMainPlayer& p, const uint8_t* data) {
    const MsgBody b(data, me::kBodySize);
    const int n = ClampCount(b.U8(me::kAttribCount), me::kMaxAttribs, me::kMaxAttribs);
    for (int i = 0; i < n; ++i) {
        const int at = me::kAttribs + i * me::kAttribSize;
        if (b.I16(at) != kDyeAttrib) continue;
        p.Entry().dyeLook = b.I32(at + 2);
        // A rider keeps the mount's look; otherwise the dyed body shows
        // alone, without the layers drawn over it.
        if (p.HasAvatarPart(kMountPart)) continue;
        // The second value replaces the body template when it is positive; the layers are cleared
        // either way.
        if (const int32_t body = b.I32(at + 6); body > 0) p.SetBodyTemplate(7, body);
        for (int slot : kDyeClearedSlots) p.AvatarChange(slot, 0, 0);
    }
}

void LoadEntryCoolDowns(const uint8_t* data) {
    const MsgBody b(data, me::kBodySize);
    const int n = ClampCount(b.U8(me::kCoolDownCount), me::kMaxCoolDowns, me::kMaxCoolDowns);
    for (int i = 0; i < n; ++i) {
        const int at = me::kCoolDowns + i * me::kCoolDownSize;
        // The time comes in units of 100: a value of 35 is set as 3500. The largest, 65535, gives
        // 6553500 and fits an int. Skill 0 marks an entry without a skill and is skipped.
        if (const int skill = b.U16(at)) Features().SetCoolDownRemaining(skill, b.U16(at + 2) * 100);
    }
}

// Relies on the title kind from SetEntryNames and on the player's name, which goes into the
// caption.
void SetEntryTitle(CMainPlayer& p, const uint8_t* data) {
    const MsgBody b(data, me::kBodySize);
    // Stays null without an item manager, for an id of 0 or less, or for an item without a
    // description; the item's title name is then empty.
    const uint8_t* item = g_pItemMgr && b.I32(me::kTitleItem) > 0 ? g_pItemMgr->FindItemDesc(b.I32(me::kTitleItem)) : nullptr;
    p.SetTitleItemName(item ? RecItemName(item).c_str() : "");
    // Kind 6 uses the item name set just above, so that line must come first; other kinds use the
    // text from the body. The temporary string lasts until this statement ends.
    p.SetTitleName(p.GetTitleKind() == kTitleFromItem ? p.GetTitleItemName() : b.Text(me::kTitleName, 32).c_str());
    // The caption reads as a viewed player's does.
    p.SetPairActionCaption(PlayerCaption(p.GetTitleName(), p.GetName()).c_str());
}

namespace {
// The count byte is at `at` and the records follow it. The count is limited by the container as
// well as by the layout, and each record goes to the slot it names itself.
void LoadStoreList(CItemContainer& c, const MsgBody& b, int at) {
    const int n = ClampCount(b.U8(at), std::min(me::kMaxStoreItems, c.GetCapacity()), me::kMaxStoreItems);
    for (int i = 0; i < n; ++i)
        if (const uint8_t* rec = b.At(at + 1 + i * itemrec::kShortSize, itemrec::kShortSize)) ApplyShortRecord(c, rec);
}
}  // namespace

// Finishes the entry once LoadPlayerData has filled the equipment set. The modules get the whole
// body, not a part of it, and find their own fields.
void LoadEntryModules(CMainPlayer& p, const uint8_t* data) {
    const MsgBody b(data, me::kBodySize);
    WorldMessageFeatures& f = MessageFeatures();
    f.OnMagicStoreInfo(data + me::kMagicStore, me::kMagicStoreSize);
    f.ResetTimedItems();
    if (CItemContainer* c = g_pItemMgr ? g_pItemMgr->GetContainer(kStoreContainer) : nullptr) {
        // Both lists go into one container, so where they name the same slot the second one wins.
        LoadStoreList(*c, b, me::kStoreList);
        LoadStoreList(*c, b, me::kStoreList2);
    }
    // The value after the second list is the wardrobe item the player wears.
    p.SetLookItemInUse(b.U16(me::kStoreValue));
    // Souls before the look, in the same order as after a change of worn equipment.
    RefreshWornSouls();
    RefreshPlayerLook();
    using M = WorldMessageFeatures::EntryModule;
    for (M m : {M::FightTeam, M::AttribPanel, M::InstanceMgr, M::FieldBattle, M::AutoItem})
        f.LoadEntryModule(m, data, me::kBodySize);
    // The attached effect is the player's named effect: a kept suit-look
    // effect shows again with its time; transformed, or without one, the
    // slot keeps what the look refresh left there (the big look's effect).
    p.ShowKeptNamedEffect();
    for (M m : {M::AncientCards, M::Pets, M::Titles, M::Rack}) f.LoadEntryModule(m, data, me::kBodySize);
}
