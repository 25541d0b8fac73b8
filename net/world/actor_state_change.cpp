// Server message 17: something visible about one actor changed. The trailing
// position is kept first; without a main player nothing else happens; an
// actor not in view takes only the tail codes 1039 and 1028; a dead actor
// takes only the early codes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/log.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_look_change.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/revive_options.h"
#include "net/world/world_message_features.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/client_info.h"
#include "world/effect/broadcast_ticker.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_event_args.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"
#include "uires/ui_event_ids.h"

namespace as = actor_state;

namespace {

constexpr int kD = as::kData;  // the change data starts here
constexpr int kHealEffectMs = 5000;  // a heal's glow fades after five seconds
constexpr int kWhite = static_cast<int>(0xFFFFFFFFu);  // b, g, r, a all 255

// One decoded message with what it refers to. The main player is never null here, since
// OnActorStateChange returns without one. The actor can be null, but only Tail ever sees it so.
struct Change {
    MsgBody b;
    int32_t id;
    int code;
    Actor* actor;
    CMainPlayer* mp;
    // The null test matters: an actor that is not in view must not pass for the main player.
    bool IsMain() const { return actor && actor == mp; }
    PlayerActor* Player() const { return actor && actor->IsPlayer() ? static_cast<PlayerActor*>(actor) : nullptr; }
};

EffectMgr* Effects() { return g_pGameData ? g_pGameData->effectMgr() : nullptr; }
void Hint(int n) {
    WorldNotices().ShowActionHint(n);
}

void AttachFile(Actor& a, const char* file, float durationMs) {
    EffectMgr* fx = Effects();
    if (!fx) return;
    // The effect is created at the actor's place and then attached to it. A missing effect manager
    // or a failed creation just shows nothing.
    if (EffectObject* e = fx->CreateEffectObject(file, a.X(), a.Y(), 0, -1.0f, 0)) {
        (void)durationMs;
        a.AttachEffect(e, 0, 0, true);
    }
}

void HealEffect(Actor& a, bool mana) {
    EffectMgr* fx = Effects();
    if (!fx) return;
    if (EffectObject* e = fx->CreateEffectByKind(mana ? 3 : 2, 0, a.X(), a.Y(), 0, -1.0f, 0)) {
        // Overrides the duration the effect was created with, so that the glow ends by itself.
        e->duration = kHealEffectMs;
        a.AttachEffect(e, 0, 0, true);
    }
}

bool HoldsItem(int id) { return g_pItemMgr && g_pItemMgr->LocateItem(id, nullptr, nullptr) > 0; }

// ---- early codes ----

void TeamChange(const Change& c) {
    PlayerActor* p = c.Player();
    if (!p || c.IsMain()) return;
    // The old team goes first, so an empty team name means that the player has left its team.
    p->SetTeam(nullptr);
    const std::string team = c.b.Text(kD, 31);
    if (team.empty()) return;
    auto t = std::make_unique<PlayerTeam>();
    std::snprintf(t->name, sizeof t->name, "%s", team.c_str());
    // The leader carries its team as its first member.
    if (c.b.Text(kD + 32, 32) == p->GetName()) t->AddMember(p->GetName(), PlayerTeam::kLeaderFlag);
    p->SetTeam(std::move(t));
}

// Bit 0 stands for the saved wing part and, for other players, also drives the suit pair look. The
// whole byte then goes to ApplySoulHideBits, for non-players too.
void SoulVisibility(const Change& c) {
    Actor& a = *c.actor;
    const uint8_t f = c.b.U8(kD);
    if (PlayerActor* p = c.Player()) {
        p->savedWingPart = f & 1;
        if (!c.IsMain()) CheckSuitPairLook(f & 1, a);
    }
    a.ApplySoulHideBits(f);
}

// ---- death and level up ----

void Death(const Change& c) {
    Actor& a = *c.actor;
    const uint32_t kind = a.GetKind();
    const int t = a.GetTypeId();
    // Monsters and pets of these three templates ignore the message altogether: no death event and
    // no hint.
    if ((kind == kActorMonster || kind == kActorPet) && (t == 3083 || t == 10744 || t == 5200)) return;
    a.HandleEvent(1, 0, 0);
    if (c.IsMain()) {
        WorldFeatures& f = Features();
        EvalUiScript("UI.children.gameui.UpdateReviveTimeDlg()");
        // The first matching place decides, so exactly one kind of revival applies. The ordinary
        // choices are offered only outside the arena and both kinds of battle.
        if (f.IsInArenaRoom()) {
            if (!f.IsArenaWatching()) g_pGameData->ShowMessageBox(118, "您需要选择退出竞技或是进行观战!", 0);
        } else if (f.IsInBattleFight()) {
            MessageFeatures().StartReviveCountdown();
        } else if (f.IsShanheInBattle()) {
            // The river battle revives its fighters itself.
        } else {
            OfferReviveChoices(true);
        }
    }
    // The data begins with an actor id. The hint shows when it is the main player's, whichever
    // actor died.
    if (c.mp && c.b.I32(kD) == c.mp->GetId()) Hint(1);
}

// A level with up to two hints; 0 marks an unused slot and is skipped when shown.
struct LevelHint {
    int level;
    int hints[2];
};
// Levels 10, 20 and 30 are absent because LevelUp handles them itself, with checks on held items.
// Levels without a row, such as 13, show no hint from here.
constexpr LevelHint kLevelHints[] = {
    {11, {42, 0}}, {12, {70, 0}}, {15, {71, 0}}, {16, {72, 0}}, {18, {73, 0}}, {21, {64, 75}}, {22, {76, 0}},
    {25, {77, 0}}, {26, {78, 0}}, {28, {79, 0}}, {31, {43, 0}}, {32, {81, 0}}, {33, {82, 0}}, {34, {83, 0}},
    {35, {65, 84}}, {36, {85, 0}}, {37, {86, 0}}, {38, {87, 0}}, {39, {88, 0}}, {40, {89, 0}}, {41, {90, 0}},
    {42, {91, 0}}, {43, {92, 0}}, {44, {93, 0}}, {45, {94, 0}}, {47, {95, 0}}, {49, {96, 0}}, {50, {97, 0}},
    {51, {44, 0}}, {55, {98, 0}},
};

// The effect plays for every actor. The main player then gets hints and refreshed task marks,
// while another player may get a new level and title.
void LevelUp(const Change& c) {
    Actor& a = *c.actor;
    AttachFile(a, "升级特效.eff", 0);
    if (c.IsMain()) {
        DispatchGameEvent(1241, 1, 0);
        GameEvents().RaiseUiEvent(kUiOnTeamCovenantMembers, "");
        Hint(3);
        // The main player's level comes from attribute 42, not from the message. This path does
        // not set it, so it must already be up to date for the right hints to show.
        const int level = a.Attrib().GetValue(42);
        if (level == 10) {
            if (HoldsItem(3636)) Hint(66);
            if (a.Attrib().GetValue(68) > 2) Hint(69);
            Hint(33);
        } else if (level == 20) {
            if (HoldsItem(3637)) Hint(67);
            Hint(74);
        } else if (level == 30) {
            if (HoldsItem(3638)) Hint(68);
            Hint(80);
        } else {
            // Level 21 shows hints 64 and 75, while level 11 shows only 42 as its second slot is
            // 0.
            for (const LevelHint& h : kLevelHints)
                if (h.level == level)
                    for (int n : h.hints)
                        if (n) Hint(n);
        }
        if (level % 10 == 0) BroadcastTicker::Instance().ClearKind1Messages();
        if (g_pActorMgr) g_pActorMgr->RefreshNpcTaskMarks();
        return;
    }
    const int32_t oldLevel = c.b.I32(kD), newLevel = c.b.I32(kD + 4);
    const int prof = a.GetProfession();
    PlayerActor* p = c.Player();
    // Only players of professions 6 to 10 whose level really changed go on. For all others neither
    // the level attribute nor the title is touched.
    if (!p || a.GetKind() != kActorPlayer || prof < 6 || prof > 10 || oldLevel == newLevel) return;
    a.Attrib().SetValue(42, newLevel);
    // The profession word in the title takes its advanced form.
    const std::string word = GetProfessionName(prof, 1), advanced = GetProfessionName(prof, 101);
    std::string title = p->GetTitleName();
    // The empty check is needed because searching for an empty string succeeds at position 0,
    // which would put the advanced word in front of the whole title. Only the first occurrence is
    // replaced.
    if (const size_t at = word.empty() ? std::string::npos : title.find(word); at != std::string::npos)
        title.replace(at, word.size(), advanced);
    // The title text was copied before this. With the id at 0, the title rests on the name set
    // next.
    p->SetTitleId(0);
    p->SetTitleName(title.c_str());
}

// ---- skill hits (code 1017) ----

void ApplySkillHits(Actor& caster, const Change& c) {
    namespace t = skill_target;
    // The target entries follow a 14-byte head: two coordinates of 4 bytes each, the skill id of 4
    // and the count of 2.
    constexpr int kTargets = kD + 14;
    PointXY point;
    point.x = c.b.I32(kD);
    point.y = c.b.I32(kD + 4);
    const int skill = c.b.I32(kD + 8);
    // The count from the message is limited twice, by the size of the hit array and by the number
    // of entries the body can hold from kTargets on, so a short message cannot cause reads past
    // its end.
    const int count = ClampCount(c.b.I16(kD + 12), skill_result::kMaxTargets, c.b.EntriesFrom(kTargets, t::kSize));
    Actor* hit[skill_result::kMaxTargets] = {};
    int nHit = 0;
    for (int i = 0; i < count; ++i) {
        const int at = kTargets + i * t::kSize;
        Actor* target = g_pActorMgr ? g_pActorMgr->FindActor(c.b.I32(at + t::kTargetId)) : nullptr;
        const int result = c.b.U8(at + t::kResult);
        const int percent = c.b.I8(at + t::kHpPercent);
        // A negative percentage leaves the target's life as it is. The main player is skipped too,
        // since its attributes hold real points that a percentage would overwrite.
        if (target && target != c.mp && percent >= 0) {
            // Life is stored as a share of 100: a percentage of 35 becomes attribute 33 = 35 with
            // a maximum of 100 in attribute 34.
            target->Attrib().SetValue(33, percent);
            target->Attrib().SetValue(34, 100);
            // Tells the interface that the life of the main player's current target changed, here
            // only while a land war is active.
            if (Features().IsLandWarActiveHere() && c.mp && c.mp->GetTargetId() == target->GetId())
                DispatchGameEvent(1314, GameEventArgs::Actor(static_cast<uint32_t>(target->GetId())));
        }
        // Some templates change their look with the life that remains, so the avatar is rebuilt
        // from the percentage. Results 3 and 4 leave it alone.
        if (target && result != 3 && result != 4 && (target->GetKind() == kActorMonster || target->GetKind() == kActorPet) &&
            IsLifeRatioTemplate(target->GetTypeId()))
            target->RebuildAvatarFromTemplate(MonsterLookForLife(target->GetTypeId(), percent, 100));
        const int hits = ClampCount(c.b.U8(at + t::kHitCount), t::kMaxHits, t::kMaxHits);
        // Summed in 64 bits, so that several large hits on one target cannot overflow.
        int64_t sum = 0;
        for (int h = 0; h < hits; ++h) {
            // One hit entry; its value starts at byte 1. A null entry is still passed on for
            // display but counts as 0 in the sum.
            const uint8_t* e = c.b.At(at + t::kHits + h * t::kHitSize, t::kHitSize);
            ShowHitNumbers(e, result, target, skill, &caster, h);
            const int32_t v = e ? bytes::LoadLeI32(e + 1) : 0;
            if (v > 0) sum += v;
        }
        // Only targets that took a positive total get the hit effect. With hits of 0 and 120 the
        // sum is 120 and the target is listed; with only zeros it is not.
        if (target && sum > 0 && nHit < skill_result::kMaxTargets) hit[nHit++] = target;
    }
    // Called even if no target was listed, as the skill's point is passed along as well. Unused
    // slots of the array are null.
    caster.PlayHitEffects(hit, nHit, point, skill, 0);
}

// ---- code 1036: damage numbers flying from a target to the actor ----

void FlyingDamage(const Change& c) {
    constexpr int kMaxEntries = 7;
    Actor* target = g_pActorMgr ? g_pActorMgr->FindActor(c.b.I32(kD)) : nullptr;
    if (!target) return;
    target->Attrib().SetValue(33, c.b.I8(kD + 46));
    target->Attrib().SetValue(34, 100);
    if (c.mp && c.mp->GetTargetId() == target->GetId()) DispatchGameEvent(1314, GameEventArgs::Actor(static_cast<uint32_t>(target->GetId())));
    EffectMgr* fx = Effects();
    // At most seven values are read, at offsets 7, 12 and so on up to 37, which stay clear of the
    // life percentage at 46.
    const int n = ClampCount(c.b.U8(kD + 5), kMaxEntries, kMaxEntries);
    for (int i = 0; fx && i < n; ++i) {
        const int32_t v = c.b.I32(kD + 7 + 5 * i);
        // Negated in 64 bits because the lowest int has no positive counterpart: -2147483648
        // becomes 2147483648 and is then cut to 2147483647 for display.
        const int64_t mag = v < 0 ? -static_cast<int64_t>(v) : v;
        // Negative values use number kind 0, others 4. The number starts 80 above the target's
        // position.
        fx->AddFlyingNumber(static_cast<int>(std::min<int64_t>(mag, INT32_MAX)), v < 0 ? 0 : 4, target->X(), target->Y() - 80,
                            c.actor->X(), c.actor->Y(), 0);
    }
}

// Runs before the life check in OnActorStateChange, so these changes reach dead actors too. A case
// added here must also be listed in IsEarlyCode, or it is never reached.
void Early(const Change& c) {
    Actor& a = *c.actor;
    switch (c.code) {
    case 1018: a.HandleEvent(2, 0, 0); break;
    case 1024: a.SetPkMode(c.b.I32(kD)); break;
    case 1025:
        if (PlayerActor* p = c.Player()) p->SetPkValue(c.b.I32(kD));
        break;
    case 1005: TeamChange(c); break;
    case 1051: TransformFlag(a, c.b.U8(kD) != 0, c.IsMain()); break;
    case 1053: WardrobeLookMode(a, c.b.U8(kD) != 0, c.IsMain()); break;
    case 1052: WardrobeItem(a, c.b.I32(kD + 1), c.IsMain()); break;
    case 1044: SoulVisibility(c); break;
    case 1015: EquipmentChange(a, c.b.At(kD, 15), c.IsMain()); break;
    // Five item ids of 4 bytes each, 20 bytes in all, applied together as one change.
    case 1046: {
        int32_t ids[5];
        for (int i = 0; i < 5; ++i) ids[i] = c.b.I32(kD + 4 * i);
        WardrobeChange(a, ids);
        break;
    }
    default: break;
    }
}

// Reached only by living actors and codes from 1000 up. Early codes arrive here as well and fall
// through to the default, which does nothing.
void MainSwitch(const Change& c) {
    Actor& a = *c.actor;
    PlayerActor* p = c.Player();
    EffectMgr* fx = Effects();
    switch (c.code) {
    case 1000: Death(c); break;
    case 1002: LevelUp(c); break;
    case 1003: {
        const int type = c.b.I16(kD);
        // Only hair attributes 57 and 41 are stored, forced into 1 to 8, so a value of 0 becomes 1
        // and 12 becomes 8. Any other type just redraws the hair.
        if (type == 57 || type == 41) a.Attrib().SetValue(type, std::clamp(c.b.I32(kD + 2), 1, 8));
        a.RefreshHairLayer(false);
        break;
    }
    case 1004: HealEffect(a, c.b.I16(kD) != 0); break;
    case 1008: {
        const int kind = c.b.U8(kD + 66), titleId = c.b.I16(kD + 64);
        if (p) {
            // The kind must be set before the name, since the name is chosen by asking the player
            // for its title kind. Kind 6 takes the name from an item instead of the message.
            p->SetTitleKind(kind);
            p->SetTitleId(titleId);
            p->SetTitleName(p->GetTitleKind() == 6 ? p->GetTitleItemName() : c.b.Text(kD, 32).c_str());
        }
        // A kind-4 title listed among the honour titles is kept as kind 7.
        MessageFeatures().SetTitleKind(kind == 4 && Features().IsHonorTitle(titleId) ? 7 : kind);
        if (p) {
            if (c.IsMain()) Hint(20);
            // A title change also closes a stall the player has open.
            if (p->GetStallState() == kStallOpen) p->SetStallState(0, "");
        }
        DispatchGameEvent(1124, 0, 0);
        break;
    }
    case 1009:
        if (p) {
            p->SetClanName(c.b.Text(kD, 48).c_str());
            p->SetFamilyIds(c.b.I32(kD + 48), c.b.I32(kD + 52), c.b.I8(kD + 56));
        }
        break;
    case 1010:
        if (p) p->SetMasterName(c.b.Text(kD, 32).c_str());
        DispatchGameEvent(1124, 0, 0);
        // The buddy panel shows the master among the game buddies.
        DispatchGameEvent(1277, MessageFeatures().BuddyCount(), 0);
        break;
    case 1011:
        // Ignored while the main player's marriage stands at state 16.
        if (c.mp->GetSpouseValue() != 16 && a.GetTypeId() != 31555 && fx)
            fx->SetNpcHeadIcon(a.GetId(), 3000, c.b.I16(kD), c.b.Text(kD + 2, 128).c_str(), c.mp && c.mp->GetPetId() == a.GetId(), 0);
        break;
    case 1013: {
        // The count is bounded by the list capacity and by the bytes received after the 2-byte
        // count, so every entry read below lies inside the message.
        const int count = ClampCount(c.b.I16(kD), kAttribListCapacity, c.b.EntriesFrom(kD + 2, kAttribChangeSize));
        if ((a.GetKind() == kActorMonster || a.GetKind() == kActorPet) && IsLifeRatioTemplate(a.GetTypeId())) {
            // An hp of -1 means the list held no life value, and the look stays as it is. Life
            // without a maximum is measured against 100. The search ends once two matching entries
            // were seen.
            int64_t hp = -1, maxHp = 100;
            int seen = 0;
            for (int i = 0; i < count && seen < 2; ++i) {
                const uint8_t* e = c.b.At(kD + 2 + i * kAttribChangeSize, kAttribChangeSize);
                const int type = static_cast<int16_t>(bytes::LoadLe16(e));
                if (type == 33) hp = bytes::LoadLeI32(e + 2), ++seen;
                if (type == 34) maxHp = bytes::LoadLeI32(e + 2), ++seen;
            }
            // The look is rebuilt from the values in the message, before the loop below writes
            // them into the attributes.
            if (hp >= 0) a.RebuildAvatarFromTemplate(MonsterLookForLife(a.GetTypeId(), hp, maxHp));
        }
        for (int i = 0; i < count; ++i) ApplyAttribChange(a, c.b.At(kD + 2 + i * kAttribChangeSize, kAttribChangeSize), true);
        // The player's own values (a hit's HP, a heal) show at once, as with an attribute list.
        if (c.IsMain() && count > 0) DispatchGameEvent(1124, 0, 0);
        break;
    }
    case 1014:
        if (p) {
            // The message works as a switch: a player whose stall is open has it closed, whatever
            // text the message holds. Otherwise the text becomes both the stall's and the shop's
            // name.
            if (p->GetStallState() == kStallOpen) {
                p->SetStallState(0, "");
            } else {
                p->SetStallState(kStallOpen, c.b.Text(kD, 32).c_str());
                p->SetShopName(c.b.Text(kD, 32).c_str());
                p->SetStallKind(c.b.U8(kD + 32) == 2 ? 1 : 2);
            }
        }
        break;
    case 1016: {
        const int prof = c.b.U8(kD);
        // One byte carries both professions: 0x61 gives profession 6 and base profession 1. The
        // effect test must come before SetProfession, as it compares the old profession with the
        // new one.
        if (!IsAdvancedProfession(a.GetProfession()) && IsAdvancedProfession(prof >> 4)) AttachFile(a, "飞升特效.eff", 0);
        a.SetProfession(prof >> 4);
        a.SetBaseProfession(prof & 15);
        if (c.IsMain()) {
            if (g_pSkillMgr) g_pSkillMgr->SetProfession(prof >> 4);
            DispatchGameEvent(1238, 0, 0);
        }
        break;
    }
    case 1017:
        if (c.IsMain()) c.mp->StartState138Timer();
        ApplySkillHits(a, c);
        break;
    // Only the bit of value 2 hides the actor: 2 and 3 hide it, 0 and 1 show it.
    case 1019: a.SetShown((c.b.U8(kD) & 2) == 0); break;
    case 1020: MountChange(a, c.b.At(kD, 15), c.IsMain()); break;
    case 1021:
        a.SetPassengerCount(c.b.U8(kD));
        a.SetName(c.b.Text(kD + 1, 32).c_str());
        break;
    case 1022: a.RebuildAvatarFromMonster(c.b.U16(kD), c.b.U8(kD + 2)); break;
    case 1023:
        // The caption goes to the monster named in the data, not to the message's own actor; other
        // kinds are ignored.
        if (Actor* other = g_pActorMgr ? g_pActorMgr->FindActor(c.b.I32(kD)) : nullptr)
            if (other->GetKind() == kActorMonster) static_cast<MonsterActor*>(other)->SetCaption(c.b.Text(kD + 4, 64).c_str());
        break;
    case 1026: AttachFile(a, "升级特效.eff", 0); break;
    case 1027: a.ShowDealingMark(c.b.I32(kD) != 0); break;
    case 1029: {
        // A player's timed action with a percentage is its gathering: the
        // name, the bar and the effect show it.
        if (p) {
            if (const uint8_t* data = c.b.At(kD, 7)) p->OnGatherMessage(data, 7);
            break;
        }
        // For actors other than players, 1 starts an action at 100, 2 clears it and 3 updates the
        // percentage while keeping the current kind. The percentage is a signed byte, so it is
        // clamped to 0 to 100.
        const int op = c.b.U8(kD);
        if (op == 1)
            a.SetProgressAction(c.b.U8(kD + 1), 100, c.b.I32(kD + 3));
        else if (op == 2)
            a.SetProgressAction(0, 0, 0);
        else if (op == 3)
            a.SetProgressAction(a.GetProgressKind(), std::clamp<int>(c.b.I8(kD + 2), 0, 100), c.b.I32(kD + 3));
        // The actor turns to whom it works on.
        if (Actor* other = g_pActorMgr ? g_pActorMgr->FindActor(c.b.I32(kD + 3)) : nullptr)
            if (other != &a) a.FaceToActor(*other);
        break;
    }
    case 1030: {
        const int32_t body = c.b.I32(kD);
        const int stall = p ? p->GetStallState() : 0;
        // The body template is left alone in stall states 10 and 11 and when part 7 is already
        // present. Otherwise the body is set and the listed parts are emptied, so nothing of the
        // former look covers it.
        if (stall != 10 && stall != 11 && !a.HasAvatarPart(7)) {
            a.SetBodyTemplate(7, body);
            for (int part : {1, 3, 4, 9, 0}) a.AvatarChange(part, 0, 0);
            a.RefreshHairLayer(false);
        }
        break;
    }
    case 1031: AttachFile(a, "TFX6001.eff", 0); break;
    case 1032: a.SetQuizState(c.b.U8(kD)); break;
    case 1033:
        if (p) {
            std::unique_ptr<TeamCovenant> covenant;
            // An id of 0 leaves the pointer empty, and passing it on removes the covenant the
            // player had.
            if (const int32_t id = c.b.I32(kD); id != 0) {
                covenant = std::make_unique<TeamCovenant>();
                covenant->InitById(id);
            }
            p->SetCovenant(std::move(covenant));
        }
        break;
    case 1034:
        // 64 bytes: an 8 x 8 block, 28 pixels apart, in white.
        if (const uint8_t* glyphs = c.b.At(kD + 2, 64); fx && glyphs) fx->ShowEffectPattern(glyphs, 8, 28, kWhite, a.GetId());
        break;
    case 1035:
        if (p) p->SetDisplayFlags(c.b.At(kD, 1));
        break;
    case 1036: FlyingDamage(c); break;
    case 1037:
        // Life arrives as a percentage, hence the maximum of 100. The target event is sent only if
        // the main player has this actor targeted.
        a.Attrib().SetValue(33, c.b.I8(kD));
        a.Attrib().SetValue(34, 100);
        if (c.mp && c.mp->GetTargetId() == a.GetId()) DispatchGameEvent(1314, GameEventArgs::Actor(static_cast<uint32_t>(a.GetId())));
        HealEffect(a, false);
        break;
    case 1038: {
        // Values 10 and 20 only play an effect and do not touch visibility. Among the rest, 16
        // hides the actor and every other value shows it.
        const int v = c.b.I16(kD);
        if (v == 10)
            AttachFile(a, "TFX9061.eff", 0);
        else if (v == 20)
            AttachFile(a, "TFX9062.eff", 0);
        else
            a.SetShown(v != 16);
        break;
    }
    // For a pet this replaces the actor, so the reference must not be used after the call.
    case 1040: RideForm(a, c.b.U8(kD), c.b.I32(kD + 1), c.IsMain()); break;
    case 1042: SharedMount(a, c.b.At(kD, 16), c.mp); break;
    case 1043: RidePose(a, c.b.U8(kD), c.mp); break;
    case 1045: PairAction(c.b.At(kD, 49), c.mp); break;
    case 1047:
        if (p) SetPlayerFootmark(*p, c.b.U8(kD), c.b.I32(kD + 1));
        break;
    case 1048:
        if (a.GetKind() == kActorPet) {
            PetGrowLooks grow;
            // A value of 1 shows the replacement monster if the record has one. Any other value,
            // or a record without one, restores the look of the pet's own template.
            if (Features().FindPetGrow(a.GetTypeId(), grow))
                a.RebuildAvatarFromMonster(c.b.U8(kD) == 1 && grow.replacementMonster ? grow.replacementMonster : a.GetTypeId(), 0);
        }
        break;
    default: break;
    }
}

// Runs even when the actor is dead or not in view, so nothing here may rely on it being there.
void Tail(const Change& c) {
    if (c.code == 1039) {
        // The pet's first display byte: its owner lets others see it.
        if (Actor* other = g_pActorMgr ? g_pActorMgr->FindActor(c.b.I32(kD)) : nullptr) other->SetNotHide(c.b.U8(kD + 4) != 0);
        DispatchGameEvent(1124, 0, 0);
    } else if (c.code == 1028) {
        const int32_t seconds = c.b.I32(kD + 4);
        // Without an actor in view the effect is played with id 0.
        MessageFeatures().PlayScreenEffectById(c.b.I32(kD), c.actor ? c.actor->GetId() : 0, SecondsToMs(seconds));
    }
}

// Must name the same codes as the switch in Early.
bool IsEarlyCode(int code) {
    switch (code) {
    case 1018: case 1024: case 1025: case 1005: case 1051: case 1053: case 1052: case 1044: case 1015: case 1046:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The message passes through up to three stages: early codes for any actor in view, then movement
// or MainSwitch for a living one, then Tail. The two early returns, for codes 1018 and 2, skip
// Tail.
void OnActorStateChange(const uint8_t* data, int length) {
    const MsgBody b(data, length);
    // Stored before the main player is checked, so the position is kept even when the rest of the
    // message is dropped.
    LastStateChangeX = b.I32(as::kX);
    LastStateChangeY = b.I32(as::kY);
    CMainPlayer* mp = g_pGameData ? g_pGameData->mainPlayer() : nullptr;
    if (!mp) return;
    const int32_t id = b.I32(as::kActorId);
    Change c{b, id, b.I16(as::kCode), g_pActorMgr ? g_pActorMgr->FindActor(id) : nullptr, mp};
    if (c.actor) {
        if (IsEarlyCode(c.code)) Early(c);
        if (c.code == 1018) return;
        // Checked after Early, so a change made there is already in effect. A dead actor goes
        // straight on to Tail.
        if (c.actor->GetLifeState() == kLifeAlive) {
            if (c.code < 1000) {
                const int32_t x = b.I32(kD), y = b.I32(kD + 4);
                // Coordinates of 0 and 0 mean that the message carries no position, and the actor
                // keeps its place and direction.
                if (x != 0 || y != 0) {
                    c.actor->SetPosition(ServerCoord(x), ServerCoord(y));
                    // The direction is sent halved to fit one byte: 45 stands for 90.
                    c.actor->SetDirection(static_cast<float>(b.U8(kD + 8) * 2));
                }
                // Code 2 sets action 2, while 0 and 1 return the actor to action 0. Other codes
                // below 1000 only move it.
                if (c.code == 0 || c.code == 1 || c.code == 2) {
                    const int action = c.code == 2 ? 2 : 0;
                    if (AvatarSprite* s = c.actor->GetSprite()) SetSpriteAction(*s, action);
                    // The main player also changes its action through its own method, on top of
                    // the sprite action set above for any actor.
                    if (c.IsMain()) mp->ChangeAction(action, true, 0, 0);
                    if (c.code == 2) return;
                }
            } else {
                MainSwitch(c);
            }
        }
    }
    Tail(c);
}
