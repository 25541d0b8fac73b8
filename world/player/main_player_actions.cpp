// What the user's clicks and skill keys make the main player do: attack and
// cast, pick up, talk, capture, sit and select, each carried out over several
// frames by its task with the server requests in their order; and the
// player's reactions to the life-cycle events.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "gfx/avatar_sprite.h"
#include "gfx/path/path_finder.h"
#include "gfx/scene.h"
#include "platform/winmsg.h"
#include "ui/widget/ui_glue.h"
#include "uires/ui_event_ids.h"
#include "world/actor/actor_kinds.h"
#include "world/actor/actor_mgr.h"
#include "world/actor/actor_query.h"
#include "world/actor/player_team.h"
#include "world/client_info.h"
#include "world/effect/effect_mgr.h"
#include "world/game_data.h"
#include "world/game_event.h"
#include "world/input_mgr.h"
#include "world/item/item_container.h"
#include "world/item/item_mgr.h"
#include "world/player/main_player.h"
#include "world/player/main_player_common.h"
#include "world/player/state_actions.h"
#include "world/skill/skill_mgr.h"
#include "world/world_context.h"
#include "world/world_features.h"
#include "world/world_requests.h"
#include "world/world_sound.h"

namespace {

constexpr char kWorkSuitAttack[] = "穿上渔夫装或者矿工装时不能攻击";
using main_player_common::kOverweightLine;
// Passed to IsLineWalkable when an attack starts; the test is made once, in step 0, and not again
// while the attack runs.
constexpr int kLineBlockFlag = 1;
constexpr int kFreeCellMask = 32;
constexpr int kPartMount = 7;
constexpr int kPetItem = 3385;
constexpr int kProjectileSpeed = 1000;  // map units per second
constexpr int kProjectileExtraMs = 400;

void Overweight() { WorldNotices().PostChatMsg(1307, kOverweightLine); }

void ClientText(const char* key) { ShowSysMsgText(GetCLInfoText(key)); }

using main_player_common::Distance;
using main_player_common::KeyHeld;

// The kind is checked first because the cast to MonsterActor holds only for monsters.
// RunAttackTask uses the answer to stop after a single attack on types 10 to 13.
bool IsResourceMonster(const Actor& a) {
    if (a.GetKind() != kActorMonster) return false;
    const int t = static_cast<const MonsterActor&>(a).GetMonsterType();
    return t >= 10 && t <= 13;
}

// The owner name a monster carries (its caption), empty for none.
const char* MonsterOwner(const Actor& a) {
    // Callers read owner[0] at once, so the result must never be null; an actor that is no monster
    // gives the empty text.
    return a.GetKind() == kActorMonster ? static_cast<const MonsterActor&>(a).GetCaption() : "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Ranges and times.

CSkill* CMainPlayer::FindSkill(int32_t skill) const { return g_pSkillMgr ? g_pSkillMgr->FindSkill(skill) : nullptr; }

// Kind 0 is the reach of an attack or skill, 1 of talking, 2 of picking up. A skill missing from
// the table logs and gets 50, while one whose range is stored as 0 gets 300. UseSkill reads the
// stored 0 itself, to tell that an area skill is cast on the spot.
int32_t CMainPlayer::GetRange(int kind, int32_t skill) const {
    switch (kind) {
    case 0: {
        if (skill == 0) return attrib_.GetValue(48);
        const CSkill* s = FindSkill(skill);
        if (!s) {
            LogError("Can't find skill %d available", skill);
            return 50;
        }
        return s->s.range ? s->s.range : 300;
    }
    case 1: return std::max(interactRange_, 50);
    case 2: return kPickRange;
    default: return 0;
    }
}

// How long RunAttackTask stays in step 1. A plain attack gets 0 and passes at the first check; a
// skill stored with 0 still takes 200. A positive percentage lengthens the cast: 1000 with 20
// percent gives 1200, plus 20, so 1220. Zero or negative percentages change nothing.
int32_t CMainPlayer::GetCastTime(int32_t skill) const {
    if (skill <= 0) return 0;
    const CSkill* s = FindSkill(skill);
    if (!s) {
        LogError("Can't find skill %d", skill);
        return 0;
    }
    if (s->s.castTime == 0) return 200;
    int32_t t = s->s.castTime;
    if (GetCastTimeBonusPercent() > 0) t += t * GetCastTimeBonusPercent() / 100;
    return t + 20;
}

// For a plain attack this is the attack speed, which step 2 of RunAttackTask puts into
// attackCooldown_. For a skill, a stored 0 becomes 1000 and other values get 20 added.
int32_t CMainPlayer::GetSkillCooldown(int32_t skill) const {
    if (skill <= 0) return GetAttackSpeed();
    const CSkill* s = FindSkill(skill);
    if (!s) {
        LogError("Can't find skill %d", skill);
        return 0;
    }
    return s->s.cooldownMs ? s->s.cooldownMs + 20 : 1000;
}

// The shortest wait between the CmdAttack and CmdSkillAtPos requests of one attack, chosen by
// weapon type. Without an item manager the type counts as 0, which gives 450.
int32_t CMainPlayer::GetAttackActionTime() const {
    const int type = g_pItemMgr ? g_pItemMgr->GetWeaponEquipType() : 0;
    if (type == 2 || type == 4 || type == 6) return 360;
    if (type == 8) return 225;
    return 450;
}

bool CMainPlayer::IsRidingPet() const { return HasAvatarPart(kPartMount); }

// ---------------------------------------------------------------------------
// Targets.

void CMainPlayer::SetTarget(int32_t actorId) {
    Actor* a = actorId && g_pActorMgr ? g_pActorMgr->FindActor(actorId) : nullptr;
    SceneState& scene = GetScene();
    // Unchanged only while the marker is still under that actor's figure: an
    // actor sent again under the same id (a fallen monster back at full
    // life) has a new figure, and the old one took its marker with it.
    if (actorId == targetId_ && scene.selection == (a ? a->GetSprite() : nullptr)) return;
    // The id is kept even when no actor was found for it. UseSkill relies on this: the summon
    // skill works on a selected id that has no actor here.
    targetId_ = actorId;
    markerColor_ = 0;
    if (a && a->GetKind() == kActorMonster) {
        const char* owner = MonsterOwner(*a);
        // Colour 1 is for a monster that carries no owner name or the player's own, 2 for one that
        // carries another's. Actors of other kinds, and no target, keep 0.
        markerColor_ = !owner[0] || std::strcmp(owner, name_) == 0 ? 1 : 2;
    }
    // The draw list puts the marker of that colour under the target's sprite.
    scene.selection = a ? a->GetSprite() : nullptr;
    scene.selectionMarker = markerColor_;
    DispatchGameEvent(1314, a ? GameEventArgs::Actor(static_cast<uint32_t>(a->GetId())) : GameEventArgs::NoActor());
}

bool CMainPlayer::IsAttackable(Actor* actor) const {
    if (!actor) return false;
    // Between players the decision is left to the world features; the life, family and camp rules
    // below are for monsters only.
    if (actor->GetKind() == kActorPlayer) return actor != this && Features().CanAttackPlayer(actor->GetId());
    if (actor->GetKind() != kActorMonster) return false;
    if (actor->GetLifeState() != kLifeAlive) return false;
    // A key with both halves zero means no family, so two actors without one are not taken for
    // allies. In a land war, a monster with the player's own key is spared.
    const int32_t* key = actor->GetFamilyKey();
    if (Features().IsLandWarActiveHere() && (key[0] || key[1]) && key[0] == familyKey_[0] && key[1] == familyKey_[1])
        return false;
    const int camp = Features().GetBattleCamp();
    if (camp >= 1 && static_cast<const MonsterActor*>(actor)->GetCamp() == camp) return false;
    return true;
}

bool CMainPlayer::IsReviveSkill(int32_t skill) const {
    const StateActionTable* t = StateActions();
    return t && t->IsReviveSkill(skill);
}

// Looser than IsAttackable: it does not ask whether the target is hostile, only whether this
// skill, or 0 for a plain attack, may be aimed at it. AttackTarget asks before queueing and
// RunAttackTask asks again on each run, so a target that dies midway ends the attack.
bool CMainPlayer::CanTargetActor(Actor* actor, int32_t skill) const {
    if (!actor) return false;
    // Only a fallen player can be a target here, and only for a revive skill. Other skills and
    // plain attacks on a fallen player show a line; a dead monster is refused silently.
    if (actor->GetLifeState() != kLifeAlive) {
        if (actor->GetKind() != kActorPlayer) return false;
        if (IsReviveSkill(skill)) return true;
        ClientText(skill ? "skillondead" : "atkdead");
        return false;
    }
    if (actor->GetKind() != kActorMonster) return true;
    const auto* m = static_cast<const MonsterActor*>(actor);
    if (m->GetMonsterType() == 100) return skill == 10218 || skill == 34040;
    const int camp = Features().GetBattleCamp();
    // A monster of the player's own camp passes for a plain attack, but a skill must carry the
    // own-camp flag. A skill that can't be found passes too.
    if (camp >= 1 && m->GetCamp() == camp) {
        if (skill == 0) return true;
        const CSkill* s = FindSkill(skill);
        return !s || (s->s.targetFlags & kTargetOwnCampMonster);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Clicks.

void CMainPlayer::OnClick(Actor* actor, int x, int y) {
    if (lifeState_ != kLifeAlive) return;
    // The box that counts as the player's body, measured from the feet with y growing downwards.
    // At (500, 400) it covers x from 481 to 519 and y from 267 to 399.
    const bool onOwnBody = x - pos_.x >= -19 && x - pos_.x <= 19 && y - pos_.y >= -133 && y - pos_.y <= -1;
    if (IsGathering()) {
        if (onOwnBody && g_pGameData) g_pGameData->ShowMessageBox(115, "您确定要中断采集操作吗？", 0);
        return;
    }
    const int32_t stall = GetStallState();
    if (stall == kStallOpen) return;
    if (stall != 0) {
        if (onOwnBody && g_pGameData) g_pGameData->ShowMessageBox(106, nullptr, 0);
        return;
    }
    // A click that gets this far ends the running auto mode, even if it hits nothing; only an
    // attack on an actor below turns auto attack on again.
    SetAutoMode(kAutoNone);
    // The click is spent on the skill that was waiting for it. The skill is forgotten afterwards
    // whether or not the attack was accepted, and the click does not go on to attack, pick up or
    // talk.
    if (pendingSkill_) {
        if (IsWearingWorkSuit()) {
            ShowSysMsgText(kWorkSuitAttack);
        } else if (const CSkill* s = FindSkill(pendingSkill_);
                   s && s->s.kind != kSkillTargeted && s->s.kind != kSkillTargetedFree) {
            PointXY at{x, y};
            // For this shape the point is pulled into range here, so the player casts from where
            // he stands. For others AttackTarget decides whether to clamp the point or walk
            // towards it.
            if (s->s.areaShape == 2) at = ClampToRange(at, pos_, s->s.range);
            AttackTarget(nullptr, &at, pendingSkill_, 0);
            FaceTowards(at.x, at.y);
        } else if (s && actor && CheckSkillTarget(this, actor, s, true)) {
            AttackTarget(actor, nullptr, pendingSkill_, 0);
            FaceTowards(actor->X(), actor->Y());
        }
        pendingSkill_ = 0;
        return;
    }
    if (!actor) return;
    if (IsAttackable(actor)) {
        if (IsWearingWorkSuit()) {
            ShowSysMsgText(kWorkSuitAttack);
            return;
        }
        if (ActionAllows(kActAttack)) {
            // The result of AttackTarget is not known here: auto attack and the selection are set
            // even if it refused, for example because the attack cooldown was still running.
            AttackTarget(actor, nullptr, 0, 0);
            SetAutoMode(kAutoAttack, 1, actor->GetId());
            SetTarget(actor->GetId());
        }
    }
    if (actor->GetKind() == kActorDrop) {
        PickUp(actor);
    } else if (actor->GetKind() == kActorNpc ||
               (actor->GetKind() == kActorPlayer && actor != this &&
                static_cast<PlayerActor*>(actor)->GetStallState() == kStallOpen)) {
        TalkTo(actor);
    }
}

void CMainPlayer::OnSelect(Actor* actor) {
    if (lifeState_ != kLifeAlive) return;
    pendingSkill_ = 0;
    SetTarget(actor ? actor->GetId() : 0);
    if (actor && actor != this && actor->GetKind() == kActorPlayer && KeyHeld(VK_CONTROL) && g_pInputMgr) {
        // The mouse position goes out as one number, y in the upper 16 bits and x in the lower.
        // (300, 200) becomes 200 * 65536 + 300 = 13107500. The mask keeps x from spilling into the
        // bits of y.
        const intptr_t at = (static_cast<intptr_t>(g_pInputMgr->mouseY()) << 16) | (g_pInputMgr->mouseX() & 0xFFFF);
        DispatchGameEvent(1232, GameEventArgs::IntText(0, actor->GetName(), static_cast<int32_t>(at)));
    }
}

// ---------------------------------------------------------------------------
// Attacks and casts.

void CMainPlayer::ApproachActor(Actor& target, int approach) {
    PathFinder* pf = World().pathFinder;
    PointXY goal = target.GetPosition();
    // A target on a blocked cell can't be walked to directly, so a free cell near it is searched
    // for. The approach distance is rounded up to whole cells: with cells 16 high, 88 gives (88 +
    // 15) / 16 = 6 rings.
    if (pf && !pf->IsCellFree(goal.x, goal.y, kFreeCellMask) && pf->CellHeight() > 0) {
        const int rings = (approach + pf->CellHeight() - 1) / pf->CellHeight();
        // Both search modes are tried; the player's position above or below the target decides
        // which goes first, so that he prefers one side to the other.
        const bool above = pos_.y <= target.Y();
        const int order[2] = {above ? 1 : 2, above ? 2 : 1};
        for (int mode : order) {
            PathPoint p{target.X(), target.Y()};
            MovePath probe;
            // The path found here only proves that the free cell can be reached and is then
            // dropped; the walk task gets the cell itself as its goal.
            if (pf->FindNearestFree(p, rings, mode) && pf->FindPath(probe, {pos_.x, pos_.y}, p)) {
                tasks_.PushFront(kTaskWalk, p.x, p.y, approach, 0);
                return;
            }
        }
    }
    // A first argument of -1 marks the second as an actor id instead of a y coordinate. The
    // attack, talk, pick and capture tasks use the same form, so point coordinates must not be
    // negative.
    tasks_.PushFront(kTaskWalk, -1, target.GetId(), approach, 0);
}

// Queues an attack on an actor, on a point, or, for the summon skill alone, on a bare id in extra.
// It sends nothing itself: RunAttackTask does the work. It returns quietly when the player can't
// act or is already striking or casting, and a running cooldown stops it as well.
void CMainPlayer::AttackTarget(Actor* actor, const PointXY* point, int32_t skill, int32_t extra) {
    if (!CanAct()) return;
    const int32_t state = action_.GetState();
    if (state == kActionHit || state == kActionCasting || !ActionAllows(kActAttack) || (controlFlags_ & 2)) return;
    if (skill) {
        if (Features().IsCoolingDown(skill)) {
            ClientText("skillinterval");
            return;
        }
        if (controlFlags_ & 4) return;
    } else if (attackCooldown_ > 0) {
        return;
    }
    PointXY at;
    int32_t p0, p1;
    if (actor) {
        if (!CanTargetActor(actor, skill)) return;
        at = actor->GetPosition();
        p0 = -1;
        p1 = actor->GetId();
    } else if (point) {
        at = *point;
        p0 = at.x;
        p1 = at.y;
    } else if (skill == kSkillSummon && extra > 0) {
        // The summoned id has no actor here and so no position. Using the player's own place makes
        // the distance 0, so no walk is queued.
        at = pos_;
        p0 = -1;
        p1 = extra;
    } else {
        return;
    }
    const int32_t range = GetRange(0, skill);
    const CSkill* s = skill ? FindSkill(skill) : nullptr;
    bool approach = false;
    int32_t approachRange = 0;
    // An area skill never makes the player walk: its point is pulled into range instead. The
    // arguments are rewritten only for a point target, since with an actor they hold -1 and the
    // id.
    if (s && s->s.kind == kSkillArea) {
        at = ClampToRange(at, pos_, range);
        if (p0 >= 0) p0 = at.x, p1 = at.y;
    } else if (Distance(at, pos_) > range && GetMoveSpeed() > 0) {
        approach = true;
        // Walks to a little inside the range, so that a small move of the target does not put it
        // out of reach again. A range of 300 gives 270 - 2 = 268; very short ranges stop at 0.
        approachRange = std::max(range * 9 / 10 - 2, 0);
    }
    // The attack goes in first and the walk is then pushed in front of it, so the walk is done
    // before the attack. A player whose speed is 0 gets no walk and attacks from where he stands.
    tasks_.Push(kTaskAttack, p0, p1, skill, 0);
    if (!approach) {
        StopMoving();
    } else if (actor) {
        ApproachActor(*actor, approachRange);
    } else {
        tasks_.PushFront(kTaskWalk, at.x, at.y, approachRange, 0);
    }
    if (actor && actor->GetKind() == kActorMonster) {
        const char* owner = MonsterOwner(*actor);
        WorldNotices().ShowActionHint(owner[0] && std::strcmp(owner, name_) != 0 ? 21 : 15);
    }
}

// From step 3 on, CmdAttack has been sent and the closing CmdSkillAtPos is still due. HandleEvent
// asks for this before it throws the tasks away.
bool CMainPlayer::InAttackStep(int minStep) const {
    const QueuedTask* t = tasks_.Front();
    return t && t->kind() == kTaskAttack && t->step() >= minStep;
}

// What the server is told depends on how far the attack got: a cast is cancelled, a swing is
// closed under its own number, and before either nothing is sent. The action state must be read
// before ChangeAction puts the player back to standing.
void CMainPlayer::CancelAttack(QueuedTask&, const PointXY& point, int32_t skill) {
    if (action_.GetState() == kActionCasting)
        Requests().CmdCastCancel();
    else if (action_.GetState() == kActionHit)
        // Target 0: the swing lands on the point and on no one.
        Requests().CmdSkillAtPos(0, point.x, point.y, attackSeq_, skill);
    ChangeAction(kActStand, true);
    tasks_.PopFront();
}

void CMainPlayer::ShowStats(Actor& target) const {
    const CRPGAttrib& a = target.Attrib();
    ShowSysMsg("%s     血量:%d / %d   法力:%d / %d\n移动速度:%d   攻击速度:%d", target.GetName(), a.GetValue(33),
               a.GetValue(34), a.GetValue(35), a.GetValue(36), a.GetValue(27), a.GetValue(25));
}

// Carries out at most one step of the front attack on each call: 0 checks the line and starts, 1
// waits out the cast, 2 strikes, 3 waits for the hit, and the last closes the attack. A skill
// sends CmdCastBegin, CmdAttack and CmdSkillAtPos in that order; a plain attack sends only the
// last two.
void CMainPlayer::RunAttackTask(QueuedTask& task) {
    if (IsRidingPet()) {
        ShowSysMsgText("骑宠状态不能攻击");
        tasks_.Clear();
        SetAutoMode(kAutoNone);
        ChangeAction(kActStand, true);
        return;
    }
    const int32_t skill = task.GetArg(2);
    Actor* target = nullptr;
    PointXY at{task.GetArg(0), task.GetArg(1)};
    int32_t targetId = 0;
    if (task.GetArg(0) < 0) {
        targetId = task.GetArg(1);
        // The actor is looked up by id on each run, since it may have left since the last one.
        // This also refreshes the point, so the attack follows a target that moves.
        target = g_pActorMgr ? g_pActorMgr->FindActor(targetId) : nullptr;
        if (target) {
            if (!CanTargetActor(target, skill)) {
                CancelAttack(task, target->GetPosition(), skill);
                return;
            }
            at = target->GetPosition();
        } else if (skill == kSkillSummon) {
            at = pos_;
        } else {
            // With the actor gone its position can't be asked for, so the point stored in step 0
            // stands in for it.
            CancelAttack(task, lastAttackPoint_, skill);
            return;
        }
    }
    // Such a monster is struck once for each order: whatever was queued behind this attack is
    // dropped and the auto mode ends.
    if (target && IsResourceMonster(*target)) {
        tasks_.KeepFrontOnly();
        SetAutoMode(kAutoNone);
    }
    // The task object stays valid: nothing above pushed in front of it.
    QueuedTask& t = *tasks_.Front();
    switch (t.step()) {
    case 0: {
        PathFinder* pf = World().pathFinder;
        if (pf && !pf->IsLineWalkable(pos_.x, pos_.y, at.x, at.y, kLineBlockFlag)) {
            ClientText(skill ? "matkblock" : "atkblock");
            ChangeAction(kActStand, true);
            tasks_.PopFront();
            if (GetAutoMode() == kAutoAttack) SetAutoMode(kAutoNone);
            return;
        }
        if (!skill) {
            const int type = g_pItemMgr ? g_pItemMgr->GetWeaponEquipType() : 0;
            int sound = 0;
            switch (type) {
            case 1: sound = 1256; break;
            case 2:
            case 6: sound = 1254; break;
            case 4: sound = 1257; break;
            case 8: sound = 1259; break;
            case 16: sound = 1255; break;
            case 32: sound = 1258; break;
            default: break;
            }
            FaceTowards(at.x, at.y);
            ChangeAction(kActStand, true);
            if (sound) AddSoundTimer(sound, 300, 0);
        } else {
            // Each attack takes one new number, a skill here and a plain attack in step 2. The
            // later requests of the same attack must repeat it, so it is not raised again in
            // between.
            ++attackSeq_;
            FaceTowards(at.x, at.y);
            Requests().CmdCastBegin(targetId, at.x, at.y, skill, attackSeq_);
            ChangeAction(6, true);
        }
        FaceTo(at.x, at.y);
        PlayCastEffects(skill, GetCastTime(skill));
        lastAttackTarget_ = targetId;
        lastAttackSkill_ = skill;
        lastAttackPoint_ = at;
        t.NextStep();
        break;
    }
    case 1:
        castProgress_ = 1;
        // SinceStep counts from the last NextStep, so each wait starts afresh.
        if (t.SinceStep() >= static_cast<uint32_t>(GetCastTime(skill))) t.NextStep();
        break;
    case 2: {
        ChangeAction(kActAttack, true);
        const int32_t flag = HasLongAttackRange() ? 2 : 0;
        const CSkill* s = skill ? FindSkill(skill) : nullptr;
        if (skill) {
            // The cooldown starts with the strike and not with the cast, so a cast cancelled in
            // step 1 leaves the skill ready. If the skill came from an item whose cooldown belongs
            // to a group, that group starts as well.
            Features().SetCoolDownRemaining(skill, s ? s->s.cooldownMs : 0);
            if (pendingItemLink_ > 0 && Features().HasCoolDownGroup(pendingItemLink_))
                Features().StartCoolDown(pendingItemLink_);
        } else {
            ++attackSeq_;
            attackCooldown_ = GetSkillCooldown(0);
        }
        Requests().CmdAttack(targetId, at.x, at.y, skill, attackSeq_, flag);
        PlayAttackAction(target, at, skill, 0);
        // The wait is the longest of the weapon's action time, the skill's hit time and, when the
        // skill's show data asks for it, the flight time. Over a distance of 250 the flight takes
        // 250 + 400 = 650, longer than the usual 450.
        int32_t wait = GetAttackActionTime();
        if (s) {
            wait = std::max(wait, s->s.hitTime);
            if (s->show && s->show->v[6 + 19] > 0)
                wait = std::max(wait, Distance(pos_, at) * 1000 / kProjectileSpeed + kProjectileExtraMs);
        }
        // Kept in the task because step 3 runs on later frames; computing it again there would let
        // a moving target change the wait.
        t.SetArg(3, wait);
        t.NextStep();
        break;
    }
    case 3:
        if (t.SinceStep() >= static_cast<uint32_t>(t.GetArg(3))) t.NextStep();
        break;
    default: {
        // Closes the attack under the number CmdAttack carried. The target and point are those of
        // this run, so a target that moved during the wait is hit where it stands now.
        Requests().CmdSkillAtPos(targetId, at.x, at.y, attackSeq_, skill);
        ChangeAction(kActStand, true);
        Actor* targets[1] = {target};
        PlayHitEffects(targets, target ? 1 : 0, at, skill, 0);
        // The task is gone after this, so nothing below may use task or t.
        tasks_.PopFront();
        if (debugStats_ && target && (target->GetKind() == kActorPlayer || target->GetKind() == kActorMonster))
            ShowStats(*target);
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// Skills.

void CMainPlayer::UseSkill(int32_t skill, int32_t itemLink) {
    const int32_t stall = GetStallState();
    if (stall == kStallOpen) return ShowSysMsgText("开店时不能使用技能");
    if (IsWearingWorkSuit()) return ShowSysMsgText("穿上渔夫装或者矿工装时不能使用技能");
    if (g_pGameData && g_pGameData->IsSkillBannedOnMap(skill))
        return ShowSysMsgText("对不起，在当前地图禁止使用该技能！");
    // While the skill is still cooling down this refusal is passed over, which leaves the answer
    // to the cooldown check further down.
    if ((skill == 32001 || skill == 32012) && IsRidingPet() && !Features().IsCoolingDown(skill))
        return ShowSysMsgText("骑宠状态不能使用变身技能");
    if (IsOverweight()) return Overweight();
    WorldNotices().ShowActionHint(8);
    // From here on an earlier skill waiting for a click or for the end of a swing is forgotten,
    // even if the new one is refused below.
    pendingSkill_ = 0;
    queuedSkill_ = 0;
    if (!CanAct() || !ActionAllows(kActAttack) || action_.GetState() == kActionCasting) {
        ShowSysMsgAlt("%s", GetCLInfoText("cantskill"));
        return;
    }
    // During a swing the skill is only remembered. There is room for one: the next call replaces
    // it.
    if (action_.GetState() == kActionHit) {
        queuedSkill_ = skill;
        return;
    }
    CSkill* s = FindSkill(skill);
    if (!s) return;
    s->s.itemLink = itemLink;
    // RunAttackTask reads this at the strike to start the item's cooldown group, so it is set on
    // every use; 0 or less means no item.
    pendingItemLink_ = itemLink;
    const char* name = s->GetName();
    if (s->s.kind == kSkillPassive) {
        ShowSysMsg("%s:%s", GetCLInfoText("skillpassive"), name);
        return;
    }
    if (IsPetSkill(skill)) {
        if (skill == 13002 && (states_.HasState(56) || states_.HasState(57)))
            return ShowSysMsgText("变身状态不能使用骑宠技能");
        // A ride skill queues no attack: it clears the tasks and sends its request at once. The
        // direction is saved before stopping and put back after standing, so the player keeps
        // facing the same way.
        const float facing = GetDirection();
        StopMoving();
        tasks_.Clear();
        SetAutoMode(kAutoNone);
        ChangeAction(kActStand, true);
        SetDirection(facing);
        // The flag tells the server the player switches to another ride skill.
        Requests().CmdRideMount(skill, skill != (g_pSkillMgr ? g_pSkillMgr->rideSkill : 0));
        return;
    }
    if (Features().IsCoolingDown(skill)) return ClientText("skillinterval");
    // A skill that comes from an item skips the usable test, because the player need not have it
    // himself, but the cooldown above and the mana below still count. The mana check leaves out
    // the kSkillTargetedFree kind.
    if (itemLink > 0 || (s->s.usable && !s->s.disabled)) {
        if ((skill == 10209 || skill == 10210) && !states_.HasState(32)) {
            ShowSysMsg("%s%s", name, GetCLInfoText("skillonlyhide"));
            return;
        }
        if (s->s.kind != kSkillTargetedFree && attrib_.GetValue(35) < s->s.manaCost) {
            ShowSysMsg("%s:%s", name, GetCLInfoText("skillmp"));
            return;
        }
    } else {
        ShowSysMsg("%s:%s", name, GetCLInfoText("cantskill"));
        return;
    }
    StopMoving();
    tasks_.Clear();
    // Auto attack alone survives the use of a skill; other auto modes end here.
    if (GetAutoMode() != kAutoAttack) SetAutoMode(kAutoNone);
    ChangeAction(kActStand, true);
    const int32_t flags = s->s.targetFlags;
    if (s->s.kind == kSkillTargeted || s->s.kind == kSkillTargetedFree) {
        Actor* target = targetId_ && g_pActorMgr ? g_pActorMgr->FindActor(targetId_) : nullptr;
        const bool self = flags & kTargetSelf, team = flags & kTargetTeam, ground = flags & kTargetOwnCampMonster;
        // A skill for the player alone is cast on him whatever is selected. If it may also go to
        // the team, he takes the place of a selected target that doesn't fit; with nothing
        // selected the target stays empty and the skill waits for a click below.
        if (self && ((!team && !ground) || (team && target && target != this && !CheckSkillTarget(this, target, s, false))))
            target = this;
        if (self && ground && !team) {
            AttackTarget(nullptr, &pos_, skill, 0);
        } else if (skill == kSkillSummon && targetId_ > 0 && !target) {
            // The selected id has no actor here, so it goes along as a bare number, and the
            // selection is cleared afterwards.
            AttackTarget(nullptr, nullptr, skill, targetId_);
            SetTarget(0);
        } else if (target && CheckSkillTarget(this, target, s, true)) {
            AttackTarget(target, nullptr, skill, 0);
            FaceTowards(target->X(), target->Y());
        } else if (!targetId_) {
            SetPendingSkill(skill, true);
        }
    } else if (s->s.kind == kSkillArea) {
        // With range 0 there is no point to choose, so the skill is cast at the player's feet;
        // otherwise OnClick supplies the point.
        if (s->s.range == 0)
            AttackTarget(nullptr, &pos_, skill, 0);
        else
            SetPendingSkill(skill);
    } else {
        ShowSysMsg("Unknown skill: %s", name);
    }
    queuedSkill_ = 0;
}

// ---------------------------------------------------------------------------
// Talking.

void CMainPlayer::TalkTo(Actor* actor) {
    if (!actor || !CanAct() || !ActionAllows(kActTalk)) return;
    // Distance is not looked at here; RunTalkTask does that and walks first if needed.
    tasks_.Push(kTaskTalk, -1, actor->GetId(), 0, 0);
}

void CMainPlayer::RunTalkTask(QueuedTask& task) {
    Actor* a = g_pActorMgr ? g_pActorMgr->FindActor(task.GetArg(1)) : nullptr;
    if (!a || a->GetLifeState() != kLifeAlive || !ActionAllows(kActTalk)) {
        tasks_.PopFront();
        return;
    }
    const int32_t range = GetRange(1, 0);
    if (Distance(a->GetPosition(), pos_) > range && GetMoveSpeed() > 0) {
        // The walk goes in front of this task, which runs again once the walk is done and measures
        // anew, so an actor that moved on is followed. The goal lies inside the range: a range of
        // 50 gives 45.
        tasks_.PushFront(kTaskWalk, -1, a->GetId(), range * 9 / 10, 0);
        return;
    }
    StopMoving();
    FaceTowards(a->X(), a->Y());
    if (a->GetKind() == kActorNpc) {
        const auto* npc = static_cast<const NpcActor*>(a);
        const int fatigue = g_pGameData ? g_pGameData->fatigueLevel() : 0;
        // For such an NPC the player is first asked locally whether to remove it or go on talking,
        // and no request goes out yet. At a fatigue level of 3 or more the question is skipped and
        // the dialog starts directly; without game data the level counts as 0.
        if (npc->GetWeddingFlag() == 1 && fatigue < 3 && std::strcmp(npc->GetName(), "红豆苗") != 0) {
            char text[256];
            std::snprintf(text, sizeof text, "%s:\n    请确认是否清除该NPC或者继续对话! ", npc->GetName());
            const char* options[2] = {"继续对话", "#清除该NPC"};
            Requests().ShowLocalNpcDialog(npc->GetId(), text, options, 2);
        } else {
            Requests().CmdDialog(npc->GetId(), "#begin");
        }
    } else if (a->GetKind() == kActorPlayer) {
        if (!g_pGameData || !g_pGameData->CheckSafeMode(0)) Requests().CmdPlayerInteract(a->GetId());
    }
    tasks_.PopFront();
}

// ---------------------------------------------------------------------------
// Picking up.

bool CMainPlayer::BagRefuses(int32_t itemId) const {
    // Tells whether the bag is too full for the item. Without an item manager nothing is refused
    // and the request goes out.
    if (!g_pItemMgr) return false;
    int container = -1;
    const int64_t held = g_pItemMgr->LocateItem(itemId, &container, nullptr);
    // An item of no bag kind has no bag to check.
    if (container < 0) return false;
    const CItemContainer* bag = g_pItemMgr->GetContainer(container);
    if (!bag || bag->FindFreeSlot() >= 0) return false;
    // With no free slot the item still fits if it can join a stack that has room. None has when
    // nothing is held or the count is an exact multiple of the stack size. Items of container 3
    // and kPetItem are treated as always needing a slot of their own.
    return container == 3 || itemId == kPetItem || held <= 0 || held % kStackSize == 0;
}

void CMainPlayer::BattleSoulLine(int32_t itemId) const {
    if (itemId != kBattleSoulItem || !g_pItemMgr) return;
    // Called just before the pick-up request, so the count does not yet include the item being
    // picked up.
    if (g_pItemMgr->CountItem(1, kBattleSoulItem) >= 15)
        WorldNotices().PostChatMsg(1307, "你已拥有15个战魂，交纳给战场祭司将会获得他的祝福！");
}

void CMainPlayer::PickUp(Actor* drop) {
    if (!drop || !CanAct()) return;
    if (IsOverweight()) return Overweight();
    const bool sitting = action_.GetState() == kActionSitting;
    if (!ActionAllows(kActPick) && !sitting) return;
    auto* d = drop->GetKind() == kActorDrop ? static_cast<DropActor*>(drop) : nullptr;
    if (!d || !d->CanPick()) return ClientText("cantpick");
    // A sitting player only asks to stand up; this click does not pick the item up.
    if (sitting) {
        Requests().CmdDoAction(0);
        return;
    }
    if (BagRefuses(d->GetItemId())) return ShowSysMsgText("背包里放不下这件物品");
    // Within reach the request goes out at once, without a task; otherwise RunPickTask walks there
    // first.
    if (Distance(drop->GetPosition(), pos_) <= kPickRange) {
        BattleSoulLine(d->GetItemId());
        FaceTowards(drop->X(), drop->Y());
        Requests().CmdItemPickUp(drop->GetId());
        return;
    }
    tasks_.Push(kTaskPick, -1, drop->GetId(), 0, 0);
}

void CMainPlayer::RunPickTask(QueuedTask& task) {
    Actor* d = g_pActorMgr ? g_pActorMgr->FindActor(task.GetArg(1)) : nullptr;
    if (!d || d->GetLifeState() != kLifeAlive) {
        tasks_.PopFront();
        return;
    }
    // A player whose speed is 0 skips the walk and sends the request from where he stands;
    // otherwise it would push a walk that could never arrive.
    if (Distance(d->GetPosition(), pos_) > kPickRange && GetMoveSpeed() > 0) {
        tasks_.PushFront(kTaskWalk, -1, d->GetId(), kPickApproach, 0);
        return;
    }
    // The line is about the item lying there, not the actor that carries it.
    if (d->GetKind() == kActorDrop) BattleSoulLine(static_cast<const DropActor*>(d)->GetItemId());
    FaceTowards(d->X(), d->Y());
    Requests().CmdItemPickUp(task.GetArg(1));
    tasks_.PopFront();
}

// ---------------------------------------------------------------------------
// Capturing pets and sitting.

void CMainPlayer::CapturePet(Actor* target, int32_t container, int32_t slot) {
    const QueuedTask* front = tasks_.Front();
    // Only one capture runs at a time: a second would clear the tasks and start the waiting time
    // over.
    if (front && front->kind() == kTaskCapture) return ShowSysMsgText("你正在进行捕捉");
    if (IsRidingPet()) return ShowSysMsgText("骑宠状态不能捕捉宠物");
    if (IsOverweight()) return Overweight();
    const int32_t state = action_.GetState();
    if (!target || !CanAct() || state == kActionHit || state == kActionCasting || !ActionAllows(kActAttack) ||
        GetMoveSpeed() == 0)
        return;
    tasks_.Clear();
    SetAutoMode(kAutoNone);
    target->SetAttachedEffect(true, "cp0002.eff", 0);
    FaceTowards(target->X(), target->Y());
    if (sprite_) {
        sprite_->SetAction(kActionPrepare);
        sprite_->SetTempAction(kActionMagic);
    }
    // The last two arguments say where the item lies that is used up on the target when the time
    // has passed.
    tasks_.Push(kTaskCapture, -1, target->GetId(), container, slot);
}

void CMainPlayer::RunCaptureTask(QueuedTask& task) {
    Actor* t = g_pActorMgr ? g_pActorMgr->FindActor(task.GetArg(1)) : nullptr;
    if (!t || t->GetLifeState() != kLifeAlive) {
        tasks_.PopFront();
        return;
    }
    // The step never changes in this task, so the time runs on from one start. Until it is over
    // the target is only checked to be present and alive; if it is not, the item is not used.
    if (task.SinceStep() < kCaptureMs) return;
    Requests().CmdItemUse(task.GetArg(2), task.GetArg(3), t->GetId());
    tasks_.PopFront();
}

void CMainPlayer::ToggleSit() {
    if (!CanAct() || !ActionAllows(kActSit)) return;
    if (IsOverweight()) return Overweight();
    tasks_.Clear();
    SetAutoMode(kAutoNone);
    // Standing up comes before the refusals below, so a work suit, a mount or state 138 can keep
    // the player from sitting down but not from getting up.
    if (action_.GetState() == kActionSitting) {
        Requests().CmdDoAction(0);
        ChangeAction(kActStand, true);
        return;
    }
    if (IsWearingWorkSuit()) return ShowSysMsgText("穿上渔夫装或者矿工装时不能坐下");
    if (IsRidingPet()) return ShowSysMsgText("骑宠状态不能坐下");
    if (IsGathering()) return ShowSysMsgText("采集状态不能坐下");
    if (states_.HasState(138)) return ShowSysMsgText("战斗状态不允许进行坐下操作");
    StopMoving();
    WorldNotices().ShowActionHint(29);
    Requests().CmdDoAction(2);
    ChangeAction(kActSit, true);
}

// ---------------------------------------------------------------------------
// Life-cycle events.

void CMainPlayer::HandleEvent(int event, int32_t value, int flag) {
    // The base class reacts first, so the player's own tasks and modes are changed after the
    // general handling.
    PlayerActor::HandleEvent(event, value, flag);
    switch (event) {
    case kEventDie:
        tasks_.Clear();
        ChangeAction(kActDie, true);
        break;
    case kEventShowUp:
        // Appearing does all that a revival does and also drops the recent names and the second
        // set of attributes.
        recentNames_.clear();
        secondAttrib_ = CRPGAttrib();
        [[fallthrough]];
    case kEventRevive:
    case kEventRelive: {
        // A strike already announced still owes its closing request, so one with no target and no
        // point is sent. This has to come before the tasks are cleared, because the step is read
        // from the front task.
        if (InAttackStep(3)) Requests().CmdSkillAtPos(0, 0, 0, 0, 0);
        tasks_.Clear();
        const int32_t state = action_.GetState();
        if (state != kActionKeptA && state != kActionLocked) ChangeAction(kActStand, true);
        // Following goes on only through a relive; appearing and reviving end every auto mode.
        if (!(event == kEventRelive && GetAutoMode() == kAutoFollow)) SetAutoMode(kAutoNone);
        pendingSkill_ = 0;
        SetTarget(0);
        attackCooldown_ = 0;
        break;
    }
    case kEventHurt: WorldPlaySound(gender_ ? 1701 : 1702, 1, 1.0f); break;
    case 8:
        StopPath();
        // The sprite is set directly and no ChangeAction is made, unlike in the other cases here.
        if (sprite_) sprite_->SetAction(kActionStand);
        tasks_.Clear();
        if (GetAutoMode() != kAutoFollow) SetAutoMode(kAutoNone);
        break;
    case kEventStand:
        ChangeAction(kActStand, true);
        tasks_.Clear();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Signs, names and small server data.

void CMainPlayer::AddRecentName(const char* name) {
    if (!name || !*name) return;
    // The name is cut to the stored length before it is compared, or a long name would never match
    // its own shorter entry and would be listed twice.
    char cut[kNameSize];
    std::snprintf(cut, sizeof cut, "%s", name);
    // Removing the old entry first keeps each name in the list once and moves a repeated one to
    // the front, so the newest comes first and the oldest falls off the end.
    recentNames_.erase(std::remove(recentNames_.begin(), recentNames_.end(), std::string(cut)), recentNames_.end());
    while (recentNames_.size() > kMaxRecentNames - 1) recentNames_.pop_back();
    recentNames_.push_front(cut);
}

const char* CMainPlayer::GetRecentName(int i) const {
    // The text belongs to the list, so the pointer holds only until the list is next changed.
    return i >= 0 && i < GetRecentNameCount() ? recentNames_[static_cast<size_t>(i)].c_str() : nullptr;
}

void CMainPlayer::PlayLevelUpEffect() {
    if (EffectMgr* fx = EffectMgr::Instance()) fx->AddEffect("TFX301.eff", pos_.x, pos_.y, 0.0f);
}

RPGStateSlot* CMainPlayer::StartState138Timer() {
    RPGStateSlot* slot = states_.GetSlot(138);
    if (!slot) return nullptr;
    slot->kind = 5;
    slot->level = 1;
    slot->duration = 5000;
    // Each call starts the 5000 over, even if the state was still running. While state 138 is
    // held, ToggleSit refuses to sit down.
    slot->elapsed = 0;
    return slot;
}

void CMainPlayer::SetTeamCovenant(std::span<const uint8_t> message) {
    // The old covenant is always removed first, its effect before the object, even when the
    // message turns out to be empty or of a kind not handled below.
    if (covenant_) covenant_->ReleaseEffect();
    covenant_.reset();
    if (message.empty()) {
        LogError("team covenant message without its kind");
        return;
    }
    const uint8_t kind = message[0];
    if (kind == 1 || kind == 3) {
        covenant_ = std::make_unique<TeamCovenant>();
        // The covenant is filled before the events go out, so that a listener who asks for it
        // finds the new one.
        covenant_->InitFromState(message);
        FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(1));
        FireUiEvent(kUiOnTeamCovenantMembers, UiEventArgs::Of(""));
    } else if (kind == 2) {
        // After kind 2 the player holds no covenant of his own. If he is in a team he does not
        // lead and the team has one, only the member list is refreshed; otherwise the display is
        // switched off.
        if (team_ && !IsLeaderOfOwnTeam() && team_->GetCovenant()) {
            FireUiEvent(kUiOnTeamCovenantMembers, UiEventArgs::Of(""));
        } else {
            FireUiEvent(kUiOnTeamCovenantFlag, UiEventArgs::Of(0));
            FireUiEvent(kUiOnTeamCovenant, UiEventArgs::Of(0));
        }
    }
}

void CMainPlayer::SetServerValues(const int32_t values[6]) {
    // A null pointer sets all six values to 0.
    for (int i = 0; i < 6; ++i) serverValues_[i] = values ? values[i] : 0;
}
