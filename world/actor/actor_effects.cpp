// The named effect slots of an actor: soul effects of worn soul items, the
// necklace pair, suit glows, weapon effects, the trade mark and the named
// effect, with the seven hide switches and the placement every frame.
#include <cstdio>

#include "gfx/avatar_sprite.h"
#include "world/actor/actor.h"
#include "world/actor/actor_effects.h"
#include "world/actor/soul_effect_table.h"
#include "world/effect/effect_mgr.h"
#include "world/effect/timed_objects.h"
#include "world/item/item_mgr.h"

namespace {

constexpr int kLoopRepeat = 1;
constexpr int kTradeMarkFrameMs = 100;

// The hat soul's walking offsets by direction.
constexpr int kCapWalkOffset[8][2] = {{-14, 14}, {-16, 4}, {-14, -6}, {0, -14}, {14, -6}, {16, 4}, {14, 14}, {0, 16}};

// Makes the effect at the actor's present position and facing, tied to its id. Without an effect
// manager, or for a null or empty name, the result is null, so callers may pass on a missing file.
EffectObject* NewSlotEffect(const Actor& a, const char* file) {
    EffectMgr* mgr = EffectMgr::Instance();
    if (!mgr || !file || !*file) return nullptr;
    return mgr->CreateEffectObject(file, a.X(), a.Y(), kLoopRepeat, a.GetDirection(), a.GetId());
}

// Fills a slot with the file's effect; a refused effect leaves the slot empty.
void FillSlot(Actor& a, int slot, const char* file) { a.SetEffectSlot(slot, NewSlotEffect(a, file)); }

// The shared shape of the soul setters: the item id is kept, the effect shows
// unless the kind is hidden. `file` is the effect to show (null: none).
bool ShowSoul(Actor& a, SoulEffectState* soul, int slot, bool show, int itemId, bool keepId, const char* file) {
    if (!show) {
        if (soul && !keepId) soul->itemId = 0;
        a.ClearEffectSlot(slot);
        return false;
    }
    // The id is stored before the hidden test, so an item put on while its kind is hidden is
    // remembered and can appear once the kind is unhidden.
    if (soul) soul->itemId = itemId;
    if (soul && soul->hidden) {
        a.ClearEffectSlot(slot);
        return false;
    }
    if (file) FillSlot(a, slot, file);
    return true;
}

// The "TFX%d.eff" file of the table number; empty when the item has none.
struct TableFile {
    char name[32] = {};
    // Points into this object's own buffer, so the name is good only while the TableFile lives.
    const char* Get() const { return name[0] ? name : nullptr; }
};
// Number 605, for example, gives "TFX605.eff", while 0 leaves the buffer empty and Get() returns
// null. Any int fits, as the longest name takes 18 characters and the terminator.
TableFile SoulTableFile(int itemId) {
    TableFile f;
    const int n = GetSoulEffectNumber(itemId);
    if (n != 0) std::snprintf(f.name, sizeof f.name, "TFX%d.eff", n);
    return f;
}

// The position is set before the tick, so the object advances at its new place. Null stands for an
// empty slot and is skipped, which lets the frame update loop over slots without testing them.
void Place(TimedSceneObject* o, int x, int y, int ms) {
    if (!o) return;
    o->x = x;
    o->y = y;
    o->Tick(ms);
}

void PlaceTurned(TimedSceneObject* o, int x, int y, int direction, int ms) {
    if (!o) return;
    if (auto* e = dynamic_cast<EffectObject*>(o)) e->SetDirection(direction);
    Place(o, x, y, ms);
}

// Without a sprite the action is 0, which UpdateEffectSlots takes as not walking and which hides
// weapon effect A.
int SpriteAction(const Actor& a) {
    const AvatarSprite* s = a.GetSprite();
    return s ? s->GetCurrentAction() : 0;
}

}  // namespace

// ---- soul setters ----

