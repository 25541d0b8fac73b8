/*
 * Applies changes of worn items, wardrobe looks, transformation and two-person actions to actors.
 * A player keeps a shown look, a look id and an item id per layer; the change functions update
 * that kept state first and then draw from it. Functions told that they have the main player leave
 * the drawing to RefreshPlayerLook and return early, while other actors are drawn layer by layer
 * through AvatarChange. For those, the suit, wardrobe and state 39 rules run after the layer
 * itself, because each may replace what was just drawn.
 */
#include "net/world/actor_look_change.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/log.h"
#include "gfx/avatar_sprite.h"
#include "net/world/actor_msg_common.h"
#include "net/world/map_entry_player.h"
#include "net/world/world_message_features.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/soul_effect_table.h"
#include "core/text_util.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/item/item_desc.h"
#include "world/item/item_mgr.h"
#include "world/player/equip_slots.h"
#include "world/player/main_player.h"
#include "uires/ui_event_ids.h"

namespace {

int32_t I32(const uint8_t* p) { return bytes::LoadLeI32(p); }

// The leading number of an item's avatar text; -1 without a description.
int AvatarNumber(int itemId) {
    const uint8_t* d = g_pItemMgr && itemId > 0 ? g_pItemMgr->FindItemDesc(itemId) : nullptr;
    if (!d) return -1;
    // One byte more than is copied, so the text ends in a zero even when all 20 bytes are used.
    char text[21] = {};
    std::memcpy(text, d + itemdesc::kAvatar, 20);
    return ParseLeadingNumber(text);
}

// The stored look of a layer (players keep one per layer; others show what they have).
int32_t* ShownLook(Actor& a, int layer) {
    if (!a.IsPlayer()) return nullptr;
    return SavedEquipLook(static_cast<PlayerActor&>(a), layer);
}
// Reads 0 for an actor that is not a player, just as for an empty layer.
int32_t Shown(Actor& a, int layer) {
    const int32_t* v = ShownLook(a, layer);
    return v ? *v : 0;
}
// Does nothing for an actor that is not a player.
void Store(Actor& a, int layer, int32_t value) {
    if (int32_t* v = ShownLook(a, layer)) *v = value;
}
// The look id and the item id a player keeps per layer (0 for others).
int32_t LookId(Actor& a, int layer) {
    const int32_t* v = a.IsPlayer() ? EquipLookId(static_cast<PlayerActor&>(a), layer) : nullptr;
    return v ? *v : 0;
}
int32_t ItemId(Actor& a, int layer) {
    const int32_t* v = a.IsPlayer() ? EquipItemId(static_cast<PlayerActor&>(a), layer) : nullptr;
    return v ? *v : 0;
}

// Gives the place of a layer in the five wardrobe looks, the same order as the ids of
// WardrobeChange: ids[0] is for layer 1, ids[4] for layer 3. Layers without a wardrobe look give
// -1, which callers must check unless they pass a fixed layer.
int WardrobeIndex(int layer) {
    switch (layer) {
    case 1: return 0;
    case 0: return 1;
    case 7: return 2;
    case 9: return 3;
    case 3: return 4;
    default: return -1;
    }
}

bool HasState(Actor& a, int s) { return a.States().HasState(s); }
int StallState(Actor& a) { return a.IsPlayer() ? static_cast<PlayerActor&>(a).GetStallState() : 0; }

// The look choice of a layer: the wardrobe look, else the look the server
// sent with the worn item; a look that borrows the item's picture shows the
// worn item.
void LookChoice(Actor& a, int layer, bool effectA, bool effectB) {
    // -1 means that no wardrobe look is set for the layer; then the kept look id counts.
    const int w = a.GetWardrobeLook(WardrobeIndex(layer));
    const int candidate = w != -1 ? w : LookId(a, layer);
    const int number = AvatarNumber(candidate);
    // A wardrobe look without an item description leaves the layer as it is. A missing worn look
    // does not stop here: candidate 0 goes on and empties the layer.
    if (w != -1 && number < 0) return;
    // Number 1 marks a look that borrows the picture. With look 500 and worn item 320, a text
    // starting with 1 shows 320, and one starting with 27 shows 500.
    const int id = number == 1 ? ItemId(a, layer) : candidate;
    Store(a, layer, id);
    if (layer == 3) a.AvatarChange(3, 0, 0);
    a.AvatarChange(layer, id, 0);
    // The effects are tested on the candidate, not on the id drawn, so a borrowed picture does not
    // lose the effect of its look.
    if (layer == 7 && effectA) a.ShowEffectWeaponA(IsEffectSuitA(candidate), candidate);
    if (layer == 7 && effectB) a.ShowEffectWeaponB(IsEffectSuitB(candidate), candidate);
}

// While the transformation of state 39 lasts (outside a stall) its looks
// stay over whatever the equipment change showed.
void State39Rule(Actor& a) {
    // In stall states 10 and 11 the state's looks give way to the ordinary ones.
    const int stall = StallState(a);
    if (!HasState(a, 39) || stall == 10 || stall == 11) return;
    const Actor::State39Looks& looks = a.GetState39Looks();
    // The wing form replaces layer 9 alone; body, layer 1 and hair stay as drawn.
    if (looks.wing) {
        a.AvatarChange(9, looks.layer9, 0);
        return;
    }
    if (looks.body != 0) a.SetBodyTemplate(7, looks.body);
    a.AvatarChange(1, looks.layer1, 0);
    a.RefreshHairLayer(false);
    if (AvatarSprite* s = a.GetSprite()) s->showEquipment = true;
    a.SetRaisedHead(false);
}

void SuitLook(Actor& a) {
    // The suit look comes first; only when none applies is layer 7 drawn by itself. Without an
    // actor manager neither happens.
    if (g_pActorMgr && !g_pActorMgr->ApplySuitLook(&a, Shown(a, 7), Shown(a, 1), Shown(a, 0), Shown(a, 9)))
        a.AvatarChange(7, Shown(a, 7), 0);
}
void SuitTail(Actor& a) {
    SuitLook(a);
    if (g_pActorMgr) g_pActorMgr->CheckBigAvatar(&a, Shown(a, 1), Shown(a, 7), Shown(a, 9));
}

// A wardrobe item in use (look mode off) dresses the body again after the
// equipment changed, when its time-limited record gives it an appearance.
void WardrobeBodyTail(Actor& a) {
    const int32_t item = a.GetLookItemInUse();
    int32_t appearance = 0;
    if (a.GetWardrobeLookMode() != 0 || item == 0) return;
    // Both conditions count: without a record, or with appearance 0, the body drawn by the
    // equipment change stays.
    if (MessageFeatures().FindItemAppearance(item, appearance) && appearance != 0)
        a.ChangeBodyFromItemTable(7, item, 0, 0);
}

// The wardrobe item shown with the look mode off: its time-limited record
// decides. Appearance 1 keeps the clothes of layer 7; any other value makes
// the item the body; an item without a record changes nothing.
void ShowWardrobeItem(Actor& a, int32_t item) {
    int32_t appearance = 0;
    if (MessageFeatures().FindItemAppearance(item, appearance)) {
        if (appearance == 1) {
            // The worn clothes, not a look an earlier wardrobe item left shown.
            Store(a, 7, ItemId(a, 7));
            a.AvatarChange(7, ItemId(a, 7), 0);
        } else {
            Store(a, 7, item);
            a.ChangeBodyFromItemTable(7, item, 0, 0);
        }
    }
    // Set with or without a record, so an item outside these suits passes false here.
    a.ShowEffectWeaponA(IsEffectSuitA(item), item);
    a.ShowEffectWeaponB(IsEffectSuitB(item), item);
}

// Switches the effects of one slot on or off. Item 0 means taken off, and a negative item leaves
// the effects untouched.
void SoulEffects(Actor& a, int slot, int item, int look, int soul) {
    if (item < 0) return;
    const bool on = item > 0;
    // The soul goes before the look: soul 45 with look 12 picks 45, soul 0 picks 12. When the item
    // comes off, slots 0, 1, 2 and 7 test the soul itself instead of the pick.
    const int pick = soul >= 1 ? soul : look;
    switch (slot) {
    case 0:
        if (IsFaceSoulEffect(on ? pick : soul)) a.ShowFaceSoulEffect(on, pick, true);
        break;
    case 1:
        if (IsCapSoulEffect(on ? pick : soul)) a.ShowCapSoulEffect(on, pick, true);
        break;
    case 2:
        if (IsNeckRingEffect(on ? pick : soul)) a.ShowNeckRingEffect(on, pick, true);
        break;
    case 5:
        if (IsGloveSoulEffect(soul)) a.ShowGloveSoulEffect(on, soul, true);
        break;
    case 7:
        if (IsSpecialEquipLook(look)) a.ShowSuitEffect(on, look);
        if (IsSuitGlowItem(look)) a.ShowSuitGlow(on, look);
        if (IsClothSoulEffect(on ? pick : soul)) a.ShowClothSoulEffect(on, pick, true);
        break;
    case 8:
        if (IsShoeRingEffect(soul)) a.ShowShoeRingEffect(on, soul, true);
        break;
    case 9:
        if (IsWingSoulEffect(soul)) a.ShowWingSoulEffect(on, soul, true);
        break;
    default:
        break;
    }
    if (IsEffectSuitA(look)) a.ShowEffectWeaponA(on, look);
}

}  // namespace

