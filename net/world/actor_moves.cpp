// Server messages that move actors, show their skills and hits, take them
// out of view and change their small states (5, 6, 7, 15, 16, 39, 40, 41,
// 113, 114, 115).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "core/log.h"
#include "net/requests/player_requests.h"
#include "net/requests/trade_requests.h"
#include "net/world/actor_handlers.h"
#include "net/world/actor_msg_common.h"
#include "net/world/actor_msg_layout.h"
#include "net/world/actor_npc_interact.h"
#include "net/world/skill_log_row.h"
#include "net/world/world_message_features.h"
#include "ui/widget/ui_glue.h"
#include "world/actor/actor.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/player_actor.h"
#include "world/actor/player_team.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/game_event_args.h"
#include "world/game_util.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "voice/voice_talk.h"
#include "world/skill/skill_mgr.h"
#include "world/world_features.h"
#include "world/world_requests.h"
#include "world/world_sound.h"
#include "world/player/equip_slots.h"
#include "world/actor/actor_template.h"
#include "world/actor/actor_template_view.h"
#include "gfx/avatar_sprite.h"
#include "uires/ui_event_ids.h"

namespace {

// Reads past what arrived give 0.
MsgBody Body(const uint8_t* data, int length, int) { return MsgBody(data, length); }

// Null until the game data exists, so handlers check it before use.
CMainPlayer* Main() { return g_pGameData ? g_pGameData->mainPlayer() : nullptr; }
// Id 0 means no actor. A missing manager and an unknown id also give null, so callers need just
// one check.
Actor* Find(int32_t id) { return g_pActorMgr && id != 0 ? g_pActorMgr->FindActor(id) : nullptr; }
EffectMgr* Effects() { return g_pGameData ? g_pGameData->effectMgr() : nullptr; }

// Returns only the part of the path that arrived. With 30 bytes, a path at 12 and a size of 64,
// the span holds 18 bytes; a body that ends before the path gives an empty span.
std::span<const uint8_t> PathBytes(const MsgBody& b, int at, int size) {
    const int n = std::clamp(b.size() - at, 0, size);
    const uint8_t* p = b.At(at, n);
    return p && n > 0 ? std::span<const uint8_t>(p, static_cast<size_t>(n)) : std::span<const uint8_t>();
}

// The skill record's kind byte: 1 is the instant kind.
bool IsInstantSkill(int skillId) {
    // An unknown skill, or id 0, counts as not instant.
    if (!g_pSkillMgr || skillId <= 0) return false;
    CSkill* s = g_pSkillMgr->FindSkill(skillId);
    return s && s->s.kind == 1;
}

}  // namespace

// Moves the main player or, with the pet flag set, the player's pet.
void OnSelfMove(const uint8_t* data, int length) {
    namespace m = self_move;
    const MsgBody b = Body(data, length, m::kBodySize);
    CMainPlayer* mp = Main();
    if (!mp) return;
    Actor* mover = mp;
    if (b.U8(m::kPetFlag)) {
        mover = Find(mp->GetPetId());
        // A pet that is not in view has nothing to move; the message must not fall through to the
        // player.
        if (!mover) return;
    } else {
        // Only the player's own walk carries the sequence number on; a pet's move leaves it
        // unchanged.
        mp->SetMoveSequence(b.I32(m::kSequence));
    }
    ApplyMoveMsg(*mover, b.U8(m::kKind), PathBytes(b, m::kPath, m::kPathSize), ServerCoord(b.I32(m::kValue1)), ServerCoord(b.I32(m::kValue2)));
}

void OnOtherActorMove(const uint8_t* data, int length) {
    namespace m = actor_move;
    const MsgBody b = Body(data, length, m::kBodySize);
    Actor* a = Find(b.I32(m::kActorId));
    if (!a) return;
    const int speed = b.I16(m::kSpeed);
    CMainPlayer* mp = Main();
    if (a == mp) {
        // The speed is taken even when the walk below is skipped, so it is right once control
        // returns.
        mp->SetStoredSpeed(speed, 0);
        // The own walk is not replayed while the avatar is locked.
        if (mp->HasLostControl()) return;
    } else {
        a->Attrib().SetValue(27, speed);
        a->Attrib().SetValue(28, 0);
        // The old path must end first, or the actor would still be following it when the new move
        // is applied.
        a->StopPath();
    }
    ApplyMoveMsg(*a, b.U8(m::kKind), PathBytes(b, m::kPath, m::kPathSize), ServerCoord(b.I32(m::kValue1)), ServerCoord(b.I32(m::kValue2)));
}