bool Actor::ShowGloveSoulEffect(bool show, int itemId, bool keepId) {
    // The temporary TableFile lives until the whole call expression ends, so the name stays valid
    // while ShowSoul uses it. The wing, shoe and cloth setters rely on the same rule.
    return ShowSoul(*this, &souls_[kSoulGlove], kSlotGloveSoul, show, itemId, keepId, SoulTableFile(itemId).Get());
}

bool Actor::ShowWingSoulEffect(bool show, int itemId, bool keepId) {
    return ShowSoul(*this, &souls_[kSoulBack], kSlotBackSoul, show, itemId, keepId, SoulTableFile(itemId).Get());
}

bool Actor::ShowShoeRingEffect(bool show, int itemId, bool keepId) {
    return ShowSoul(*this, &souls_[kSoulShoe], kSlotShoeSoul, show, itemId, keepId, SoulTableFile(itemId).Get());
}

bool Actor::ShowClothSoulEffect(bool show, int itemId, bool keepId) {
    return ShowSoul(*this, &souls_[kSoulCloth], kSlotClothSoul, show, itemId, keepId, SoulTableFile(itemId).Get());
}

// The look soul keeps its id in lookSoulItem_ instead of souls_ and has no hidden flag here, so it
// repeats the steps of ShowSoul without the hide test.
bool Actor::ShowLookSoulEffect(bool show, int itemId, bool keepId) {
    if (!show) {
        if (!keepId) lookSoulItem_ = 0;
        ClearEffectSlot(kSlotLookSoul);
        return false;
    }
    lookSoulItem_ = itemId;
    // The file name lives in the table file's buffer: kept for the call.
    const TableFile table = SoulTableFile(itemId);
    if (const char* file = table.Get()) FillSlot(*this, kSlotLookSoul, file);
    return true;
}

bool Actor::ShowFaceSoulEffect(bool show, int itemId, bool keepId) {
    return ShowSoul(*this, &souls_[kSoulFace], kSlotFaceSoul, show, itemId, keepId, FaceSoulEffectFile(itemId));
}

bool Actor::ShowCapSoulEffect(bool show, int itemId, bool keepId) {
    return ShowSoul(*this, &souls_[kSoulCap], kSlotCapSoul, show, itemId, keepId, CapSoulEffectFile(itemId));
}

// Drives two slots from one soul state. ShowSoul handles the id and the standing effect; the
// walking slot must then follow the same show and hidden conditions, or the pair would come apart.
bool Actor::ShowNeckRingEffect(bool show, int itemId, bool keepId) {
    SoulEffectState& soul = souls_[kSoulNeck];
    const char* standing = nullptr;
    const char* walking = nullptr;
    const bool known = NeckRingEffectFiles(itemId, standing, walking);
    const bool shown = ShowSoul(*this, &soul, kSlotNeckStand, show, itemId, keepId, known ? standing : nullptr);
    if (!show || soul.hidden)
        ClearEffectSlot(kSlotNeckWalk);
    else if (known)
        FillSlot(*this, kSlotNeckWalk, walking);
    return shown;
}

// ---- hide switches: the item id survives hiding ----

