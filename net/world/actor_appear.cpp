// Server message 4: an actor comes into view. The kind picks the actor class
// and its template; the kind's record fills names, attributes, looks, team,
// stall and title.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_look_change.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/world_message_features.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_effects.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/soul_effect_table.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/item/item_quality.h"
#include "world/player/equip_slots.h"
#include "world/player/main_player.h"
#include "world/world_features.h"
#include "world/world_sound.h"
#include "uires/ui_event_ids.h"

namespace aa = actor_appear;

namespace {

// Server actor kinds.
enum : int { kKindPlayer = 1, kKindMonster = 2, kKindNpc = 3, kKindDrop = 4, kKindPet = 5 };
// Takes the place of a negative drop template, both for the actor in OnActorAppear and for its
// item id in ShowDrop, so the two agree.
constexpr int kUnknownDropTemplate = 3385;
constexpr int kPlayersForHint = 20;
// Size of the table of shown looks; equipment kinds 0 to 17 can be stored.
constexpr int kEquipKinds = 18;

// The weapon look of a player's equipment block: the first slot-7 entry's
// look id, else its item id; 0 without one.
int WeaponLookTemplate(const MsgBody& b) {
    const int n = ClampCount(b.U8(aa::kEquipCount), aa::kMaxEquips, aa::kMaxEquips);
    for (int i = 0; i < n; ++i) {
        // An entry holds the kind byte, the item id at +1 and the look id at +5;
        // ShowPlayerEquipment reads the same layout.
        const int at = aa::kEquips + i * aa::kEquipSize;
        if (b.U8(at) != 7) continue;
        const int32_t look = b.I32(at + 5);
        return look > 0 ? look : b.I32(at + 1);
    }
    return 0;
}

void ShowNpc(Actor& a, const MsgBody& b) {
    const std::string name = b.Text(aa::kNpcName, 32);
    if (!name.empty()) a.SetName(name.c_str());
    // Holds because OnActorAppear comes here just for actors it created as kActorNpc; the other
    // Show functions rely on their class in the same way.
    auto& npc = static_cast<NpcActor&>(a);
    const int marks = ClampCount(b.U8(aa::kMarkCount), aa::kMaxMarks, aa::kMaxMarks);
    for (int i = 0; i < marks; ++i) {
        const int32_t v = b.I32(aa::kMarks + 4 * i);
        // One number carries two meanings: 25 adds mark 25, while 10025 updates mark 25. The
        // offset must come off before the update.
        if (v < 10000)
            npc.AddTaskMark(v);
        else
            npc.UpdateTaskMark(v - 10000);
    }
    const int32_t seconds = b.I32(aa::kNpcTimer);
    npc.SetTimer(SecondsToMs(seconds));
    npc.SetWeddingFlag(b.U8(aa::kNpcTimerByte));
}

// The order counts: default values, then the life byte, then the attribute list, and only then the
// look that depends on life. The actor must already stand at its position, as the effects and the
// ground mark use it.
void ShowMonster(Actor& a, const MsgBody& b, int templateId) {
    CRPGAttrib& at = a.Attrib();
    at.SetValue(33, 100);
    at.SetValue(34, 100);
    at.SetValue(42, b.U8(aa::kMonsterLevel));
    const int life = b.I8(aa::kMonsterLife);
    // A byte of -1 means no life was given and leaves the default of 100 set above.
    if (life != -1) at.SetValue(33, life);
    ApplyAttribChangeList(a, b, aa::kMonsterAttribs, b.U8(aa::kMonsterAttribCount), aa::kMaxAttribs);
    // Reads attribute 33 back instead of using the life byte, so that a change made by the list
    // above counts too.
    if (IsLifeRatioTemplate(templateId))
        a.RebuildAvatarFromTemplate(MonsterLookForLife(templateId, at.GetValue(33), 100));
    // Without game data the effects are skipped and the rest of the monster is still filled in.
    EffectMgr* fx = g_pGameData ? g_pGameData->effectMgr() : nullptr;
    const int effect = b.U8(aa::kMonsterEffect);
    if (fx && effect == 2) {
        fx->AddEffect("TFX303.eff", a.X(), a.Y(), -1.0f);
        // The first effect stays at the spot; this one is tied to the actor's id and attached to
        // it, if it could be created.
        if (EffectObject* e = fx->CreateEffectObject("TFX304.eff", a.X(), a.Y(), 0, -1.0f, a.GetId()))
            a.AttachEffect(e, 500, 0, true);
    } else if (fx && effect == 1) {
        fx->AddEffect(EffectMgr::EffectFileByKind(4, 0).c_str(), a.X(), a.Y(), -1.0f);
    }
    auto& m = static_cast<MonsterActor&>(a);
    const std::string caption = b.Text(aa::kMonsterText1, 32);
    // An empty text leaves the caption as it is; the suffix below follows the same rule.
    if (!caption.empty()) m.SetCaption(caption.c_str());
    const std::string suffix = b.Text(aa::kMonsterText2, 32);
    if (!suffix.empty()) m.SetNameSuffix(suffix.c_str());
    Actor::AppearValues& kept = a.Appear();
    kept.keptByte = b.U8(aa::kMonsterByte);
    kept.value1 = b.I32(aa::kMonsterValue1);
    kept.value2 = b.I32(aa::kMonsterValue2);
    // Pairs with the call that passes false in OnActorAppear, which frees this ground when the
    // monster is sent again.
    MarkMonsterGround(a, templateId, true);
}

// Shared by single pets and pet groups: name, level, raised head and ride form are set for both,
// then a group gets its bodies and leaves before the special-pet step.
void ShowPet(Actor& a, const MsgBody& b, bool group, int templateId) {
    const std::string name = b.Text(aa::kPetName, aa::kPetNameSize);
    if (!name.empty()) a.SetName(name.c_str());
    a.Attrib().SetValue(42, b.U8(aa::kPetLevel));
    a.SetRaisedHead(b.U8(aa::kPetElite) != 0);
    auto& pet = static_cast<PetActor&>(a);
    pet.SetRideForm(b.U8(aa::kPetRideForm));
    if (group) {
        // The body template is mapped from the group's own, and the byte is held to 16, so 20 sent
        // gives 16.
        static_cast<PetGroupActor&>(a).CreateBodies(MapPetGroupBodyTemplate(templateId), std::clamp<int>(b.U8(aa::kPetGroupByte), 0, 16));
        WorldPlayMusicCue(kPetMusicCue, kPetMusicMs);  // a pet group brings its music
        return;
    }
    std::string caption;
    if (MessageFeatures().FindSpecialPet(templateId, caption)) {
        // The caption found for the template is passed on only when the flag byte is exactly 1;
        // otherwise the pet is still marked, with an empty text.
        pet.SetSpecial(b.U8(aa::kPetSecondFlag) != 0, b.U8(aa::kPetCaptionFlag) == 1 ? caption.c_str() : "");
        DispatchGameEvent(1124, 0, 0);
    }
}

void ShowDrop(Actor& a, const MsgBody& b) {
    auto& d = static_cast<DropActor&>(a);
    const std::string owner = b.Text(aa::kDropName, 32);
    const int32_t protect = b.I16(aa::kDropProtect);
    // The first argument is 1 only with both an owner id and a name. The name and the protection
    // time are passed on in either case.
    d.SetOwner(b.I32(aa::kDropOwner) != 0 && !owner.empty() ? 1 : 0, owner.c_str(), SecondsToMs(protect));
    const int32_t item = b.I32(aa::kDropTemplate);
    // Zero does not reach this line, as OnActorAppear turns away a template of 0; only negative
    // ids need replacing.
    d.SetItemId(item < 0 ? kUnknownDropTemplate : item);
    // Entries {flag byte, item id u16}: a hole is filled when both are set.
    d.SetQuality(HoleQuality(b.U8(aa::kDropStackFlag) == 1, b.U8(aa::kDropEntryCount), [&](int i) {
        const int at = aa::kDropEntries + i * aa::kDropEntrySize;
        return b.U8(at) != 0 && b.U16(at + 1) != 0;
    }));
}

// Works in two steps: the entries are first gathered by kind, then the looks are put on from the
// table. When a kind comes twice, the later entry is the one shown, while worn keeps both.
void ShowPlayerEquipment(PlayerActor& p, const MsgBody& b) {
    const int n = ClampCount(b.U8(aa::kEquipCount), aa::kMaxEquips, aa::kMaxEquips);
    int32_t shown[kEquipKinds] = {};
    std::vector<WornItemIds> worn;
    // Clears the kept ids first, so a slot the record does not name is left empty and not with its
    // former item.
    for (int slot : kEquipLookSlots) KeepEquipIds(p, slot, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const int at = aa::kEquips + i * aa::kEquipSize;
        const int kind = b.U8(at);
        // A kind of 18 or more would index past the end of shown.
        if (kind >= kEquipKinds) continue;
        const int32_t item = b.I32(at + 1), look = b.I32(at + 5);
        // A look replaces the item only when both are positive: item 500 with look 900 shows 900,
        // with look 0 it shows 500, and item 0 with look 900 shows 0.
        shown[kind] = item > 0 && look > 0 ? look : item;
        KeepEquipIds(p, kind, item, look, item);
        worn.push_back({item, look});
    }
    // The souls and effects the items call for, as on the player's own
    // equipment; a kind the record's bits hide keeps its item unshown.
    ShowWornSoulEffects(p, worn);
    for (int slot : kEquipLookSlots) {
        *SavedEquipLook(p, slot) = shown[slot];
        // An empty slot still has its saved look set to 0 above, but no look is put on.
        if (shown[slot] > 0) p.AvatarChange(slot, shown[slot], 0);
    }
    p.ShowEffectWeaponA(IsEffectSuitA(shown[7]), shown[7]);
    if (g_pActorMgr) {
        // When no suit look applies, the kind-7 look is put on by itself, if there is one.
        if (!g_pActorMgr->ApplySuitLook(&p, shown[7], shown[1], shown[0], shown[9]) && shown[7] > 0) p.AvatarChange(7, shown[7], 0);
        g_pActorMgr->CheckBigAvatar(&p, shown[1], shown[7], shown[9]);
    }
    p.RefreshHairLayer(false);
}

// Fills a player from its record. Names are set before the team and the caption that read them,
// and equipment comes late because the mount check needs the state before and after it.
void ShowPlayer(PlayerActor& p, const MsgBody& b) {
    const int prof = b.U8(aa::kProfession);
    // Two values share the byte: 0x31 gives profession 3 and base profession 1.
    p.SetProfession(prof >> 4);
    p.SetBaseProfession(prof & 15);
    // Reduced to 0 or 1 just as OnActorAppear does when it picks the body, so the gender and the
    // body agree.
    p.SetGender(b.U8(aa::kGender) % 2);
    p.SetName(b.Text(aa::kName, 32).c_str());
    p.SetMasterName(b.Text(aa::kMasterName, 32).c_str());
    p.SetPreName(b.Text(aa::kNamePrefix, 32).c_str());
    Actor::AppearValues& kept = p.Appear();
    kept.value1 = b.I32(aa::kValue1);
    kept.value2 = b.I32(aa::kValue2);
    kept.keptByte = b.U8(aa::kKeptByte);
    kept.keptInt = b.I32(aa::kKeptInt);
    const uint8_t options = b.U8(aa::kOptions);
    p.SetTransformed(options & 1);
    p.ApplySoulHideBits(options);
    CRPGAttrib& at = p.Attrib();
    at.SetValue(42, b.I16(aa::kLevel));
    at.SetValue(133, b.I16(aa::kAttrib133));
    // The old team and covenant go; the record names the new ones.
    p.ReleaseTeam();
    if (const int32_t covenant = b.I32(aa::kCovenantId)) {
        auto c = std::make_unique<TeamCovenant>();
        c->InitById(covenant);
        p.SetCovenant(std::move(c));
    }
    // A negative percentage becomes 0 here, unlike a monster's, where -1 means that none was sent.
    at.SetValue(33, std::max<int>(b.I8(aa::kHpPercent), 0));
    at.SetValue(34, 100);
    const uint8_t flags = b.U8(aa::kFlags);
    if (flags & 1) p.HandleEvent(3, p.GetId(), 0);
    p.SetClanName(b.Text(aa::kClanName, 48).c_str());
    // Byte 7318 names the footprint record, the i32 after it the trail's owner.
    SetPlayerFootmark(p, b.U8(aa::kRecordKind), b.I32(aa::kRecordValue));
    // A named team is made, with the actor as its leader when flagged.
    const std::string team = b.Text(aa::kTeamName, 32);
    // An empty name means no team, and the one released above is not replaced.
    if (!team.empty()) {
        PlayerTeamMember leader;
        std::snprintf(leader.name, sizeof leader.name, "%s", p.GetName());
        leader.id = p.GetId();
        leader.flag = PlayerTeam::kLeaderFlag;
        if (flags & 0x20)
            p.SetTeamFromList(&leader, 1);
        else
            p.SetTeamFromList(nullptr, 0);
        // Tested because the list calls above are not assumed to have made a team; the name is cut
        // to fit its buffer.
        if (PlayerTeam* t = p.GetTeam()) {
            std::snprintf(t->name, sizeof t->name, "%s", team.c_str());
            t->valid = true;
            // A leader tells how many its team holds (never more than a team can).
            if (flags & 0x20) t->declaredCount = std::min<int>(b.U8(aa::kTeamCount), PlayerTeam::kCapacity);
        }
    }
    // Bit 2 sits the player down; a stall (bit 4) sits it behind its goods.
    if (flags & 0x04)
        if (AvatarSprite* s = p.GetSprite()) s->SetAction(kActionSit);
    if (flags & 0x10) {
        p.SetStallState(kStallOpen, b.Text(aa::kShopName, 32).c_str());
        // Bit 0x40 has a meaning only together with the stall bit: 0x50 gives kind 2 and 0x10
        // gives kind 1.
        p.SetStallKind(flags & 0x40 ? 2 : 1);
        if (AvatarSprite* s = p.GetSprite()) s->SetAction(kActionSit);
    }
    if (b.I32(aa::kDealing) != 0) p.ShowDealingMark(true);
    const CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    const uint8_t vis = b.U8(aa::kVisibility);
    // While the main player's CanNotHide holds, everyone is shown. Otherwise bit 2 hides the
    // player: a byte of 3 hides it and also sets its own can-not-hide mark below.
    p.SetShown(mp && mp->CanNotHide() ? true : (vis & 2) == 0);
    p.SetCanNotHide(vis & 1);
    ApplyAttribChangeList(p, b, aa::kAttribs, b.U8(aa::kAttribCount), aa::kMaxAttribs);
    kept.keptByte2 = b.U8(aa::kKeptByte2);
    kept.keptValue = b.I16(aa::kKeptValue);
    // Without a pointer the kept bytes stay as they were. The copy takes the destination's size,
    // so kExtraSize must not be smaller than that.
    if (const uint8_t* extra = b.At(aa::kExtra, aa::kExtraSize)) std::memcpy(kept.extra, extra, sizeof kept.extra);
    // Must be read before the equipment is shown, which can change part 7; the same test
    // afterwards tells whether the mount state changed.
    const bool hadMount = p.HasAvatarPart(7) && p.GetMountId() != 0;
    ShowPlayerEquipment(p, b);
    p.SetPairActionCaption(PlayerCaption(p.GetTitleName(), p.GetName()).c_str());
    const bool hasMount = p.HasAvatarPart(7) && p.GetMountId() != 0;
    // Raised on a change only: "1" when a mount is now there, "2" when it is gone.
    if (hadMount != hasMount) {
        GameEvents().RaiseUiEvent(kUiOnRidePassenger, hasMount ? "1" : "2");
        GameEvents().RaiseUiEvent(kUiOnRideDriver, hasMount ? "1" : "2");
    }
}

}  // namespace