void OnActorDisappear(const uint8_t* data, int length) {
    namespace m = actor_leave;
    const MsgBody b = Body(data, length, m::kBodySize);
    const int32_t id = b.I32(m::kActorId);
    // Done before the actor is looked up, so the NPC window closes even if the actor is already
    // gone.
    if (g_pGameData) {
        NpcInteract& n = g_pGameData->npcInteract();
        if (n.npcId == id && n.state != 0) {
            if (n.state == 3) {
                // Only the low byte of the parameter is compared: 0x0120 has the low byte 0x20,
                // which is 32, and cancels the sale.
                if ((n.param & 0xFF) == 32) CmdCancelShopSale();
                MessageFeatures().ResetRepairMode();
                GameEvents().RaiseUiEvent(kUiOnNpcShop, "0");
            }
            CloseNpcInteract();
        }
    }
    CMainPlayer* mp = Main();
    Actor* a = Find(id);
    if (!mp || !a) return;
    if (a->GetKind() == kActorMonster) MarkMonsterGround(*a, a->GetTypeId(), false);
    // The effect is placed where the actor stands, so it must be added before the actor handles
    // its leaving.
    if (b.I32(m::kVanish) != 0)
        if (EffectMgr* fx = Effects()) fx->AddEffect(EffectMgr::EffectFileByKind(4, 0).c_str(), a->X(), a->Y(), -1.0f);
    // The main player may show the effect but is not taken out of view here.
    if (a == mp) return;
    // A target that left can no longer be followed, so the walk stops together with the targeting.
    if (mp->GetTargetId() == id) {
        mp->ClearTarget();
        mp->StopMoving();
    }
    if (mp->GetPetId() == id) mp->SetPetActor(0);
    // The pet group's music plays on for the ones still in view.
    if (a->GetKind() == kActorPetGroup) WorldPlayMusicCue(kPetMusicCue, kPetMusicMs);
    // Comes last because the steps above still read the actor's kind and position.
    a->HandleEvent(4, 0, 0);
}

// Shows a cast. The caster must be in view; the target may be missing, and then the point sent by
// the server is used.
void OnActorCast(const uint8_t* data, int length) {
    namespace m = actor_cast;
    const MsgBody b = Body(data, length, m::kBodySize);
    const int32_t seq = b.I32(m::kSequence), casterId = b.I32(m::kCasterId), targetId = b.I32(m::kTargetId);
    const int skill = b.U16(m::kSkillId);
    CMainPlayer* mp = Main();
    // With neither caster nor target, the sequence field is compared with an actor id, and the
    // main player gets event 10 only if it is its own.
    if (casterId == 0 && targetId == 0) {
        if (mp && mp->GetId() == seq) mp->HandleEvent(10, 0, 0);
        return;
    }
    Actor* caster = Find(casterId);
    Actor* target = Find(targetId);
    if (!caster) return;
    PointXY point;
    point.x = b.I32(m::kX);
    point.y = b.I32(m::kY);
    // The target's place on this client wins over the sent point, so that the effect meets the
    // actor as drawn.
    if (target) point = target->GetPosition();
    // A negative sequence plays the effects alone, without attack action, turning or a reaction of
    // the target.
    if (seq < 0 && skill) {
        caster->PlaySkillEffects(skill, 3, target ? &target : nullptr, target ? 1 : 0, point, 0);
        caster->PlaySkillEffects(skill, 1, target ? &target : nullptr, target ? 1 : 0, point, 0);
        return;
    }
    if (caster == mp && Features().IsArenaWatching()) Features().SetCoolDownRemaining(skill, 0);
    caster->PlayAttackAction(target, point, skill, b.U8(m::kOption));
    caster->FaceTo(point.x, point.y);
    // A target that is walking and is not a player is left alone, so that its walk is not broken;
    // players react in any case.
    if (target && (target->IsPlayer() || !target->IsWalking())) target->HandleEvent(5, casterId, 0);
    // Only for skills that are not instant; for instant ones OnSkillResult makes the same change
    // when the result arrives.
    if (caster == mp && !IsInstantSkill(skill)) mp->ChangeAction(0, true);
}