void Actor::SetShoeRingHidden(bool hidden) {
    // The flag is set first because ShowSoul reads it. The 0 passed while hiding is not stored,
    // since show is false and keepId true. With item 500 stored, hiding clears the slot but leaves
    // 500, and unhiding asks for 500 again. The other six switches work the same way.
    souls_[kSoulShoe].hidden = hidden;
    souls_[kSoulShoe].hideValue = hidden ? 1 : 0;
    ShowShoeRingEffect(!hidden, hidden ? 0 : souls_[kSoulShoe].itemId, true);
}
void Actor::SetGloveSoulHidden(bool hidden) {
    souls_[kSoulGlove].hidden = hidden;
    souls_[kSoulGlove].hideValue = hidden ? 1 : 0;
    ShowGloveSoulEffect(!hidden, hidden ? 0 : souls_[kSoulGlove].itemId, true);
}
void Actor::SetWingSoulHidden(bool hidden) {
    souls_[kSoulBack].hidden = hidden;
    souls_[kSoulBack].hideValue = hidden ? 1 : 0;
    ShowWingSoulEffect(!hidden, hidden ? 0 : souls_[kSoulBack].itemId, true);
}
void Actor::SetCapSoulHidden(bool hidden) {
    souls_[kSoulCap].hidden = hidden;
    souls_[kSoulCap].hideValue = hidden ? 1 : 0;
    ShowCapSoulEffect(!hidden, hidden ? 0 : souls_[kSoulCap].itemId, true);
}
void Actor::SetFaceSoulHidden(bool hidden) {
    souls_[kSoulFace].hidden = hidden;
    souls_[kSoulFace].hideValue = hidden ? 1 : 0;
    ShowFaceSoulEffect(!hidden, hidden ? 0 : souls_[kSoulFace].itemId, true);
}
void Actor::SetNeckRingHidden(bool hidden) {
    souls_[kSoulNeck].hidden = hidden;
    souls_[kSoulNeck].hideValue = hidden ? 1 : 0;
    ShowNeckRingEffect(!hidden, hidden ? 0 : souls_[kSoulNeck].itemId, true);
}
void Actor::SetClothSoulHidden(bool hidden) {
    souls_[kSoulCloth].hidden = hidden;
    souls_[kSoulCloth].hideValue = hidden ? 1 : 0;
    ShowClothSoulEffect(!hidden, hidden ? 0 : souls_[kSoulCloth].itemId, true);
}

// A set bit hides its kind and a clear bit shows it from the stored id; bit 0x01 is not read. Bits
// 0x24, for example, hide the glove (0x04) and the necklace (0x20) and switch the other five on.
void Actor::ApplySoulHideBits(uint8_t bits) {
    SetGloveSoulHidden(bits & 0x04);
    SetWingSoulHidden(bits & 0x08);
    SetShoeRingHidden(bits & 0x02);
    SetNeckRingHidden(bits & 0x20);
    SetFaceSoulHidden(bits & 0x40);
    SetCapSoulHidden(bits & 0x10);
    SetClothSoulHidden(bits & 0x80);
}

// ---- other looks ----

bool Actor::ShowSuitGlow(bool show, int itemId) {
    if (!show) {
        ClearEffectSlot(kSlotSuitGlow);
        return false;
    }
    if (const char* file = SuitGlowEffectFile(itemId)) FillSlot(*this, kSlotSuitGlow, file);
    return true;
}

bool Actor::ShowSuitEffect(bool show, int itemId) {
    if (!show) {
        ClearEffectSlot(kSlotSuit);
        return false;
    }
    const char* file = SuitEffectFile(itemId);
    // Returns false with the slot untouched; ShowWornSoulEffects then switches the kind off unless
    // another worn item showed it.
    if (!file) return false;
    FillSlot(*this, kSlotSuit, file);
    return true;
}

bool Actor::ShowNpcSuitEffect(bool show, int npcId) {
    if (!show) {
        ClearEffectSlot(kSlotSuitB);
        return false;
    }
    const char* file = NpcSuitEffectFile(npcId);
    if (!file) return false;
    FillSlot(*this, kSlotSuitB, file);
    // Unlike the suit setters above, this reports whether the effect was really made, so a refused
    // one gives false.
    return GetEffectSlot(kSlotSuitB) != nullptr;
}

void Actor::ShowEffectWeaponA(bool show, int) {
    if (!show) {
        ClearEffectSlot(kSlotWeaponAFront);
        ClearEffectSlot(kSlotWeaponABack);
        return;
    }
    // A filled slot is left alone, so repeated calls do not start the effect over. Both halves are
    // made here, and UpdateEffectSlots picks the one that shows.
    if (!GetEffectSlot(kSlotWeaponAFront)) FillSlot(*this, kSlotWeaponAFront, "TFX9605.eff");
    if (!GetEffectSlot(kSlotWeaponABack)) FillSlot(*this, kSlotWeaponABack, "TFX9607.eff");
}