void SetSpriteAction(AvatarSprite& sprite, int action) { sprite.SetAction(action); }

// Applies a suit look when layers 1, 7 and 9 together match one row of the table, whose columns
// are in that order. Shown looks 21858, 29599 and 28564 match the first row; if one of them
// differs, that row is passed over.
void CheckSuitPairLook(int mode, Actor& a) {
    if (mode != 0 && mode != 1) return;
    static const int32_t kSets[4][3] = {{21858, 29599, 28564}, {21857, 29598, 28564}, {29686, 29684, 29688}, {29687, 29685, 29688}};
    const int32_t s1 = Shown(a, 1), s7 = Shown(a, 7), s9 = Shown(a, 9);
    for (int i = 0; i < 4; ++i) {
        if (kSets[i][0] != s1 || kSets[i][1] != s7 || kSets[i][2] != s9) continue;
        // Mode 0 yields to a transformation, and for the first row also to state 39; mode 1
        // applies the suit regardless.
        if (mode == 0 && (a.IsTransformed() || (i == 0 && HasState(a, 39)))) return;
        if (g_pActorMgr) g_pActorMgr->ApplySuitLook(&a, s7, s1, Shown(a, 0), s9);
        return;
    }
}

// Fills the ids that LookChoice later falls back on when a layer has no wardrobe look.
void KeepEquipIds(PlayerActor& p, int slot, int32_t item, int32_t look, int32_t fallback) {
    int32_t* lookId = EquipLookId(p, slot);
    int32_t* itemId = EquipItemId(p, slot);
    // A slot without kept ids is not a look slot, so there is nothing to update.
    if (!lookId || !itemId) return;
    *itemId = item;
    if (item == 0) {
        *lookId = 0;
        return;
    }
    switch (slot) {
    case 0: *lookId = item >= 1 && look >= 1 ? look : item; break;
    // Item -1 with look 0 and fallback 900 keeps 900. Item 120 with look 350 keeps 350, or 120
    // when the avatar number of 350 is 1.
    case 3: *lookId = look < 1 ? (item < 0 ? fallback : item) : AvatarNumber(look) == 1 ? item : look; break;
    default: *lookId = look < 1 ? item : look; break;  // 1, 7 and 9: an item without a look is its own look
    }
}