void OnActorDash(const uint8_t* data, int length) {
    namespace m = actor_dash;
    // The clock correction below comes before all the returns, so it counts even when the dash
    // itself is refused or its mover is unknown.
    const MsgBody b = Body(data, length, m::kBodySize);
    // The dash carries the server's clock correction (ms) for the time stamps.
    GetServerClock().Adjust(b.I32(m::kClockCorrection));
    const int skill = b.U16(m::kSkillId);
    CMainPlayer* mp = Main();
    // Skill 0 carries no dash; the main player only gets event 10, as in the empty case of
    // OnActorCast.
    if (skill == 0) {
        if (mp) mp->HandleEvent(10, 0, 0);
        return;
    }
    Actor* mover = Find(b.I32(m::kMoverId));
    if (!mover) return;
    Actor* target = Find(b.I32(m::kTargetId));
    PointXY point;
    point.x = b.I32(m::kX);
    point.y = b.I32(m::kY);
    if (target) point = target->GetPosition();
    // The option is fixed here, while OnActorCast takes it from the message.
    mover->PlayAttackAction(target, point, skill, 1800);
    mover->FaceTo(point.x, point.y);
}

// Shows one hit over the target with number, sound and reaction. The entry must hold five bytes,
// kind and then value; index is the place of the hit in its series and matters only for skill
// 32030.
void ShowHitNumbers(const uint8_t* hit, int result, Actor* target, int skillId, Actor* attacker, int index) {
    if (!hit || !target) return;
    EffectMgr* fx = Effects();
    const int kind = hit[0];
    const int32_t value = bytes::LoadLeI32(hit + 1);
    CMainPlayer* mp = Main();
    // A value of 0 is no damage: kinds 3 and 4 have their own effect, other kinds show the miss
    // mark. No sound or reaction follows.
    if (value == 0) {
        if (!fx) return;
        const char* pair = kind == 3 ? "TFX328_30.eff" : kind == 4 ? "TFX330_30.eff" : nullptr;
        if (pair) {
            fx->AddEffect(pair, target->X(), target->Y() - 200, -1.0f);
            fx->AddEffect(pair, target->X(), target->Y() - 200, -1.0f);
        } else {
            fx->AddMissMark(target->X(), target->Y() - 80, 0);
        }
        return;
    }
    if (value < 0) return;
    // A plain attack is one by the main player without a skill and with hit kind 0; it has sounds
    // by weapon and its own number style.
    const bool plainMainAttack = attacker && attacker == mp && kind == 0 && skillId == 0;
    if (plainMainAttack) {
        static const struct {
            int weapon, sound;
        } kSounds[] = {{0, 1260}, {1, 1265}, {4, 1263}, {8, 1264}, {16, 1266}, {32, 1261}};
        // The sound for weapon types outside the table: type 8 plays 1264, type 2 stays at 1262.
        int sound = 1262;
        const int weapon = g_pItemMgr ? g_pItemMgr->GetWeaponEquipType() : 0;
        for (const auto& s : kSounds)
            if (s.weapon == weapon) sound = s.sound;
        WorldPlaySound(sound, 1, 1.0f);
    } else if (attacker == mp && mp) {
        WorldPlaySound(1267, 1, 1.0f);
    }
    // Kinds 1 and 2 and plain attacks take style 4. Otherwise a positive result adds 1 and a
    // foreign attacker adds 2: our skill with result 1 gives 1, an enemy's hit with result 0 gives
    // 2, with result 1 it gives 3.
    int style;
    if (kind == 1 || kind == 2 || plainMainAttack) {
        style = 4;
    } else {
        style = result > 0 ? 1 : 0;
        // A monster of our battle camp counts as our side, but only while we have a camp;
        // otherwise camp 0 would match any monster of side 0.
        const bool ownSide = attacker && (attacker == mp || (attacker->GetKind() == kActorMonster && Features().GetBattleCamp() != 0 &&
                                                             attacker->GetBattleSide() == Features().GetBattleCamp()));
        if (!ownSide) style += 2;
    }
    if (fx) {
        if (skillId == 32030) {
            static const int kDelays[4] = {0, 300, 500, 600};
            RandomGenerator& rng = ActorMsgRandom();
            // Spreads the start of the numbers so that a series does not overlap. For draws of 0
            // or more, dx is 0 to 90 and dy 0 to 40, so the start lies 40 left to 50 right of the
            // target.
            const int dx = rng.Next() % 10 * 10, dy = rng.Next() % 5 * 10;
            // The delay grows with the index: 0, 300, 500, 600 and 600 for later hits. The clamp
            // keeps the index inside the table.
            fx->AddFlyingNumber(value, style, target->X() - dx + 50, target->Y() - dy, target->X(), target->Y(), kDelays[std::clamp(index, 0, 3)]);
        } else {
            fx->AddFlyingNumber(value, style, target->X(), target->Y() - 80, target->X(), target->Y() - 80, 0);
        }
    }
    // Only hits of kind 0 make the target react and count as auto-combat damage; other kinds just
    // show their number.
    if (kind == 0) {
        target->HandleEvent(5, attacker ? attacker->GetId() : 0, 0);
        MessageFeatures().CountAutoCombatDamage(value);
    }
}