void Actor::ShowEffectWeaponB(bool show, int) {
    if (!show) {
        ClearEffectSlot(kSlotWeaponB);
        return;
    }
    if (!GetEffectSlot(kSlotWeaponB)) FillSlot(*this, kSlotWeaponB, "TFX9606.eff");
}

void Actor::SetAttachedEffect(bool show, const char* file, int value) {
    // Clearing first means that a null or empty name also removes the old effect, and that a
    // failed creation does not leave it behind.
    ClearEffectSlot(kSlotNamed);
    if (!show || !file || !*file) return;
    EffectObject* e = NewSlotEffect(*this, file);
    if (e) e->SetEffectValue(value);
    SetEffectSlot(kSlotNamed, e);
}

void Actor::ShowDealingMark(bool show) {
    // Cleared before the manager is tested, so the mark can be taken off even when there is no
    // effect manager.
    ClearEffectSlot(kSlotTradeMark);
    EffectMgr* mgr = EffectMgr::Instance();
    if (!show || !mgr) return;
    SetEffectSlot(kSlotTradeMark, mgr->CreateImageObject("res\\effect\\dealing.gsa", X(), Y(), kTradeMarkFrameMs));
}

// ---- every frame ----

void Actor::UpdateEffectSlots(int ms) {
    // Most actors wear no effect at all: nothing to place or animate.
    if (!filledSlots_ && !formEffect_) return;
    const int x = X(), y = Y();
    // The octant must lie within 0 to 7, since it indexes the eight rows of kCapWalkOffset without
    // a check.
    const int d = SoulDirection(GetDirection());
    const int action = SpriteAction(*this);
    const bool walking = action == 1;

    for (int slot : {kSlotSuit, kSlotSuitGlow, kSlotLookSoul, kSlotFaceSoul, kSlotNamed, kSlotSuitB})
        Place(GetEffectSlot(slot), x, y, ms);
    Place(formEffect_.get(), x, y, ms);
    for (int slot : {kSlotGloveSoul, kSlotBackSoul, kSlotShoeSoul, kSlotClothSoul})
        PlaceTurned(GetEffectSlot(slot), x, y, d + 1, ms);

    if (TimedSceneObject* cap = GetEffectSlot(kSlotCapSoul)) {
        // For an actor at (100, 200) walking in octant 2 the offset is (-14, -6), so the effect
        // goes to (86, 194) and is turned to direction 3. In any other action it sits at the
        // actor's own position.
        const int ox = walking ? kCapWalkOffset[d][0] : 0;
        const int oy = walking ? kCapWalkOffset[d][1] : 0;
        PlaceTurned(cap, x + ox, y + oy, d + 1, ms);
    }

    // The necklace shows one of its pair: the walking one while walking.
    TimedSceneObject* neckUsed = GetEffectSlot(walking ? kSlotNeckWalk : kSlotNeckStand);
    // The unused one is moved along but not ticked, so it is already in place when the actor
    // starts or stops walking.
    TimedSceneObject* neckOther = GetEffectSlot(walking ? kSlotNeckStand : kSlotNeckWalk);
    if (neckOther) {
        neckOther->x = x;
        neckOther->y = y;
        neckOther->shown = false;
    }
    if (neckUsed) {
        neckUsed->shown = true;
        PlaceTurned(neckUsed, x, y, d + 1, ms);
    }

    TimedSceneObject* front = GetEffectSlot(kSlotWeaponAFront);
    TimedSceneObject* back = GetEffectSlot(kSlotWeaponABack);
    // Actions 0, 2 and 12 hide both halves. In other actions the octant chooses front or back, and
    // the hidden half is neither moved nor ticked.
    const bool weaponAHidden = action == 0 || action == 2 || action == 12;
    if (front) front->shown = !weaponAHidden && WeaponAFrontShown(d);
    if (back) back->shown = !weaponAHidden && !WeaponAFrontShown(d);
    for (TimedSceneObject* w : {front, back})
        if (w && w->shown) PlaceTurned(w, x, y, d + 1, ms);

    if (TimedSceneObject* b = GetEffectSlot(kSlotWeaponB)) {
        b->shown = action != 12;
        if (b->shown) Place(b, x, y, ms);
    }

    // The trade mark and the gathering effect animate here; the update places
    // them on the head and under the feet once the walk has moved the actor.
    if (TimedSceneObject* mark = GetEffectSlot(kSlotTradeMark)) mark->Tick(ms);
    if (TimedSceneObject* gather = GetEffectSlot(kSlotGathering)) gather->Tick(ms);
}