// Reads 15 bytes: slot (1), signed item id (2), look, soul and fallback (4 each). The caller must
// provide them all, since no length is passed.
void EquipmentChange(Actor& a, const uint8_t* d, bool isMain) {
    if (!d) return;
    const int slot = d[0];
    const int item = static_cast<int16_t>(bytes::LoadLe16(d + 1));
    const int32_t look = I32(d + 3), soul = I32(d + 7), fallback = I32(d + 11);
    // A negative item id stands for the item given in the fallback.
    const int itemP = item < 0 ? fallback : item;
    if (a.IsPlayer()) static_cast<PlayerActor&>(a).SetEquipEffects(1, d, 15);
    SoulEffects(a, slot, item, look, soul);
    const bool both = item >= 1 && look >= 1;
    if (a.IsPlayer()) KeepEquipIds(static_cast<PlayerActor&>(a), slot, item, look, fallback);
    // The shown look is kept even when a state below holds back the drawing, so it is there when
    // looks are restored.
    switch (slot) {
    case 0: Store(a, 0, both ? look : item); break;
    case 1: Store(a, 1, item == 0 ? 0 : look < 1 ? item : look); break;
    case 3: Store(a, 3, item == 0 ? 0 : look < 1 ? itemP : AvatarNumber(look) == 1 ? item : look); break;
    case 4: Store(a, 4, item); break;
    case 7: Store(a, 7, item == 0 ? 0 : look > 0 ? look : item); break;
    case 9: Store(a, 9, item == 0 ? 0 : look < 1 ? item : look); break;
    default: break;
    }
    if (isMain) {
        RefreshPlayerLook();
        return;
    }
    const bool layered = slot == 0 || slot == 1 || slot == 3 || slot == 4 || slot == 7 || slot == 9;
    bool change = true;
    // In states 56 and 57 no look layer is redrawn, and in state 39 layers 1 and 7 are not; the
    // ids kept above still change.
    if (layered && (HasState(a, 56) || HasState(a, 57))) change = false;
    if (layered && HasState(a, 39) && (slot == 1 || slot == 7)) change = false;
    if (change) {
        int id = both ? look : itemP;
        const int wi = WardrobeIndex(slot);
        // A wardrobe look covers the worn item, so a change of equipment below it must not show
        // through.
        if (wi >= 0 && a.GetWardrobeLook(wi) != -1) id = a.GetWardrobeLook(wi);
        if (slot == 3) {
            a.AvatarChange(3, 0, 0);
            // Layer 3 draws the id only if it is a wardrobe item with a picture of its own;
            // otherwise the worn item or its fallback is shown.
            if (AvatarNumber(id) == 1 || !IsItemType(kItemTypeWardrobe, id)) id = itemP;
            Store(a, 3, id);
        } else {
            const int n = AvatarNumber(id);
            if (n == 1) id = item;
            else if (n < 0 && !both) id = 0;
            // A sent look without a description does not overwrite the kept one, and slot 4 keeps
            // the plain item stored above.
            if (!(both && n < 0) && slot != 4) Store(a, slot, id);
        }
        a.AvatarChange(slot, id, 0);
    }
    SuitTail(a);
    a.RefreshHairLayer(false);
    MessageFeatures().RefreshOtherPlayer(a.GetName());
    WardrobeBodyTail(a);
    State39Rule(a);
}