namespace {

// The main player's combat attributes the fight log keeps, in its order.
constexpr int kFightLogAttribs[FightLogEntry::kAttribs] = {42, 33, 35, 34, 36, 15, 31, 29};

// One target of a skill result for the fight log: its first three damage
// values; a positive first value is a hit, three values summing to zero a
// miss (a block or a dodge, results 3 and 4, is neither).
void AddFightLogTarget(FightLogEntry& log, const MsgBody& b, int at) {
    namespace t = skill_target;
    FightLogEntry::Target target;
    target.actorId = b.I32(at + t::kTargetId);
    target.result = b.U8(at + t::kResult);
    const int hits = ClampCount(b.U8(at + t::kHitCount), t::kMaxHits, t::kMaxHits);
    // 64 bits, since three 32-bit values can overflow an int.
    int64_t sum = 0;
    for (int h = 0; h < FightLogEntry::kValues; ++h) {
        // Values past the sent hit count are stored as 0. The +1 steps over the kind byte of the
        // hit entry.
        target.values[h] = h < hits ? b.I32(at + t::kHits + h * t::kHitSize + 1) : 0;
        sum += target.values[h];
    }
    // Values 0, 40, 0 count as neither: the first is not positive, yet the sum is 40.
    if (target.values[0] > 0)
        ++log.hits;
    else if (sum == 0 && target.result != 3 && target.result != 4)
        ++log.misses;
    log.targets.push_back(target);
}

}  // namespace

// Handles the result of a skill: shows the hits on each target, updates their life, plays the
// skill's effects and writes the fight log. Nothing happens without a main player, who is taken as
// the attacker.
void OnSkillResult(const uint8_t* data, int length) {
    namespace m = skill_result;
    namespace t = skill_target;
    const MsgBody b = Body(data, length, m::kBodySize);
    CMainPlayer* mp = Main();
    if (!mp) return;
    const int skill = b.U16(m::kSkillId);
    if (b.I32(m::kSequence) == 0) mp->SetPendingSkill(skill);
    // Limited both by the table size and by the entries that fit in the body. The first limit also
    // keeps the writes to found inside the array.
    const int count = ClampCount(b.U8(m::kCount), m::kMaxTargets, b.EntriesFrom(m::kTargets, t::kSize));
    Actor* found[m::kMaxTargets] = {};
    int nFound = 0;
    FightLogEntry log;
    log.skillId = skill;
    for (int i = 0; i < FightLogEntry::kAttribs; ++i) log.attribs[i] = mp->Attrib().GetValue(kFightLogAttribs[i]);
    for (int i = 0; i < count; ++i) {
        const int at = m::kTargets + i * t::kSize;
        // Logged before the lookup, so the log also has targets that are not in view.
        AddFightLogTarget(log, b, at);
        Actor* a = Find(b.I32(at + t::kTargetId));
        if (!a) continue;
        found[nFound++] = a;
        const int result = b.U8(at + t::kResult);
        // Result 2 shows no numbers, but the life value below still applies.
        if (result != 2) {
            const int hits = ClampCount(b.U8(at + t::kHitCount), t::kMaxHits, t::kMaxHits);
            for (int h = 0; h < hits; ++h) ShowHitNumbers(b.At(at + t::kHits + h * t::kHitSize, t::kHitSize), result, a, skill, mp, h);
        }
        // Read as signed: a negative value means that no life is given, and the target keeps what
        // it shows.
        const int life = b.I8(at + t::kHpPercent);
        if (life < 0) continue;
        const uint32_t k = a->GetKind();
        // Some templates change their look with the remaining life; the look is chosen anew from
        // the percentage.
        if ((k == kActorMonster || k == kActorNpc || k == kActorPet) && a->GetTemplate() && IsLifeRatioTemplate(a->GetTypeId()))
            a->RebuildAvatarFromTemplate(MonsterLookForLife(a->GetTypeId(), life, 100));
        if (a != mp) {
            // Other actors' life is kept as a share of 100: life 35 sets attribute 33 to 35 and 34
            // to 100. The main player is left out, because its real values would be overwritten.
            a->Attrib().SetValue(34, 100);
            a->Attrib().SetValue(33, life);
        }
        // Raised after the attributes are set, so that listeners read the new life.
        if (mp->GetTargetId() == a->GetId()) DispatchGameEvent(1314, GameEventArgs::Actor(static_cast<uint32_t>(a->GetId())));
    }
    if (skill <= 0 || IsInstantSkill(skill)) mp->ChangeAction(0, true);
    if (b.I32(m::kSequence) != -1) {
        PointXY point = mp->GetPosition();
        // The effect goes to the first target in view, or stays at the player when none was found.
        if (nFound > 0) point = found[0]->GetPosition();
        mp->PlaySkillEffects(skill, IsInstantSkill(skill) ? 1 : 5, found, nFound, point, 0);
    }
    WriteSkillLogRow(*mp, log);
    MessageFeatures().AddFightLog(log);
}