// ---- the worn items' effects ----

namespace {

// A kind: whether an id of a worn item calls for it, and its setter.
struct WornEffectKind {
    bool (*matches)(int id);
    bool (*show)(Actor& a, bool show, int id, bool keepId);
    bool byLook;  // the look id is asked, not the item id
};

// These wrappers give the member setters one common signature, so that the table can hold them as
// plain function pointers.
bool WornGlove(Actor& a, bool s, int id, bool k) { return a.ShowGloveSoulEffect(s, id, k); }
bool WornWing(Actor& a, bool s, int id, bool k) { return a.ShowWingSoulEffect(s, id, k); }
bool WornCap(Actor& a, bool s, int id, bool k) { return a.ShowCapSoulEffect(s, id, k); }
bool WornNeck(Actor& a, bool s, int id, bool k) { return a.ShowNeckRingEffect(s, id, k); }
bool WornShoe(Actor& a, bool s, int id, bool k) { return a.ShowShoeRingEffect(s, id, k); }
bool WornCloth(Actor& a, bool s, int id, bool k) { return a.ShowClothSoulEffect(s, id, k); }
bool WornFace(Actor& a, bool s, int id, bool k) { return a.ShowFaceSoulEffect(s, id, k); }
bool WornLookSoul(Actor& a, bool s, int id, bool k) { return a.ShowLookSoulEffect(s, id, k); }
bool WornSuit(Actor& a, bool s, int id, bool) { return a.ShowSuitEffect(s, id); }
// The weapon setter returns nothing, so the requested state is the result and a matching item
// counts as shown.
bool WornPairA(Actor& a, bool s, int id, bool) {
    a.ShowEffectWeaponA(s, id);
    return s;
}
bool WornGlow(Actor& a, bool s, int id, bool) { return a.ShowSuitGlow(s, id); }

const WornEffectKind kWornKinds[] = {
    {IsGloveSoulEffect, WornGlove, false}, {IsWingSoulEffect, WornWing, false}, {IsCapSoulEffect, WornCap, false},
    {IsNeckRingEffect, WornNeck, false},   {IsShoeRingEffect, WornShoe, false}, {IsClothSoulEffect, WornCloth, false},
    {IsFaceSoulEffect, WornFace, false},   {IsLookSoulEffect, WornLookSoul, true}, {IsSpecialEquipLook, WornSuit, false},
    {IsEffectSuitA, WornPairA, false},     {IsSuitGlowItem, WornGlow, false},
};

}  // namespace

void ShowWornSoulEffects(Actor& actor, const std::vector<WornItemIds>& worn) {
    for (const WornEffectKind& k : kWornKinds) {
        bool matched = false, shown = false;
        for (const WornItemIds& w : worn) {
            const int32_t id = k.byLook ? w.look : w.item;
            if (id <= 0 || !k.matches(id)) continue;
            matched = true;
            // The setter stands before the || so that it runs for each matching item even when an
            // earlier one has shown. keepId does not matter here, as the setters read it only when
            // switching off.
            shown = k.show(actor, true, id, true) || shown;
        }
        // Here matched serves as keepId. A hidden kind shows nothing but keeps the id just stored,
        // while a kind without a matching item has its soul id reset to 0, so a later unhide
        // cannot bring back an item that was taken off.
        if (!shown) k.show(actor, false, 0, matched);
    }
}