void WardrobeChange(Actor& a, const int32_t ids[5]) {
    // All five are set before the first LookChoice, which reads them back. The ids come in the
    // order of layers 1, 0, 7, 9, 3.
    for (int i = 0; i < 5; ++i) a.SetWardrobeItem(i, ids[i]);
    LookChoice(a, 1, false, false);
    LookChoice(a, 0, false, false);
    LookChoice(a, 7, true, false);
    LookChoice(a, 9, false, false);
    LookChoice(a, 3, false, false);
    SuitLook(a);
    // The big figure goes by the worn looks, not by the wardrobe's.
    if (g_pActorMgr) g_pActorMgr->CheckBigAvatar(&a, LookId(a, 1), LookId(a, 7), LookId(a, 9));
    MessageFeatures().RefreshOtherPlayer(a.GetName());
    WardrobeBodyTail(a);
    State39Rule(a);
}

void TransformFlag(Actor& a, bool on, bool isMain) {
    // Set before any drawing, so that a look refresh below already finds the new state.
    a.SetTransformed(on);
    // Off: the kept named effect shows again before the look is chosen.
    if (!on) a.ShowKeptNamedEffect();
    if (isMain) {
        if (on) a.SetAttachedEffect(false, "", 0);
        RefreshPlayerLook();
        return;
    }
    if (on) {
        a.ApplyTransformBody();
        a.SetAttachedEffect(false, "", 0);
    } else {
        // Replaces the transformed body with the wardrobe or worn look of layer 7.
        LookChoice(a, 7, true, false);
    }
}

void WardrobeLookMode(Actor& a, bool on, bool isMain) {
    a.SetWardrobeLookMode(on ? 1 : 0);
    // The mode is kept even when there is no item in use and so nothing to redraw.
    if (a.GetLookItemInUse() == 0) return;
    if (isMain) {
        RefreshPlayerLook();
        return;
    }
    if (on) {
        LookChoice(a, 7, true, true);
    } else {
        ShowWardrobeItem(a, a.GetLookItemInUse());
    }
    MessageFeatures().RefreshOtherPlayer(a.GetName());
    State39Rule(a);
}