void OnActorActionChange(const uint8_t* data, int length) {
    namespace m = actor_action;
    const MsgBody b = Body(data, length, m::kBodySize);
    Actor* a = Find(b.I32(m::kActorId));
    // The check must come before the cast below, since only players have a stall state.
    if (!a || !a->IsPlayer()) return;
    auto* p = static_cast<PlayerActor*>(a);
    // Read before SetStallState replaces it, because the change between the two decides about the
    // looks.
    const int old = p->GetStallState();
    const int state = b.U8(m::kState);
    p->SetStallState(state, b.Text(m::kStallText, 32).c_str());
    const bool riding = p->States().HasState(39), coRiding = p->States().HasState(56) || p->States().HasState(57);
    const bool wasStall = old == 10 || old == 11, isStall = state == 10 || state == 11;
    // Stall states suspend the looks of state 39 (see State39Rule), so the looks are rebuilt on
    // entering or leaving a stall. A change from 0 to 10 does this, one from 10 to 11 does not.
    if ((riding || coRiding) && wasStall != isStall) p->RestoreLooks();
    // The server's action for the player (a stall, a pose) holds the player in
    // action 11 until it ends with state 0.
    if (a == Main()) {
        if (state != 0) WorldNotices().ShowActionHint(35);
        Main()->SetAction(state != 0 ? 11 : 0);
    }
}

void OnTeamMemberValue(const uint8_t* data, int length) {
    namespace m = team_member_value;
    const MsgBody b = Body(data, length, m::kBodySize);
    CMainPlayer* mp = Main();
    if (b.U8(m::kSkip) || !mp) return;
    const std::string name = b.Text(m::kName, 32);
    PlayerTeam* team = mp->GetTeam();
    const int32_t value = b.I32(m::kValue);
    // Ends for our own name, without a team, or when the team does not take the value, so the
    // voice steps below run only for another member whose value was stored.
    if (name == mp->GetName() || !team || !team->SetMemberValue(name.c_str(), value)) return;
    // The value is the member's voice number: a leader's number may call us
    // into its team talk (and hears ours back), a member's is called in by us.
    if (team->IsLeader(name.c_str())) {
        AddTeamCaller(value);
        CmdBroadcastNumber(GetVoiceUin());
    } else if (mp->IsLeaderOfOwnTeam()) {
        JoinToTeamTalk(value);
    }
    // The team panel shows the leader's value to everyone and every member's
    // value to the leader: it is redrawn as after a member update.
    if (team->IsLeader(name.c_str()) || mp->IsLeaderOfOwnTeam()) DispatchGameEvent(1236, 0, 0);
}

void OnActorFlag(const uint8_t* data, int length) {
    namespace m = actor_flag;
    const MsgBody b = Body(data, length, m::kBodySize);
    // Any value other than 0 sets the flag; an actor not in view is ignored.
    if (Actor* a = Find(b.I32(m::kActorId))) a->SetServerFlag(b.I32(m::kFlag) != 0);
}