// Class and template are settled first, so a refused record returns before the actor in view is
// touched. Then the actor is created, the values common to all classes are set, and the Show
// function of its class fills in the rest.
void OnActorAppear(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    if (!g_pActorMgr) return;
    const int32_t id = b.I32(aa::kActorId);
    const int kind = b.I16(aa::kKind);
    int cls = -1, templateId = 0, rideForm = 0;
    switch (kind) {
    case kKindPlayer:
        cls = kActorPlayer;
        templateId = GetBodyTemplateForItem(b.U8(aa::kGender) % 2, WeaponLookTemplate(b));
        // A weapon whose look names no body still shows the player in the plain body.
        if (templateId <= 0) templateId = GetBodyTemplateForItem(b.U8(aa::kGender) % 2, 0);
        break;
    case kKindMonster:
        cls = kActorMonster;
        templateId = b.I32(aa::kMonsterTemplate);
        break;
    case kKindNpc:
        cls = kActorNpc;
        templateId = b.I32(aa::kNpcTemplate);
        break;
    case kKindDrop:
        cls = kActorDrop;
        templateId = b.I32(aa::kDropTemplate);
        if (templateId < 0) templateId = kUnknownDropTemplate;
        break;
    case kKindPet:
        templateId = b.I32(aa::kPetTemplate);
        // The record has one pet kind; the template decides between a single pet and a group.
        cls = IsPetGroupTemplate(templateId) ? kActorPetGroup : kActorPet;
        rideForm = b.U8(aa::kPetRideForm);
        // Asked for single pets only; groups are not subject to this refusal.
        if (cls == kActorPet && MessageFeatures().RefusesPetActor(templateId)) return;
        break;
    default:
        LogError("actor %d of unknown kind %d; not shown", id, kind);
        return;
    }
    // Covers every class. A negative drop template was replaced above, so a drop ends here only
    // with 0.
    if (templateId <= 0) return;
    // At the pets-in-view limit no new pet is made; one already in view is replaced as any actor.
    if ((cls == kActorPet || cls == kActorPetGroup) && !g_pActorMgr->CanShowMorePets()) {
        // An id already held by a pet or a pet group may go on, as it is replaced and not added;
        // an unknown id, or one held by another class, ends here.
        const Actor* old = g_pActorMgr->FindActor(id);
        if (!old || (old->GetKind() != kActorPet && old->GetKind() != kActorPetGroup)) return;
    }
    // A monster sent again replaces the one in view: its old ground is freed.
    if (const Actor* old = g_pActorMgr->FindActor(id); old && old->GetKind() == kActorMonster)
        MarkMonsterGround(*old, old->GetTypeId(), false);
    // Comes after the old ground is freed, because that step reads the old actor's type and place.
    Actor* a = g_pActorMgr->CreateActor(id, cls, templateId, 0, rideForm);
    if (!a) return;
    // Checked on each arrival, not just a player's, and after the creation, so a new player is
    // already counted.
    if (g_pActorMgr->CountPlayers() >= kPlayersForHint && g_pGameData) WorldNotices().ShowActionHint(24);
    if (cls != kActorPet && cls != kActorPetGroup) a->SetBattleSide(static_cast<int16_t>(b.U8(aa::kCamp)));
    // A monster's camp decides whether the player's own side may strike it.
    if (cls == kActorMonster) static_cast<MonsterActor*>(a)->SetCamp(b.U8(aa::kCamp));
    a->SetInView(true);
    // Must come before the Show functions: ShowMonster places its effects at the actor's X and Y.
    a->SetPosition(ServerCoord(b.I32(aa::kX)), ServerCoord(b.I32(aa::kY)));
    // The byte carries half the direction: 45 gives 90.
    a->SetDirection(static_cast<float>(b.U8(aa::kFacing) * 2));
    switch (cls) {
    case kActorNpc: ShowNpc(*a, b); break;
    case kActorMonster: ShowMonster(*a, b, templateId); break;
    case kActorPet: ShowPet(*a, b, false, templateId); break;
    case kActorPetGroup: ShowPet(*a, b, true, templateId); break;
    case kActorDrop: ShowDrop(*a, b); break;
    case kActorPlayer: ShowPlayer(static_cast<PlayerActor&>(*a), b); break;
    default: break;
    }
}