void WardrobeItem(Actor& a, int32_t item, bool isMain) {
    a.SetLookItemInUse(item);
    // With the look mode on, the item is only remembered; WardrobeLookMode shows it once the mode
    // goes off.
    if (a.GetWardrobeLookMode() != 0) return;
    if (isMain) {
        RefreshPlayerLook();
        return;
    }
    if (item != 0) {
        ShowWardrobeItem(a, item);
    } else {
        // Without an item, layer 7 returns to the wardrobe look or the worn one, and both effects
        // follow that choice.
        LookChoice(a, 7, true, true);
    }
    MessageFeatures().RefreshOtherPlayer(a.GetName());
    State39Rule(a);
}

// Starts (op 1) or ends (any other op) an action that A shows for two while B is hidden. Either
// actor may be out of view, and each is handled without the other. The data must hold 49 bytes, as
// the file name takes bytes 17 to 48.
void PairAction(const uint8_t* d, CMainPlayer* mp) {
    if (!d || !g_pActorMgr) return;
    const int op = d[0];
    Actor* A = g_pActorMgr->FindActor(I32(d + 1));
    Actor* B = g_pActorMgr->FindActor(I32(d + 5));
    const int32_t action = I32(d + 13);
    char file[33] = {};
    std::memcpy(file, d + 17, 32);
    const bool mainInvolved = mp && (A == mp || B == mp);
    if (A) {
        std::string caption = B ? std::string(A->GetName()) + "  " + B->GetName() : std::string(A->GetName());
        // Cut to leave room for the terminator in the caption buffer.
        caption.resize(std::min<size_t>(caption.size(), Actor::kCaptionSize - 1));
        A->SetPairActionCaption(caption.c_str());
        char name[32] = {};
        g_pActorMgr->GetAvatarActionName(action, name, sizeof name);
        A->SetPairActionName(name);
    }
    if (op == 1) {
        if (A) {
            // The action's body stands for both actors, so the other layers are emptied. Only the
            // drawing changes: the stored looks stay for the end of the action.
            A->SetBodyTemplate(7, action);
            for (int part : {1, 3, 4, 9, 0}) A->AvatarChange(part, 0, 0);
            A->RefreshHairLayer(false);
            A->ShowPairActionCaption(true);
            if (file[0]) {
                // The server names a file of the effect folder: nothing else is opened.
                if (!IsBareFileName(file))
                    LogError("two-person action: effect file '%s' is not a bare name; not shown", file);
                else if (EffectMgr* fx = g_pGameData ? g_pGameData->effectMgr() : nullptr)
                    A->SetFormEffect(fx->CreateEffectObject(file, A->X(), A->Y(), 1, -1.0f, A->GetId()));
            }
            if (A == mp) mp->ChangeAction(14, true);
        }
        if (B) {
            // B is only hidden, not removed, and the end of the action shows it again.
            B->SetShown(false);
            if (B == mp) mp->ChangeAction(14, true);
        }
        if (mainInvolved) {
            mp->inPairAction = true;
            GameEvents().RaiseUiEvent(kUiOnSharedRide, "1");
        }
        return;
    }
    if (mainInvolved) mp->inPairAction = false;
    if (A) {
        // Draws the stored looks again, layer 7 first because it carries the body.
        for (int part : {7, 1, 3, 4, 9, 0}) A->AvatarChange(part, Shown(*A, part), 0);
        A->RefreshHairLayer(false);
        A->SetFormEffect(nullptr);
        A->ShowPairActionCaption(false);
        if (A == mp) {
            RefreshPlayerLook();
            mp->ChangeAction(0, true);
        } else {
            SuitTail(*A);
        }
        // Comes after the looks are restored, which would otherwise cover the transformed body.
        if (A->IsTransformed()) A->ApplyTransformBody();
    }
    if (B) {
        B->SetShown(true);
        if (B == mp) mp->ChangeAction(0, true);
    }
    if (mainInvolved) GameEvents().RaiseUiEvent(kUiOnSharedRide, "0");
}