void OnActorTimer(const uint8_t* data, int length) {
    namespace m = actor_timer;
    const MsgBody b = Body(data, length, m::kBodySize);
    CMainPlayer* mp = Main();
    // Only the main player has this countdown; a message with another actor's id is dropped.
    if (!mp || b.I32(m::kActorId) != mp->GetId()) return;
    const int32_t seconds = b.I32(m::kSeconds), value = b.I32(m::kValue);
    mp->StartCountdown(SecondsToMs(seconds));
    // 30 seconds with value 5 sends 1 and 5. With 0 seconds or fewer it sends 0 and 0, which drops
    // the value.
    FireUiEvent(kUiOnPlayerCountdown, UiEventArgs::Of(seconds > 0 ? 1 : 0, seconds > 0 ? value : 0));
}

// The equipment kinds an outfit preview may show.
constexpr int kPreviewKinds = 18;

// Kinds without a picture of their own give -1. The clothes are among them, as
// SetPreviewAvatarPart handles them before it asks here.
int EquipKindToAvatarPart(int kind) {
    switch (kind) {
    case 0: return 2;
    case 1: return 1;
    case 3: return 6;
    case 4: return 5;
    case 9: return 4;
    default: return -1;
    }
}

void SetPreviewAvatarPart(AvatarSprite& preview, int kind, int32_t itemId, int gender) {
    if (kind < 0 || kind >= kPreviewKinds) return;
    if (kind == kEquipSlotClothes) {
        // The clothes choose the body.
        CActorTemplateTable* table = g_pActorMgr ? g_pActorMgr->Templates() : nullptr;
        // Without a matching template the preview keeps the body it has.
        if (CActorTemplate* tmpl = table ? table->GetActorTemplate(GetBodyTemplateForItem(gender, itemId)) : nullptr)
            preview.ApplyAppearance(ActorTemplateView(tmpl), false);
        return;
    }
    const int part = EquipKindToAvatarPart(kind);
    if (part < 0) return;
    const bool known = itemId > 0 && g_pItemMgr && g_pItemMgr->FindItemDesc(itemId);
    // Only a positive id without a description is logged. Id 0 is an empty slot, and both cases
    // clear the part.
    if (itemId > 0 && !known) LogError("AvatarChange: cannot find item %d", itemId);
    const int look = known ? GetItemLookNumber(itemId) : 0;
    if (look != 0) {
        preview.SetPart(part, look);
        // The weapon kind must change along with the part, here and when it is cleared, or the
        // preview would keep that of the previous weapon.
        if (kind == kEquipSlotWeapon) preview.SetWeaponKind(GetWeaponKindOfItem(itemId));
    } else {
        preview.ClearPart(part);
        if (kind == kEquipSlotWeapon) preview.SetWeaponKind(0);
    }
}

// Rebuilds the outfit preview from items the player owns: container 40 takes copies and a new
// avatar shows them.
void OnPreviewAvatar(const uint8_t* data, int length) {
    namespace m = preview_avatar;
    const MsgBody b = Body(data, length, m::kBodySize);
    // A result other than 0 leaves the present preview untouched.
    if (b.U8(m::kResult) != 0) return;
    CMainPlayer* mp = Main();
    if (!mp || !g_pItemMgr) return;
    // The old avatar and items go before the count is read, so a message with no parts just clears
    // the preview.
    mp->DeletePreviewAvatar();
    CItemContainer* preview = g_pItemMgr->GetContainer(40);
    if (!preview) return;
    preview->ClearRange(0, preview->GetCapacity());
    const int n = ClampCount(b.I32(m::kCount), m::kMaxParts, m::kMaxParts);
    if (n == 0) return;
    AvatarSprite* avatar = mp->NewPreviewAvatar();
    for (int i = 0; i < n; ++i) {
        const int at = m::kParts + i * m::kPartSize;
        const int slot = b.U8(at), kind = b.U8(at + 1);
        // The kind is also the place in the preview container, so it is checked before SetAt.
        if (kind >= kPreviewKinds) continue;
        const CItem* item = g_pItemMgr->GetItem(3, slot);
        if (!item) continue;
        if (CItem* copy = preview->SetAt(kind, item->id, kItemBag, 1)) {
            copy->CopyAttribs(*item);
            // The link ties the copy to the slot in container 3 that it was made from.
            copy->LinkSource(3, slot);
        }
        // Drawn even if the copy could not be placed; the avatar needs only the item id.
        SetPreviewAvatarPart(*avatar, kind, item->id, mp->GetGender());
        if (kind == 1) mp->previewLook = item->id;
    }
}
